// The Galileo and 6015 windows with their driver against the simulated
// instruments on an in-memory port in virtual time: flight list, a click,
// the download and the instrument's own file saved with the competition
// lines for the main window; silence, an instrument outside its menu mode,
// a pulled cable, and closing the window in the middle of a transfer.

#include "qtprint.h"
#include "windowport.h"
#include "fakeclock.h"
#include "memorycomport.h"
#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/varios/flytec/formgalileo.h"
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
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int SimPort = 34;
constexpr int OtherPort = 35;

bool Idle(TPbrInstrumentWindow &w)
{
    return w.ButtonSN->isVisibleTo(&w) && w.ButtonTracklist->isVisibleTo(&w);
}

class GalileoWindowTest : public variotest::VarioWindowTest {
protected:
    void SetUp() override
    {
        VarioWindowTest::SetUp();
        for (const char *section : {"Galileo", "Flytec6015"})
            settingsObjects().SettingsIni.WriteInteger(QLatin1String(section), QStringLiteral("COM Port"), SimPort);
    }
    // The dialog asks only the competition values of an instrument's own file.
    void AnswerCompetitionOnly()
    {
        competitionOnly = false;
        testkit::prompt().onDialog(QStringLiteral("TFormIGCKonfig"), [this](QDialog &d) {
            competitionOnly = !d.findChild<QLineEdit *>(QStringLiteral("EditPilot"))->isVisibleTo(&d)
                              && d.findChild<QLineEdit *>(QStringLiteral("EditSite"))->isVisibleTo(&d);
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
                                       EXPECT_TRUE(Idle(w));
                                       EXPECT_TRUE(w.CheckListBoxFlights->isVisibleTo(&w));
                                       for (int i = 0; i < w.CheckListBoxFlights->count(); ++i)
                                           if (items)
                                               *items << w.CheckListBoxFlights->item(i)->text();
                                       w.CheckListBoxFlightsClick(index);
                                       EXPECT_TRUE(Idle(w));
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

    testkit::FakeDeviceClock clock;
    testkit::MemoryComPort comPort{SimPort, QStringLiteral("Prolific USB-Serial Controller")};
    testkit::InstrumentLine &line = comPort.line;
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
    flytecsim::PbrOptions o;
    o.IgcFile = testkit::readFile(igc);
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Flytec6015, o);
    {
        TFormFlytec6015 w;
        w.FormShow();
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Bräuniger Flytec6015/Compeo, Flytec 5030 GPS auslesen    ")));
        EXPECT_TRUE(w.ShowRx->isVisibleTo(&w));
        w.ButtonSN->click();
        EXPECT_TRUE(Idle(w));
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
    {
        flytecsim::PbrInstrument silent(line, flytecsim::Kind::Galileo, flytecsim::PbrOptions());
        silent.setSilent(true);
        TFormGalileo w;
        w.FormShow();
        const qint64 sent = clock.nowMs();
        w.ButtonSN->click();
        EXPECT_TRUE(Idle(w));
        EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("Bräuniger Compeo, Flytec 5030 antwortet nicht!"));
        // Silence is no finished transfer.
        EXPECT_EQ(w.PanelText(2), QStringLiteral("Bräuniger Compeo, Flytec 5030 antwortet nicht!"));
        EXPECT_GE(clock.nowMs() - sent, FlytecDriver::AnswerMs);
        w.FormClose();
    }
    flytecsim::PbrOptions o;
    o.IgcFile = testkit::readFile(igc);
    o.StopAfter = 3000;
    o.Firmware = "RPA_02_B004";
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Flytec6015, o);
    TFormFlytec6015 w;
    w.FormShow();
    w.ButtonSN->click();
    EXPECT_TRUE(Idle(w));
    EXPECT_TRUE(w.Memo1->toPlainText().endsWith(QStringLiteral("Firmware Version: 1.2.00")));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Firmware nicht unterstützt, bitte Firmware Update durchführen"));
    w.CheckListBoxFlightsClick(0);
    EXPECT_TRUE(Idle(w));
    AnswerCompetitionOnly();
    w.ButtonAuswertung->click();
    const QStringList lines = testkit::FileLines(loadedFlight().DownloadedIgcFile);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("LXVT ")));
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(QStringLiteral("LXVT ")));
    EXPECT_TRUE(loadedFlight().IgcDownloaded);
    w.FormClose();
}

// Firmware below 1202 is old whatever its digits: a three-digit number has
// no version text but the warning all the same.
TEST_F(GalileoWindowTest, Flytec6015WarnsAboutEveryOldFirmware)
{
    const struct {
        const char *firmware;
        const char *memoEnd;
        bool warning;
    } cases[] = {
        {"RPA_02_E703", "Seriennummer: 77626", true},                           // 999
        {"RPA_02_B104", "Seriennummer: 77626  Firmware Version: 1.2.01", true},  // 1201
        {"RPA_02_B204", "Seriennummer: 77626  Firmware Version: 1.2.02", false}, // 1202
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.firmware);
        flytecsim::PbrOptions o;
        o.Firmware = c.firmware;
        flytecsim::PbrInstrument sim(line, flytecsim::Kind::Flytec6015, o);
        TFormFlytec6015 w;
        w.FormShow();
        w.ButtonSN->click();
        EXPECT_TRUE(w.Memo1->toPlainText().endsWith(QLatin1String(c.memoEnd))) << w.Memo1->toPlainText().toStdString();
        EXPECT_EQ(w.Label1->isVisibleTo(&w), c.warning);
        if (c.warning) {
            EXPECT_EQ(w.Label1->text(), QStringLiteral("Firmware nicht unterstützt, bitte Firmware Update durchführen"));
        }
        w.FormClose();
    }
}

// A silent 6015: each command says that it does not answer (whether or not
// the answers are echoed), no success, no empty list; the buttons come back
// and another port can be chosen, where the instrument then answers.
TEST_F(GalileoWindowTest, SilentFlytec6015SaysSoAndLeavesThePortChoiceFree)
{
    testkit::MemoryComPort other(OtherPort, QStringLiteral("Prolific USB-Serial Controller"));
    flytecsim::PbrInstrument silent(line, flytecsim::Kind::Flytec6015, flytecsim::PbrOptions());
    silent.setSilent(true);
    flytecsim::PbrInstrument answering(other.line, flytecsim::Kind::Flytec6015, flytecsim::PbrOptions());
    TFormFlytec6015 w;
    w.FormShow();
    const QString silence = QStringLiteral("Bräuniger IQ Basis GPS, Flytec 6015 antwortet nicht!");
    for (QPushButton *command : {w.ButtonTracklist, w.ButtonSN}) {
        SCOPED_TRACE(command->objectName().toStdString());
        command->click();
        EXPECT_TRUE(Idle(w));
        EXPECT_EQ(w.Memo1->toPlainText(), silence);
        EXPECT_TRUE(w.Memo1->isVisibleTo(&w));
        EXPECT_NE(w.PanelText(2), QStringLiteral("Datenübertragung abgeschlossen"));
        EXPECT_FALSE(w.CheckListBoxFlights->isVisibleTo(&w));
        EXPECT_TRUE(w.ComboBoxCom->isEnabled());
        // Open for an answer that still comes.
        EXPECT_TRUE(testkit::WindowPort(w)->isOpen());
    }
    w.ComboBoxCom->setCurrentIndex(w.ComboBoxCom->findText(QStringLiteral("COM35")));
    w.ComboBoxComChange();
    w.ButtonTracklist->click();
    EXPECT_TRUE(w.CheckListBoxFlights->isVisibleTo(&w));
    EXPECT_EQ(w.CheckListBoxFlights->count(), 3);
    w.FormClose();
}

// A silent Galileo: every command, the download of a flight too, says that
// it does not answer, never that the transfer was finished.
TEST_F(GalileoWindowTest, ASilentGalileoHasNoFinishedTransfer)
{
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Galileo, flytecsim::PbrOptions());
    TFormGalileo w;
    w.FormShow();
    w.ButtonTracklist->click();
    ASSERT_EQ(w.CheckListBoxFlights->count(), 3);
    sim.setSilent(true);
    const QString silence = QStringLiteral("Bräuniger Compeo, Flytec 5030 antwortet nicht!");
    for (const char *command : {"S-Nr. auslesen", "Trackliste auslesen", "Flug 2"}) {
        SCOPED_TRACE(command);
        if (command[0] == 'S')
            w.ButtonSN->click();
        else if (command[0] == 'T')
            w.ButtonTracklist->click();
        else
            w.CheckListBoxFlightsClick(1);
        EXPECT_TRUE(Idle(w));
        EXPECT_EQ(w.Memo1->toPlainText(), silence);
        EXPECT_EQ(w.PanelText(2), silence);
        EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
    }
    w.FormClose();
}

// An answer that begins after the command's time: the window says first
// that the instrument does not answer, then evaluates the answer when it
// comes, however late.
TEST_F(GalileoWindowTest, AnAnswerAfterItsTimeIsEvaluatedWhenItComes)
{
    const struct {
        const char *what;
        flytecsim::Kind kind;
        int delayMs;
        const char *silence;
        const char *shownStart;
    } cases[] = {
        {"Galileo, 600 ms", flytecsim::Kind::Galileo, 600, "Bräuniger Compeo, Flytec 5030 antwortet nicht!",
         "$PBRSNP,Compeo,0,12345,1.23*"},
        {"Galileo, 3 s", flytecsim::Kind::Galileo, 3000, "Bräuniger Compeo, Flytec 5030 antwortet nicht!",
         "$PBRSNP,Compeo,0,12345,1.23*"},
        {"6015, 800 ms", flytecsim::Kind::Flytec6015, 800, "Bräuniger IQ Basis GPS, Flytec 6015 antwortet nicht!",
         "Flytec 6015  Seriennummer: 77626  Firmware Version: 1.2.04"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        flytecsim::PbrInstrument sim(line, c.kind, flytecsim::PbrOptions());
        sim.setAnswerDelay(c.delayMs);
        std::unique_ptr<TPbrInstrumentWindow> w;
        if (c.kind == flytecsim::Kind::Galileo)
            w = std::make_unique<TFormGalileo>();
        else
            w = std::make_unique<TFormFlytec6015>();
        w->FormShow();
        w->ButtonSN->click();
        EXPECT_TRUE(Idle(*w));
        const QString silence = QString::fromUtf8(c.silence);
        EXPECT_EQ(w->Memo1->toPlainText(), silence);
        ASSERT_TRUE(clock.runUntil([&] { return w->Memo1->toPlainText() != silence; }, 2 * c.delayMs));
        EXPECT_TRUE(w->Memo1->toPlainText().startsWith(QString::fromUtf8(c.shownStart)))
            << w->Memo1->toPlainText().toStdString();
        EXPECT_NE(w->PanelText(2), silence);
        EXPECT_TRUE(Idle(*w));
        w->FormClose();
    }
}

// Bytes that never make a whole line (noise, another speed) are no answer:
// the 6015 window says the instrument does not answer instead of a
// finished transfer with an empty flight list.
TEST_F(GalileoWindowTest, Flytec6015NoiseWithoutALineIsNoAnswer)
{
    line.setLineHandler([&](const QByteArray &l) {
        if (l == "ACT_20_00")
            line.send("\x80\xf8\xfe\x80\xf8", 5);
    });
    TFormFlytec6015 w;
    w.FormShow();
    w.ButtonTracklist->click();
    EXPECT_TRUE(Idle(w));
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("Bräuniger IQ Basis GPS, Flytec 6015 antwortet nicht!"));
    EXPECT_NE(w.PanelText(2), QStringLiteral("Datenübertragung abgeschlossen"));
    EXPECT_FALSE(w.CheckListBoxFlights->isVisibleTo(&w));
    w.FormClose();
}

// A list entry beyond what the 6015's command can name is refused with a
// message; nothing is sent, the list stays. An answer that broke off is
// shown, but not as a finished transfer.
TEST_F(GalileoWindowTest, Flytec6015EntryBeyondItsCommandIsRefused)
{
    flytecsim::PbrOptions o;
    o.Flights = 300;
    o.IgcFile = "AXBR123\nHFDTE120709\nB1015324730006N01115012EA0100001001\nG1A2B\n";
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Flytec6015, o);
    TFormFlytec6015 w;
    w.FormShow();
    w.ButtonTracklist->click();
    ASSERT_EQ(w.CheckListBoxFlights->count(), 300);
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung abgeschlossen"));
    testkit::prompt().clear();
    const qsizetype sent = sim.commands().size();
    w.CheckListBoxFlightsClick(256);
    EXPECT_EQ(testkit::prompt().texts(), QStringList{QStringLiteral("Nur die ersten 256 Flüge können ausgelesen werden")});
    EXPECT_EQ(sim.commands().size(), sent);
    EXPECT_TRUE(w.CheckListBoxFlights->isVisibleTo(&w));
    EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
    w.CheckListBoxFlightsClick(255);
    EXPECT_EQ(sim.commands().last(), "ACT_21_FF");
    EXPECT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung abgeschlossen"));

    line.setLineHandler([&](const QByteArray &l) {
        if (l.startsWith("ACT_21_"))
            line.send("AXBR123\r\nHFDTE120709\r\nB1015324730006N01115012EA0100001001\r\n", 5);
    });
    w.CheckListBoxFlightsClick(0);
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Übertragungsfehler!"));
    EXPECT_EQ(w.Label1->text(), QStringLiteral("Übertragungsfehler!"));
    w.FormClose();
}

// A flight whose file came with a damaged line is offered, but not as the
// instrument's signed file: the transfer error first, the header dialog
// asks every field, the instrument's G record is left out, and the report
// says "(unvollständig)".
TEST_F(GalileoWindowTest, ADamagedFileIsNotSavedAsTheInstrumentsSignedFile)
{
    line.setLineHandler([&](const QByteArray &l) {
        if (l.startsWith("ACT_21_"))
            line.send("AXBR123\r\nHFDTE120709\r\nB1015324730006N01115012EA01000\x01"
                      "01001\r\nB1015334730007N01115013EA0100101002\r\nG1A2B\r\n",
                      5);
    });
    bool warned = false;
    testkit::AnswerIgcHeaderDialogNotingWarning(dir.path(), &warned);
    TFormFlytec6015 w;
    w.FormShow();
    w.CheckListBoxFlightsClick(0);
    ASSERT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Übertragungsfehler!"));
    w.ButtonAuswertung->click();
    EXPECT_FALSE(igcKonfig().IgcApprovedRecorder);
    const QString file = testkit::ExpectSavedAsIncomplete(warned, w.Label1->text());
    ASSERT_FALSE(file.isEmpty());
    const QStringList lines = testkit::FileLines(file);
    EXPECT_EQ(lines.first(), QStringLiteral("AXBR123"));
    EXPECT_TRUE(lines.contains(QStringLiteral("HOSITSite: Brauneck")));
    w.FormClose();
}

// The line is the driver's: whatever the port was left at, a command goes
// out at 57600 baud.
TEST_F(GalileoWindowTest, TheDriverSetsTheLine)
{
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Galileo, flytecsim::PbrOptions());
    TFormGalileo w;
    w.FormShow();
    testkit::WindowPort(w)->setBaudRate(9600);
    testkit::WindowPort(w)->setFlowControl(DeviceFlowControl::None);
    w.ButtonSN->click();
    EXPECT_EQ(comPort.instrument.baudRate(), 57600);
    EXPECT_EQ(testkit::WindowPort(w)->flowControl(), DeviceFlowControl::XonXoff);
    EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("$PBRSNP,Compeo,0,12345,1.23*29"));
    EXPECT_EQ(w.PanelText(2), QStringLiteral("Datenübertragung abgeschlossen"));
    w.FormClose();
}

// An instrument outside its menu mode answers NULs; a cable pulled in the
// middle of a download: said, nothing to save, the port free again.
TEST_F(GalileoWindowTest, NotInMenuModeAndAPulledCable)
{
    VTX_REQUIRE_TESTDATA(igc, "igc/2008-09-05-CGP-XAGC-01-ebessos.igc");
    {
        flytecsim::PbrOptions o;
        o.MenuMode = false;
        flytecsim::PbrInstrument sim(line, flytecsim::Kind::Galileo, o);
        TFormGalileo w;
        w.FormShow();
        w.ButtonTracklist->click();
        EXPECT_TRUE(Idle(w));
        EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("Das Gerät ist möglicherweise nicht im Menü-Modus!"));
        EXPECT_FALSE(w.CheckListBoxFlights->isVisibleTo(&w));
        w.FormClose();
    }
    flytecsim::PbrOptions o;
    o.IgcFile = testkit::readFile(igc);
    o.ChunkBytes = 1024;
    o.PullCableAfter = 20000;
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Galileo, o);
    TFormGalileo w;
    w.FormShow();
    w.ButtonStart->click();
    EXPECT_TRUE(Idle(w));
    EXPECT_TRUE(w.LabelComErr->isVisibleTo(&w));
    EXPECT_FALSE(w.Memo1->toPlainText().isEmpty());
    EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
    EXPECT_TRUE(w.TrackLines().isEmpty());
    EXPECT_TRUE(w.ComboBoxCom->isEnabled());
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
    w.FormClose();
    EXPECT_FALSE(loadedFlight().IgcDownloaded);
}

// An upload file: only its "$PBR" lines go out, each with its checksum,
// after both confirmations; the airspace deletion asks first.
TEST_F(GalileoWindowTest, UploadSendsOnlyPbrLinesAndDeletionAsksFirst)
{
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Galileo, flytecsim::PbrOptions());
    const QString file = dir.write(QStringLiteral("upload.txt"), "; airspaces\r\n\r\n$PBRCTRD,,\r\n$PBRWPR,x\r\nrubbish\r\n");
    testkit::prompt().answerFile(file);
    testkit::prompt().answer(rtl::Yes);
    TFormGalileo w;
    w.FormShow();
    const qint64 started = clock.nowMs();
    w.ButtonUpload->click();
    EXPECT_EQ(QString::fromLatin1(sim.received()),
              PbrCommand(QStringLiteral("$PBRCTRD,,")) + QStringLiteral("\r\n") + PbrCommand(QStringLiteral("$PBRWPR,x"))
                  + QStringLiteral("\r\n"));
    // 3 s after the deletion, 0.2 s after the other line.
    EXPECT_GE(clock.nowMs() - started, FlytecDriver::AirspaceDeleteMs + FlytecDriver::UploadPauseMs);
    EXPECT_EQ(w.PanelText(0), QStringLiteral("Bytes gesendet: 29"));   // each line, "*", sum, CR LF
    EXPECT_EQ(settingsObjects().SettingsIni.ReadString(QStringLiteral("Galileo"), QStringLiteral("FilenameUpload"), QString()),
              file);
    EXPECT_TRUE(w.ButtonSN->isVisibleTo(&w));
    testkit::prompt().answer(rtl::No);
    w.ButtonCTRdel->click();
    EXPECT_TRUE(w.ButtonSN->isVisibleTo(&w));
    w.FormClose();
    EXPECT_EQ(sim.received().count("$PBRCTRD"), 1);
}

// Closing the window in the middle of a download or an upload stops it
// within one wait slice: the port is closed and nothing is kept or written;
// a click on another control meanwhile does not get through.
TEST_F(GalileoWindowTest, ClosingTheWindowStopsEveryLongCommand)
{
    VTX_REQUIRE_TESTDATA(igc, "igc/2008-09-05-CGP-XAGC-01-ebessos.igc");
    const QString file = dir.write(QStringLiteral("upload.txt"), "$PBRCTRD,,\r\n$PBRWPR,x\r\n");
    enum class Command { GalileoTrack, Flytec6015Track, Upload };
    for (const Command command : {Command::GalileoTrack, Command::Flytec6015Track, Command::Upload}) {
        SCOPED_TRACE(int(command));
        flytecsim::PbrOptions o;
        o.IgcFile = testkit::readFile(igc);
        o.ChunkBytes = 256;   // 8 ms of virtual time per kilobyte
        const bool flytec = command == Command::Flytec6015Track;
        flytecsim::PbrInstrument sim(line, flytec ? flytecsim::Kind::Flytec6015 : flytecsim::Kind::Galileo, o);
        std::unique_ptr<TPbrInstrumentWindow> window;
        if (flytec)
            window = std::make_unique<TFormFlytec6015>();
        else
            window = std::make_unique<TFormGalileo>();
        TPbrInstrumentWindow &w = *window;
        w.FormShow();
        w.show();
        qint64 closedAt = -1;
        bool echoToggled = false;
        clock.callAt(clock.nowMs() + 300, &w, [&] {
            const bool echo = w.ShowRx->isChecked();
            QTest::mouseClick(w.ShowRx, Qt::LeftButton);
            echoToggled = w.ShowRx->isChecked() != echo;
            closedAt = clock.nowMs();
            QTest::mouseClick(w.BitBtnClose, Qt::LeftButton);
        });
        if (command == Command::Upload) {
            testkit::prompt().answerFile(file);
            testkit::prompt().answer(rtl::Yes);
            static_cast<TFormGalileo &>(w).ButtonUploadClick();
        } else {
            w.CheckListBoxFlightsClick(0);
        }
        ASSERT_GE(closedAt, 0);
        EXPECT_LE(clock.nowMs() - closedAt, DeviceWaitSliceMs);
        EXPECT_FALSE(echoToggled);
        EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(w.TrackLines().isEmpty());
        EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
        // The upload stopped in its 3 s pause after the deletion.
        if (command == Command::Upload) {
            EXPECT_FALSE(sim.received().contains("$PBRWPR"));
        }
        EXPECT_FALSE(loadedFlight().IgcDownloaded);
    }
}
