#include "mainprogram/instruments/ieee.h"

#include <QtEndian>
#include <bit>
#include <cmath>

double BytesToSingle(quint32 raw)
{
    return static_cast<double>(std::bit_cast<float>(raw));
}

double BytesToDouble(const QByteArray &raw)
{
    if (raw.size() < 8)
        return 0;
    const quint64 bits = qFromLittleEndian<quint64>(raw.constData());
    const double value = std::bit_cast<double>(bits);
    // The range a 64-bit integer holds: what the instruments' doubles never
    // leave unless the bytes are garbage.
    constexpr double Limit = 9223372036854775808.0;   // 2^63
    if (!std::isfinite(value) || std::fabs(value) >= Limit)
        return 0;
    return value;
}

quint32 SingleToBytes(float value)
{
    return std::bit_cast<quint32>(value);
}
