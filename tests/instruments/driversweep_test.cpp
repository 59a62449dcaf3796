// Every operation of every driver against its simulated instrument, with a
// fault at one byte after another: the answers cut, a bit flipped, a
// character swapped, silenced or replaced by other talkers, the operation
// cancelled, the program's command cut by a pulled cable; and after one
// write of the program after another, the instrument holding back its
// answer: the operation left to give up, and stopped early and late in its
// wait (sweep.h says how an operation takes part and what is checked).
//
// VTX_SWEEP=<Driver>[.<operation>] runs only the subjects whose name starts
// so, for work on one driver; VTX_SWEEP_VERBOSE=1 prints every run's end.

#include "fakeclock.h"
#include "faultyline.h"
#include "sweep.h"

#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/driveroperations.h"
#include "mainprogram/instruments/memoryport.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <vector>

namespace {

using testkit::FaultyLine;
using Fault = FaultyLine::Fault;

// A run still going this long after the undisturbed run's time plus four
// times its limits has hung: it is stopped through its context and counted
// as a fault of the operation.
constexpr qint64 HangMarginMs = 60 * 1000;
// Answers up to this long are faulted at every byte, longer ones at a
// spread of bytes: the first and last few and evenly between.
constexpr qint64 EveryByteUpTo = 64;
constexpr int EdgeBytes = 8;
constexpr int SpreadPoints = 24;
// Most findings shown per subject, and most differences named in one.
constexpr int ShownFindings = 8;
constexpr int ShownDifferences = 3;
// What a time limit allows beyond itself: the wait slices in which an
// operation looks at its clock.
constexpr qint64 SlackMs = 100;

// The faults on the instrument's answers and those on the program's bytes
// (the instrument holding back after a write is swept apart).
constexpr Fault AnswerFaults[] = {Fault::Cut,     Fault::Flip,    Fault::Swap,  Fault::Silence,
                                  Fault::Chatter, Fault::Cancel};
constexpr Fault CommandFaults[] = {Fault::CutCommand, Fault::CancelCommand};

// The run's device clock, which also keeps the program's waits: each
// stretch of message-serving time (a pause that serves nothing is none) in
// which the program wrote nothing, with what it had written by its end.
class RunClock : public testkit::FakeDeviceClock {
public:
    struct Wait {
        qint64 End = 0;
        qint64 LastStep = 0;   // when its last step began
        qint64 Writes = 0;     // the program's writes by its end
        qint64 Bytes = 0;      // and their bytes
    };

    void watch(const FaultyLine &line) { m_line = &line; }
    void processMessages(int ms) override
    {
        const qint64 start = nowMs();
        const qint64 writes = m_line ? m_line->receivedWrites() : 0;
        FakeDeviceClock::processMessages(ms);
        if (!m_line || nowMs() == start)
            return;
        const bool wrote = m_line->receivedWrites() != writes;
        if (!waits.empty() && waits.back().End == start && waits.back().Writes == writes && !wrote) {
            waits.back().End = nowMs();
            waits.back().LastStep = start;
            return;
        }
        waits.push_back({.End = nowMs(), .LastStep = start, .Writes = m_line->receivedWrites(),
                         .Bytes = m_line->receivedBytes()});
    }

    std::vector<Wait> waits;

private:
    const FaultyLine *m_line = nullptr;
};

struct RunEnd {
    sweep::Outcome Outcome;
    qint64 Elapsed = 0;        // device time of the whole run
    qint64 QuietWaited = 0;    // device time after the instrument's last byte (or the cut)
    qint64 AfterFault = 0;     // device time after byte `at` was due
    qint64 Sent = 0;           // bytes the instrument sent
    qint64 Received = 0;       // bytes the program sent
    qint64 Writes = 0;         // the program's writes
    qint64 AfterCancel = 0;    // bytes the program sent after the cancel
    qint64 CancelWaited = -1;  // device time after the cancel (-1: none came)
    // Where the program's last wait went on after the instrument's last
    // byte (it gave up then): the bytes it sent after that wait, and the
    // device time from the last byte to the wait's end; else -1.
    qint64 AfterTimeout = -1;
    qint64 GaveUpAfter = -1;
    // The instrument holding back from a write on: the device time from
    // that write to the end of the program's wait before its next write
    // (or before its end); -1 when it did not wait.
    qint64 NextStepIn = -1;
    bool Faulted = false;
    bool Hung = false;
    bool PortOpen = false;
    int Baud = 0;
    std::optional<sweep::Holdings> Before, After;
    QSet<QByteArray> Answered, Intact;
};

// Where the program gave up on the silent instrument, and where it waited
// for what was held back before its next step.
void MeasureWaits(const RunClock &clock, const FaultyLine &line, Fault fault, qint64 at, qint64 start, RunEnd &end)
{
    if (clock.waits.empty())
        return;
    const RunClock::Wait &last = clock.waits.back();
    if (last.LastStep >= line.lastByteAt()) {
        end.AfterTimeout = line.receivedBytes() - last.Bytes;
        end.GaveUpAfter = last.End - qMax(start, line.lastByteAt());
    }
    if (fault != Fault::CancelInSilence || !line.faulted())
        return;
    // The waits after write `at`, up to the next write.
    const auto first = std::ranges::find_if(clock.waits, [at](const RunClock::Wait &w) { return w.Writes >= at; });
    if (first == clock.waits.end())
        return;
    auto step = first;
    while (std::next(step) != clock.waits.end() && std::next(step)->Writes == first->Writes)
        ++step;
    end.NextStepIn = step->End - line.faultAt();
}

RunEnd RunOnce(const sweep::Subject &subject, Fault fault, qint64 at, qint64 hangMs,
               std::optional<sweep::Expected> *expected = nullptr, int stopAfterMs = FaultyLine::HushMs)
{
    RunClock clock;
    MemoryPortPair pair;
    pair.program.open();
    if (subject.Limit.IdleBaud > 0)
        pair.program.setBaudRate(subject.Limit.IdleBaud);
    testkit::MemoryInstrumentLine plain(pair.instrument);
    FaultyLine line(plain, fault, at, stopAfterMs);
    clock.watch(line);
    std::unique_ptr<sweep::Run> run = subject.Make(line, pair.program);

    OperationContext ctx(clock);
    line.onCancel = [&ctx] { ctx.cancel(); };
    RunEnd end;
    end.Before = run->instrument();
    if (expected)
        *expected = run->expected();
    const qint64 start = clock.nowMs();
    clock.onAdvance = [&](qint64 now) {
        if (now - start > hangMs && !end.Hung) {
            end.Hung = true;
            ctx.cancel();
        }
    };
    end.Outcome = run->run(ctx);
    clock.onAdvance = nullptr;
    const qint64 now = clock.nowMs();
    line.stop();
    end.After = run->instrument();
    end.Answered = line.answered();
    end.Intact = line.intactAnswers(now);
    end.Elapsed = now - start;
    end.QuietWaited = now - qMax(start, line.lastByteAt());
    end.AfterFault = line.faulted() ? now - qMax(start, line.faultAt()) : 0;
    end.Sent = line.sentBytes();
    end.Received = line.receivedBytes();
    end.Writes = line.receivedWrites();
    end.AfterCancel = line.receivedAfterCancel();
    end.CancelWaited = line.cancelledAt() >= 0 ? now - line.cancelledAt() : -1;
    end.Faulted = line.faulted();
    MeasureWaits(clock, line, fault, at, start, end);
    end.PortOpen = pair.program.isOpen();
    end.Baud = pair.instrument.baudRate();
    run.reset();
    return end;
}

// `total`: the instrument's bytes for the faults on its answers, the
// program's bytes for those on its commands, the program's writes and the
// start before them for the stop while the line is silent.
QList<qint64> FaultPoints(qint64 total, Fault fault)
{
    QList<qint64> points;
    if (total <= 0)
        return points;
    if (fault == Fault::Chatter) {
        // Unrelated sentences instead of the first answer, and in the middle.
        points << 0;
        if (total > 1)
            points << total / 2;
        return points;
    }
    if (total <= EveryByteUpTo) {
        for (qint64 k = 0; k < total; ++k)
            points << k;
        return points;
    }
    for (qint64 k = 0; k < EdgeBytes; ++k)
        points << k << total - 1 - k;
    for (int i = 1; i < SpreadPoints; ++i)
        points << total * i / SpreadPoints;
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    return points;
}

const char *FaultName(Fault fault)
{
    switch (fault) {
    case Fault::Cut: return "cut";
    case Fault::Flip: return "flip";
    case Fault::Swap: return "swap";
    case Fault::Silence: return "silence";
    case Fault::Chatter: return "chatter";
    case Fault::Cancel: return "cancel";
    case Fault::CutCommand: return "cut command";
    case Fault::CancelCommand: return "cancel while sending";
    case Fault::CancelInSilence: return "cancel while silent";
    case Fault::None: break;
    }
    return "none";
}

QString SubjectName(const sweep::Subject &s)
{
    QString name = s.Driver + QLatin1Char('.') + s.Operation;
    if (!s.Case.isEmpty())
        name += QStringLiteral(" (") + s.Case + QLatin1Char(')');
    return name;
}

bool Selected(const sweep::Subject &s)
{
    const QString only = qEnvironmentVariable("VTX_SWEEP");
    return only.isEmpty() || SubjectName(s).startsWith(only);
}

QString Text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.size() > 40 ? bytes.left(40) + "..." : bytes);
}

// How `got` differs from `want`: the first few holdings by name.
QString Differences(const sweep::Holdings &want, const sweep::Holdings &got)
{
    QStringList d;
    QSet<QByteArray> names;
    for (auto it = want.begin(); it != want.end(); ++it)
        names << it.key();
    for (auto it = got.begin(); it != got.end(); ++it)
        names << it.key();
    QList<QByteArray> sorted = names.values();
    std::sort(sorted.begin(), sorted.end());
    for (const QByteArray &name : sorted) {
        if (want.value(name) == got.value(name) && want.contains(name) == got.contains(name))
            continue;
        d << QStringLiteral("%1: %2 -> %3")
                 .arg(Text(name), want.contains(name) ? Text(want[name]) : QStringLiteral("(none)"),
                      got.contains(name) ? Text(got[name]) : QStringLiteral("(none)"));
    }
    if (d.size() > ShownDifferences)
        d = d.mid(0, ShownDifferences) << QStringLiteral("...");
    return d.join(QStringLiteral("; "));
}

QString Names(const QSet<QByteArray> &names)
{
    QList<QByteArray> sorted = names.values();
    std::sort(sorted.begin(), sorted.end());
    QStringList texts;
    for (const QByteArray &n : sorted.mid(0, ShownDifferences))
        texts << QLatin1Char('"') + Text(n) + QLatin1Char('"');
    if (sorted.size() > ShownDifferences)
        texts << QStringLiteral("...");
    return texts.join(QStringLiteral(", "));
}

// What the instrument holds before the undisturbed run and still holds,
// unchanged, after it: what no run may lose.
sweep::Holdings Kept(const std::optional<sweep::Holdings> &before, const std::optional<sweep::Expected> &expected)
{
    sweep::Holdings kept;
    if (!before || !expected)
        return kept;
    for (auto it = before->begin(); it != before->end(); ++it)
        if (expected->Instrument.contains(it.key()) && expected->Instrument.value(it.key()) == it.value())
            kept.insert(it.key(), it.value());
    return kept;
}

// The answers among `names` the operation cannot do without.
QSet<QByteArray> Needed(const sweep::Limits &l, QSet<QByteArray> names)
{
    if (l.Optional)
        names.removeIf([&l](const QByteArray &name) { return l.Optional(name); });
    return names;
}

QString PortLeftWrong(const sweep::Subject &s, const RunEnd &r)
{
    if (!r.PortOpen)
        return {};
    if (s.Limit.ClosesPort)
        return QStringLiteral("left the port open");
    if (s.Limit.IdleBaud > 0 && r.Baud != s.Limit.IdleBaud)
        return QStringLiteral("left the port open at %1 baud (idle %2)").arg(r.Baud).arg(s.Limit.IdleBaud);
    return {};
}

QString LostHoldings(const sweep::Holdings &kept, const RunEnd &r)
{
    if (!r.After)
        return {};
    sweep::Holdings now;
    for (auto it = kept.begin(); it != kept.end(); ++it)
        if (r.After->contains(it.key()))
            now.insert(it.key(), r.After->value(it.key()));
    if (now == kept)
        return {};
    return QStringLiteral("the instrument lost what the user did not ask to change (%1)").arg(Differences(kept, now));
}

// When the late stop comes after the write the instrument holds back
// from: so long before the end of the program's wait (as the run left to
// give up showed it) that a wait which ignores the stop overruns the cancel
// limit, even where the stop is seen a slice late; just before the end
// where the wait is shorter. 0: no wait beyond the early stop.
int LateStopMs(const sweep::Limits &l, const RunEnd &held)
{
    if (held.Hung || held.NextStepIn < 0)
        return 0;
    for (const qint64 lead : {qint64(l.CancelMs) + 2 * SlackMs, qint64(WaitStepMs)})
        if (held.NextStepIn - lead > FaultyLine::HushMs)
            return int(held.NextStepIn - lead);
    return 0;
}

// What is wrong with one faulted run, or nothing.
QString Judge(const sweep::Subject &s, const RunEnd &base, const sweep::Holdings &kept, Fault fault,
              const RunEnd &r)
{
    const sweep::Limits &l = s.Limit;
    if (r.Hung)
        return QStringLiteral("did not end (stopped after %1 s of device time)").arg(r.Elapsed / 1000);
    // The user's stop while the instrument held back its answer: the
    // operation ends within the cancel time and sends nothing more; it did
    // not hear what was held back, so a success needs no part of it. A run
    // that ended before the stop came met only the silence.
    if (fault == Fault::CancelInSilence && r.Faulted) {
        if (r.CancelWaited < 0)
            fault = Fault::Silence;
        else if (r.CancelWaited > l.CancelMs + SlackMs)
            return QStringLiteral("went on for %1 ms after the stop while the line was silent (limit %2 ms)")
                .arg(r.CancelWaited)
                .arg(l.CancelMs);
        else if (r.AfterCancel > l.CancelBytes)
            return QStringLiteral("sent %1 bytes after the stop while the line was silent").arg(r.AfterCancel);
    }
    if (r.Faulted && fault != Fault::CancelInSilence) {
        if (fault == Fault::Chatter && r.AfterFault > l.StreamLimitMs + SlackMs)
            return QStringLiteral("went on for %1 ms under unrelated sentences (limit %2 ms)")
                .arg(r.AfterFault)
                .arg(l.StreamLimitMs);
        const bool cancel = fault == Fault::Cancel || fault == Fault::CancelCommand;
        if (cancel && r.AfterFault > l.CancelMs + SlackMs)
            return QStringLiteral("went on for %1 ms after the cancel (limit %2 ms)").arg(r.AfterFault).arg(l.CancelMs);
        if (cancel && r.AfterCancel > l.CancelBytes)
            return QStringLiteral("sent %1 bytes after the cancel").arg(r.AfterCancel);
        if (fault != Fault::Chatter && !cancel && r.QuietWaited > l.QuietLimitMs + SlackMs)
            return QStringLiteral("waited %1 ms after the instrument's last byte (limit %2 ms)")
                .arg(r.QuietWaited)
                .arg(l.QuietLimitMs);
        // Having given up on the silent instrument, it says goodbye at most.
        const bool endedWell = r.Outcome.Ok && !r.Outcome.Incomplete;
        if (fault == Fault::Silence && !endedWell && r.AfterTimeout > qMax(l.TimeoutBytes, l.CancelBytes))
            return QStringLiteral("sent %1 bytes after it gave up waiting (%2 ms after the instrument's last byte)")
                .arg(r.AfterTimeout)
                .arg(r.GaveUpAfter);
    }
    if (const QString lost = LostHoldings(kept, r); !lost.isEmpty())
        return lost;
    if (r.Outcome.Ok && !r.Outcome.Incomplete) {
        const bool silencedAtAnEnd =
            fault == Fault::Silence && l.EndsWhenQuiet && (!l.QuietEnd || l.QuietEnd(r.Outcome.Digest));
        const bool changedByte = fault == Fault::Flip || fault == Fault::Swap;
        const bool valuesEased = changedByte && l.ValuesUnchecked;
        if (r.Outcome.Digest != base.Outcome.Digest) {
            const auto checked = [&l](const QByteArray &d) {
                return l.Checked ? l.Checked(d) : QByteArray::number(d.size());
            };
            const bool silencedEarly = silencedAtAnEnd && base.Outcome.Digest.startsWith(r.Outcome.Digest);
            if (!silencedEarly && !(valuesEased && checked(r.Outcome.Digest) == checked(base.Outcome.Digest)))
                return QStringLiteral("reported success with another result (%1 of %2 digest bytes)")
                    .arg(r.Outcome.Digest.size())
                    .arg(base.Outcome.Digest.size());
        }
        const bool cutUnnoticed = fault == Fault::CutCommand && l.SendsOnly;
        if (r.After && base.After && *r.After != *base.After && !cutUnnoticed)
            return QStringLiteral("reported success with the instrument left otherwise (%1)")
                .arg(Differences(*base.After, *r.After));
        // Where silence ends an answer, the answer silenced early is whole.
        const bool silencedWhole = silencedAtAnEnd;
        const QSet<QByteArray> missing = Needed(l, base.Intact - r.Intact);
        if (!missing.isEmpty() && !valuesEased && !silencedWhole && !l.SendsOnly)
            return QStringLiteral("reported success without the whole answer to %1").arg(Names(missing));
    }
    return PortLeftWrong(s, r);
}

// What is wrong with the undisturbed run (beyond failing), or nothing.
QStringList JudgeUndisturbed(const sweep::Subject &s, const RunEnd &base, const std::optional<sweep::Expected> &expected)
{
    QStringList wrong;
    if (base.Sent == 0 && base.Received == 0)
        wrong << QStringLiteral("nothing went over the line in the undisturbed run");
    if (expected && base.Outcome.Digest != expected->Digest) {
        const QByteArray &a = expected->Digest, &b = base.Outcome.Digest;
        qsizetype first = 0;
        while (first < a.size() && first < b.size() && a[first] == b[first])
            ++first;
        wrong << QStringLiteral("the undisturbed run's result is not the expected one (%1 digest bytes, %2 expected, "
                                "the first difference at %3)")
                     .arg(b.size())
                     .arg(a.size())
                     .arg(first);
    }
    if (expected && base.After && *base.After != expected->Instrument)
        wrong << QStringLiteral("the undisturbed run left the instrument otherwise than expected (%1)")
                     .arg(Differences(expected->Instrument, *base.After));
    if (const QSet<QByteArray> unheard = Needed(s.Limit, base.Answered - base.Intact);
        !unheard.isEmpty() && !s.Limit.SendsOnly)
        wrong << QStringLiteral("the undisturbed run ended before the whole answer to %1").arg(Names(unheard));
    if (base.QuietWaited > s.Limit.QuietLimitMs + SlackMs)
        wrong << QStringLiteral("the undisturbed run waited %1 ms after the instrument's last byte (limit %2 ms)")
                     .arg(base.QuietWaited)
                     .arg(s.Limit.QuietLimitMs);
    if (const QString port = PortLeftWrong(s, base); !port.isEmpty())
        wrong << QStringLiteral("the undisturbed run ") + port;
    return wrong;
}

// What the subject leaves out of what the sweep needs of it.
QStringList Unstated(const sweep::Subject &s, const RunEnd &base, const std::optional<sweep::Expected> &expected)
{
    QStringList missing;
    if (!expected)
        missing << QStringLiteral("gives no expected value of the undisturbed run");
    if (!base.Before)
        missing << QStringLiteral("keeps no state of the instrument");
    if (s.Limit.IdleBaud <= 0 && !s.Limit.ClosesPort)
        missing << QStringLiteral("states neither the idle speed nor that the operation closes the port");
    if (s.Limit.Unreasoned > 0)
        missing << QStringLiteral("eases %1 check(s) without saying why").arg(s.Limit.Unreasoned);
    return missing;
}

} // namespace

TEST(DriverSweep, EveryOperationHasASubject)
{
    QSet<QString> listed;
    for (const DriverOperation &op : DriverOperations())
        listed << QString::fromLatin1(op.Driver) + QLatin1Char('.') + QString::fromLatin1(op.Operation);
    QSet<QString> swept;
    for (const sweep::Subject &s : sweep::Subjects()) {
        const QString name = s.Driver + QLatin1Char('.') + s.Operation;
        EXPECT_TRUE(listed.contains(name)) << name.toStdString() << " is swept but not in the drivers' list";
        swept << name;
    }
    QStringList missing = (listed - swept).values();
    missing.sort();
    EXPECT_TRUE(missing.isEmpty()) << "operations without a subject: " << missing.join(QStringLiteral(", ")).toStdString();
}

TEST(DriverSweep, EveryOperationEndsWellUnderEveryFault)
{
    const bool verbose = qEnvironmentVariableIntValue("VTX_SWEEP_VERBOSE") != 0;
    const std::clock_t cpuStart = std::clock();
    int subjects = 0;
    qint64 runs = 0;
    QStringList findings;
    for (const sweep::Subject &s : sweep::Subjects()) {
        if (!Selected(s))
            continue;
        ++subjects;
        const std::clock_t subjectStart = std::clock();
        const QString name = SubjectName(s);
        std::optional<sweep::Expected> expected;
        const RunEnd base = RunOnce(s, Fault::None, 0, 4 * HangMarginMs, &expected);
        ++runs;
        for (const QString &missing : Unstated(s, base, expected))
            findings << name + QStringLiteral(": ") + missing;
        // The undisturbed run is the measure of the others: it must succeed
        // whole, as the simulator's tables say, in time, and leave the line
        // as it found it.
        if (!base.Outcome.Ok || base.Outcome.Incomplete || base.Hung) {
            findings << name + QStringLiteral(": the undisturbed run failed: ") + base.Outcome.ErrorText;
            continue;
        }
        for (const QString &wrong : JudgeUndisturbed(s, base, expected))
            findings << name + QStringLiteral(": ") + wrong;
        if (verbose && !s.Limit.Reasons.isEmpty())
            std::printf("%s eases: %s\n", qPrintable(name), qPrintable(s.Limit.Reasons.join(QStringLiteral("; "))));
        const sweep::Holdings kept = Kept(base.Before, expected);
        const qint64 hangMs = base.Elapsed + 4 * qMax(s.Limit.QuietLimitMs, s.Limit.StreamLimitMs) + HangMarginMs;
        int found = 0;
        qint64 subjectRuns = 0;
        // One run judged: printed when verbose, kept as a finding when wrong.
        const auto tally = [&](const QString &fault, const char *unit, qint64 at, qint64 total, const RunEnd &r,
                               const QString &wrong) {
            ++runs;
            ++subjectRuns;
            if (verbose)
                std::printf("%s %s@%lld: %s%s\n", qPrintable(name), qPrintable(fault), static_cast<long long>(at),
                            r.Outcome.Ok ? (r.Outcome.Incomplete ? "incomplete" : "ok")
                                         : qPrintable(QStringLiteral("error ") + r.Outcome.ErrorText),
                            wrong.isEmpty() ? "" : qPrintable(QStringLiteral(" -- ") + wrong));
            if (!wrong.isEmpty() && ++found <= ShownFindings)
                findings << QStringLiteral("%1, %2 at %3 %4 of %5: %6")
                                .arg(name, fault, QLatin1String(unit))
                                .arg(at)
                                .arg(total)
                                .arg(wrong);
        };
        const auto sweepOver = [&](Fault fault, qint64 total) {
            for (qint64 at : FaultPoints(total, fault)) {
                const RunEnd r = RunOnce(s, fault, at, hangMs);
                tally(QLatin1String(FaultName(fault)), "byte", at, total, r, Judge(s, base, kept, fault, r));
            }
        };
        for (Fault fault : AnswerFaults)
            sweepOver(fault, base.Sent);
        for (Fault fault : CommandFaults)
            sweepOver(fault, base.Received);
        // From one write of the program after another on (write 0: from
        // the start, for an instrument that sends by itself) the instrument
        // holds back what it would send: the operation is left to give up,
        // which is judged as a silence and shows where its wait ends; then
        // the user stops it soon after the write, and late in that wait.
        for (qint64 at : FaultPoints(base.Writes + 1, Fault::CancelInSilence)) {
            const RunEnd held = RunOnce(s, Fault::CancelInSilence, at, hangMs, nullptr, FaultyLine::NoStop);
            tally(QStringLiteral("held back"), "write", at, base.Writes, held,
                  Judge(s, base, kept, Fault::Silence, held));
            const RunEnd early = RunOnce(s, Fault::CancelInSilence, at, hangMs);
            tally(QLatin1String(FaultName(Fault::CancelInSilence)), "write", at, base.Writes, early,
                  Judge(s, base, kept, Fault::CancelInSilence, early));
            if (const int lateMs = LateStopMs(s.Limit, held); lateMs > 0) {
                const RunEnd late = RunOnce(s, Fault::CancelInSilence, at, hangMs, nullptr, lateMs);
                tally(QStringLiteral("cancel %1 ms into the silence").arg(lateMs), "write", at, base.Writes, late,
                      Judge(s, base, kept, Fault::CancelInSilence, late));
            }
        }
        if (found > ShownFindings)
            findings << QStringLiteral("%1: %2 more findings").arg(name).arg(found - ShownFindings);
        std::printf("[sweep] %s: %lld bytes in, %lld out in %lld writes, %lld runs, %.1f s, %d findings\n",
                    qPrintable(name), static_cast<long long>(base.Sent), static_cast<long long>(base.Received),
                    static_cast<long long>(base.Writes),
                    static_cast<long long>(subjectRuns), double(std::clock() - subjectStart) / CLOCKS_PER_SEC, found);
    }
    std::printf("[sweep] %d subjects, %lld runs, %.1f s of processor time\n", subjects, static_cast<long long>(runs),
                double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
}
