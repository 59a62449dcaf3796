#pragma once
// The exclusive-or checksum of NMEA sentences (over the characters between
// "$" and "*", written as two hex digits), which several instruments also
// close their own records and packets with. Which bytes are summed, how the
// digits are written and what a reader tolerates stay each protocol's own;
// the sum and its two digits are here.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// The exclusive-or of all the bytes; 0 for none.
quint8 XorChecksum(QByteArrayView bytes);
// A checksum as NMEA writes it: two upper-case hex digits ("0A").
QByteArray XorChecksumText(quint8 sum);
