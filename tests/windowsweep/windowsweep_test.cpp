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
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/windowbase/formigckonfig.h"

#include <QDateTime>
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
    if (busy())
        why = QStringLiteral("an operation still runs");
    else if (port && port->isOpen() && windowClosed)
        why = QStringLiteral("the window closed with its port open");
    return why.isEmpty();
}

bool Run::busy()
{
    const auto *w = qobject_cast<const TDeviceWindow *>(&window());
    return w && w->OperationRunning();
}

void SetUtc(SimFix &fix, qint64 unixSeconds)
{
    const QDateTime t = QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC);
    fix.Seconds = t.time().msecsSinceStartOfDay() / 1000;
    fix.Date = t.date();
}

QList<BExtension> BExtensions(const QStringList &lines)
{
    QList<BExtension> extensions;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1Char('I')))
            continue;
        const int count = line.mid(1, 2).toInt();
        for (int k = 0; k < count && 3 + 7 * k + 7 <= line.size(); ++k) {
            const QString entry = line.mid(3 + 7 * k, 7);
            extensions.append({entry.mid(4, 3), entry.mid(0, 2).toInt(), entry.mid(2, 2).toInt()});
        }
        break;
    }
    return extensions;
}

// The coastal track of SouthWest: its start and its step a fix (degrees),
// its altitudes' spread about the sea.
constexpr double CoastLat = -22.95, CoastLon = -43.15, CoastStep = 1e-4;
constexpr int CoastSpread = 20;

Edge SouthWest(int i)
{
    switch (i) {
    case 0: return {SouthernmostLat, WesternmostLon, LowestAlt, HighestAlt};
    case 1: return {HairSouthLat, HairWestLon, -1, LowestAlt};
    case 2: return {-45, -90, HighestAlt, -1};
    default:
        return {CoastLat - i * CoastStep, CoastLon - i * CoastStep, double(CoastSpread - i % (2 * CoastSpread + 1)),
                double(i % (2 * CoastSpread + 3) - CoastSpread)};
    }
}

// A B record's fixed fields: time, position, validity and two altitudes.
constexpr int BRecordFixedLength = 35;

SimFix FixOfBRecord(const QString &record, const QList<BExtension> &extensions)
{
    SimFix f;
    if (record.size() < BRecordFixedLength)
        return f;
    f.Seconds = record.mid(1, 2).toInt() * 3600 + record.mid(3, 2).toInt() * 60 + record.mid(5, 2).toInt();
    f.Lat = (record.mid(7, 2).toInt() + record.mid(9, 5).toInt() / 60000.0) * (record[14] == QLatin1Char('S') ? -1 : 1);
    f.Lon = (record.mid(15, 3).toInt() + record.mid(18, 5).toInt() / 60000.0) * (record[23] == QLatin1Char('W') ? -1 : 1);
    f.Validity = record[24].toLatin1();
    f.PressureAlt = record.mid(25, 5).toInt();
    f.GnssAlt = record.mid(30, 5).toInt();
    for (const BExtension &e : extensions)
        f.Extensions.insert(e.Code, record.mid(e.First - 1, e.Last - e.First + 1).toInt());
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
// last few and evenly between, a point every SpreadBytes of a long download.
// Fewer than the drivers' sweep: every run builds a window, writes and
// signs a file.
constexpr int EdgeBytes = 2;
constexpr int SpreadBytes = 256;
constexpr int MinSpreadPoints = 8;
constexpr int MaxSpreadPoints = 16;
constexpr int CommandSpreadPoints = 4;
// Line ends (CR LF) of the download at which the cable is pulled and whose
// line's last character is flipped: the first and last few and evenly
// between.
constexpr int LineEndPoints = 12;
constexpr int LineEndEdges = 2;
// Answers at whose beginning the instrument falls silent and the user
// stops, this long after the answer was due: the program waits for it.
constexpr int SilentStopPoints = 4;
constexpr int StopInSilenceMs = 50;
// After the user's stop a window's operation ends at its next look at the
// stop: within a wait slice of the device port, and the slack the drivers'
// sweep allows (a pause of a slice's length already begun).
constexpr qint64 StopLimitMs = 2 * DeviceWaitSliceMs;
constexpr int ShownFindings = 6;

// The faults, with their names in the findings, and where they are aimed:
// a spread of the instrument's bytes, its line ends, the beginnings of its
// answers, or a spread of the program's bytes.
enum class Aim { Spread, LineEnd, AnswerStart, ProgramBytes };
struct SweptFault {
    Fault Kind;
    const char *Name;
    Aim Where;
    bool StopInSilence = false;
};
constexpr SweptFault Faults[] = {
    {Fault::Cut, "cut", Aim::Spread},
    {Fault::Flip, "flip", Aim::Spread},
    {Fault::Swap, "swap", Aim::Spread},
    {Fault::Silence, "silence", Aim::Spread},
    {Fault::Chatter, "chatter", Aim::Spread},
    {Fault::Cancel, "stop", Aim::Spread},
    {Fault::Cut, "cut after a line end", Aim::LineEnd},
    {Fault::Flip, "flip before a line end", Aim::LineEnd},
    {Fault::Silence, "silence after a line end", Aim::LineEnd},
    {Fault::Silence, "stop in silence", Aim::AnswerStart, true},
    {Fault::CutCommand, "cut command", Aim::ProgramBytes},
    {Fault::CancelCommand, "stop while sending", Aim::ProgramBytes},
};

// What a window says after a transfer that went well.
const QRegularExpression SuccessWords(QStringLiteral("abgeschlossen|fehlerfrei|Checksumme OK|\\bcomplete\\b|^OK$"));

class FaultBench : public winsweep::Bench {
public:
    FaultBench(const SweptFault &fault, qint64 at, testkit::FakeDeviceClock &clock, const QString &folder)
        : m_fault(fault)
        , m_at(at)
        , m_clock(clock)
        , m_folder(folder)
    {
    }
    std::unique_ptr<testkit::InstrumentLine> faulty(testkit::InstrumentLine &inner) override
    {
        auto line = std::make_unique<FaultyLine>(inner, m_fault.Kind, m_at);
        line->recording = m_fault.Kind == Fault::None;
        if (m_fault.StopInSilence)
            line->cancelInSilenceMs = StopInSilenceMs;
        m_line = line.get();
        return line;
    }
    testkit::FakeDeviceClock &clock() override { return m_clock; }
    QString folder() const override { return m_folder; }
    FaultyLine *line() const { return m_line; }

private:
    const SweptFault &m_fault;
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
    QList<winsweep::BExtension> Extensions;   // of its I record
    QStringList Body;          // its lines but the L records and the program's G record
    bool HasG = false;
    bool ValidG = false;       // the program's G record checks out
    bool Warned = false;       // the transfer error came before the header dialog
    bool ToldIncomplete = false;   // after the save, the window says "(unvollständig)"
    QStringList Success;       // success texts shown after the download
    bool EraseOffered = false; // the window's erase was there to press
    QString EraseQuestion;     // what it asked first, empty: nothing
    bool Erased = false;       // the instrument erased its flights all the same
    qint64 StopAt = -1;        // device time of the user's stop, -1: none
    bool BusyAtStop = false;   // an operation ran when the user stopped
    qint64 RanOnMs = 0;        // an operation still ran this long after the stop
    QString PortWrong;
    qint64 PreludeSent = 0, Sent = 0;          // the instrument's bytes
    qint64 PreludeReceived = 0, Received = 0;  // the program's bytes
    qint64 Elapsed = 0;        // device time of the download
    QByteArray SentLog;        // undisturbed run: all the instrument sent
    QList<qint64> AnswerStarts;   // ... and where its answers began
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

// The user presses the window's erase and answers its question with
// Cancel.
void TryErase(winsweep::Run &run, RunEnd &end)
{
    testkit::ScriptedPrompt &prompt = testkit::prompt();
    const qsizetype asked = prompt.messages.size();
    prompt.answer(rtl::Cancel);
    end.EraseOffered = run.erase();
    if (end.EraseOffered && prompt.messages.size() > asked)
        end.EraseQuestion = prompt.messages[asked].text;
    end.Erased = run.erased();
}

const SweptFault Undisturbed{Fault::None, "none", Aim::Spread};

RunEnd RunOnce(const Row &row, const SweptFault &fault, qint64 at, qint64 hangMs,
               std::vector<winsweep::SimFix> *flight = nullptr, bool *instrumentSigned = nullptr)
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
    line.onCancel = [&] {
        if (end.StopAt < 0) {
            end.StopAt = clock.nowMs();
            end.BusyAtStop = run->busy();
        }
        end.Closed = run->stop() || end.Closed;
    };

    run->prepare();
    end.PreludeSent = line.sentBytes();
    end.PreludeReceived = line.receivedBytes();
    const qint64 start = clock.nowMs();
    bool downloading = true;
    clock.onAdvance = [&](qint64 now) {
        if (now - start > hangMs && !end.Hung) {
            end.Hung = true;
            run->window().reject();
        }
        // Time runs on in a wait: the operation has not yet seen the stop.
        if (downloading && end.StopAt >= 0 && now - end.StopAt > StopLimitMs && run->busy())
            end.RanOnMs = qMax(end.RanOnMs, now - end.StopAt);
    };
    run->download();
    downloading = false;
    end.Elapsed = clock.nowMs() - start;
    end.Sent = line.sentBytes();
    end.Received = line.receivedBytes();
    end.SentLog = line.sentLog();
    end.AnswerStarts = line.answerStarts();
    // What went wrong has gone wrong: no more chatter, no late stop, and an
    // instrument asked again (a window that guides the pilot so) answers.
    line.heal();
    if (!end.Closed && !end.Hung) {
        end.Success = SuccessTexts(run->window());
        end.Offered = run->save();
        end.ToldIncomplete = ToldIncomplete(run->window());
        TryErase(*run, end);
    }
    clock.onAdvance = nullptr;
    run->portIdle(end.Closed, end.PortWrong);
    end.File = loadedFlight().DownloadedIgcFile;
    if (!end.File.isEmpty()) {
        const bool instrumentG = run->instrumentSigned();
        const QStringList lines = testkit::FileLines(end.File);
        end.B = lines.filter(QRegularExpression(QStringLiteral("^B")));
        end.Extensions = winsweep::BExtensions(lines);
        end.HasG = !lines.filter(QRegularExpression(QStringLiteral("^G"))).isEmpty();
        for (const QString &l : lines)
            if (!l.startsWith(QLatin1Char('L')) && (instrumentG || !l.startsWith(QLatin1Char('G'))))
                end.Body << l;
        QByteArray content;
        if (rtl::ReadFileBytes(end.File, content))
            end.ValidG = VerifyIgcSignature(content, DefaultPublicKey()).Status == IgcVerifyStatus::Valid;
    }
    run.reset();
    return end;
}

// `points` of `count` things from `first` on: the first and the last
// `edges` and evenly between.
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

// A spread of the positions given.
QList<qint64> SpreadOf(const QList<qint64> &positions, int points, int edges)
{
    QList<qint64> at;
    for (const qint64 k : Spread(0, positions.size(), points, edges))
        at << positions[k];
    return at;
}

// The download's line ends: where its CR LF pairs end.
QList<qint64> LineEnds(const RunEnd &base)
{
    QList<qint64> ends;
    for (qint64 p = qMax<qint64>(base.PreludeSent, 1); p < base.SentLog.size(); ++p)
        if (base.SentLog[p] == '\n' && base.SentLog[p - 1] == '\r')
            ends << p;
    return ends;
}

QList<qint64> FaultPoints(const RunEnd &base, const SweptFault &fault)
{
    const qint64 sent = base.Sent - base.PreludeSent;
    QList<qint64> at;
    switch (fault.Where) {
    case Aim::ProgramBytes:
        return Spread(base.PreludeReceived, base.Received - base.PreludeReceived, CommandSpreadPoints, 1);
    case Aim::LineEnd:
        // Once a line has come whole, before the next: the cable pulled, or
        // the instrument silent with the port still open (a wire broken
        // behind the adapter); the last character before the line's CR
        // flipped (its checksum, where it carries one).
        for (const qint64 end : SpreadOf(LineEnds(base), LineEndPoints, LineEndEdges)) {
            const qint64 p = fault.Kind == Fault::Flip ? end - 2 : end + 1;
            if (p >= base.PreludeSent && p < base.Sent)
                at << p;
        }
        return at;
    case Aim::AnswerStart: {
        // The download's first answer, and answers to the program's later
        // writes.
        QList<qint64> starts{base.PreludeSent};
        for (const qint64 p : base.AnswerStarts)
            if (p > base.PreludeSent && p < base.Sent)
                starts << p;
        return SpreadOf(starts, SilentStopPoints, 1);
    }
    case Aim::Spread:
        break;
    }
    if (fault.Kind == Fault::Chatter)
        // Other talkers instead of the download's first answer, and midway.
        return sent > 1 ? QList<qint64>{base.PreludeSent, base.PreludeSent + sent / 2} : QList<qint64>{base.PreludeSent};
    return Spread(base.PreludeSent, sent, int(qBound(qint64(MinSpreadPoints), sent / SpreadBytes, qint64(MaxSpreadPoints))),
                  EdgeBytes);
}

bool Selected(const Row &row)
{
    const QString only = qEnvironmentVariable("VTX_WINDOW_SWEEP");
    return only.isEmpty() || row.Window.startsWith(only);
}

// A record's position may differ from the simulator's by the rounding of
// its last digit (a thousandth of a minute) and the instrument's own units;
// an altitude by its rounding to whole metres.
constexpr double PositionToleranceDeg = 2.5 / 60000.0;
constexpr double AltitudeToleranceM = 1.0;

QString FixText(const winsweep::SimFix &f)
{
    QStringList ext;
    for (auto it = f.Extensions.cbegin(); it != f.Extensions.cend(); ++it)
        ext << it.key() + QLatin1Char(' ') + QString::number(it.value());
    return QStringLiteral("%1 s, %2, %3, %4, pressure %5 m, GNSS %6 m%7")
        .arg(f.Seconds)
        .arg(f.Lat, 0, 'f', 6)
        .arg(f.Lon, 0, 'f', 6)
        .arg(QLatin1Char(f.Validity))
        .arg(f.PressureAlt, 0, 'f', 1)
        .arg(f.GnssAlt, 0, 'f', 1)
        .arg(ext.isEmpty() ? QString() : QStringLiteral(", ") + ext.join(QStringLiteral(", ")));
}

// How the undisturbed file's B records differ from the simulator's fixes.
QString FlightDiffers(const QStringList &b, const QList<winsweep::BExtension> &extensions,
                      const std::vector<winsweep::SimFix> &flight)
{
    int length = winsweep::BRecordFixedLength;
    for (const winsweep::BExtension &e : extensions)
        length = qMax(length, e.Last);
    const QString count = b.size() == qsizetype(flight.size())
                              ? QString()
                              : QStringLiteral("%1 B records for %2 fixes of the simulator; ").arg(b.size()).arg(flight.size());
    for (qsizetype i = 0; i < qMin(b.size(), qsizetype(flight.size())); ++i) {
        const winsweep::SimFix got = winsweep::FixOfBRecord(b[i], extensions);
        const winsweep::SimFix &want = flight[size_t(i)];
        if (b[i].size() != length || got.Seconds != want.Seconds || std::abs(got.Lat - want.Lat) > PositionToleranceDeg
            || std::abs(got.Lon - want.Lon) > PositionToleranceDeg || got.Validity != want.Validity
            || std::abs(got.PressureAlt - want.PressureAlt) > AltitudeToleranceM
            || std::abs(got.GnssAlt - want.GnssAlt) > AltitudeToleranceM || got.Extensions != want.Extensions)
            return count + QStringLiteral("B record %1 \"%2\" is not the simulator's fix (%3)").arg(i + 1).arg(b[i], FixText(want));
    }
    if (!count.isEmpty())
        return count + QStringLiteral("the first %1 alike").arg(qMin(b.size(), qsizetype(flight.size())));
    return {};
}

// The file's date: the digits of its HFDTE line ("HFDTE050908" or
// "HFDTEDATE:050908,01"); invalid without one.
QDate FileDate(const QStringList &lines)
{
    static const QRegularExpression dateLine(QStringLiteral("^HFDTE(?:DATE:)?(\\d\\d)(\\d\\d)(\\d\\d)"));
    for (const QString &line : lines)
        if (const QRegularExpressionMatch m = dateLine.match(line); m.hasMatch())
            return QDate(2000 + m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    return {};
}

QStringList JudgeUndisturbed(const RunEnd &base, const std::vector<winsweep::SimFix> &flight, bool instrumentSigned)
{
    QStringList wrong;
    if (base.Hung)
        wrong << QStringLiteral("the undisturbed run did not end");
    if (base.Sent - base.PreludeSent <= 0)
        wrong << QStringLiteral("the instrument sent nothing during the download");
    if (base.EraseOffered && (base.EraseQuestion.isEmpty() || base.EraseQuestion.startsWith(testkit::IncompleteReadOutNotice())))
        wrong << QStringLiteral("after the undisturbed run the erase asks \"%1\"").arg(base.EraseQuestion);
    if (base.Erased)
        wrong << QStringLiteral("after the undisturbed run the instrument erased its flights though the erase was "
                                "cancelled");
    if (base.File.isEmpty()) {
        wrong << QStringLiteral("the undisturbed run wrote no file (%1)")
                     .arg(base.Offered ? QStringLiteral("save pressed") : QStringLiteral("nothing offered"));
        return wrong;
    }
    if (!base.HasG || (!instrumentSigned && !base.ValidG))
        wrong << QStringLiteral("the undisturbed run's file is not signed");
    if (base.Warned)
        wrong << QStringLiteral("the undisturbed run warned of a transfer error");
    if (const QString d = FlightDiffers(base.B, base.Extensions, flight); !d.isEmpty())
        wrong << QStringLiteral("the undisturbed run's file: ") + d;
    const QDate date = FileDate(base.Body);
    if (flight.empty() || !flight.front().Date.isValid())
        wrong << QStringLiteral("the simulator's first fix has no date");
    else if (date != flight.front().Date)
        wrong << QStringLiteral("the undisturbed run's file is dated %1, its first fix %2")
                     .arg(date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral("nowhere"),
                          flight.front().Date.toString(Qt::ISODate));
    if (!base.PortWrong.isEmpty())
        wrong << QStringLiteral("after the undisturbed run ") + base.PortWrong;
    return wrong;
}

// One changed byte changes one line: it may also join a line to the next or
// split one. Whether `got` differs from `base` by no more than that.
bool OneLineChanged(const QStringList &base, const QStringList &got)
{
    qsizetype head = 0;
    while (head < base.size() && head < got.size() && base[head] == got[head])
        ++head;
    qsizetype tail = 0;
    while (tail < base.size() - head && tail < got.size() - head
           && base[base.size() - 1 - tail] == got[got.size() - 1 - tail])
        ++tail;
    return base.size() - head - tail <= 2 && got.size() - head - tail <= 2;
}

// How a signed file differs from the undisturbed run's.
QString SignedDiffers(const RunEnd &base, const RunEnd &r)
{
    if (r.B != base.B) {
        qsizetype same = 0;
        while (same < r.B.size() && same < base.B.size() && r.B[same] == base.B[same])
            ++same;
        return QStringLiteral("wrote a signed file with %1 B records of the flight's %2 (the first %3 alike)")
            .arg(r.B.size())
            .arg(base.B.size())
            .arg(same);
    }
    qsizetype k = 0;
    while (k < r.Body.size() && k < base.Body.size() && r.Body[k] == base.Body[k])
        ++k;
    if (k == r.Body.size())
        return QStringLiteral("wrote a signed file that ends before the flight's line \"%1\"").arg(base.Body.value(k));
    if (k == base.Body.size())
        return QStringLiteral("wrote a signed file with the line \"%1\" after the flight's last").arg(r.Body.value(k));
    return QStringLiteral("wrote a signed file whose line \"%1\" stands for the flight's \"%2\"")
        .arg(r.Body.value(k), base.Body.value(k));
}

// Whether byte `at` of what the instrument sent lies in a text line:
// printable characters up to its CR LF.
bool InTextLine(const QByteArray &sent, qint64 at)
{
    const auto printable = [&sent](qint64 p) {
        const uchar c = uchar(sent[p]);
        return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n';
    };
    if (at < 0 || at >= sent.size() || !printable(at))
        return false;
    for (qint64 p = at - 1; p >= 0 && sent[p] != '\n'; --p)
        if (!printable(p))
            return false;
    for (qint64 p = at; p < sent.size(); ++p) {
        if (!printable(p))
            return false;
        if (sent[p] == '\n')
            return p > 0 && sent[p - 1] == '\r';
    }
    return false;
}

// The line that ends just before byte `at` of what the instrument sent
// (with its CR LF), or nothing when no line ends there.
QByteArray LineBefore(const QByteArray &sent, qint64 at)
{
    if (at < 2 || at > sent.size() || sent[at - 1] != '\n' || sent[at - 2] != '\r')
        return {};
    const qsizetype start = sent.lastIndexOf('\n', at - 2) + 1;
    return sent.mid(start, at - start);
}

// Whether a whole line that starts with `head` came between bytes `from`
// and `to` of what the instrument sent.
bool LineCameStarting(const QByteArray &sent, qint64 from, qint64 to, const QByteArray &head)
{
    for (qint64 start = from; start < to;) {
        const qint64 end = sent.indexOf('\n', start);
        if (end < 0 || end >= to)
            return false;
        if (sent.mid(start, end - start).startsWith(head))
            return true;
        start = end + 1;
    }
    return false;
}

// The instrument falls silent for the rest of the download, the user
// waiting it out.
bool SilencesTheRest(const SweptFault &fault) { return fault.Kind == Fault::Silence && !fault.StopInSilence; }

// What is wrong with a faulted run, or nothing.
QString Judge(const Row &row, const RunEnd &base, bool instrumentSigned, const SweptFault &fault, qint64 at,
              const RunEnd &r)
{
    if (r.Hung)
        return QStringLiteral("did not end");
    if (r.RanOnMs > 0)
        return QStringLiteral("an operation still ran %1 ms after the user's stop").arg(r.RanOnMs);
    // What the protocol cannot notice (the row says why): a changed
    // character of a text line, or an answer that ended early because the
    // line fell quiet. The window takes what came as the whole flight.
    const bool changeUnnoticed = (!row.ValuesUnchecked.isEmpty() || !row.LineUnchecked.isEmpty())
                                 && (fault.Kind == Fault::Flip || fault.Kind == Fault::Swap)
                                 && InTextLine(base.SentLog, at);
    const bool silence = SilencesTheRest(fault);
    const bool afterAnyLine = at == base.PreludeSent || (at > 0 && base.SentLog.at(at - 1) == '\n');
    const bool afterLine =
        row.QuietAfterLinesStarting.isEmpty()
            ? afterAnyLine
            : LineBefore(base.SentLog, at).startsWith(row.QuietAfterLinesStarting)
                  || (row.QuietAfterAnyLineUntilTheFirst && afterAnyLine
                      && !LineCameStarting(base.SentLog, base.PreludeSent, at, row.QuietAfterLinesStarting));
    const bool quietEnd = silence && !row.EndsWhenQuiet.isEmpty() && afterLine;
    const bool unnoticed = changeUnnoticed || quietEnd;
    const bool signedFile = !r.File.isEmpty() && r.HasG;
    if (signedFile && (r.Warned || r.ToldIncomplete))
        return QStringLiteral("wrote a file with a G record (%1) that %2")
            .arg(instrumentSigned ? QStringLiteral("the instrument's") : QStringLiteral("the program's"),
                 r.Warned ? QStringLiteral("the transfer error announced") : QStringLiteral("it calls incomplete"));
    const bool sameFlight = r.Body == base.Body;
    const bool whole = signedFile
                       && (sameFlight || (changeUnnoticed && !row.ValuesUnchecked.isEmpty())
                           || (changeUnnoticed && OneLineChanged(base.Body, r.Body))
                           || (quietEnd && base.Body.mid(0, r.Body.size()) == r.Body));
    if (signedFile) {
        if (!whole)
            return SignedDiffers(base, r);
        if (!instrumentSigned && !r.ValidG)
            return QStringLiteral("wrote a file with a G record that does not check out");
    }
    if (!r.File.isEmpty() && !r.HasG && !r.Warned)
        return QStringLiteral("wrote an unsigned file (%1 B records) without the transfer-error warning").arg(r.B.size());
    if (!r.File.isEmpty() && !r.HasG && !r.ToldIncomplete)
        return QStringLiteral("wrote an unsigned file (%1 B records) and does not say \"(unvollständig)\"").arg(r.B.size());
    if (!whole && !unnoticed && !r.Success.isEmpty())
        return QStringLiteral("reports success without a whole flight: ") + r.Success.join(QStringLiteral("; "));
    if (!whole && !unnoticed && r.EraseOffered && !r.EraseQuestion.startsWith(testkit::IncompleteReadOutNotice()))
        return QStringLiteral("after a read-out that did not come whole the erase asks \"%1\"").arg(r.EraseQuestion);
    if (r.Erased)
        return QStringLiteral("the instrument erased its flights though the erase was cancelled");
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
        const RunEnd base = RunOnce(row, Undisturbed, 0, 4 * HangMarginMs, &flight, &instrumentSigned);
        ++runs;
        const QStringList wrong = JudgeUndisturbed(base, flight, instrumentSigned);
        for (const QString &w : wrong)
            findings << row.Window + QStringLiteral(": ") + w;
        if (!wrong.isEmpty())
            continue;
        for (const QString &why : {row.ValuesUnchecked, row.LineUnchecked, row.EndsWhenQuiet})
            if (verbose && !why.isEmpty())
                std::printf("%s eases: %s\n", qPrintable(row.Window), qPrintable(why));
        if (verbose && !row.Unheld.isEmpty())
            std::printf("%s cannot hold: %s\n", qPrintable(row.Window), qPrintable(row.Unheld));
        const qint64 hangMs = 4 * base.Elapsed + HangMarginMs;
        int found = 0;
        qint64 rowRuns = 0;
        for (const SweptFault &fault : Faults) {
            // A thin row's faults are those that end the transfer early.
            if (row.Thin && fault.Kind != Fault::Cut && !SilencesTheRest(fault))
                continue;
            // The download's bytes: the instrument's, or the program's.
            const bool program = fault.Where == Aim::ProgramBytes;
            const qint64 before = program ? base.PreludeReceived : base.PreludeSent;
            const qint64 total = (program ? base.Received : base.Sent) - before;
            for (const qint64 at : FaultPoints(base, fault)) {
                const RunEnd r = RunOnce(row, fault, at, hangMs);
                ++runs;
                ++rowRuns;
                const QString finding = Judge(row, base, instrumentSigned, fault, at, r);
                if (verbose) {
                    const char *written = !r.File.isEmpty() ? (r.HasG ? "signed file" : "unsigned file")
                                          : r.Offered       ? "offered, no file"
                                                            : "no file";
                    std::printf("%s %s@%lld: %s%s%s%s%s\n", qPrintable(row.Window), fault.Name,
                                static_cast<long long>(at - before), written, r.Closed ? " (closed)" : "",
                                r.StopAt < 0 ? "" : r.BusyAtStop ? " (stopped while busy)" : " (stopped when idle)",
                                !r.EraseOffered ? "" : r.EraseQuestion.startsWith(testkit::IncompleteReadOutNotice()) ? " (erase warns)"
                                                                                                     : " (erase asks)",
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
