// The VolLogger windows against the simulated logger on an in-memory port
// in virtual time: status, download at the chosen speed, track list, both
// kinds of IGC file, memory dump, erasing, the settings and the declaration
// windows, the faults of the line, and what closing a window stops.

#include "tests/devices/devicetestkit.h"
#include "windowport.h"
#include "fakeclock.h"
#include "faultyline.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingskeys/global.h"
#include "mainprogram/flight/settingskeys/vollog.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/trackreader.h"
#include "mainprogram/varios/registervariowindows.h"
#include "mainprogram/varios/vollogger/formsetvlg.h"
#include "mainprogram/varios/vollogger/formvlgaufgabe.h"
#include "mainprogram/varios/vollogger/formvollog.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "mainprogram/windowbase/registry.h"
#include "memorycomport.h"
#include "sims/volloggersim.h"
#include "testkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace SettingsKeys;

constexpr int SimPort = 17;

class VolLoggerWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv(ExtraComPortsVariable);
        qputenv("VOLANTRIX_TEMP", dir.path().toLocal8Bit());
        portCatalogState().Scan = [] { return QList<SystemSerialPort>(); };
        ClearSettingsStore();
        igcKonfig() = IgcKonfig();
        ResetLoadedFlight();
        SettingsStore &ini = settingsObjects().SettingsIni;
        const QString section = QString::fromLatin1(VolLog::Section);
        ini.WriteInteger(section, QStringLiteral("COM Port"), SimPort);
        ini.WriteInteger(section, QString::fromLatin1(VolLog::COM_Speed), 4);
        ini.WriteString(section, QString::fromLatin1(VolLog::Filename_Vollog), dir.file(QStringLiteral("vlg.log")));
        ini.WriteString(section, QString::fromLatin1(VolLog::Filename_HexDaten), dir.file(QStringLiteral("hex.txt")));
        dir.write(QStringLiteral("vlg.log"), QByteArray());
    }
    void TearDown() override
    {
        qunsetenv(ExtraComPortsVariable);
        qunsetenv("VOLANTRIX_TEMP");
        portCatalogState().Scan = nullptr;
        ResetLoadedFlight();
    }

    static void SetFlag(const char *section, const char *key, bool on)
    {
        settingsObjects().SettingsIni.WriteBool(QString::fromLatin1(section), QString::fromLatin1(key), on);
    }

    // A command runs to its evaluation (or its watchdog) inside the click.
    static void WaitForEvaluation(TVolLog &w)
    {
        ASSERT_TRUE(w.ButtonOn->isVisibleTo(&w) && w.ButtonStart->isVisibleTo(&w));
    }

    static void ReadStatus(TVolLog &w)
    {
        w.ButtonBAT->click();
        WaitForEvaluation(w);
    }

    static void Download(TVolLog &w, int speed)
    {
        w.ComboBoxBaud->setCurrentIndex(speed);
        w.ComboBoxBaudClick();
        w.ButtonStart->click();
        WaitForEvaluation(w);
    }

    // The list, the track chosen, the names kept or not, "Fertig".
    static void SaveTrack(TVolLog &w, int row, bool keepNames)
    {
        ASSERT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
        w.ButtonAuswertung->click();
        ASSERT_TRUE(w.CheckListBoxTrack->isVisibleTo(&w));
        ASSERT_GT(w.CheckListBoxTrack->count(), row);
        w.CheckListBoxTrackClickCheck(row);
        ASSERT_TRUE(w.ButtonFertig->isVisibleTo(&w));
        if (w.CheckBoxNamen->isChecked() != keepNames)
            w.CheckBoxNamen->click();
        w.ButtonFertig->click();
    }

    // The read-out window as the device menu opens it, driven by `drive`.
    void Run(const std::function<void(TVolLog &)> &drive)
    {
        registerVarioWindows();
        Show(drive);
        clearRegistries();
    }
    // The same with the windows registered.
    static void Show(const std::function<void(TVolLog &)> &drive)
    {
        testkit::prompt().onDialog(QStringLiteral("TVolLog"), [&](QDialog &dialog) {
            auto &w = static_cast<TVolLog &>(dialog);
            drive(w);
            w.BitBtnClose->click();
            return w.result();
        });
        EXPECT_TRUE(showWindow(QLatin1String(ShowRoutines::ShowVolLogger)).has_value());
    }

    testkit::TempDir dir;
    testkit::FakeDeviceClock clock;
    testkit::MemoryComPort comPort{SimPort, QStringLiteral("VolLogger USB")};
    testkit::InstrumentLine &line = comPort.line;
};

} // namespace

// The main road: status, download at 57600, the second track saved without
// the logger's names, signed by the program, read by the main window.
TEST_F(VolLoggerWindowTest, ReadsTracksIntoASignedFileTheMainWindowOpens)
{
    volloggersim::Logger sim(line, {});
    testkit::AnswerIgcHeaderDialog(dir.path());
    int baudAfterDownload = 0;
    qsizetype lines = 0;
    QString status, list1, label;
    Run([&](TVolLog &w) {
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("VolLogger auslesen    ")));
        EXPECT_EQ(w.ComboBoxCom->count(), 21);
        EXPECT_EQ(w.ComboBoxCom->currentText(), QStringLiteral("COM 17"));
        EXPECT_FALSE(w.ButtonHex->isVisibleTo(&w));
        EXPECT_FALSE(w.ButtonTask->isVisibleTo(&w));
        ReadStatus(w);
        status = w.Memo1->toPlainText();
        EXPECT_EQ(w.State().Pages, 120);
        EXPECT_TRUE(w.ButtonStart->isEnabled());
        EXPECT_EQ(w.Label3->text(), QStringLiteral("Verbunden mit COM 17"));
        Download(w, 4);
        baudAfterDownload = line.baudRate();
        EXPECT_EQ(w.Label1->text(), QStringLiteral("Records ausgewertet: %1").arg(w.State().Lines.size()));
        lines = w.State().Lines.size();
        SaveTrack(w, 1, false);
        EXPECT_TRUE(w.Memo2->isHidden());   // hidden again by "Fertig"
        label = w.Label1->text();
        EXPECT_TRUE(w.ButtonAuswertung->isVisibleTo(&w));
        EXPECT_FALSE(w.ButtonFertig->isVisibleTo(&w));
    });
    EXPECT_EQ(sim.commands(), (QList<QByteArray>{"$PVLG,STA", "$PVLG,IGC,4"}));
    EXPECT_EQ(baudAfterDownload, 4800);
    EXPECT_TRUE(status.contains(QStringLiteral("DATAFLASH USED: 00000120")));

    const QString file = dir.file(QStringLiteral("884XABC1.igc"));
    EXPECT_EQ(label, QStringLiteral("igc-File geschrieben (signiert) ") + file);
    ASSERT_TRUE(loadedFlight().IgcDownloaded);
    EXPECT_EQ(loadedFlight().DownloadedIgcFile, file);
    testkit::ExpectValidIgcSignature(file);
    const QStringList fileLines = testkit::FileLines(file);
    EXPECT_EQ(fileLines.first(), QStringLiteral("AXVT 001 VolLogger USB FW2.2"));
    EXPECT_EQ(fileLines[1], QStringLiteral("HFDTE040808"));
    EXPECT_TRUE(fileLines.contains(QStringLiteral("HOPLTPILOT: Erika Muster")));
    EXPECT_TRUE(fileLines.filter(QStringLiteral("Hans")).isEmpty());
    EXPECT_EQ(fileLines.filter(QRegularExpression(QStringLiteral("^B12"))).size(), 20);
    LoadedFlight &lf = loadedFlight();
    const TrackReadResult read = ReadTrackFile(lf.DownloadedIgcFile, lf);
    EXPECT_EQ(read.Outcome, TrackReadOutcome::Read);
    EXPECT_EQ(read.RecordCount, 20);

    // Every evaluated line went into the log file.
    const QStringList log = testkit::FileLines(dir.file(QStringLiteral("vlg.log")));
    EXPECT_EQ(log.size(), 5 + lines);
    EXPECT_TRUE(log.contains(QStringLiteral("GLIDERID: D-1234")));
}

// Names kept: the logger's header and its three-line G record stay, the L
// lines come once before it, and the dialog asks only what the logger lacks.
TEST_F(VolLoggerWindowTest, KeptNamesKeepTheLoggersGRecord)
{
    volloggersim::Logger sim(line, {});
    bool approved = false;
    testkit::AnswerIgcHeaderDialog(dir.path(), nullptr, true, [&] { approved = igcKonfig().IgcApprovedRecorder; });
    Run([&](TVolLog &w) {
        Download(w, 5);
        SaveTrack(w, 0, true);
    });
    EXPECT_TRUE(approved);
    EXPECT_EQ(sim.commands(), (QList<QByteArray>{"$PVLG,IGC,5"}));
    const QString file = dir.file(QStringLiteral("883XABC1.igc"));
    ASSERT_TRUE(loadedFlight().IgcDownloaded);
    const QStringList lines = testkit::FileLines(file);
    EXPECT_TRUE(lines.contains(QStringLiteral("HFPLTPILOT: Hans Mueller")));
    EXPECT_FALSE(lines.filter(QStringLiteral("HOPLT")).size());
    const int n = int(lines.size());
    ASSERT_GT(n, 6);
    EXPECT_TRUE(lines[n - 5].startsWith(QStringLiteral("LXVT ")));
    EXPECT_TRUE(lines[n - 4].startsWith(QStringLiteral("LXVT ")));
    EXPECT_EQ(lines[n - 3], QStringLiteral("G3A7F0C11D2E4F5061728394A5B6C7D8E"));
    EXPECT_EQ(lines[n - 1], QStringLiteral("GFEDCBA9876543210"));
}

// A short download, the page count and the speed note.
TEST_F(VolLoggerWindowTest, ShortDownloadLeavesTheSaveButtonHidden)
{
    volloggersim::Options options;
    options.Tracks = volloggersim::Lines(15);
    volloggersim::Logger sim(line, options);
    Run([&](TVolLog &w) {
        Download(w, 5);
        EXPECT_EQ(w.State().Lines.size(), 15);
        EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
        EXPECT_EQ(w.Label2->text(), QString());
        w.ComboBoxBaud->setCurrentIndex(5);
        w.ComboBoxBaudClick();
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("Firmware Version 2.2")));
    });
    EXPECT_EQ(settingsObjects().SettingsIni.ReadInteger(QStringLiteral("VolLog"), QStringLiteral("COM Speed"), -1), 5);
}

// The faults of the line: silence, a logger that stays at 4800.
TEST_F(VolLoggerWindowTest, LineFaults)
{
    {
        volloggersim::Options options;
        options.Silent = true;
        volloggersim::Logger sim(line, options);
        Run([&](TVolLog &w) {
            ReadStatus(w);
            EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("VolLogger antwortet nicht!!!\n"));
            // Still waiting for the glider ID.
            EXPECT_FALSE(w.ButtonStart->isEnabled());
        });
    }
    {
        volloggersim::Options options;
        options.StaysAt4800 = true;
        volloggersim::Logger sim(line, options);
        Run([&](TVolLog &w) {
            ReadStatus(w);
            EXPECT_TRUE(w.ButtonStart->isEnabled());
            Download(w, 4);
            EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("VolLogger antwortet nicht!!!\n"));
            EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
        });
    }
}

// A page count that is no number ends the evaluation with the conversion's
// message: the lines after it are not evaluated, the buttons come back.
TEST_F(VolLoggerWindowTest, PageCountThatIsNoNumberEndsTheEvaluation)
{
    volloggersim::Options options;
    options.PageField = "0000X120";
    volloggersim::Logger sim(line, options);
    testkit::prompt().clear();
    Run([&](TVolLog &w) {
        ReadStatus(w);
        EXPECT_EQ(w.State().Pages, 0);
        EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("VolLogger FW2.2\nBATTERY: 3.9V"));
        EXPECT_FALSE(w.ButtonStart->isEnabled());
        EXPECT_TRUE(w.ButtonBAT->isVisibleTo(&w));
    });
    EXPECT_TRUE(testkit::prompt().texts().contains(QStringLiteral("'0000X120' is not a valid integer value")))
        << testkit::prompt().texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(testkit::FileLines(dir.file(QStringLiteral("vlg.log"))),
              (QStringList{QStringLiteral("VolLogger FW2.2"), QStringLiteral("BATTERY: 3.9V")}));
}

// "Logger on" waits for no answer: a logger that is off says nothing, the
// window stays as it is, and an answer that comes later is still evaluated.
TEST_F(VolLoggerWindowTest, LoggerOnIsEvaluatedWhenItsAnswerComes)
{
    volloggersim::Options options;
    options.SwitchAnswerMs = 10000;
    volloggersim::Logger sim(line, options);
    Run([&](TVolLog &w) {
        const qint64 t0 = clock.nowMs();
        w.ButtonOn->click();
        EXPECT_LT(clock.nowMs() - t0, VolLogQuietMs);
        EXPECT_EQ(sim.commands(), (QList<QByteArray>{"$PVLG,ON"}));
        EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("Schalte VolLogger ein / Reset\n"));
        EXPECT_TRUE(w.ButtonBAT->isVisibleTo(&w) && w.ButtonBAT->isEnabled());
        clock.runFor(6000);
        EXPECT_EQ(w.Memo1->toPlainText(), QStringLiteral("Schalte VolLogger ein / Reset\n"));
        EXPECT_TRUE(clock.runUntil([&] { return w.Memo1->toPlainText().contains(QStringLiteral("VolLogger ON")); }));
        EXPECT_FALSE(w.Memo1->toPlainText().contains(QStringLiteral("antwortet nicht")));
        // The window goes on as before.
        ReadStatus(w);
        EXPECT_EQ(w.State().Pages, 120);
    });
    EXPECT_EQ(sim.commands(), (QList<QByteArray>{"$PVLG,ON", "$PVLG,STA"}));
    EXPECT_TRUE(testkit::FileLines(dir.file(QStringLiteral("vlg.log"))).contains(QStringLiteral("VolLogger ON")));
}

// The port change rests half a second after closing the port, before and
// after its test; "Tas&k eingeben" follows the port and every evaluation,
// and only the first showing asks for the hidden features.
TEST_F(VolLoggerWindowTest, PortChangePausesAndTheTaskButton)
{
    volloggersim::Logger sim(line, {});
    Run([&](TVolLog &w) {
        EXPECT_FALSE(w.ButtonTask->isVisibleTo(&w));
        ReadStatus(w);
        EXPECT_TRUE(w.ButtonTask->isVisibleTo(&w));
        ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
        const qint64 slept = clock.sleptMs;
        w.ComboBoxComChange();
        EXPECT_EQ(clock.sleptMs - slept, 1000);
        EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
        EXPECT_TRUE(w.ButtonTask->isVisibleTo(&w));
        w.ComboBoxCom->setCurrentIndex(3);   // nothing there
        w.ComboBoxComChange();
        EXPECT_EQ(clock.sleptMs - slept, 1500);
        EXPECT_FALSE(w.ButtonTask->isVisibleTo(&w));
    });
}

// A download cut short, by a pulled cable or by a logger that falls silent
// inside a line: what came is listed, the track it was cut in as
// incomplete, the transfer error is said before anything is saved, and that
// track's file is no signed whole flight; an erase says first that the
// read-out was incomplete.
TEST_F(VolLoggerWindowTest, DownloadCutHalfWay)
{
    // The pulled cable last: the line stays cut.
    for (const bool pulled : {false, true}) {
        SCOPED_TRACE(pulled ? "cable pulled" : "silent inside a line");
        ResetLoadedFlight();
        testkit::TempDir igcDir;
        volloggersim::Options options;
        // Two short tracks and two long ones: the cut falls into the third.
        options.Tracks = volloggersim::TwoTracks(10) + volloggersim::TwoTracks(2000);
        // Silent: the second half comes long after anyone waits for it.
        options.PauseHalfWayMs = pulled ? 5000 : 600000;
        ASSERT_FALSE(options.Tracks.left(options.Tracks.size() / 2).endsWith("\r\n"));
        volloggersim::Logger sim(line, options);
        testkit::prompt().clear();
        bool errorBeforeDialog = false;
        testkit::AnswerIgcHeaderDialog(igcDir.path(), nullptr, true, [&] {
            errorBeforeDialog = testkit::prompt().texts().contains(QString::fromUtf8(TransferBrokeOffText));
        });
        QStringList entries;
        QString label;
        Run([&](TVolLog &w) {
            // The first half has come, the second waits.
            if (pulled)
                clock.callAt(clock.nowMs() + options.SpeedWaitMs + 100, &w, [&] { line.pullCable(); });
            Download(w, 4);
            EXPECT_GT(w.State().Lines.size(), 100);
            EXPECT_LT(w.State().Lines.size(), 4048);
            EXPECT_TRUE(w.Label2->isVisibleTo(&w));
            EXPECT_TRUE(w.Label2->text().startsWith(QString::fromUtf8(TransferBrokeOffText)))
                << w.Label2->text().toStdString();
            // The line error comes through the event loop, maybe after the evaluation.
            if (pulled) {
                EXPECT_TRUE(clock.runUntil([&] { return w.PanelText(2).contains(QStringLiteral("I/O error")); }))
                    << w.PanelText(2).toStdString();
            }
            EXPECT_EQ(testkit::EraseQuestionOf(*w.ButtonDel),
                      testkit::IncompleteReadOutNotice()
                          + QStringLiteral("Sollen alle Trackdaten im Logger wirklich gelöscht werden?"));
            SaveTrack(w, 2, false);
            for (int i = 0; i < w.CheckListBoxTrack->count(); ++i)
                entries << w.CheckListBoxTrack->item(i)->text();
            label = w.Label1->text();
        });
        ASSERT_EQ(entries.size(), 3);
        EXPECT_FALSE(entries[0].contains(QStringLiteral("unvollständig")));
        EXPECT_FALSE(entries[1].contains(QStringLiteral("unvollständig")));
        EXPECT_TRUE(entries[2].endsWith(QStringLiteral("  (unvollständig)"))) << entries[2].toStdString();
        EXPECT_TRUE(errorBeforeDialog);

        const QString file = igcDir.file(QStringLiteral("883XABC1.igc"));
        EXPECT_EQ(label, QStringLiteral("IGC-Datei ohne G-Record geschrieben (unvollständig) ") + file);
        ASSERT_TRUE(loadedFlight().IgcDownloaded);
        const QStringList fileLines = testkit::FileLines(file);
        ASSERT_FALSE(fileLines.isEmpty());
        EXPECT_TRUE(fileLines.filter(QRegularExpression(QStringLiteral("^G"))).isEmpty());
        EXPECT_TRUE(fileLines.last().startsWith(QStringLiteral("LXVT ")));
    }
}

// A download that stops on a track's boundary or after a whole line of
// one: a cut as the second track's A record begins leaves the first whole
// (its file keeps the logger's G record) and says after which track the
// read-out broke off; a logger that signs its tracks and falls silent after
// a B record leaves that track without its G record, so it is no whole one;
// silence right after a track's last line cannot be told from the end.
TEST_F(VolLoggerWindowTest, DownloadStoppedOnATracksBoundaryOrAfterAWholeLine)
{
    const QByteArray tracks = volloggersim::TwoTracks(20);
    const qsizetype second = tracks.indexOf("AVLG", 1);
    const qsizetype tenthFix = tracks.indexOf("\r\nB120045", second) + 2;
    ASSERT_GT(second, 0);
    ASSERT_GT(tenthFix, second);
    const QString brokeOff = QStringLiteral("Auslesen abgebrochen nach Track 1!");
    const struct {
        const char *name;
        qsizetype at;
        bool pulled;
        QList<bool> incomplete;   // per list entry
        int save;                 // the row saved, names kept
        bool memoSaysBrokeOff;
    } cases[] = {
        {"silent inside the second A record", second + 5, false, {false}, 0, true},
        {"silent after a B record of the second track", tenthFix, false, {false, true}, 1, false},
        {"silent right after the first track", second, false, {false}, 0, false},
        // Last: the line stays cut.
        {"cable pulled inside the second A record", second + 5, true, {false}, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ResetLoadedFlight();
        testkit::TempDir igcDir;
        volloggersim::Options options;
        options.Tracks = tracks;
        options.PauseAt = c.at;
        options.PauseHalfWayMs = c.pulled ? 5000 : 600000;
        volloggersim::Logger sim(line, options);
        testkit::prompt().clear();
        bool warned = false;
        testkit::AnswerIgcHeaderDialogNotingWarning(igcDir.path(), &warned);
        const bool whole = c.at == second && !c.pulled;
        QStringList entries;
        QString memo, broke, erase, label;
        Run([&](TVolLog &w) {
            if (c.pulled)
                clock.callAt(clock.nowMs() + options.SpeedWaitMs + 100, &w, [&] { line.pullCable(); });
            Download(w, 4);
            memo = w.Memo1->toPlainText();
            broke = w.Label2->isVisibleTo(&w) ? w.Label2->text() : QString();
            erase = testkit::EraseQuestionOf(*w.ButtonDel);
            SaveTrack(w, c.save, true);
            for (int i = 0; i < w.CheckListBoxTrack->count(); ++i)
                entries << w.CheckListBoxTrack->item(i)->text();
            label = w.Label1->text();
        });
        ASSERT_EQ(entries.size(), c.incomplete.size());
        for (int i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i].endsWith(QStringLiteral("  (unvollständig)")), c.incomplete[i])
                << entries[i].toStdString();
        EXPECT_EQ(memo.endsWith(QStringLiteral("\n") + brokeOff), c.memoSaysBrokeOff) << memo.right(80).toStdString();
        EXPECT_EQ(broke.startsWith(QString::fromUtf8(TransferBrokeOffText)), !whole) << broke.toStdString();
        const QString question = QStringLiteral("Sollen alle Trackdaten im Logger wirklich gelöscht werden?");
        EXPECT_EQ(erase, (whole ? QString() : testkit::IncompleteReadOutNotice()) + question);

        const QString file = loadedFlight().DownloadedIgcFile;
        ASSERT_FALSE(file.isEmpty());
        const QStringList lines = testkit::FileLines(file);
        if (c.incomplete[c.save]) {
            testkit::ExpectSavedAsIncomplete(warned, label);
        } else {
            // The logger's own G record vouches for the whole track.
            EXPECT_FALSE(warned);
            EXPECT_EQ(label, QStringLiteral("igc-File geschrieben (signiert) ") + file);
            EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^G"))).size(), 3);
            EXPECT_EQ(lines.last(), QStringLiteral("GFEDCBA9876543210"));
        }
    }
}

// Whether the last track read-out came whole outlives the window: shown
// again from the menu, an erase warns first after one that did not, and no
// longer after a whole one.
TEST_F(VolLoggerWindowTest, TheLastReadOutsVerdictOutlivesTheWindow)
{
    const auto eraseQuestion = [] {
        QString question;
        Show([&](TVolLog &w) { question = testkit::EraseQuestionOf(*w.ButtonDel); });
        return question;
    };
    const QString erase = QStringLiteral("Sollen alle Trackdaten im Logger wirklich gelöscht werden?");
    registerVarioWindows();
    std::optional<volloggersim::Logger> sim;
    volloggersim::Options cut;
    cut.Tracks = volloggersim::TwoTracks(10) + volloggersim::TwoTracks(2000);
    cut.PauseHalfWayMs = 600000;   // silent inside a line
    ASSERT_FALSE(cut.Tracks.left(cut.Tracks.size() / 2).endsWith("\r\n"));
    sim.emplace(line, cut);
    Show([&](TVolLog &w) { Download(w, 4); });
    EXPECT_EQ(eraseQuestion(), testkit::IncompleteReadOutNotice() + erase);

    sim.emplace(line, volloggersim::Options());
    Show([&](TVolLog &w) { Download(w, 4); });
    EXPECT_EQ(eraseQuestion(), erase);
    clearRegistries();
}

// An erase that completed ends the warning of a read-out that did not come
// whole; one that failed or was cancelled does not.
TEST_F(VolLoggerWindowTest, ACompletedEraseEndsTheWarning)
{
    registerVarioWindows();
    std::optional<volloggersim::Logger> sim;
    const testkit::EraseWarningSteps<TVolLog> steps{
        [](TVolLog &w) { Download(w, 4); },
        [](TVolLog &w) {
            w.ButtonDel->click();
            WaitForEvaluation(w);
        },
        [](TVolLog &w) -> QPushButton & { return *w.ButtonDel; },
        QStringLiteral("Sollen alle Trackdaten im Logger wirklich gelöscht werden?")};
    const auto instrument = [&](testkit::Answering answering) {
        volloggersim::Options options;
        options.Silent = answering != testkit::Answering::Whole;
        sim.emplace(line, options);
    };
    testkit::ExpectACompletedEraseEndsTheWarning<TVolLog>(ShowRoutines::ShowVolLogger, steps, instrument);
    clearRegistries();
}

// The cable pulled while the download's command goes out: nothing came to
// evaluate, and the erase warns all the same that the last read-out did not
// come whole.
TEST_F(VolLoggerWindowTest, PulledCableWhileTheDownloadCommandGoesOut)
{
    testkit::FaultyLine cut(line, testkit::FaultyLine::Fault::CutCommand, 0);
    volloggersim::Logger sim(cut, {});
    Run([&](TVolLog &w) {
        Download(w, 4);
        EXPECT_TRUE(w.State().Lines.isEmpty());
        EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
        EXPECT_EQ(testkit::EraseQuestionOf(*w.ButtonDel),
                  testkit::IncompleteReadOutNotice()
                      + QStringLiteral("Sollen alle Trackdaten im Logger wirklich gelöscht werden?"));
    });
    EXPECT_TRUE(sim.commands().isEmpty());
    EXPECT_EQ(sim.erased(), 0);
}

// Closing the window in the middle of a download stops it within one wait
// slice: the port closed, nothing evaluated, logged or offered.
TEST_F(VolLoggerWindowTest, ClosingTheWindowStopsADownload)
{
    volloggersim::Options options;
    options.Tracks = volloggersim::TwoTracks(2000);
    options.PauseHalfWayMs = 400;   // shorter than the quiet time: one answer
    volloggersim::Logger sim(line, options);
    TVolLog w;
    w.FormShow();
    w.show();
    qint64 closedAt = -1;
    bool speedChosen = false;
    clock.callAt(clock.nowMs() + options.SpeedWaitMs + 200, &w, [&] {
        QTest::mouseClick(w.ButtonOn, Qt::LeftButton);
        speedChosen = sim.commands().contains("$PVLG,ON");
        closedAt = clock.nowMs();
        QTest::mouseClick(w.BitBtnClose, Qt::LeftButton);
    });
    w.ButtonStart->click();
    ASSERT_GE(closedAt, 0);
    EXPECT_LE(clock.nowMs() - closedAt, DeviceWaitSliceMs);
    EXPECT_FALSE(speedChosen);
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
    EXPECT_TRUE(w.State().Lines.isEmpty());
    EXPECT_FALSE(w.ButtonAuswertung->isVisibleTo(&w));
    EXPECT_TRUE(testkit::FileLines(dir.file(QStringLiteral("vlg.log"))).isEmpty());
    EXPECT_EQ(sim.commands(), (QList<QByteArray>{"$PVLG,IGC,4"}));
}

// Test mode: the memory dump into the hex file; erasing after the question.
TEST_F(VolLoggerWindowTest, HexDumpAndErase)
{
    SetFlag(VolLog::Section, VolLog::Test, true);
    volloggersim::Options options;
    for (int i = 0; i < 600; ++i)
        options.Hex += char(i % 256);
    volloggersim::Logger sim(line, options);
    Run([&](TVolLog &w) {
        ASSERT_TRUE(w.ButtonHex->isVisibleTo(&w));
        EXPECT_FALSE(w.ButtonTask->isVisibleTo(&w));
        w.ComboBoxBaud->setCurrentIndex(2);
        w.ButtonHex->click();
        WaitForEvaluation(w);
        EXPECT_EQ(w.Label2->text(), QStringLiteral("HexDump gespeichert in ") + dir.file(QStringLiteral("hex.txt")));
        testkit::prompt().answer(rtl::Cancel);
        w.ButtonDel->click();
        testkit::prompt().answer(rtl::Ok);
        w.ButtonDel->click();
        WaitForEvaluation(w);
        EXPECT_TRUE(w.Memo1->toPlainText().contains(QStringLiteral("DATAFLASH ERASED")));
    });
    EXPECT_EQ(sim.commands(), (QList<QByteArray>{"$PVLG,HEX,2", "$PVLG,DEL"}));
    EXPECT_EQ(sim.erased(), 1);
    const QByteArray hex = testkit::readFile(dir.file(QStringLiteral("hex.txt")));
    EXPECT_EQ(hex.count("Speicherseite Nr."), 2);
    EXPECT_TRUE(hex.endsWith(options.Hex.mid(514, 85) + "\r\n"));
}

// The settings window writes all 67 bytes, then the logger is switched on.
TEST_F(VolLoggerWindowTest, SettingsWindowWritesTheLoggersMemory)
{
    volloggersim::Options options;
    options.SetAnswersUntil = 30;   // then the logger stops answering
    volloggersim::Logger sim(line, options);
    QString lastStatus;
    testkit::prompt().onDialog(QStringLiteral("TSetVLG"), [&](QDialog &dialog) {
        auto &s = static_cast<TSetVLG &>(dialog);
        EXPECT_EQ(s.EditPilot->text(), QStringLiteral("not set"));
        s.EditPilot->setText(QStringLiteral("Hans"));
        s.EditGliderType->setText(QStringLiteral("Müller"));
        s.CheckBoxLCD->setChecked(true);
        testkit::prompt().answer(rtl::Yes);
        s.ButtonSend->click();
        EXPECT_TRUE(s.ButtonSend->isVisibleTo(&s));
        EXPECT_FALSE(s.Sending());
        lastStatus = s.Label11->text();
        s.ButtonOK->click();
        return s.result();
    });
    Run([&](TVolLog &w) {
        w.ButtonSet->click();
        EXPECT_TRUE(clock.runUntil([&] { return w.Memo1->toPlainText().contains(QStringLiteral("VolLogger ON")); }));
    });
    EXPECT_EQ(sim.setCount(), 67);
    EXPECT_EQ(lastStatus, QStringLiteral("VolLogger antwortet nicht"));
    const QMap<int, quint8> m = sim.memory();
    QByteArray pilot;
    for (int a = 0; a < 5; ++a)
        pilot += char(m[a]);
    EXPECT_EQ(pilot, QByteArray("Hans "));
    EXPECT_EQ(m[15], ' ');
    EXPECT_EQ(m[17], 0xFC);
    EXPECT_EQ(m[207], 5);
    EXPECT_EQ(m[223], 33);
    EXPECT_EQ(m[239], 255);
    EXPECT_EQ(sim.commands().last(), QByteArray("$PVLG,ON"));
    const QString section = QStringLiteral("VolLog");
    EXPECT_EQ(settingsObjects().SettingsIni.ReadString(section, QStringLiteral("setPLT"), {}), QStringLiteral("Hans"));
    EXPECT_EQ(settingsObjects().SettingsIni.ReadString(section, QStringLiteral("setLCD"), {}), QStringLiteral("TRUE"));
}

// A port that cannot be opened: the link's error and the button back.
TEST_F(VolLoggerWindowTest, SettingsWindowOnAMissingPort)
{
    settingsObjects().SettingsIni.WriteInteger(QStringLiteral("VolLog"), QStringLiteral("COM Port"), 19);
    TSetVLG s;
    s.FormShow();
    s.ButtonSend->click();
    EXPECT_FALSE(s.Label11->text().isEmpty());
    EXPECT_FALSE(s.ButtonSend->isHidden());
    EXPECT_FALSE(s.Sending());
}

// "HiddenFeatures" shows the declaration window, which writes 270 bytes.
TEST_F(VolLoggerWindowTest, DeclarationBehindHiddenFeatures)
{
    SetFlag(Global::Section, Global::HiddenFeatures, true);
    volloggersim::Options options;
    options.AnswerSet = false;
    volloggersim::Logger sim(line, options);
    QString refused;
    testkit::prompt().onDialog(QStringLiteral("TFormVLGAufgabe"), [&](QDialog &dialog) {
        auto &d = static_cast<TFormVLGAufgabe &>(dialog);
        EXPECT_TRUE(d.LabelBaustelle->isVisibleTo(&d));
        d.Now = [] { return rtl::EncodeDate(2008, 8, 2) + rtl::EncodeTime(9, 5, 30, 0); };
        d.SpinEditTask->setValue(7);
        d.SpinEditWP->setValue(2);
        d.EditKommentar->setText(QString(43, QLatin1Char('x')));
        d.ButtonSend->click();
        refused = d.Label1->text();
        EXPECT_FALSE(d.Sending());
        d.EditKommentar->clear();
        d.ButtonSend->click();
        EXPECT_FALSE(d.Sending());
        EXPECT_TRUE(d.ProgressBar1->isHidden());
        d.ButtonOK->click();
        return d.result();
    });
    Run([&](TVolLog &w) {
        ASSERT_TRUE(w.ButtonTask->isVisibleTo(&w));
        w.ButtonTask->click();
        WaitForEvaluation(w);
        EXPECT_TRUE(w.ButtonTask->isVisibleTo(&w));
    });
    EXPECT_EQ(refused, QStringLiteral("Aufgabe erfordert 271 Bytes. Max zulässig: 270. Bitte anpassen, z.B. Kommentare entfernen!"));
    EXPECT_EQ(sim.setCount(), 270);
    const QMap<int, quint8> m = sim.memory();
    QByteArray first;
    for (int a = 240; a < 240 + 25; ++a)
        first += char(m[a]);
    EXPECT_EQ(first.left(13), QByteArray("C020808090530"));
    EXPECT_EQ(first.mid(19), QByteArray("000702"));
    EXPECT_EQ(m[265], '\n');
    EXPECT_EQ(m[509], 0);
}

// No log file yet and the dialog cancelled: the log goes into the private
// temporary folder, never into a file "unbekannt" of the current folder.
TEST_F(VolLoggerWindowTest, CancelledLogDialogLogsIntoTheTemporaryFolder)
{
    SettingsStore &ini = settingsObjects().SettingsIni;
    ini.DeleteKey(QStringLiteral("VolLog"), QStringLiteral("Filename Vollog"));
    testkit::prompt().fileRequests.clear();
    testkit::prompt().cancelFile();
    TVolLog w;
    w.FormShow();
    ASSERT_EQ(testkit::prompt().fileRequests.size(), 1);
    const rtl::FileDialogRequest request = testkit::prompt().fileRequests.first();
    EXPECT_EQ(request.title, QStringLiteral("Filename für LogFile VolLogger"));
    EXPECT_EQ(request.fileName, QStringLiteral("VLGlog.txt"));
    EXPECT_EQ(request.filter, QStringLiteral("Textdatei|*.txt"));
    const QString log = ini.ReadString(QStringLiteral("VolLog"), QStringLiteral("Filename Vollog"), {});
    EXPECT_EQ(QFileInfo(log).absoluteFilePath(), QFileInfo(dir.file(QStringLiteral("VLGlog.txt"))).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(log));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("unbekannt")));
    w.FormClose();
}

// The pauses after closing the port run on the window's operation clock.
TEST_F(VolLoggerWindowTest, PausesRunOnTheWindowsOperationClock)
{
    // Counts what is slept on it; everything else is the test's clock.
    class OperationClock : public DeviceClock {
    public:
        explicit OperationClock(DeviceClock &inner)
            : m_inner(inner)
        {
        }
        qint64 nowMs() override { return m_inner.nowMs(); }
        void sleep(int ms) override
        {
            slept += ms;
            m_inner.sleep(ms);
        }
        void processMessages(int ms) override { m_inner.processMessages(ms); }
        int callAt(qint64 atMs, QObject *context, std::function<void()> call) override
        {
            return m_inner.callAt(atMs, context, std::move(call));
        }
        void cancelCall(int handle) override { m_inner.cancelCall(handle); }
        qint64 slept = 0;

    private:
        DeviceClock &m_inner;
    };

    volloggersim::Logger sim(line, {});
    testkit::prompt().onDialog(QStringLiteral("TSetVLG"), [](QDialog &dialog) { return dialog.result(); });
    OperationClock windowClock(clock);
    Run([&](TVolLog &w) {
        w.Operation().setClock(windowClock);
        w.ButtonSet->click();
        EXPECT_EQ(windowClock.slept, 500);
    });

    OperationClock settingsClock(clock);
    TSetVLG s;
    s.FormShow();
    s.Operation().setClock(settingsClock);
    s.ButtonSend->click();
    ASSERT_TRUE(s.VaComm2->isOpen());
    s.FormClose();
    EXPECT_EQ(settingsClock.slept, 500);
}

// While the table is written only the send and the close button take input:
// a click on the send button starts it again from its first entry, closing
// the window stops it within one quiet period and closes the port.
TEST_F(VolLoggerWindowTest, SettingsWindowRestartsAndStops)
{
    volloggersim::Options options;
    volloggersim::Logger sim(line, options);
    TSetVLG s;
    s.FormShow();
    s.show();
    s.EditPilot->setText(QStringLiteral("Hans"));
    bool edited = false;
    const qint64 t0 = clock.nowMs();
    clock.callAt(t0 + 1000, &s, [&] {
        QTest::keyClick(s.EditPilot, Qt::Key_X);
        edited = s.EditPilot->text() != QStringLiteral("Hans");
        QTest::mouseClick(s.ButtonSend, Qt::LeftButton);
    });
    const int before = sim.setCount();
    s.ButtonSend->click();
    EXPECT_FALSE(edited);
    const int restartedAt = sim.setCount() - before - VolLogSettingsEntries;
    EXPECT_GT(restartedAt, 3);
    EXPECT_LT(restartedAt, 20);
    // The second run wrote the whole table from address 0 on.
    EXPECT_EQ(sim.memory()[0], 'H');
    EXPECT_EQ(sim.memory()[239], 0);
    EXPECT_EQ(s.Label11->text(), QStringLiteral("Antwort von VolLogger: SET OK\r\n"));

    qint64 closedAt = -1;
    clock.callAt(clock.nowMs() + 500, &s, [&] {
        closedAt = clock.nowMs();
        QTest::mouseClick(s.ButtonOK, Qt::LeftButton);
    });
    const int second = sim.setCount();
    s.ButtonSend->click();
    ASSERT_GE(closedAt, 0);
    // Closing pauses half a second after the port before the read-out
    // window may open it again.
    EXPECT_LE(clock.nowMs() - closedAt, 500 + VolLogSettingsQuietMs);
    EXPECT_LT(sim.setCount() - second, VolLogSettingsEntries);
    EXPECT_FALSE(s.VaComm2->isOpen());
    EXPECT_FALSE(s.Sending());
}
