// Every read-out window, driven as a user drives it, through the faults of
// the drivers' sweep at a spread of points of its download, into what it
// writes (windowsweep.h says how a window takes part and what is checked).
//
// VTX_WINDOW_SWEEP=<window> runs only the rows whose name starts so;
// VTX_SWEEP_VERBOSE=1 prints every run's end.

#include "windowsweep.h"

#include "devices/devicetestkit.h"
#include "fakeclock.h"
#include "faultyline.h"
#include "scriptedprompt.h"
#include "testkit.h"
#include "windowport.h"

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/flight/gsigner.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/windowbase/formigckonfig.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>

namespace winsweep {

std::vector<Row> &Rows()
{
    static std::vector<Row> rows;
    return rows;
}

Registrar::Registrar(std::initializer_list<Row> rows)
{
    for (const Row &r : rows)
        Rows().push_back(r);
}

bool Close(TDeviceWindow &window)
{
    window.BitBtnClose->click();
    return true;
}

bool Shown(const QPushButton *button, const QWidget &window)
{
    return button && button->isVisibleTo(&window) && button->isEnabled();
}

bool Press(QPushButton *button, const QWidget &window)
{
    if (!Shown(button, window))
        return false;
    button->click();
    return true;
}

bool Run::portIdle(bool windowClosed, QString &why)
{
    const auto *w = qobject_cast<const TDeviceWindow *>(&window());
    const ComDevicePort *port = w ? testkit::WindowPort(*w) : nullptr;
    if (w && w->OperationRunning())
        why = QStringLiteral("an operation still runs");
    else if (port && port->isOpen() && windowClosed)
        why = QStringLiteral("the window closed with its port open");
    return why.isEmpty();
}

SimFix FixOfBRecord(const QString &record)
{
    SimFix f;
    if (record.size() < 24)
        return f;
    f.Seconds = record.mid(1, 2).toInt() * 3600 + record.mid(3, 2).toInt() * 60 + record.mid(5, 2).toInt();
    f.Lat = (record.mid(7, 2).toInt() + record.mid(9, 5).toInt() / 60000.0) * (record[14] == QLatin1Char('S') ? -1 : 1);
    f.Lon = (record.mid(15, 3).toInt() + record.mid(18, 5).toInt() / 60000.0) * (record[23] == QLatin1Char('W') ? -1 : 1);
    return f;
}

} // namespace winsweep

namespace {

using testkit::FaultyLine;
using Fault = FaultyLine::Fault;
using winsweep::Row;

// A run still going this long (device time) beyond four times the
// undisturbed run's download has hung: the window is closed and the run
// counted as a finding.
constexpr qint64 HangMarginMs = 120 * 1000;
// The download's bytes are faulted at a spread of points: the first and the
// last few and evenly between. Fewer than the drivers' sweep: every run
// builds a window, writes and signs a file.
constexpr int EdgeBytes = 2;
constexpr int SpreadPoints = 8;
constexpr int CommandSpreadPoints = 4;
constexpr int ShownFindings = 6;

// The faults, with their names in the findings: those on the instrument's
// answers, then those on the program's bytes.
struct SweptFault {
    Fault Kind;
    const char *Name;
    bool OnProgramBytes;
};
constexpr SweptFault Faults[] = {
    {Fault::Cut, "cut", false},
    {Fault::Flip, "flip", false},
    {Fault::Swap, "swap", false},
    {Fault::Silence, "silence", false},
    {Fault::Chatter, "chatter", false},
    {Fault::Cancel, "stop", false},
    {Fault::CutCommand, "cut command", true},
    {Fault::CancelCommand, "stop while sending", true},
};

// What a window says after a transfer that went well.
const QRegularExpression SuccessWords(QStringLiteral("abgeschlossen|fehlerfrei|Checksumme OK|\\bcomplete\\b|^OK$"));

class FaultBench : public winsweep::Bench {
public:
    FaultBench(Fault fault, qint64 at, testkit::FakeDeviceClock &clock, const QString &folder)
        : m_fault(fault)
        , m_at(at)
        , m_clock(clock)
        , m_folder(folder)
    {
    }
    std::unique_ptr<testkit::InstrumentLine> faulty(testkit::InstrumentLine &inner) override
    {
        auto line = std::make_unique<FaultyLine>(inner, m_fault, m_at);
        m_line = line.get();
        return line;
    }
    testkit::FakeDeviceClock &clock() override { return m_clock; }
    QString folder() const override { return m_folder; }
    FaultyLine *line() const { return m_line; }

private:
    Fault m_fault;
    qint64 m_at;
    testkit::FakeDeviceClock &m_clock;
    QString m_folder;
    FaultyLine *m_line = nullptr;   // the row's
};

struct RunEnd {
    bool Hung = false;
    bool Closed = false;       // the user's stop closed the window
    bool Offered = false;      // a save was offered (and pressed)
    QString File;              // the file handed over, empty: none
    QStringList B;             // its B records
    bool HasG = false;
    bool ValidG = false;       // the program's G record checks out
    bool Warned = false;       // the transfer error came before the header dialog
    bool ToldIncomplete = false;   // after the save, the window says "(unvollständig)"
    QStringList Success;       // success texts shown after the download
    QString PortWrong;
    qint64 PreludeSent = 0, Sent = 0;          // the instrument's bytes
    qint64 PreludeReceived = 0, Received = 0;  // the program's bytes
    qint64 Elapsed = 0;        // device time of the download
};

void FreshProgram()
{
    qunsetenv(ExtraComPortsVariable);
    portCatalogState().Scan = [] { return QList<SystemSerialPort>(); };
    ClearSettingsStore();
    igcKonfig() = IgcKonfig();
    ResetLoadedFlight();
    loadedFlight().DownloadedIgcFile.clear();
    loadedFlight().IgcDownloaded = false;
    testkit::prompt().clear();
}

// Whether the window tells that what it wrote is not the whole flight: a
// label, memo or list of it says "(unvollständig)".
bool ToldIncomplete(const QDialog &w)
{
    const QString mark = QStringLiteral("(unvollständig)");
    for (const QLabel *label : w.findChildren<QLabel *>())
        if (label->isVisibleTo(&w) && label->text().contains(mark))
            return true;
    for (const QPlainTextEdit *memo : w.findChildren<QPlainTextEdit *>())
        if (memo->isVisibleTo(&w) && memo->toPlainText().contains(mark))
            return true;
    for (const QListWidget *list : w.findChildren<QListWidget *>())
        if (list->isVisibleTo(&w) && !list->findItems(mark, Qt::MatchContains).isEmpty())
            return true;
    return false;
}

QStringList SuccessTexts(const QDialog &w)
{
    QStringList texts;
    for (const QLabel *label : w.findChildren<QLabel *>())
        if (label->isVisibleTo(&w) && SuccessWords.match(label->text().trimmed()).hasMatch())
            texts << label->objectName() + QStringLiteral(": ") + label->text();
    for (const QPlainTextEdit *memo : w.findChildren<QPlainTextEdit *>()) {
        const QStringList lines = memo->toPlainText().trimmed().split(QLatin1Char('\n'));
        if (memo->isVisibleTo(&w) && lines.last().trimmed() == QLatin1String("OK"))
            texts << memo->objectName() + QStringLiteral(" ends: OK");
    }
    return texts;
}

RunEnd RunOnce(const Row &row, Fault fault, qint64 at, qint64 hangMs, std::vector<winsweep::SimFix> *flight = nullptr,
               bool *instrumentSigned = nullptr)
{
    FreshProgram();
    testkit::TempDir dir;
    RunEnd end;
    testkit::AnswerIgcHeaderDialogNotingWarning(dir.path(), &end.Warned);
    testkit::FakeDeviceClock clock;
    FaultBench bench(fault, at, clock, dir.path());
    std::unique_ptr<winsweep::Run> run = row.Make(bench);
    FaultyLine &line = *bench.line();
    if (flight)
        *flight = run->flight();
    if (instrumentSigned)
        *instrumentSigned = run->instrumentSigned();
    line.onCancel = [&] { end.Closed = run->stop() || end.Closed; };

    run->prepare();
    end.PreludeSent = line.sentBytes();
    end.PreludeReceived = line.receivedBytes();
    const qint64 start = clock.nowMs();
    clock.onAdvance = [&](qint64 now) {
        if (now - start > hangMs && !end.Hung) {
            end.Hung = true;
            run->window().reject();
        }
    };
    run->download();
    end.Elapsed = clock.nowMs() - start;
    end.Sent = line.sentBytes();
    end.Received = line.receivedBytes();
    // What went wrong has gone wrong: no more chatter, no late stop, and an
    // instrument asked again (a window that guides the pilot so) answers.
    line.heal();
    if (!end.Closed && !end.Hung) {
        end.Success = SuccessTexts(run->window());
        end.Offered = run->save();
        end.ToldIncomplete = ToldIncomplete(run->window());
    }
    clock.onAdvance = nullptr;
    run->portIdle(end.Closed, end.PortWrong);
    end.File = loadedFlight().DownloadedIgcFile;
    if (!end.File.isEmpty()) {
        const QStringList lines = testkit::FileLines(end.File);
        end.B = lines.filter(QRegularExpression(QStringLiteral("^B")));
        end.HasG = !lines.filter(QRegularExpression(QStringLiteral("^G"))).isEmpty();
        QByteArray content;
        if (rtl::ReadFileBytes(end.File, content))
            end.ValidG = VerifyIgcSignature(content, DefaultPublicKey()).Status == IgcVerifyStatus::Valid;
    }
    run.reset();
    return end;
}

QList<qint64> Spread(qint64 first, qint64 count, int points, int edges)
{
    QList<qint64> at;
    if (count <= 0)
        return at;
    for (qint64 k = 0; k < qMin<qint64>(edges, count); ++k)
        at << first + k << first + count - 1 - k;
    for (int i = 1; i < points; ++i)
        at << first + count * i / points;
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

QList<qint64> FaultPoints(const RunEnd &base, Fault fault)
{
    const qint64 sent = base.Sent - base.PreludeSent;
    switch (fault) {
    case Fault::Chatter:
        // Other talkers instead of the download's first answer, and midway.
        return sent > 1 ? QList<qint64>{base.PreludeSent, base.PreludeSent + sent / 2} : QList<qint64>{base.PreludeSent};
    case Fault::CutCommand:
    case Fault::CancelCommand:
        return Spread(base.PreludeReceived, base.Received - base.PreludeReceived, CommandSpreadPoints, 1);
    default:
        return Spread(base.PreludeSent, sent, SpreadPoints, EdgeBytes);
    }
}

bool Selected(const Row &row)
{
    const QString only = qEnvironmentVariable("VTX_WINDOW_SWEEP");
    return only.isEmpty() || row.Window.startsWith(only);
}

// A record's position may differ from the simulator's by the rounding of
// its last digit (a thousandth of a minute) and the instrument's own units.
constexpr double PositionToleranceDeg = 2.5 / 60000.0;

// How the undisturbed file's B records differ from the simulator's fixes.
QString FlightDiffers(const QStringList &b, const std::vector<winsweep::SimFix> &flight)
{
    if (b.size() != qsizetype(flight.size()))
        return QStringLiteral("%1 B records for %2 fixes of the simulator").arg(b.size()).arg(flight.size());
    for (qsizetype i = 0; i < b.size(); ++i) {
        const winsweep::SimFix got = winsweep::FixOfBRecord(b[i]);
        const winsweep::SimFix &want = flight[size_t(i)];
        if (got.Seconds != want.Seconds || std::abs(got.Lat - want.Lat) > PositionToleranceDeg
            || std::abs(got.Lon - want.Lon) > PositionToleranceDeg)
            return QStringLiteral("B record %1 \"%2\" is not the simulator's fix (%3 s, %4, %5)")
                .arg(i + 1)
                .arg(b[i])
                .arg(want.Seconds)
                .arg(want.Lat, 0, 'f', 6)
                .arg(want.Lon, 0, 'f', 6);
    }
    return {};
}

QStringList JudgeUndisturbed(const RunEnd &base, const std::vector<winsweep::SimFix> &flight, bool instrumentSigned)
{
    QStringList wrong;
    if (base.Hung)
        wrong << QStringLiteral("the undisturbed run did not end");
    if (base.Sent - base.PreludeSent <= 0)
        wrong << QStringLiteral("the instrument sent nothing during the download");
    if (base.File.isEmpty()) {
        wrong << QStringLiteral("the undisturbed run wrote no file (%1)")
                     .arg(base.Offered ? QStringLiteral("save pressed") : QStringLiteral("nothing offered"));
        return wrong;
    }
    if (!base.HasG || (!instrumentSigned && !base.ValidG))
        wrong << QStringLiteral("the undisturbed run's file is not signed");
    if (base.Warned)
        wrong << QStringLiteral("the undisturbed run warned of a transfer error");
    if (const QString d = FlightDiffers(base.B, flight); !d.isEmpty())
        wrong << QStringLiteral("the undisturbed run's file: ") + d;
    if (!base.PortWrong.isEmpty())
        wrong << QStringLiteral("after the undisturbed run ") + base.PortWrong;
    return wrong;
}

// What is wrong with a faulted run, or nothing.
QString Judge(const Row &row, const RunEnd &base, bool instrumentSigned, Fault fault, const RunEnd &r)
{
    if (r.Hung)
        return QStringLiteral("did not end");
    // What the protocol cannot notice (the row says why): a changed byte,
    // or an answer that ended early because the line fell quiet. The window
    // takes what came as the whole flight.
    const bool changeUnnoticed = !row.ValuesUnchecked.isEmpty() && (fault == Fault::Flip || fault == Fault::Swap);
    const bool quietEnd = !row.EndsWhenQuiet.isEmpty() && fault == Fault::Silence;
    const bool unnoticed = changeUnnoticed || quietEnd;
    const bool whole = !r.File.isEmpty() && r.HasG
                       && (r.B == base.B || changeUnnoticed || (quietEnd && base.B.mid(0, r.B.size()) == r.B));
    if (!r.File.isEmpty() && r.HasG) {
        if (!whole) {
            qsizetype same = 0;
            while (same < r.B.size() && same < base.B.size() && r.B[same] == base.B[same])
                ++same;
            return QStringLiteral("wrote a signed file with %1 B records of the flight's %2 (the first %3 alike)")
                .arg(r.B.size())
                .arg(base.B.size())
                .arg(same);
        }
        if (!instrumentSigned && !r.ValidG)
            return QStringLiteral("wrote a file with a G record that does not check out");
    }
    if (!r.File.isEmpty() && !r.HasG && !r.Warned)
        return QStringLiteral("wrote an unsigned file (%1 B records) without the transfer-error warning").arg(r.B.size());
    if (!r.File.isEmpty() && !r.HasG && !r.ToldIncomplete)
        return QStringLiteral("wrote an unsigned file (%1 B records) and does not say \"(unvollständig)\"").arg(r.B.size());
    if (!whole && !unnoticed && !r.Success.isEmpty())
        return QStringLiteral("reports success without a whole flight: ") + r.Success.join(QStringLiteral("; "));
    if (!r.PortWrong.isEmpty())
        return r.PortWrong;
    return {};
}

} // namespace

TEST(WindowSweep, EveryWindowWritesOnlyWhatCameWhole)
{
    const bool verbose = qEnvironmentVariableIntValue("VTX_SWEEP_VERBOSE") != 0;
    const std::clock_t cpuStart = std::clock();
    int windows = 0;
    qint64 runs = 0;
    QStringList findings;
    for (const Row &row : winsweep::Rows()) {
        if (!Selected(row))
            continue;
        ++windows;
        const std::clock_t rowStart = std::clock();
        std::vector<winsweep::SimFix> flight;
        bool instrumentSigned = false;
        const RunEnd base = RunOnce(row, Fault::None, 0, 4 * HangMarginMs, &flight, &instrumentSigned);
        ++runs;
        const QStringList wrong = JudgeUndisturbed(base, flight, instrumentSigned);
        for (const QString &w : wrong)
            findings << row.Window + QStringLiteral(": ") + w;
        if (!wrong.isEmpty())
            continue;
        for (const QString &why : {row.ValuesUnchecked, row.EndsWhenQuiet})
            if (verbose && !why.isEmpty())
                std::printf("%s eases: %s\n", qPrintable(row.Window), qPrintable(why));
        const qint64 hangMs = 4 * base.Elapsed + HangMarginMs;
        int found = 0;
        qint64 rowRuns = 0;
        for (const SweptFault &fault : Faults) {
            // The download's bytes: the instrument's, or the program's.
            const qint64 before = fault.OnProgramBytes ? base.PreludeReceived : base.PreludeSent;
            const qint64 total = (fault.OnProgramBytes ? base.Received : base.Sent) - before;
            for (const qint64 at : FaultPoints(base, fault.Kind)) {
                const RunEnd r = RunOnce(row, fault.Kind, at, hangMs);
                ++runs;
                ++rowRuns;
                const QString finding = Judge(row, base, instrumentSigned, fault.Kind, r);
                if (verbose) {
                    const char *written = !r.File.isEmpty() ? (r.HasG ? "signed file" : "unsigned file")
                                          : r.Offered       ? "offered, no file"
                                                            : "no file";
                    std::printf("%s %s@%lld: %s%s%s\n", qPrintable(row.Window), fault.Name,
                                static_cast<long long>(at - before), written, r.Closed ? " (closed)" : "",
                                finding.isEmpty() ? "" : qPrintable(QStringLiteral(" -- ") + finding));
                }
                if (finding.isEmpty())
                    continue;
                if (++found <= ShownFindings)
                    findings << QStringLiteral("%1, %2 at byte %3 of the download's %4: %5")
                                    .arg(row.Window, QLatin1String(fault.Name))
                                    .arg(at - before)
                                    .arg(total)
                                    .arg(finding);
            }
        }
        if (found > ShownFindings)
            findings << QStringLiteral("%1: %2 more findings").arg(row.Window).arg(found - ShownFindings);
        std::printf("[window sweep] %s: %lld bytes in, %lld out, %lld runs, %.1f s, %d findings\n",
                    qPrintable(row.Window), static_cast<long long>(base.Sent - base.PreludeSent),
                    static_cast<long long>(base.Received - base.PreludeReceived), static_cast<long long>(rowRuns),
                    double(std::clock() - rowStart) / CLOCKS_PER_SEC, found);
    }
    std::printf("[window sweep] %d windows, %lld runs, %.1f s of processor time\n", windows,
                static_cast<long long>(runs), double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    FreshProgram();
    EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
}
