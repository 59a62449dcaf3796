// "IGC File speichern unter" in the main window: the saved file, the status
// labels, the text list and the barogram clock controls.

#include "mainwindowfixture.h"

#include "mainprogram/windowbase/formigckonfig.h"
#include "mainprogram/flight/gsigner.h"
#include "mainprogram/mainwindow/textlinelist.h"
#include "platform/codepage.h"

#include <QFile>
#include <QRadioButton>
#include <QTimeEdit>

namespace {

const QString SampleFlight = QStringLiteral(VTX_SOURCE_ROOT "/samples/sample.igc");
constexpr char SaveEntry[] = "IGCFilespeichernunter1";

// Reads the Window role of the label's palette, which is the colour the status labels are tinted
// with as a warning or success.
QColor background(const QLabel *l)
{
    return l->palette().color(QPalette::Window);
}

} // namespace

// A track read from a file: saved unsigned, and the window says why.
TEST_F(MainWindowTest, SavedTrackFromFileIsUnsignedWithTheReason)
{
    TMainForm &f = start({SampleFlight});
    // A flight read from a file does not permit signing, so the save has to take the unsigned
    // route and state a reason.
    ASSERT_FALSE(loadedFlight().SigningAllowed);
    mainFormValues().PressureSensorHeader = QStringLiteral("HFPRSPRESSUREALTSENSOR:  S/N 42");
    f.DateTimePicker1->show();
    f.rbClkNach->show();
    f.Label4->setText(QStringLiteral("old"));

    const QString saved = dir.file(QStringLiteral("saved.igc"));
    // The answer has no extension, while the file checked is saved.igc, so the save adds ".igc" to
    // the chosen name.
    prompt().answerFile(dir.file(QStringLiteral("saved")));
    ASSERT_TRUE(runCommand(QLatin1String(SaveEntry)));

    EXPECT_EQ(f.Label1->text(), QStringLiteral("igc-Datei geschrieben (unsigniert)"));
    EXPECT_EQ(background(f.Label1), QColor(Qt::red));
    EXPECT_EQ(f.Label2->text(), QStringLiteral("Grund für fehlenden G-Record: "));
    EXPECT_EQ(f.Label3->text(), QStringLiteral("Trackdaten aus Datei verwendet"));
    EXPECT_EQ(background(f.Label3), QColor(Qt::red));
    EXPECT_TRUE(f.Label4->text().isEmpty());
    EXPECT_TRUE(f.DateTimePicker1->isHidden());
    EXPECT_TRUE(f.rbClkNach->isHidden());

    const QByteArray content = testkit::readFile(saved);
    // With no G record in the written file, verifying against the default key yields Unsigned
    // rather than Invalid.
    EXPECT_EQ(VerifyIgcSignature(content, DefaultPublicKey()).Status, IgcVerifyStatus::Unsigned);
    EXPECT_TRUE(content.contains("HFTZNTIMEZONE:2\r\nHFPRSPRESSUREALTSENSOR:  S/N 42\r\nI013638FXA\r\n"));
    EXPECT_TRUE(mainFormValues().PressureSensorHeader.isEmpty());
    EXPECT_EQ(loadedFlight().IgcFileName, saved);
    QStringList lines;
    ASSERT_TRUE(rtl::ReadTextFile(saved, lines));
    // The text list is refilled from the written file, one entry per line, so its count and last
    // entry match what was read back.
    ASSERT_EQ(f.ListBox1->count(), lines.size());
    EXPECT_EQ(f.ListBox1->text(lines.size() - 1), lines.last());
    EXPECT_EQ(stored("Dateien", "Filename IGC"), saved);
}

// A file saved again keeps its UTF-8 header lines byte for byte, also when
// the saved file is saved once more, and the text list still shows their
// characters.
TEST_F(MainWindowTest, SavedAgainKeepsUtf8HeaderLinesByteForByte)
{
    // The header lines carry UTF-8, while the glider type and the L record carry single bytes that
    // are not valid UTF-8; all eight lines must come back unchanged.
    const QByteArray bytes = "AXSX004 SKYTRAXX\r\n"
                             "HFPLTPILOT:J\xc3\xb6rg\r\n"
                             "HFSITSITE:Gasselh\xc3\xb6he\r\n"
                             "HFGTYGLIDERTYPE:Wing \xe9\r\n"
                             "HFDTE150423\r\n"
                             "B1020304705118N00830000EA0050000550\r\n"
                             "B1020314705118N00830000EA0050100551\r\n"
                             "LXSXNOTE:Gasselh\xf6he\r\n";
    TMainForm &f = start({dir.write(QStringLiteral("utf8.igc"), bytes)});
    ASSERT_EQ(loadedFlight().TrackPointCount, 2);
    // The second pass saves the flight whose file name the first pass has already set to
    // saved.igc, so a saved file saved once more is covered too.
    for (const char *name : {"saved.igc", "again.igc"}) {
        SCOPED_TRACE(name);
        prompt().answerFile(dir.file(QString::fromLatin1(name)));
        ASSERT_TRUE(runCommand(QLatin1String(SaveEntry)));
        EXPECT_EQ(testkit::readFile(dir.file(QString::fromLatin1(name))), bytes);
        ASSERT_EQ(f.ListBox1->count(), 8);
        EXPECT_EQ(f.ListBox1->text(2), QStringLiteral("HFSITSITE:Gasselh\u00f6he"));
        // The lone byte 0xE9 is expected as é here, so a line that is not valid UTF-8 shows as its
        // Latin-1 reading.
        EXPECT_EQ(f.ListBox1->text(3), QStringLiteral("HFGTYGLIDERTYPE:Wing \u00e9"));
    }
}

TEST_F(MainWindowTest, SavedTrackIsSignedWhenAllowed)
{
    TMainForm &f = start({SampleFlight});
    // Forcing the flag sends the save down the signed route, whatever the sample itself allowed.
    loadedFlight().SigningAllowed = true;
    const QString saved = dir.file(QStringLiteral("signed.igc"));
    prompt().answerFile(saved);
    runCommand(QLatin1String(SaveEntry));

    EXPECT_EQ(f.Label1->text(), QStringLiteral("igc-Datei geschrieben (signiert)"));
    EXPECT_EQ(background(f.Label1), QColor(0, 255, 0));
    const QByteArray content = testkit::readFile(saved);
    EXPECT_EQ(VerifyIgcSignature(content, DefaultPublicKey()).Status, IgcVerifyStatus::Valid);
    EXPECT_EQ(content.count("\r\nG"), 2);   // the sample's own pair replaced by one new pair
}

TEST_F(MainWindowTest, CancelledSaveOnlyHidesTheClockControls)
{
    TMainForm &f = start({SampleFlight});
    const QString label1 = f.Label1->text();
    f.DateTimePicker1->show();
    runCommand(QLatin1String(SaveEntry));   // the dialog is cancelled
    EXPECT_TRUE(f.DateTimePicker1->isHidden());
    EXPECT_EQ(f.Label1->text(), label1);
    // No name was ever answered, so the stored file name keeps the value the settings hold when
    // nothing has been saved.
    EXPECT_EQ(stored("Dateien", "Filename IGC"), QStringLiteral("<none>"));
}

TEST_F(MainWindowTest, ResetClearsTheApprovedRecorderFlag)
{
    TMainForm &f = start();
    // Set just before the reset, so the reset is what clears the flag.
    igcKonfig().IgcApprovedRecorder = true;
    f.Programmzurcksetzen1Click();
    EXPECT_FALSE(igcKonfig().IgcApprovedRecorder);
}
