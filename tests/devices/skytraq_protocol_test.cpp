// Frames, command bodies and replies of the SkyTraq chip.

#include "mainprogram/instruments/skytraq/skytraqprotocol.h"
#include "skytraqsim.h"

#include <gtest/gtest.h>

namespace {

// QByteArray::fromHex skips the spaces, so the expected bytes can be written grouped by field.
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

TEST(SkytraqFrames, CommandsGoOnTheLineFramed)
{
    // A frame is A0 A1, a big-endian length, the body, the XOR of the body's bytes and CR LF; for
    // the version query, 02 XOR 01 gives the checksum 03.
    EXPECT_EQ(SkytraqFrame(SkytraqVersionQuery()), hex("A0A1 0002 0201 03 0D0A"));
    EXPECT_EQ(SkytraqFrame(SkytraqReadLog(6)), hex("A0A100051D000000061B0D0A"));
    EXPECT_EQ(SkytraqFrame(SkytraqStopNmea()), hex("A0A1 0003 090000 09 0D0A"));
    // The read count goes big-endian into the body's last two bytes; mid(4, 5) skips the start
    // bytes and the length.
    EXPECT_EQ(SkytraqFrame(SkytraqReadLog(0x1234)).mid(4, 5), hex("1D00001234"));
}

TEST(SkytraqFrames, LogConfigurationCarriesIntervalAndSwitch)
{
    const QByteArray on = SkytraqLogConfig(5, true);
    ASSERT_EQ(on.size(), 27);
    EXPECT_EQ(on, hex("18 00000E10 00000005 00000000 00000000 00000000 00000000 01 00"));
    const QByteArray frame = SkytraqFrame(on);
    // The length field is 001B, that is the 27 body bytes.
    EXPECT_EQ(frame.mid(2, 2), hex("001B"));
    EXPECT_EQ(quint8(frame.at(frame.size() - 3)), 0x02);
    // The interval sits big-endian at offset 5, so 20 becomes 00000014, and the switch byte at
    // offset 25 is 0 when logging is off.
    EXPECT_EQ(SkytraqLogConfig(20, false).mid(5, 4), hex("00000014"));
    EXPECT_EQ(SkytraqLogConfig(20, false).at(25), 0);
}

const auto logStatusReply = SkytraqSim::logStatusReply;

TEST(SkytraqReplies, LogStatusSetsTheDownloadSize)
{
    SkytraqLogStatus s;
    ASSERT_TRUE(SkytraqParseLogStatus(logStatusReply(0x1A2B3C, 250, 255, 5, true), s));
    EXPECT_EQ(s.WriteAddress, 0x1A2B3Cu);
    EXPECT_EQ(s.MinLogTimeSec, 5u);
    EXPECT_TRUE(s.Logging);
    EXPECT_EQ(SkytraqSectorCount(s), 6);
    EXPECT_EQ(SkytraqLogStatusLine(s), "Logging: SectorsLeft: 250/255 Adr: 001A2B3C logging");

    ASSERT_TRUE(SkytraqParseLogStatus(logStatusReply(0, 0, 255, 1, false), s));
    EXPECT_EQ(SkytraqSectorCount(s), 255);
    EXPECT_EQ(SkytraqLogStatusLine(s), "Logging: SectorsLeft: 0/255 Adr: 00000000 stopped");
}

TEST(SkytraqReplies, CorruptLogStatusIsNotUsed)
{
    SkytraqLogStatus s;
    s.SectorsLeft = -1;
    // 300 sectors left out of 255 is rejected, and so is a reply cut to 33 of its 34 bytes; a
    // failed parse leaves the status untouched, as SectorsLeft shows.
    EXPECT_FALSE(SkytraqParseLogStatus(logStatusReply(0, 300, 255, 1, true), s));
    EXPECT_FALSE(SkytraqParseLogStatus(logStatusReply(0, 250, 255, 1, true).left(33), s));
    EXPECT_EQ(s.SectorsLeft, -1);
}

TEST(SkytraqReplies, VersionIdAndText)
{
    // 80, system code, kernel 1.4.20, firmware 1.8.27, revision 09-03-17.
    const QByteArray version = hex("80 01 00 01 04 14 00 01 08 1B 00 0C 03 11");
    EXPECT_EQ(SkytraqFirmwareInfo(version), "SkyTraq Kernel Version: 1.4.20 Version: 1.8.27 Revision: 2012-3-17");
    // A version reply one byte short gives no text.
    EXPECT_EQ(SkytraqFirmwareInfo(version.left(13)), "");

    EXPECT_EQ(SkytraqIdText(hex("D0 05") + "NAVIN"), "NAVIN");
    EXPECT_EQ(SkytraqIdText(hex("D0 00")), "");
    EXPECT_EQ(SkytraqIdText(hex("D0 09") + "NAV"), "");   // length past the payload
    // The reply text keeps its leading F0 byte as a Latin-1 character.
    EXPECT_EQ(SkytraqReplyText(hex("F0") + "OK"), QString::fromLatin1("\xF0OK"));
}

} // namespace
