#pragma once
// IEEE floating-point numbers as instruments send them: four or eight bytes,
// least significant first.

#include <QByteArray>
#include <QtGlobal>

// The single whose bytes, least significant first, are `raw`, widened.
double BytesToSingle(quint32 raw);
// The double of the first eight bytes (least significant first); 0 when it
// is not a finite number of magnitude below 2^63, or fewer bytes are given.
double BytesToDouble(const QByteArray &raw);
// The four bytes of the single, least significant first, as one integer.
quint32 SingleToBytes(float value);
