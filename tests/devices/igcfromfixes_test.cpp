// The IGC file of downloaded fixes: records, the check pattern, the time
// window, short names, signature and hand-over.

#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/flight/igcwriter.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/gsigner.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingsstore.h"
#include "platform/codepage.h"
#include "platform/inouterror.h"
#include "platform/rtl.h"
#include "devicetestkit.h"
#include "qtprint.h"
#include "scriptedprompt.h"
#include "testkit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <limits>

namespace {

using rtl::EncodeDate;
using rtl::EncodeTime;

// Header fields as the header dialog would fill them. IgcCompId "XABC" becomes part of the short
// file names tested below, and IgcPath needs the trailing slash.
TIgcHeader Header(const QString &folder)
{
    TIgcHeader h;
    h.IgcPilot = QStringLiteral("Erika Muster");
    h.IgcGliderType = QStringLiteral("Alpha 7");
    h.IgcGliderId = QStringLiteral("A7-123");
    h.IgcCompetitionId = QStringLiteral("DHV-XC-2011");
    h.IgcClass = QStringLiteral("Paraglider open");
    h.IgcSite = QStringLiteral("Brauneck");
    h.IgcCompId = QStringLiteral("XABC");
    h.IgcPath = folder + QLatin1Char('/');
    return h;
}

// Takes degrees and converts them to the radians TIgcFix holds.
TIgcFix Fix(double latDeg, double lonDeg, rtl::TDateTime t, int pressure = 0, int gnss = 0)
{
    TIgcFix f;
    f.Lat = latDeg * DegToRad;
    f.Lon = lonDeg * DegToRad;
    f.Time = t;
    f.PressureAlt = pressure;
    f.GnssAlt = gnss;
    return f;
}

// Keeps the B records and the "LXVT … removed" lines, so a test can see which fixes were written
// and where runs of dropped fixes were noted.
QStringList BRecords(const QStringList &lines)
{
    QStringList out;
    for (const QString &l : lines)
        if (l.startsWith(QLatin1Char('B')) || (l.startsWith(QStringLiteral("LXVT ")) && l.contains(QStringLiteral("removed"))))
            out << l;
    return out;
}

// Latitude is DDMMmmm plus N/S and longitude DDDMMmmm plus E/W, with minutes to three decimals.
TEST(IgcFromFixes, CoordinateTexts)
{
    struct Case {
        double deg;
        const char *lat;
        const char *lon;
    };
    const Case cases[] = {
        {0.0, "0000000S", "00000000W"},                    // zero counts as south and west
        {47.136, "4708160N", "04708160E"},
        {-8.5, "0830000S", "00830000W"},
        {47.99999999, "4800000N", "04800000E"},            // 59.9999994' rounds to 60: carried
        {-9.999999999, "1000000S", "01000000W"},
        {0.0000083, "0000000N", "00000000E"},              // rounds to zero, but above 0
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatIgcLatitude(c.deg * DegToRad), QString::fromLatin1(c.lat)) << c.deg;
        EXPECT_EQ(FormatIgcLongitude(c.deg * DegToRad), QString::fromLatin1(c.lon)) << c.deg;
    }
    // "4760000N" never appears, whatever lies just below a whole degree.
    for (int k = 1; k < 200; ++k) {
        const double deg = 47.0 + 1.0 - k * 1e-9;
        EXPECT_FALSE(FormatIgcLatitude(deg * DegToRad).contains(QStringLiteral("60000"))) << k;
    }
    // A position that is no number is written as 0, never as a stray conversion.
    EXPECT_EQ(FormatIgcLongitude(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("00000000W"));
}

TEST(IgcFromFixes, BRecordFields)
{
    TIgcFix f = Fix(47.136, 11.5, EncodeDate(2011, 3, 3) + EncodeTime(9, 5, 7, 0), 1234, -12);
    // Time HHMMSS, position, A for a valid fix, then pressure and GNSS altitude in five-character
    // fields; -12 keeps its sign as -0012.
    EXPECT_EQ(IgcFixBRecord(f), QStringLiteral("B0905074708160N01130000EA01234-0012"));
    f.Valid = false;
    f.Extensions = QStringLiteral("012");
    // An invalid fix gets V; the extension text goes after the altitudes, 35 + 3 = 38 characters.
    EXPECT_EQ(IgcFixBRecord(f), QStringLiteral("B0905074708160N01130000EV01234-0012012"));
    EXPECT_EQ(IgcFixBRecord(f).size(), 38);
}

// Centimetre resolution: five digits of the minutes in the field, the next
// two as LAD and LOD; a fraction that rounds to a whole degree carries.
TEST(IgcFromFixes, LadLodBRecords)
{
    const rtl::TDateTime t = EncodeDate(2011, 3, 3) + EncodeTime(9, 5, 7, 0);
    const struct {
        double lat, lon;
        const char *plain, *precise;
    } cases[] = {
        {47 + 12.345678 / 60, 11 + 30.123456 / 60, "B0905074712346N01130123EA0123400900",
         "B0905074712345N01130123EA01234009006846"},
        {-(47 + 59.9999999 / 60), -(8 + 0.0000004 / 60), "B0905074800000S00800000WA0123400900",
         "B0905074800000S00800000WA01234009000000"},
    };
    for (const auto &c : cases) {
        TIgcFix f = Fix(c.lat, c.lon, t, 1234, 900);
        EXPECT_EQ(IgcFixBRecord(f), QString::fromLatin1(c.plain));
        EXPECT_EQ(IgcFixBRecord(f, true), QString::fromLatin1(c.precise));
    }
    IgcFileLayout layout;
    layout.ARecord = QStringLiteral("AXVT Test");
    layout.LadLod = true;
    layout.IRecord = QStringLiteral("I013840XYZ");
    const QStringList lines = IgcFromFixesLines(layout, {Fix(47, 11, t, 0, 0)}, Header(QStringLiteral("/tmp")), t);
    const qsizetype i = lines.indexOf(QStringLiteral("I023637LAD3839LOD"));
    ASSERT_GT(i, 0);
    EXPECT_EQ(lines[i + 1], QStringLiteral("I013840XYZ"));
    EXPECT_EQ(lines[i + 2], QStringLiteral("B0905074700000N01100000EA00000000000000"));
}

TEST(IgcFromFixes, FileLinesWithTheCheckPattern)
{
    // Fixes 1 to 3 unchecked, 4 checked, 5 and 6 unchecked, 7 checked, 8 unchecked.
    std::vector<TIgcFix> fixes;
    const rtl::TDateTime day = EncodeDate(2011, 3, 3);
    for (int i = 1; i <= 8; ++i) {
        TIgcFix f = Fix(47.0, 11.0, day + EncodeTime(10, 0, i, 0), 0, 1000 + i);
        f.Selected = i == 4 || i == 7;
        fixes.push_back(f);
    }
    // LinesBefore of fix 7 is written directly ahead of its B record, after the note on the
    // dropped fixes.
    fixes[6].LinesBefore << QStringLiteral("F100000010203");
    IgcFileLayout layout = DownloadedFixLayout(DownloadedFixWindow::Mlr, QStringLiteral("AXVT MLR SP24XC 4711"));
    const rtl::TDateTime now = EncodeDate(2024, 7, 3) + EncodeTime(18, 30, 5, 0);
    const QStringList lines = IgcFromFixesLines(layout, fixes, Header(QStringLiteral("/tmp")), now);

    // The date line comes from the first fix's day, not from now. Only the run of two dropped
    // fixes between two written ones gets an LXVT line; the leading three and the trailing one get
    // none. The closing lines name the program and the time of writing.
    const QStringList expected{
        QStringLiteral("AXVT MLR SP24XC 4711"),
        QStringLiteral("HFDTE030311"),
        QStringLiteral("HOPLTPILOT: Erika Muster"),
        QStringLiteral("HOGTYGLIDERTYPE: Alpha 7"),
        QStringLiteral("HOGIDGLIDERID: A7-123"),
        QStringLiteral("HOCIDCOMPETITIONID: DHV-XC-2011"),
        QStringLiteral("HODTM100GPSDATUM: WGS-84"),
        QStringLiteral("HOCCLCOMPETITION CLASS: Paraglider open"),
        QStringLiteral("HOSITSite: Brauneck"),
        QStringLiteral("B1000044700000N01100000EA0000001004"),
        QStringLiteral("LXVT 2 Trackpoints removed by user"),
        QStringLiteral("F100000010203"),
        QStringLiteral("B1000074700000N01100000EA0000001007"),
        QStringLiteral("LXVT ") + QCoreApplication::applicationName(),
        QStringLiteral("LXVT Wednesday 03.07.2024  18:30:05"),
    };
    EXPECT_EQ(lines, expected);

    // TopNav: its datum line after the date, "L   " closing lines; the
    // dropped-fixes line keeps "LXVT ".
    layout = DownloadedFixLayout(DownloadedFixWindow::TopNav, QStringLiteral("AXVT TopNav"), 1);
    const QStringList topNav = IgcFromFixesLines(layout, fixes, Header(QStringLiteral("/tmp")), now);
    EXPECT_EQ(topNav[2], QStringLiteral("HFDTM100GPSDATUM: WGS-84"));
    EXPECT_FALSE(topNav.contains(QStringLiteral("HODTM100GPSDATUM: WGS-84")));
    EXPECT_TRUE(topNav.contains(QStringLiteral("LXVT 2 Trackpoints removed by user")));
    EXPECT_TRUE(topNav.last().startsWith(QStringLiteral("L   Wednesday ")));
    layout = DownloadedFixLayout(DownloadedFixWindow::TopNav, QStringLiteral("AXVT TopNav"), 2);
    EXPECT_FALSE(IgcFromFixesLines(layout, fixes, Header(QStringLiteral("/tmp")), now)
                     .contains(QStringLiteral("HFDTM100GPSDATUM: WGS-84")));

    // A logger window writes what it selected; no dropped-fixes lines.
    IgcFileLayout logger;
    logger.ARecord = QStringLiteral("AXVT Wintec");
    logger.IRecord = QStringLiteral("I013638FXA");
    const QStringList plain = IgcFromFixesLines(logger, fixes, Header(QStringLiteral("/tmp")), now);
    EXPECT_EQ(plain[9], QStringLiteral("I013638FXA"));
    EXPECT_EQ(BRecords(plain).size(), 2);
}

TEST(IgcFromFixes, FixesOfTheListingWindows)
{
    TDownloadedFix d;
    d.Lat = 46.5;
    d.Lon = 190.0;
    d.Time = EncodeDate(2011, 3, 3) + EncodeTime(12, 0, 0, 0);
    d.Alt = 1500;
    d.GpsAlt = 1520;
    // Longitude 190° is folded to -170° in the downloaded fix itself as well as in the result.
    const TIgcFix mlr = IgcFixFromDownloaded(d, DownloadedFixWindow::Mlr, true);
    EXPECT_EQ(d.Lon, -170.0);   // the window's own list keeps the folded value
    // Mlr puts Alt in the GNSS field and leaves pressure at zero; Renschler below does the
    // opposite.
    EXPECT_EQ(IgcFixBRecord(mlr), QStringLiteral("B1200004630000N17000000WA0000001500"));
    EXPECT_EQ(IgcFixBRecord(IgcFixFromDownloaded(d, DownloadedFixWindow::Renschler, true)),
              QStringLiteral("B1200004630000N17000000WA0150000000"));
    // Flag 0x02 makes the TopNav fix invalid (V), and TopNav writes Alt as pressure and GpsAlt as
    // GNSS altitude.
    d.Flags = 0x02;   // not valid
    EXPECT_EQ(IgcFixBRecord(IgcFixFromDownloaded(d, DownloadedFixWindow::TopNav, true)),
              QStringLiteral("B1200004630000N17000000WV0150001520"));
    const std::vector<TDownloadedFix> list{d};
    // The Mlr list entry shows the folded value -170 after the E.
    EXPECT_TRUE(DownloadedFixEntryText(DownloadedFixWindow::Mlr, list, 0).contains(QStringLiteral("  E -170:00.000")));
}

TEST(IgcFromFixes, ListEntries)
{
    const rtl::TDateTime day = EncodeDate(2011, 3, 3);
    std::vector<TDownloadedFix> fixes(3);
    // The Mlr and LogIt entries show the fourth value in metres, the TopNav entry the fifth; the
    // last value supplies the status text at the end.
    fixes[0] = {47.0, 11.0, day + EncodeTime(10, 0, 0, 0), 1234, 1, 1, 0x71};
    fixes[1] = {47.0, 11.01, day + EncodeTime(10, 0, 0, 300), 5, 1, 2, 0xA0};
    fixes[2] = {47.0, 11.02, day + EncodeTime(10, 0, 10, 300), 0, 987, 3, 0x83};
    EXPECT_EQ(DownloadedFixEntryText(DownloadedFixWindow::Mlr, fixes, 0),
              QStringLiteral("Nr.    1  03.03.2011 10:00:00  N 47:00.000  E 11:00.000     1234 m   Rec. start"));
    EXPECT_EQ(DownloadedFixEntryText(DownloadedFixWindow::LogIt, fixes, 1),
              QStringLiteral("Nr.    2  03.03.2011 10:00:00  N 47:00.000  E 11:00.600  999.9 km/h     5 m 10 Sats  "));
    EXPECT_DOUBLE_EQ(DownloadedFixSpeed(fixes, 1), 999.9);
    const double v = DownloadedFixSpeed(fixes, 2);
    // The third fix lies 0.01° further east at 47° latitude, about 0.758 km, 10 s after the
    // second.
    EXPECT_NEAR(v, 273.0, 1.0);   // 0.758 km in 10 s
    EXPECT_EQ(DownloadedFixEntryText(DownloadedFixWindow::TopNav, fixes, 2),
              QStringLiteral("Nr.    3  03.03.2011 10:00:10  N 47:00.000  E 11:01.200  ") + rtl::FloatToStrFixed(v, 1, 6)
                  + QStringLiteral(" km/h   987 m   C/S valid 3D Mark"));
}

// The window compares only the time of day, on the day taken from the fourth argument; fixes on
// other days are always outside.
TEST(IgcFromFixes, TimeWindowIsStrictAtItsStartAndInclusiveAtItsEnd)
{
    const rtl::TDateTime day = EncodeDate(2011, 3, 3);
    const rtl::TDateTime start = EncodeTime(10, 0, 0, 0);
    const rtl::TDateTime end = EncodeTime(12, 0, 0, 0);
    struct Case {
        rtl::TDateTime t;
        bool in;
    };
    const Case cases[] = {
        {day + start, false},
        {day + EncodeTime(10, 0, 0, 1), true},
        {day + end, true},
        {day + EncodeTime(12, 0, 0, 1), false},
        {day + 1 + EncodeTime(11, 0, 0, 0), false},   // another day
        {day - 1 + EncodeTime(11, 0, 0, 0), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FixInTimeWindow(c.t, start, end, day + 0.3), c.in) << rtl::DateTimeToStr(c.t).toStdString();
    // The defaults take the whole day except midnight itself.
    EXPECT_FALSE(FixInTimeWindow(day, DefaultWindowStart(), DefaultWindowEnd(), day));
    EXPECT_TRUE(FixInTimeWindow(day + EncodeTime(23, 59, 59, 500), DefaultWindowStart(), DefaultWindowEnd(), day));
    EXPECT_FALSE(FixInTimeWindow(day + EncodeTime(23, 59, 59, 501), DefaultWindowStart(), DefaultWindowEnd(), day));
}

// Each test starts with an empty settings store and no flight handed over. The header dialog is
// scripted to answer with the temporary folder and to count its calls in asked.
class IgcFromFixesFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingsStore();
        loadedFlight().IgcDownloaded = false;
        loadedFlight().DownloadedIgcFile.clear();
        testkit::AnswerIgcHeaderDialog(dir.path(), &asked);
        layout.ARecord = QStringLiteral("AXVT Test logger");
        fixes.push_back(Fix(47.1, 11.2, EncodeDate(2011, 3, 3) + EncodeTime(10, 0, 0, 0), 0, 800));
        fixes.push_back(Fix(47.2, 11.3, EncodeDate(2011, 3, 3) + EncodeTime(10, 0, 1, 0), 0, 801));
    }

    testkit::TempDir dir;
    IgcFileLayout layout;
    std::vector<TIgcFix> fixes;
    int asked = 0;
};

TEST_F(IgcFromFixesFile, WritesSignsAndHandsOver)
{
    const FlightSaveResult r = WriteIgcFromFixes(layout, fixes);
    ASSERT_EQ(r.Status, FlightSaveStatus::Written);
    // 133XABC1: year 2011 → 1, March → 3, day 3, then the competition id and flight number 1.
    EXPECT_EQ(r.FileName, dir.file(QStringLiteral("133XABC1.igc")));
    EXPECT_TRUE(loadedFlight().IgcDownloaded);
    EXPECT_EQ(loadedFlight().DownloadedIgcFile, r.FileName);
    QFile f(r.FileName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray content = f.readAll();
    EXPECT_TRUE(content.startsWith("AXVT Test logger\r\nHFDTE030311\r\nHOPLTPILOT: Erika Muster\r\n"));
    EXPECT_TRUE(content.contains("\r\nHOCCLCOMPETITION CLASS: Paraglider open\r\nHOSITSite: Brauneck\r\n"));
    EXPECT_EQ(asked, 1);
    // 47.1° and 11.2° are 06.000 and 12.000 minutes.
    EXPECT_TRUE(content.contains("\r\nB1000004706000N01112000EA0000000800\r\n"));
    // The program's own signature checks out against the default public key.
    EXPECT_EQ(VerifyIgcSignature(content, DefaultPublicKey()).Status, IgcVerifyStatus::Valid);

    // The same day again: the next flight character.
    EXPECT_EQ(WriteIgcFromFixes(layout, fixes).FileName, dir.file(QStringLiteral("133XABC2.igc")));
}

TEST_F(IgcFromFixesFile, ShortNamesAndTheThirtySecondFlightRefused)
{
    fixes[0].Time = EncodeDate(2019, 12, 31) + EncodeTime(23, 0, 0, 0);
    // 2019-12-31 gives 9, C for month 12 and V for day 31.
    EXPECT_EQ(WriteIgcFromFixes(layout, fixes).FileName, dir.file(QStringLiteral("9CVXABC1.igc")));

    fixes[0].Time = EncodeDate(2011, 3, 3) + EncodeTime(10, 0, 0, 0);
    // Flight characters 1–9 and A–V, 31 of them, are all taken for 3 March 2011.
    for (const char c : QByteArray("123456789ABCDEFGHIJKLMNOPQRSTUV"))
        dir.write(QStringLiteral("133XABC") + QLatin1Char(c) + QStringLiteral(".igc"), "x");
    testkit::prompt().messages.clear();
    loadedFlight().IgcDownloaded = false;
    const FlightSaveResult r = WriteIgcFromFixes(layout, fixes);
    EXPECT_EQ(r.Status, FlightSaveStatus::NoFreeName);
    EXPECT_FALSE(loadedFlight().IgcDownloaded);
    EXPECT_TRUE(testkit::prompt().texts().value(0).startsWith(QStringLiteral("Es gibt keinen freien igc-Dateinamen")));
    // The 31 placeholder files plus the 9CV file written above; nothing new was written.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 32);
}

TEST_F(IgcFromFixesFile, CancelledDialogOrNothingSelectedWritesNothing)
{
    loadedFlight().DownloadedIgcFile = QStringLiteral("old.igc");
    testkit::AnswerIgcHeaderDialog(dir.path(), &asked, false);
    EXPECT_EQ(WriteIgcFromFixes(layout, fixes).Status, FlightSaveStatus::Cancelled);
    EXPECT_EQ(asked, 1);
    // A cancelled dialog also clears the file name left over from before.
    EXPECT_TRUE(loadedFlight().DownloadedIgcFile.isEmpty());
    EXPECT_FALSE(loadedFlight().IgcDownloaded);

    for (TIgcFix &f : fixes)
        f.Selected = false;
    testkit::prompt().messages.clear();
    // With no fix selected the writer stops before the header dialog and only shows a message.
    EXPECT_EQ(WriteIgcFromFixes(layout, fixes).Status, FlightSaveStatus::NothingSelected);
    EXPECT_EQ(asked, 1);   // no header dialog
    EXPECT_EQ(testkit::prompt().texts(), QStringList{QString::fromUtf8(NoFixSelectedText)});
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(loadedFlight().IgcDownloaded);
}

// The save path of every window: a whole flight is signed by the program,
// or keeps the instrument's own G record with the dialog in its
// approved-recorder form; one that did not come whole is said to be so
// before the dialog, has every field asked and is written without any G
// record. Each is handed over.
TEST_F(IgcFromFixesFile, TheVerdictDecidesWarningDialogAndSignature)
{
    const struct {
        const char *name;
        TransferVerdict verdict;
        bool instrumentSigned;
        bool warned, approved;
        qsizetype gLines;
        // gLines counts lines starting with G in the written file.
        IgcVerifyStatus status;
    } cases[] = {
        {"whole, signed by the program", TransferVerdict::Whole, false, false, false, 2, IgcVerifyStatus::Valid},
        {"whole, the instrument's own file", TransferVerdict::Whole, true, false, true, 1, IgcVerifyStatus::Unsigned},
        {"incomplete", TransferVerdict::Incomplete, false, true, false, 0, IgcVerifyStatus::Unsigned},
        {"incomplete, the instrument's own file", TransferVerdict::Incomplete, true, true, false, 0,
         IgcVerifyStatus::Unsigned},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        testkit::prompt().messages.clear();
        bool warned = false, approved = false;
        // Runs while the dialog is showing, so it records whether the warning had already been
        // shown and what approved-recorder setting the dialog was given.
        testkit::AnswerIgcHeaderDialog(dir.path(), nullptr, true, [&] {
            warned = testkit::prompt().texts().contains(QString::fromUtf8(TransferBrokeOffText));
            approved = igcKonfig().IgcApprovedRecorder;
        });
        DownloadedFlight flight;
        flight.Verdict = c.verdict;
        flight.Date = EncodeDate(2011, 3, 3);
        flight.ApprovedRecorder = c.instrumentSigned;
        // Build receives the header the dialog produced, so the site line shows what was answered
        // there.
        flight.Build = [&c](const TIgcHeader &header, rtl::TDateTime) {
            QStringList lines{QStringLiteral("AXBR123"), QStringLiteral("HFDTE030311"),
                              QStringLiteral("HOSITSite: ") + header.IgcSite,
                              QStringLiteral("B1000004706000N01112000EA0000000800")};
            if (c.instrumentSigned)
                lines << QStringLiteral("G1A2B");
            return FlightFile{lines, c.instrumentSigned};
        };
        const FlightSaveResult r = SaveDownloadedFlight(flight);
        ASSERT_EQ(r.Status, FlightSaveStatus::Written);
        // Only a whole flight counts as signed, whether by the program or by the instrument.
        EXPECT_EQ(r.Signed, c.verdict == TransferVerdict::Whole);
        EXPECT_EQ(warned, c.warned);
        EXPECT_EQ(approved, c.approved);
        EXPECT_EQ(loadedFlight().DownloadedIgcFile, r.FileName);
        const QStringList lines = testkit::FileLines(r.FileName);
        EXPECT_TRUE(lines.contains(QStringLiteral("HOSITSite: Brauneck")));
        EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^G"))).size(), c.gLines);
        QByteArray content;
        ASSERT_TRUE(rtl::ReadFileBytes(r.FileName, content));
        EXPECT_EQ(VerifyIgcSignature(content, DefaultPublicKey()).Status, c.status);
    }
}

TEST_F(IgcFromFixesFile, UnwritableFolderRaisesAndHandsNothingOver)
{
    // The folder goes away between the dialog and the writing.
    const QString folder = dir.file(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // The folder is deleted while the dialog is open, so the dialog's answer passes but the later
    // write fails.
    testkit::AnswerIgcHeaderDialog(folder, &asked, true, [folder] { QDir().rmdir(folder); });
    // The failed write throws EInOutError and nothing is handed over as downloaded.
    EXPECT_THROW(WriteIgcFromFixes(layout, fixes), rtl::EInOutError);
    EXPECT_FALSE(loadedFlight().IgcDownloaded);
    EXPECT_TRUE(loadedFlight().DownloadedIgcFile.isEmpty());
}

} // namespace
