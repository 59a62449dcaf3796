#pragma once
// The serial ports of FTDI bridges, found by the chip's description.

#include <QString>
#include <QStringList>

// Names "COM" + number of the FTDI devices whose description contains the
// text (exact case; an empty text takes every FTDI device), ordered by
// number; duplicates stay, an empty result stays empty.
//
// Where the D2XX library can tell a device's COM port number, the devices
// are scanned through a binding of the scan's own, whose failed calls show
// no error box. Otherwise (the vendor's Linux library has no such
// call, or no library is installed) the port catalogue's ports of FTDI's USB
// vendor id are taken, the description being the product text.
QStringList FindFtdiComPorts(const QString &description);
