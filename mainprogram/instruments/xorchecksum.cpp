/*
 * Folds bytes into one XOR sum and writes any sum as two upper-case hex digits.
 */
#include "mainprogram/instruments/xorchecksum.h"

quint8 XorChecksum(QByteArrayView bytes)
{
    quint8 x = 0;
    for (const char c : bytes)
        x ^= static_cast<quint8>(c);
    return x;
}

QByteArray XorChecksumText(quint8 sum)
{
    // A one-digit sum is padded on the left: 10 becomes "a", then "A", then "0A".
    return QByteArray::number(sum, 16).toUpper().rightJustified(2, '0');
}
