// The Bräuniger and Flytec protocols without a window: "$PBR" sentences,
// flight lists, the date of an instrument's IGC file, the 6015's serial
// number and firmware, and the saved file's lines.

#include "qtprint.h"
#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/instruments/flytec/pbrprotocol.h"

#include <gtest/gtest.h>

// The checksum is appended after "*" to the whole command as given, "$" included; the 6015's
// commands carry none.
TEST(PbrCommands, ChecksumsAndTrackCommands)
{
    EXPECT_EQ(PbrCommand(QStringLiteral("$PBRSNP,")), QStringLiteral("$PBRSNP,*21"));
    EXPECT_EQ(PbrCommand(GalileoTrackCommand(10)), QStringLiteral("$PBRTR,10*6B"));
    EXPECT_EQ(PbrCommand(GalileoTrackCommand(100)), QStringLiteral("$PBRTR,100*5B"));
    // Galileo track numbers are padded to at least two decimal digits (0 gives "00"), while 100
    // keeps all three.
    EXPECT_EQ(GalileoTrackCommand(0), QStringLiteral("$PBRTR,00"));
    // The 6015 names a flight in two hex digits, so 11 becomes "0B".
    EXPECT_EQ(Flytec6015TrackCommand(11), QStringLiteral("ACT_21_0B"));
    EXPECT_EQ(Flytec6015TrackCommand(0), QStringLiteral("ACT_21_00"));
    // The sum is over the bytes that go out, in the instrument's code page.
    EXPECT_EQ(PbrCommandLine(QStringLiteral("$PBRX,\u20AC")), QByteArray("$PBRX,\x80*B4\r\n"));
    // A 6015 command line is only the command plus CR LF, with no "*" and no sum.
    EXPECT_EQ(Flytec6015CommandLine(QStringLiteral("ACT_31_00")), QByteArray("ACT_31_00\r\n"));
}

TEST(PbrFlightList, ItemsAtTheirPositions)
{
    // Galileo fields are comma-separated: number, date, start and duration follow the count, and
    // the duration stops at the "*".
    const QString galileo = QStringLiteral("$PBRTL,03,01,12.07.09,10:15:32,02:11:05*4E");
    EXPECT_EQ(FlightListItem(PbrInstrument::Galileo, galileo, FlightListWords()),
              QStringLiteral("Nr.: 01   Datum: 12.07.09   Start UTC: 10:15:32  Dauer: 02:11:05"));
    // A 6015 line is read at fixed columns: the number is the four characters from column 2
    // ("0012"), the date starts at column 8, and the duration is the line's last eight characters.
    const QString flytec = QStringLiteral("  0012  12.07.09  10:15:32  000012345602:11:05");
    EXPECT_EQ(FlightListItem(PbrInstrument::Flytec6015, flytec, FlightListWords()),
              QStringLiteral("Nr.:0012   Datum: 12.07.09   Start UTC: 10:15:32  Dauer: 02:11:05"));
    // A short line gives empty fields, nothing beyond its end.
    EXPECT_EQ(FlightListItem(PbrInstrument::Flytec6015, QStringLiteral("Done"), FlightListWords()),
              QStringLiteral("Nr.:ne   Datum:    Start UTC:   Dauer: "));
}

TEST(PbrIgcDate, BothFormsAndTheFallback)
{
    // Each case puts one date line into a three-line file; d, m and y are compared only when ok is
    // true.
    struct Case {
        QString line;
        PbrInstrument instrument;
        bool ok;
        int d, m, y;
    } cases[] = {
        {QStringLiteral("HFDTEDATE: 120709,01"), PbrInstrument::Galileo, true, 12, 7, 9},
        {QStringLiteral("HFDTE120709"), PbrInstrument::Galileo, true, 12, 7, 9},
        {QStringLiteral("HFDTE120709"), PbrInstrument::Flytec6015, true, 12, 7, 9},
        {QStringLiteral("HFDTE311209"), PbrInstrument::Flytec6015, true, 31, 12, 9},
        {QStringLiteral("HFDTE321309"), PbrInstrument::Galileo, false, 0, 0, 0},
        {QStringLiteral("HFDTE0012"), PbrInstrument::Galileo, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        int d = 0, m = 0, y = 0;
        // The date line sits between an A and a B line, so it is searched for, not read from a
        // fixed index.
        const QStringList lines{QStringLiteral("AXBRxyz"), c.line, QStringLiteral("B1234")};
        ASSERT_EQ(InstrumentIgcDate(lines, c.instrument, d, m, y), c.ok) << c.line.toStdString();
        if (c.ok) {
            EXPECT_EQ(QList<int>({d, m, y}), QList<int>({c.d, c.m, c.y})) << c.line.toStdString();
        }
    }
    // Noon on the current day; with no HFDTE line the fallback is that day with its time part
    // dropped.
    const rtl::TDateTime today = rtl::EncodeDate(2024, 5, 6) + 0.5;
    EXPECT_EQ(InstrumentIgcNameDate({QStringLiteral("AXBR"), QStringLiteral("B1")}, PbrInstrument::Galileo, today),
              rtl::EncodeDate(2024, 5, 6));
    EXPECT_EQ(InstrumentIgcNameDate({QStringLiteral("HFDTE311209")}, PbrInstrument::Galileo, today),
              rtl::EncodeDate(2009, 12, 31));
    // 31.12.09 and the pilot ID ABCD.
    EXPECT_EQ(IgcShortNameProposal(QStringLiteral("/f/"), rtl::EncodeDate(2009, 12, 31), QStringLiteral("ABCD")),
              QStringLiteral("/f/9CVABCD"));
}

TEST(Flytec6015Identity, SerialNumberFirmwareAndWarning)
{
    Flytec6015Identity id;
    // The answer to the identity query must be the second line, and its hex bytes count low byte
    // first: 3A 2F 01 is 0x012F3A = 77626, and B0 04 is 0x04B0 = 1200, shown as "1.2.00".
    ASSERT_TRUE(ParseFlytec6015Identity({QStringLiteral("Flytec 6015"), QStringLiteral("RPA_00_3A2F01xy"),
                                         QStringLiteral("RPA_02_B004")},
                                        id));
    EXPECT_EQ(id.SerialNumber, 77626);
    EXPECT_EQ(id.Firmware, 1200);
    EXPECT_EQ(id.Version, QStringLiteral("1.2.00"));
    EXPECT_TRUE(id.Unsupported);
    EXPECT_EQ(Flytec6015IdentityText(QStringLiteral("Flytec 6015"), id, QStringLiteral("Seriennummer"),
                                     QStringLiteral("Firmware Version")),
              QStringLiteral("Flytec 6015  Seriennummer: 77626  Firmware Version: 1.2.00"));

    ASSERT_TRUE(ParseFlytec6015Identity({QStringLiteral("x"), QStringLiteral("RPA_00_3A2F01"),
                                         QStringLiteral("RPA_02_02B4")},
                                        id));
    // 02 B4 gives 0xB402 = 46082, which has no version text and is not flagged unsupported.
    EXPECT_EQ(id.Firmware, 46082);
    EXPECT_TRUE(id.Version.isEmpty());
    EXPECT_FALSE(id.Unsupported);

    // Old firmware of three digits (999) is no version text but old all the same.
    ASSERT_TRUE(ParseFlytec6015Identity({QStringLiteral("x"), QStringLiteral("RPA_00_3A2F01"),
                                         QStringLiteral("RPA_02_E703")},
                                        id));
    // E7 03 gives 0x03E7 = 999, flagged unsupported although it has no version text.
    EXPECT_EQ(id.Firmware, 999);
    EXPECT_TRUE(id.Version.isEmpty());
    EXPECT_TRUE(id.Unsupported);

    // A character that is no hex digit counts 255; other answers are not this one.
    ASSERT_TRUE(ParseFlytec6015Identity({QStringLiteral("x"), QStringLiteral("RPA_00_zz0000"), QStringLiteral("-")}, id));
    // "zz" is one byte of two characters, high times 16 plus low, each counting 255; the "00 00"
    // after it adds nothing.
    EXPECT_EQ(id.SerialNumber, 255 * 16 + 255);
    EXPECT_FALSE(id.HasFirmware);
    // Here the identity line is first rather than second, so parsing fails.
    EXPECT_FALSE(ParseFlytec6015Identity({QStringLiteral("RPA_00_3A2F01"), QStringLiteral("y")}, id));
    // The prefix must be "RPA_00_"; "RPA_01_" is refused.
    EXPECT_FALSE(ParseFlytec6015Identity({QStringLiteral("x"), QStringLiteral("RPA_01_3A2F01"), QStringLiteral("y")}, id));
}

TEST(InstrumentIgcFile, HoLinesAfterTheHeaderAndLxvtBeforeTheG)
{
    // The leading \x11 before the A record is dropped from the saved first line.
    const QStringList rx{QStringLiteral("\x11 AXBR123 Galileo"), QStringLiteral("HFDTE120709"),
                         QStringLiteral("hfpltpilot:x"),      QStringLiteral("I013638FXA"),
                         QStringLiteral("B1015324730006N01115012EA0100001001"),
                         QStringLiteral("LBRA comment"),     QStringLiteral("G1A2B"), QStringLiteral("G3C4D")};
    const IgcCompetitionValues v{QStringLiteral("Cup"), QStringLiteral("Sport"), QStringLiteral("Brauneck")};
    const QStringList out = InstrumentIgcFileLines(rx, v, rtl::EncodeDate(2024, 1, 2) + 0.5);
    // Eight received lines plus three HO lines plus two LXVT lines make 13.
    ASSERT_EQ(out.size(), 13);
    EXPECT_EQ(out[0], QStringLiteral("AXBR123 Galileo"));
    EXPECT_EQ(out[2], QStringLiteral("hfpltpilot:x"));
    EXPECT_EQ(out.mid(3, 3), QStringList({QStringLiteral("HOCIDCOMPETITIONID: Cup"),
                                          QStringLiteral("HOCCLCOMPETITION CLASS: Sport"),
                                          QStringLiteral("HOSITSite: Brauneck")}));
    EXPECT_EQ(out[8], QStringLiteral("LBRA comment"));
    EXPECT_TRUE(out[9].startsWith(QStringLiteral("LXVT ")));
    EXPECT_TRUE(out[10].startsWith(QStringLiteral("LXVT ")));
    EXPECT_EQ(out.mid(11), QStringList({QStringLiteral("G1A2B"), QStringLiteral("G3C4D")}));

    // A download stopped before its G lines: the LXVT lines end the file.
    const QStringList cut = InstrumentIgcFileLines(rx.mid(0, 5), v, rtl::EncodeDate(2024, 1, 2));
    // Five received lines plus three HO and two LXVT lines make 10, with no G line after the LXVT
    // lines.
    ASSERT_EQ(cut.size(), 10);
    EXPECT_TRUE(cut.last().startsWith(QStringLiteral("LXVT ")));
    // No A in the first line: nothing to save.
    EXPECT_EQ(InstrumentARecordPos({QStringLiteral("xyz")}), -1);
    EXPECT_TRUE(InstrumentIgcFileLines({QStringLiteral("xyz")}, v, 0).isEmpty());
}
