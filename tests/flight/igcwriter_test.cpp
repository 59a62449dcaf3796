/*
 * Tests the IGC writer, which turns a loaded flight into a signed IGC file with CR LF line ends.
 * For a flight read from an IGC file it rewrites the kept lines with the current altitudes; for a
 * GPX or CSV track it builds records from the fixes. Each test fills the global loaded flight,
 * which SetUp and TearDown reset with signing allowed. It writes the flight with
 * WriteLoadedFlightIgc or the dialog-driven SaveLoadedFlightAsIgc, then compares the file's lines
 * without the security record and verifies the signature against the default public key. The
 * sensor string is shared state that the writer empties once it has inserted the line.
 */
#include "mainprogram/flight/igcwriter.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/gsigner.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingskeys/dateien.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/igcreader.h"
#include "mainprogram/flight/trackchecks.h"
#include "mainprogram/flight/trackreader.h"

#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/paths.h"
#include "scriptedprompt.h"
#include "testkit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <memory>

#include <gtest/gtest.h>

using namespace SettingsKeys;

namespace {

// The lines of a file that must end every line with CR LF.
QStringList crlfLines(const QByteArray &content)
{
    // Each LF must belong to a CR LF pair and so must each CR, so a lone CR or LF anywhere fails
    // the test, as does a last line without its terminator.
    EXPECT_TRUE(content.endsWith("\r\n"));
    EXPECT_EQ(content.count('\n'), content.count("\r\n"));
    EXPECT_EQ(content.count('\r'), content.count("\r\n"));
    QStringList lines = QString::fromLatin1(content).split(QStringLiteral("\r\n"));
    // Splitting on CR LF leaves an empty element after the final terminator, which is dropped
    // here.
    lines.removeLast();
    return lines;
}

// Drops every G line and the signature's L line, so files can be compared whichever security
// record they carry.
QStringList withoutSecurityRecord(QStringList lines)
{
    lines.removeIf([](const QString &l) { return l.startsWith(u'G') || l == QLatin1String(IgcSignatureLLine); });
    return lines;
}

// Converts degrees plus thousandths of a minute to radians, the unit of the track arrays: 60000
// thousandths make a degree, so degMin(47, 8160) is 47° 8.160', written 4708160N in a B record.
double degMin(int degrees, double thousandthsOfMinutes)
{
    return (degrees + thousandthsOfMinutes / 60000.0) * DegToRad;
}

// Every test starts from empty settings and a reset flight with signing allowed, so a valid
// signature is expected unless a test blocks it.
class IgcWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingsStore();
        ResetLoadedFlight();
        LoadedFlight &lf = loadedFlight();
        lf.SigningAllowed = true;
        lf.NoSignReason.clear();
    }
    void TearDown() override { ResetLoadedFlight(); }

    // A flight as the reader leaves an IGC file: kept lines and altitudes.
    LoadedFlight &igcFlight(const QStringList &header, const QStringList &bRecords, const std::vector<int> &alts,
                            const QStringList &other)
    {
        LoadedFlight &lf = loadedFlight();
        // The dialog tests derive their preset file name from this name.
        lf.IgcFileName = dir.file(QStringLiteral("read.igc"));
        lf.HeaderLines = header;
        lf.OtherLines = other;
        // Fix arrays are 1-based, so B record i goes to index i with its altitude; alts needs at
        // least as many entries as bRecords.
        for (int i = 1; i <= bRecords.size(); ++i) {
            lf.BRecordLines.set(i, bRecords[i - 1]);
            lf.TrackAlt[i] = alts[static_cast<size_t>(i - 1)];
        }
        lf.TrackPointCount = static_cast<int>(bRecords.size());
        return lf;
    }

    testkit::TempDir dir;
    QString sensor;   // the main window's sensor line of an imported barogram
};

// A 95-character B record: 38 characters of fixed fields and extension plus 57 fillers, longer
// than the 90 columns the writer keeps.
const QString b95 = QStringLiteral("B1101364708170N00928130EA0123501301011") + QString(57, u'X');

} // namespace

// Readable failures for line lists.
QT_BEGIN_NAMESPACE
static void PrintTo(const QStringList &lines, std::ostream *os)
{
    *os << "\n  " << lines.join(QStringLiteral("\n  ")).toStdString();
}
QT_END_NAMESPACE

// The barogram case: altitudes replaced, a sensor line waiting, the file's own
// security record in the kept lines.
TEST_F(IgcWriterTest, RewritesKeptLinesWithCurrentAltitudes)
{
    // The header's first HF block ends at the HP line. The three B records are 38, 95 and 13
    // characters long. The kept lines mix ordinary L lines with an old security record.
    LoadedFlight &lf = igcFlight(
        {"AXXXABC Logger", "HFDTE150711", "HFPLTPILOT:Anna", "HFGTYGLIDERTYPE:Wing", "HPCIDCOMPETITIONID:7",
         "HFRFWFIRMWARE:1.0", "I013638FXA"},
        {"B1101354708160N00928120EA0123401300012", b95, "B110137470818"}, {512, -12, 100},
        {"LXVTPROGRAM read-out", "LXVT Val2.2", "GVolantrix 0123", "GVolantrix 4567", "LCMASnote"});
    // With pressure altitudes seen, the current altitudes go into the pressure-altitude field; the
    // zero-field test shows the other case.
    lf.PressureAltSeen = true;
    sensor = QStringLiteral("HFPRSPRESSUREALTSENSOR:  S/N 4711");

    const QString path = dir.file(QStringLiteral("out.igc"));
    const IgcSaveResult r = WriteLoadedFlightIgc(lf, sensor, path);
    ASSERT_EQ(b95.size(), 95);

    const QByteArray content = testkit::readFile(path);
    const QStringList lines = crlfLines(content);
    // Altitudes are written in five characters: 512 as 00512 and -12 as -0012. The 13-character
    // record ends before the field, so 00100 is appended right after its last character.
    const QStringList expected = {
        "AXXXABC Logger", "HFDTE150711", "HFPLTPILOT:Anna", "HFGTYGLIDERTYPE:Wing",
        "HFPRSPRESSUREALTSENSOR:  S/N 4711",                              // after the first HF block
        "HPCIDCOMPETITIONID:7", "HFRFWFIRMWARE:1.0", "I013638FXA",
        "B1101354708160N00928120EA0051201300012",                         // GNSS field untouched
        "B1101364708170N00928130EA-001201301011" + QString(52, u'X'),     // cut at column 90
        "B110137470818" "00100",                                          // short: keeps what it has
        "LXVTPROGRAM read-out", "LCMASnote",                              // old security record gone
    };
    EXPECT_EQ(withoutSecurityRecord(lines), expected);
    // The new security record follows the kept lines as three lines: the signature L line, then
    // two G lines.
    ASSERT_EQ(lines.size(), expected.size() + 3);
    EXPECT_EQ(lines[expected.size()], QLatin1String(IgcSignatureLLine));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^G"))).size(), 2);
    // The signature covers the whole written content, so any later change to a byte would fail
    // this check.
    EXPECT_EQ(VerifyIgcSignature(content, DefaultPublicKey()).Status, IgcVerifyStatus::Valid);

    EXPECT_TRUE(r.Saved);
    EXPECT_TRUE(r.Signed);
    EXPECT_EQ(r.StatusText, QStringLiteral("igc-Datei geschrieben (signiert)"));
    EXPECT_EQ(r.StatusColor, QColor(0, 255, 0));
    EXPECT_TRUE(r.ReasonText.isEmpty());

    // The flight now names the saved file, and its text list is that file.
    EXPECT_EQ(lf.IgcFileName, path);
    EXPECT_EQ(lf.IgcTextLines, lines);
    EXPECT_EQ(lf.BRecordCount, 3);
    EXPECT_EQ(lf.BRecordLineNumbers[1], 9);
    EXPECT_EQ(lf.BRecordLineNumbers[3], 11);

    // The sensor line was inserted once: saving the saved flight again keeps
    // it as one of the file's records, and adds no second one.
    EXPECT_TRUE(sensor.isEmpty());
    // Saving the saved flight again must give the same lines: the inserted sensor line is now a
    // kept header line and the string is empty.
    const QString again = dir.file(QStringLiteral("again.igc"));
    WriteLoadedFlightIgc(lf, sensor, again);
    const QStringList second = withoutSecurityRecord(crlfLines(testkit::readFile(again)));
    EXPECT_EQ(second, expected);
}

TEST_F(IgcWriterTest, SensorLineWaitsWhileHfLinesEndTheHeader)
{
    // The header ends with HF lines, so no line marks the end of the first HF block; the sensor
    // line is then neither written nor consumed.
    LoadedFlight &lf = igcFlight({"AXXXABC", "HFDTE150711", "HFPLTPILOT:Anna"}, {"B1101354708160N00928120EA0123401300012"},
                                 {700}, {});
    lf.PressureAltSeen = true;
    sensor = QStringLiteral("HFPRSPRESSUREALTSENSOR:  S/N 1");
    WriteLoadedFlightIgc(lf, sensor, dir.file(QStringLiteral("out.igc")));
    EXPECT_FALSE(testkit::readFile(dir.file(QStringLiteral("out.igc"))).contains("HFPRS"));
    EXPECT_EQ(sensor, QStringLiteral("HFPRSPRESSUREALTSENSOR:  S/N 1"));
}

TEST_F(IgcWriterTest, WithoutPressureAltitudesTheFieldIsZero)
{
    // Altitude 1300 is not written as a pressure altitude: the field becomes 00000 while the GNSS
    // field 01300 stays.
    LoadedFlight &lf = igcFlight({"AXXXABC", "HFDTE150711"}, {"B1101354708160N00928120EA0123401300012"}, {1300}, {});
    lf.PressureAltSeen = false;
    WriteLoadedFlightIgc(lf, sensor, dir.file(QStringLiteral("out.igc")));
    EXPECT_TRUE(testkit::readFile(dir.file(QStringLiteral("out.igc"))).contains("B1101354708160N00928120EA0000001300012\r\n"));
}

TEST_F(IgcWriterTest, BlockedSigningWritesUnsignedAndSaysWhy)
{
    LoadedFlight &lf = igcFlight({"AXXXABC", "HFDTE150711"}, {"B1101354708160N00928120EA0123401300012"}, {1234},
                                 {"LXVT Val2.2", "GVolantrix 0123", "GVolantrix 4567"});
    lf.PressureAltSeen = true;
    lf.SigningAllowed = false;
    // This reason is passed through unchanged as the result's ReasonText.
    lf.NoSignReason = QStringLiteral("Trackdaten aus Datei verwendet");

    const QString path = dir.file(QStringLiteral("out.igc"));
    const IgcSaveResult r = WriteLoadedFlightIgc(lf, sensor, path);
    EXPECT_TRUE(r.Saved);
    EXPECT_FALSE(r.Signed);
    EXPECT_EQ(r.StatusText, QStringLiteral("igc-Datei geschrieben (unsigniert)"));
    EXPECT_EQ(r.StatusColor, QColor(Qt::red));
    EXPECT_EQ(r.ReasonCaption, QStringLiteral("Grund für fehlenden G-Record: "));
    EXPECT_EQ(r.ReasonText, QStringLiteral("Trackdaten aus Datei verwendet"));

    const QByteArray content = testkit::readFile(path);
    // The unsigned file also loses the old security record: only the A, HFDTE and B lines remain.
    EXPECT_EQ(crlfLines(content), (QStringList{"AXXXABC", "HFDTE150711", "B1101354708160N00928120EA0123401300012"}));
    EXPECT_EQ(VerifyIgcSignature(content, DefaultPublicKey()).Status, IgcVerifyStatus::Unsigned);
}

// A GPX or CSV track: the kept lines are stale (an earlier IGC file's) or CSV
// fields, so the records come from the fixes.
TEST_F(IgcWriterTest, TrackWithoutIgcLinesGetsRecordsBuiltFromItsFixes)
{
    LoadedFlight &lf = loadedFlight();
    lf.HeaderLines = QStringList{"AOLDLOGGER", "HFDTE010101"};
    lf.OtherLines = QStringList{"GOLDRECORD"};
    // A CSV field line as a B record text makes the flight count as having no IGC lines, as the
    // assert below confirms. The stale header and G line must then not reach the output.
    lf.BRecordLines.set(1, QStringLiteral("0,47.136,9.4687,7,15,2011,11,1,35,1234"));
    lf.BRecordLines.set(2, QStringLiteral("B0000004700000N00900000EA0000000000"));
    lf.TrackPointCount = 2;
    const rtl::TDateTime day = rtl::EncodeDate(2011, 7, 15);
    lf.TrackTime[1] = day + rtl::EncodeTime(11, 1, 35, 0);
    lf.TrackLat[1] = degMin(47, 8160);
    lf.TrackLon[1] = degMin(9, 28120);
    lf.TrackAlt[1] = 1234;
    lf.TrackValid[1] = true;
    lf.TrackTime[2] = day + rtl::EncodeTime(11, 1, 36, 0);
    // 59.9996 minutes rounds up to 60.000, which carries into the degrees: the latitude is written
    // 1300000S.
    lf.TrackLat[2] = -degMin(12, 59999.6);   // rounds to a whole degree
    // Half a degree west is written 00030000W.
    lf.TrackLon[2] = -degMin(0, 30000);
    lf.TrackAlt[2] = -12;
    // An invalid fix gets V instead of A as its validity letter.
    lf.TrackValid[2] = false;
    ASSERT_FALSE(LoadedFlightHasIgcLines(lf));

    const QString path = dir.file(QStringLiteral("gpx.igc"));
    const IgcSaveResult r = WriteLoadedFlightIgc(lf, sensor, path);
    const QByteArray content = testkit::readFile(path);
    // The header is rebuilt from the application name and the first fix's date. The 35-character
    // records put 00000 in the pressure field, because no pressure altitudes were seen, and the
    // altitude in the GNSS field, -12 as -0012.
    const QStringList expected = {
        QStringLiteral("AXVT") + QApplication::applicationName(),
        "HFDTE150711",
        "B1101354708160N00928120EA0000001234",
        "B1101361300000S00030000WV00000-0012",
    };
    EXPECT_EQ(withoutSecurityRecord(crlfLines(content)), expected);
    EXPECT_TRUE(r.Signed);
    EXPECT_EQ(VerifyIgcSignature(content, DefaultPublicKey()).Status, IgcVerifyStatus::Valid);

    // Saved once, the flight is backed by that file: saving again writes the
    // same records.
    EXPECT_TRUE(LoadedFlightHasIgcLines(lf));
    EXPECT_EQ(lf.BRecordLineNumbers[2], 4);
    WriteLoadedFlightIgc(lf, sensor, dir.file(QStringLiteral("again.igc")));
    EXPECT_EQ(withoutSecurityRecord(crlfLines(testkit::readFile(dir.file(QStringLiteral("again.igc"))))), expected);
}

TEST_F(IgcWriterTest, BuiltFileCarriesAnImportedBarogram)
{
    LoadedFlight &lf = loadedFlight();
    lf.TrackPointCount = 1;
    // One fix at 09:05:00 on the given day; its longitude of 11° 0.500' E is written 01100500E.
    lf.TrackTime[1] = rtl::EncodeDate(2011, 7, 15) + rtl::EncodeTime(9, 5, 0, 0);
    lf.TrackLat[1] = degMin(47, 0);
    lf.TrackLon[1] = degMin(11, 500);
    lf.TrackAlt[1] = 900;
    lf.TrackGnssAlt[1] = 950;
    lf.TrackValid[1] = true;
    lf.PressureAltSeen = true;
    sensor = QStringLiteral("HFPRSPRESSUREALTSENSOR:  S/N 42");
    WriteLoadedFlightIgc(lf, sensor, dir.file(QStringLiteral("baro.igc")));
    const QStringList lines = withoutSecurityRecord(crlfLines(testkit::readFile(dir.file(QStringLiteral("baro.igc")))));
    // With pressure altitudes seen, TrackAlt 900 fills the pressure field and TrackGnssAlt 950 the
    // GNSS field, and the sensor line lands right after HFDTE.
    EXPECT_EQ(lines.mid(1), (QStringList{"HFDTE150711", "HFPRSPRESSUREALTSENSOR:  S/N 42", "B0905004700000N01100500EA0090000950"}));
    EXPECT_TRUE(sensor.isEmpty());
}

TEST_F(IgcWriterTest, SaveFileNameKeepsAnyIgcInTheName)
{
    // The extension is added unless the file name already holds .igc, in any letter case and
    // anywhere in the name; a folder named with .igc does not count.
    const struct {
        const char *chosen, *saved;
    } cases[] = {
        {"/f/flight", "/f/flight.igc"},          {"/f/flight.IGC", "/f/flight.IGC"},
        {"/f/flight.Igc", "/f/flight.Igc"},      {"/f/my.igc.backup", "/f/my.igc.backup"},
        {"/f/flight.txt", "/f/flight.txt.igc"},  {"/f/all.igc.d/flight", "/f/all.igc.d/flight.igc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IgcSaveFileName(QString::fromLatin1(c.chosen)), QString::fromLatin1(c.saved)) << c.chosen;
}

TEST_F(IgcWriterTest, CommandAsksForTheNameAndBeforeOverwriting)
{
    LoadedFlight &lf = igcFlight({"AXXXABC", "HFDTE150711"}, {"B1101354708160N00928120EA0123401300012"}, {1234}, {});
    QDir().mkpath(rtl::DocumentsFolder());
    auto &prompt = testkit::prompt();

    // Cancelled: nothing written, nothing remembered; the preset is the
    // loaded file's name in the documents folder.
    EXPECT_FALSE(SaveLoadedFlightAsIgc(lf, sensor).Saved);
    ASSERT_EQ(prompt.fileRequests.size(), 1);
    EXPECT_EQ(prompt.fileRequests[0].initialDir, rtl::IncludeTrailingPathDelimiter(rtl::DocumentsFolder()));
    EXPECT_EQ(prompt.fileRequests[0].fileName, rtl::DocumentsFolder() + QStringLiteral("/read.igc"));
    EXPECT_EQ(prompt.fileRequests[0].title, QStringLiteral("IGC-File speichern"));
    EXPECT_EQ(prompt.fileRequests[0].filter, QStringLiteral("IGC-File (*.igc)|*.igc"));
    // A cancelled save leaves the remembered IGC file name unset.
    EXPECT_FALSE(settingsObjects().MainSettingsIni.ValueExists(Dateien::Section, Dateien::Filename_IGC));
    prompt.clear();

    // An existing file: No asks again, with the chosen name preset.
    const QString taken = dir.write(QStringLiteral("taken.igc"), "keep me\r\n");
    // Answers are used in order: the dialog gets taken, which the writer extends to taken.igc; the
    // overwrite question gets No; the repeated dialog gets new.
    prompt.answerFile(dir.file(QStringLiteral("taken")));
    prompt.answer(rtl::No);
    prompt.answerFile(dir.file(QStringLiteral("new")));
    const IgcSaveResult r = SaveLoadedFlightAsIgc(lf, sensor);
    EXPECT_TRUE(r.Saved);
    EXPECT_EQ(r.FileName, dir.file(QStringLiteral("new.igc")));
    ASSERT_EQ(prompt.messages.size(), 1);
    // The question names only the file, without its folder.
    EXPECT_EQ(prompt.messages[0].text, QStringLiteral("Wollen Sie diese Datei wirklich überschreiben: taken.igc?"));
    ASSERT_EQ(prompt.fileRequests.size(), 2);
    // The repeated dialog is preset with the full name of the file that was not overwritten.
    EXPECT_EQ(prompt.fileRequests[1].fileName, taken);
    EXPECT_EQ(testkit::readFile(taken), QByteArray("keep me\r\n"));
    EXPECT_TRUE(rtl::FileExists(dir.file(QStringLiteral("new.igc"))));
    // Only a successful save stores its file name in the main settings.
    EXPECT_EQ(settingsObjects().MainSettingsIni.ReadString(Dateien::Section, Dateien::Filename_IGC, {}), r.FileName);
    prompt.clear();

    // Yes overwrites; the next dialog starts from the remembered name.
    prompt.answerFile(taken);
    prompt.answer(rtl::Yes);
    EXPECT_TRUE(SaveLoadedFlightAsIgc(lf, sensor).Saved);
    // The dialog now starts from the name remembered by the last save, not from the loaded file's
    // name.
    EXPECT_EQ(prompt.fileRequests[0].fileName, r.FileName);
    EXPECT_TRUE(testkit::readFile(taken).startsWith("AXXXABC\r\n"));
}

// A fresh account has no documents folder yet, and a remembered file's
// folder may be gone: the dialog still proposes a file name, in a folder that
// exists, and taking it as offered writes that file.
TEST_F(IgcWriterTest, TheDialogProposesAFileNameInAFolderThatExists)
{
    testkit::TempDir home;
    // Points HOME and XDG_CONFIG_HOME at an empty temporary folder and restores both in the
    // destructor, so the test sees a fresh account without touching the real one.
    struct FreshHome {
        const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
        explicit FreshHome(const testkit::TempDir &h)
        {
            qputenv("HOME", QFile::encodeName(h.path()));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(h.file(QStringLiteral("config"))));
        }
        ~FreshHome()
        {
            qputenv("HOME", savedHome);
            qputenv("XDG_CONFIG_HOME", savedConfig);
        }
    } fresh(home);
    const QString homeFolder = home.path() + u'/';
    auto &prompt = testkit::prompt();

    // The proposal is the loaded file's name in the home folder. A flight without an IGC file name
    // gets the first fix's date instead, as 2011-07-15.igc.
    const struct {
        const char *what;
        QString remembered;
        QString igcFile;   // empty: a flight read from GPX
        QString proposed;
    } cases[] = {
        {"nothing saved yet", {}, dir.file(QStringLiteral("0252.igc")), homeFolder + QStringLiteral("0252.igc")},
        {"the folder of the last file is gone", home.file(QStringLiteral("gone/old.igc")),
         dir.file(QStringLiteral("0252.igc")), homeFolder + QStringLiteral("0252.igc")},
        {"a flight from GPX", {}, {}, homeFolder + QStringLiteral("2011-07-15.igc")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Settings are cleared per case so a name remembered by an earlier case's save does not
        // change the proposal.
        ClearSettingsStore();
        if (!c.remembered.isEmpty())
            settingsObjects().MainSettingsIni.WriteString(Dateien::Section, Dateien::Filename_IGC, c.remembered);
        LoadedFlight &lf = igcFlight({"AXXXABC", "HFDTE150711"}, {"B1101354708160N00928120EA0123401300012"}, {1234}, {});
        lf.IgcFileName = c.igcFile;
        lf.TrackTime[1] = rtl::EncodeDate(2011, 7, 15) + rtl::EncodeTime(11, 1, 35, 0);
        prompt.clear();
        EXPECT_FALSE(SaveLoadedFlightAsIgc(lf, sensor).Saved);
        ASSERT_EQ(prompt.fileRequests.size(), 1);
        EXPECT_EQ(prompt.fileRequests[0].initialDir, homeFolder);
        EXPECT_EQ(prompt.fileRequests[0].fileName, c.proposed);
        // Accepting the proposed name unchanged must write exactly that file.
        prompt.answerFile(prompt.fileRequests[0].fileName);
        EXPECT_EQ(SaveLoadedFlightAsIgc(lf, sensor).FileName, c.proposed);
        EXPECT_TRUE(rtl::FileExists(c.proposed));
        // Removing the file keeps the next case from meeting an existing file and an overwrite
        // question.
        QFile::remove(c.proposed);
    }
    // The missing documents folder must never be turned into a file name itself.
    EXPECT_FALSE(rtl::FileExists(home.file(QStringLiteral("Documents.igc"))));
}

// Fixes of two flights alike: times, altitudes and validity exactly, positions
// to the half thousandth of a minute of the IGC text.
void expectSameFixes(const LoadedFlight &a, const LoadedFlight &b, bool sameGnss)
{
    ASSERT_EQ(a.TrackPointCount, b.TrackPointCount);
    // Half a thousandth of a minute in radians, the rounding of the IGC text, plus a little slack
    // for floating error; times must agree to half a second.
    const double tolerance = 0.5 / 60000.0 * DegToRad + 1e-12;
    for (int i = 1; i <= a.TrackPointCount; ++i) {
        ASSERT_NEAR(a.TrackLat[i], b.TrackLat[i], tolerance) << i;
        ASSERT_NEAR(a.TrackLon[i], b.TrackLon[i], tolerance) << i;
        ASSERT_NEAR(a.TrackTime[i], b.TrackTime[i], 0.5 / rtl::SecsPerDay) << i;
        ASSERT_EQ(a.TrackAlt[i], b.TrackAlt[i]) << i;
        // GNSS altitudes are compared only when both flights carry them; tracks built from GPX or
        // CSV pass false.
        if (sameGnss) {
            ASSERT_EQ(a.TrackGnssAlt[i], b.TrackGnssAlt[i]) << i;
        }
        ASSERT_EQ(a.TrackValid[i], b.TrackValid[i]) << i;
    }
}

// A real recorder's file with its own security record, read, saved and read
// again: the same flight, the same header, our signature instead of its.
TEST_F(IgcWriterTest, RealIgcFileRoundTrip)
{
    VTX_REQUIRE_TESTDATA(source, "igc/2006-06-10-XXX-3XI-01.IGC");
    LoadedFlight &lf = loadedFlight();
    ASSERT_EQ(ReadTrackFile(source, lf).Outcome, TrackReadOutcome::Read);
    ASSERT_GT(lf.TrackPointCount, 1000);
    ASSERT_TRUE(LoadedFlightHasIgcLines(lf));
    const QStringList header = lf.HeaderLines;

    const QString path = dir.file(QStringLiteral("resaved.igc"));
    WriteLoadedFlightIgc(lf, sensor, path);
    const QByteArray content = testkit::readFile(path);
    // Called only for its checks of CR LF line ends.
    crlfLines(content);
    EXPECT_EQ(VerifyIgcSignature(content, DefaultPublicKey()).Status, IgcVerifyStatus::Valid);

    auto again = std::make_unique<LoadedFlight>();
    ASSERT_EQ(ReadTrackFile(path, *again).Outcome, TrackReadOutcome::Read);
    // The header lines come back unchanged, the recorder's own header included.
    EXPECT_EQ(again->HeaderLines, header);
    expectSameFixes(lf, *again, true);
    // Exactly one security record: ours.
    EXPECT_EQ(again->OtherLines.filter(QRegularExpression(QStringLiteral("^G"))).size(), 2);
    EXPECT_EQ(again->OtherLines.count(QString::fromLatin1(IgcSignatureLLine)), 1);
}

// A B record as the writer may change it: its pressure-altitude field
// (columns 26 .. 30) comes from the current altitudes, and nothing after
// column 90 is kept.
QString comparable(const QString &line)
{
    // Only B records are changed by the writer, so every other line is compared as it is.
    if (!line.startsWith(u'B'))
        return line;
    // left(25) keeps columns 1 to 25 and mid(30, 60) columns 31 to 90, so the pressure field is
    // masked and a longer record is cut to 90 characters.
    return line.left(25) + QStringLiteral("#####") + line.mid(30, 60);
}

QStringList comparableWithoutSecurityRecord(const QStringList &lines)
{
    QStringList out;
    for (const QString &l : withoutSecurityRecord(lines))
        out << comparable(l);
    return out;
}

// Files with task declarations, events, satellite, extension and comment
// records: every record comes back in its place among the fixes, only the
// security record is new, and it verifies. After a halving the records that
// stood between the removed fixes stay too.
TEST_F(IgcWriterTest, EveryRecordOfTheFileComesBackInPlace)
{
    for (const char *name : {"igc/2008-09-05-CGP-XAGC-01-ebessos.igc", "igc/0237.igc",
                             "igc/2023-10-28-XNA-150420-01.igc", "igc/example.igc"}) {
        SCOPED_TRACE(name);
        VTX_REQUIRE_TESTDATA(source, name);
        // The raw file lines, from which the expected output is derived.
        const QStringList fileLines = SplitTrackLines(testkit::readFile(source));
        for (const bool halve : {false, true}) {
            SCOPED_TRACE(halve ? "halved" : "as read");
            ResetLoadedFlight();
            LoadedFlight &lf = loadedFlight();
            // Any outcome but NotRead is accepted here.
            ASSERT_NE(ReadTrackFile(source, lf).Outcome, TrackReadOutcome::NotRead);
            ASSERT_GT(lf.TrackPointCount, 5);
            if (halve)
                HalveTrackPoints(lf, {});
            // The file less the B records of fixes the flight no longer has.
            std::vector<bool> fixLine(size_t(fileLines.size()) + 1, false);
            for (int i = 1; i <= lf.TrackPointCount; ++i)
                fixLine[size_t(lf.BRecordLineNumbers[i])] = true;
            QStringList expected;
            // Every non-B line is kept, and a B line only if a remaining fix came from it.
            for (int n = 1; n <= fileLines.size(); ++n)
                if (!fileLines[n - 1].startsWith(u'B') || fixLine[size_t(n)])
                    expected << fileLines[n - 1];
            expected = comparableWithoutSecurityRecord(expected);

            const int fixes = lf.TrackPointCount;
            const QString path = dir.file(QStringLiteral("saved.igc"));
            WriteLoadedFlightIgc(lf, sensor, path);
            const QByteArray content = testkit::readFile(path);
            EXPECT_EQ(VerifyIgcSignature(content, DefaultPublicKey()).Status, IgcVerifyStatus::Valid);
            const QStringList saved = comparableWithoutSecurityRecord(crlfLines(content));
            // The number of B records equals the number of fixes, so no fix is lost or doubled.
            EXPECT_EQ(saved.filter(QRegularExpression(QStringLiteral("^B"))).size(), fixes);
            if (!halve) {
                // Read without halving, no B line of the file may be dropped.
                EXPECT_EQ(expected.size(), comparableWithoutSecurityRecord(fileLines).size());
            }
            EXPECT_EQ(saved, expected);
        }
    }
}

// GPX and CSV tracks saved as IGC read back as the same fixes.
TEST_F(IgcWriterTest, GpxAndCsvTracksRoundTrip)
{
    VTX_REQUIRE_TESTDATA(gpx, "devices/skytraq.gpx");
    // The CSV rows cross midnight into the next day and lie in the southern and western
    // hemispheres.
    const QString csv = dir.write(QStringLiteral("track.csv"),
                                  "H,header line\r\n"
                                  "T,0,47.136,9.46866,7,15,2011,11,1,35,1234\r\n"
                                  "T,0,-33.5,-70.25,7,15,2011,23,59,59,0\r\n"
                                  "N,0,-33.50001,-70.25001,7,16,2011,0,0,4,17\r\n");
    for (const QString &source : {gpx, csv}) {
        SCOPED_TRACE(source.toStdString());
        LoadedFlight &lf = loadedFlight();
        ASSERT_EQ(ReadTrackFile(source, lf).Outcome, TrackReadOutcome::Read);
        ASSERT_GT(lf.TrackPointCount, 2);
        ASSERT_FALSE(LoadedFlightHasIgcLines(lf));

        const QString path = dir.file(QStringLiteral("track.igc"));
        WriteLoadedFlightIgc(lf, sensor, path);
        EXPECT_EQ(VerifyIgcSignature(testkit::readFile(path), DefaultPublicKey()).Status, IgcVerifyStatus::Valid);
        auto again = std::make_unique<LoadedFlight>();
        ASSERT_EQ(ReadTrackFile(path, *again).Outcome, TrackReadOutcome::Read);
        // The GNSS altitudes are left out of the comparison for these tracks.
        expectSameFixes(lf, *again, false);
        ResetLoadedFlight();
    }
}
