// The exclusive-or checksum every NMEA-speaking protocol takes its sum and
// its two digits from.

#include "mainprogram/instruments/xorchecksum.h"

#include <gtest/gtest.h>

namespace {

TEST(XorChecksum, SumAndItsTwoDigits)
{
    const struct {
        QByteArray bytes;
        quint8 sum;
        QByteArray text;
    } cases[] = {
        {"GPGLL,4916.45,N,12311.12,W,225444,A", 0x31, "31"},   // the sentence the NMEA examples show
        {"PMTK182,7,00000000,00000800", 0x2A, "2A"},
        {QByteArray("\x0F\x05", 2), 0x0A, "0A"},                // one digit filled, upper case
        {QByteArray("\xFF\x00", 2), 0xFF, "FF"},                // bytes above 127 and a NUL
        {{}, 0x00, "00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toStdString());
        EXPECT_EQ(XorChecksum(c.bytes), c.sum);
        EXPECT_EQ(XorChecksumText(XorChecksum(c.bytes)), c.text);
    }
}

} // namespace
