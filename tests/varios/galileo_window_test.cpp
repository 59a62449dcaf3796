// The Galileo and 6015 windows against the simulated instruments on a
// pseudo-terminal: flight list, a click, the download and the instrument's
// own file saved with the competition lines for the main window.

#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/varios/flytec/formgalileo.h"
#include "ptyinstrument.h"
#include "scriptedprompt.h"
#include "tests/varios/sims/flytecsim.h"
#include "variotestkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The window's 3 s watchdog passes in 1.5 s: short enough for the silent
// cases, long enough that a busy machine does not look like a silent one.
constexpr int QuietScale = 2;

constexpr int SimPort = 34;
constexpr int WaitMs = 60000;

class GalileoWindowTest : public variotest::VarioWindowTest {
protected:
    void SetUp() override
    {
        VarioWindowTest::SetUp();
        line.registerComPort(SimPort, QStringLiteral("Prolific USB-Serial Controller"));
        for (const char *section : {"Galileo", "Flytec6015"})
            settingsObjects().SettingsIni.WriteInteger(QLatin1String(section), QStringLiteral("COM Port"), SimPort);
    }
    static void Await(TPbrInstrumentWindow &w)
    {
        ASSERT_TRUE(WaitUntil([&] { return w.ButtonSN->isVisibleTo(&w); }, WaitMs));
    }
    // The dialog asks only the competition values of an instrument's own file.
    void AnswerCompetitionOnly()
    {
        testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs, true, [] {});
        competitionOnly = false;
        auto inner = [this](QDialog &d) {
            competitionOnly = !d.findChild<QLineEdit *>(QStringLiteral("EditPilot"))->isVisibleTo(&d)
                              && d.findChild<QLineEdit *>(QStringLiteral("EditSite"))->isVisibleTo(&d);
        };
        testkit::prompt().onDialog(QStringLiteral("TFormIGCKonfig"), [this, inner](QDialog &d) {
            inner(d);
            ++headerDialogs;
            auto set = [&d](const char *name, const QString &text) {
                d.findChild<QLineEdit *>(QString::fromLatin1(name))->setText(text);
            };
            set("EditSite", QStringLiteral("Brauneck"));
            set("EditCompetitionId", QStringLiteral("DHV-XC-2011"));
            set("EditCompId", QStringLiteral("XABC"));
            set("EditPath", dir.path());
            d.findChild<QPushButton *>(QStringLiteral("bnIgcSpeichern"))->click();
            return d.result();
        });
    }

    // Reads the list, clicks `index`, saves; returns the file written.
    template <class Window>
    QString ListClickSave(const char *routine, int index, QStringList *items = nullptr)
    {
        QString written;
        testkit::prompt().onDialog(QLatin1String(std::is_same_v<Window, TFormGalileo> ? "TFormGalileo" : "TFormFlytec6015"),
                                   [&](QDialog &dialog) {
                                       auto &w = static_cast<Window &>(dialog);
                                       EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM34"));
                                       w.ButtonTracklist->click();
                                       Await(w);
                                       EXPECT_TRUE(w.CheckListBoxFlights->isVisibleTo(&w));
                                       for (int i = 0; i < w.CheckListBoxFlights->count(); ++i)
                                           if (items)
                                               *items << w.CheckListBoxFlights->item(i)->text();
                                       w.CheckListBoxFlightsClick(index);
                                       Await(w);
                                       EXPECT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
                                       w.ButtonAuswertung->click();
                                       written = loadedFlight().DownloadedIgcFile;
                                       EXPECT_TRUE(w.Label1->text().endsWith(written));
                                       w.BitBtnClose->click();
                                       return w.result();
                                   });
        variotest::ShowFromDeviceMenu(routine);
        return written;
    }

    testkit::PtyInstrument line;
    bool competitionOnly = false;
};

// The received lines, the HO lines after the header, the LXVT lines before
// the first G line.
void ExpectFileAsSentPlusOurLines(const QString &written, const QString &original)
{
    QStringList sent;
    ASSERT_TRUE(rtl::ReadTextFile(original, sent));
    while (!sent.isEmpty() && sent.last().isEmpty())
        sent.removeLast();
    const QStringList lines = testkit::FileLines(written);
    ASSERT_EQ(lines.size(), sent.size() + 5);
    qsizetype h = 0;
    while (h < sent.size() && (sent[h].startsWith(QLatin1Char('A')) || sent[h].startsWith(QLatin1Char('H'))))
        ++h;
    EXPECT_EQ(lines.mid(0, h), sent.mid(0, h));
    EXPECT_EQ(lines[h], QStringLiteral("HOCIDCOMPETITIONID: DHV-XC-2011"));
    EXPECT_EQ(lines[h + 2], QStringLiteral("HOSITSite: Brauneck"));
    qsizetype g = h;
    while (g < sent.size() && !sent[g].startsWith(QLatin1Char('G')))
        ++g;
    EXPECT_EQ(lines.mid(h + 3, g - h), sent.mid(h, g - h));
    EXPECT_TRUE(lines[g + 3].startsWith(QStringLiteral("LXVT ")));
    EXPECT_TRUE(lines[g + 4].startsWith(QStringLiteral("LXVT ")));
    EXPECT_EQ(lines.mid(g + 5), sent.mid(g));
}

} // namespace

TEST_F(GalileoWindowTest, GalileoListClickDownloadAndSave)
{
    VTX_REQUIRE_TESTDATA(igc, "igc/2008-09-05-CGP-XAGC-01-ebessos.igc");
    testkit::ScaledDeviceClock clock(QuietScale);
    flytecsim::PbrOptions o;
    o.Flights = 12;
    o.IgcFile = testkit::readFile(igc);
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Galileo, o);
    AnswerCompetitionOnly();
    QStringList items;
    const QString written = ListClickSave<TFormGalileo>("ShowGalileo", 10, &items);
    ASSERT_EQ(items.size(), 12);
    EXPECT_EQ(items[0], QStringLiteral("Nr.: 01   Datum: 01.09.08   Start UTC: 10:15:32  Dauer: 02:11:05"));
    EXPECT_TRUE(sim.commands().contains(PbrCommand(QStringLiteral("$PBRTL,")).toLatin1()));
    EXPECT_TRUE(sim.commands().contains("$PBRTR,10*6B"));
    EXPECT_TRUE(competitionOnly);
    EXPECT_EQ(headerDialogs, 1);
    EXPECT_EQ(written, dir.file(QStringLiteral("895XABC1.igc")));   // HFDTE050908
    ExpectFileAsSentPlusOurLines(written, igc);
    // The main window reads the file it was handed.
    ASSERT_TRUE(loadedFlight().IgcDownloaded);
    const TrackReadResult read = ReadTrackFile(written, loadedFlight());
    EXPECT_EQ(read.Outcome, TrackReadOutcome::Read);
    EXPECT_GT(read.RecordCount, 3000);
}

TEST_F(GalileoWindowTest, Flytec6015SerialListClickDownloadAndSave)
{
    VTX_REQUIRE_TESTDATA(igc, "igc/0237.igc");
    testkit::ScaledDeviceClock clock(QuietScale);
    flytecsim::PbrOptions o;
    o.IgcFile = testkit::readFile(igc);
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Flytec6015, o);
    {
        TFormFlytec6015 w;
        w.FormShow();
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Bräuniger Flytec6015/Compeo, Flytec 5030 GPS auslesen    ")));
        EXPECT_TRUE(w.ShowRx->isVisibleTo(&w));
        w.ButtonSN->click();
        Await(w);
        EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("Flytec 6015  Seriennummer: 77626  Firmware Version: 1.2.04"));
        EXPECT_FALSE(w.Label1->isVisibleTo(&w));
        w.FormClose();
    }
    AnswerCompetitionOnly();
    QStringList items;
    const QString written = ListClickSave<TFormFlytec6015>("ShowFlytec6015", 2, &items);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[2], QStringLiteral("Nr.:0003   Datum: 03.09.08   Start UTC: 10:15:32  Dauer: 02:11:05"));
    EXPECT_TRUE(sim.commands().contains("ACT_21_02"));
    EXPECT_EQ(written, dir.file(QStringLiteral("3A4XABC1.igc")));   // HFDTE041023
    ExpectFileAsSentPlusOurLines(written, igc);
    const TrackReadResult read = ReadTrackFile(written, loadedFlight());
    EXPECT_EQ(read.Outcome, TrackReadOutcome::Read);
}

// Faults: silence, old firmware, a download stopped half-way, no A record.
TEST_F(GalileoWindowTest, SilenceOldFirmwareAndAStoppedDownload)
{
    VTX_REQUIRE_TESTDATA(igc, "igc/2006-06-10-XXX-3XI-01.IGC");
    testkit::ScaledDeviceClock clock(QuietScale);
    {
        line.setSilent(true);
        TFormGalileo w;
        w.FormShow();
        w.ButtonSN->click();
        Await(w);
        EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("Bräuniger Compeo, Flytec 5030 antwortet nicht!"));
        w.FormClose();
        line.setSilent(false);
    }
    flytecsim::PbrOptions o;
    o.IgcFile = testkit::readFile(igc);
    o.StopAfter = 3000;
    o.Firmware = "RPA_02_B004";
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Flytec6015, o);
    TFormFlytec6015 w;
    w.FormShow();
    w.ButtonSN->click();
    Await(w);
    EXPECT_TRUE(w.Memo1->toPlainText().endsWith(QStringLiteral("Firmware Version: 1.2.00")));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Firmware nicht unterstützt, bitte Firmware Update durchführen"));
    w.CheckListBoxFlightsClick(0);
    Await(w);
    AnswerCompetitionOnly();
    w.ButtonAuswertung->click();
    const QStringList lines = testkit::FileLines(loadedFlight().DownloadedIgcFile);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("LXVT ")));
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(QStringLiteral("LXVT ")));
    EXPECT_TRUE(loadedFlight().IgcDownloaded);
    w.FormClose();
}

// An upload file: only its "$PBR" lines go out, each with its checksum,
// after both confirmations; the airspace deletion asks first.
TEST_F(GalileoWindowTest, UploadSendsOnlyPbrLinesAndDeletionAsksFirst)
{
    testkit::FakeDeviceClock clock;
    const QString file = dir.write(QStringLiteral("upload.txt"), "; airspaces\r\n\r\n$PBRCTRD,,\r\n$PBRWPR,x\r\nrubbish\r\n");
    testkit::prompt().answerFile(file);
    testkit::prompt().answer(rtl::Yes);
    TFormGalileo w;
    w.FormShow();
    w.ButtonUpload->click();
    ASSERT_TRUE(line.waitForReceived("$PBRWPR,x*", 5000));
    EXPECT_EQ(QString::fromLatin1(line.received()),
              PbrCommand(QStringLiteral("$PBRCTRD,,")) + QStringLiteral("\r\n") + PbrCommand(QStringLiteral("$PBRWPR,x"))
                  + QStringLiteral("\r\n"));
    EXPECT_EQ(settingsObjects().SettingsIni.ReadString(QStringLiteral("Galileo"), QStringLiteral("FilenameUpload"), QString()),
              file);
    EXPECT_TRUE(w.ButtonSN->isVisibleTo(&w));
    testkit::prompt().answer(rtl::No);
    w.ButtonCTRdel->click();
    EXPECT_TRUE(w.ButtonSN->isVisibleTo(&w));
    w.FormClose();
    EXPECT_EQ(line.received().count("$PBRCTRD"), 1);
}
