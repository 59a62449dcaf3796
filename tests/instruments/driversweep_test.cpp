// Every operation of every driver against its simulated instrument, with
// the answers cut, changed, silenced or replaced by unrelated sentences at
// one byte after another (sweep.h says how an operation takes part).
//
// VTX_SWEEP=<Driver>[.<operation>] runs only the subjects whose name starts
// so, for work on one driver; VTX_SWEEP_VERBOSE=1 prints every run's end.

#include "fakeclock.h"
#include "faultyline.h"
#include "sweep.h"

#include "mainprogram/instruments/driveroperations.h"
#include "mainprogram/instruments/memoryport.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <ctime>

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
// Most findings shown per subject.
constexpr int ShownFindings = 8;
// What a time limit allows beyond itself: the wait slices in which an
// operation looks at its clock.
constexpr qint64 SlackMs = 100;

struct RunEnd {
    sweep::Outcome Outcome;
    qint64 Elapsed = 0;        // device time of the whole run
    qint64 QuietWaited = 0;    // device time after the instrument's last byte
    qint64 AfterFault = 0;     // device time after byte `at` was due
    qint64 Sent = 0;           // bytes the instrument sent
    bool Faulted = false;
    bool Hung = false;
    bool PortOpen = false;
    int Baud = 0;
};

RunEnd RunOnce(const sweep::Subject &subject, Fault fault, qint64 at, qint64 hangMs)
{
    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    pair.program.open();
    if (subject.Limit.IdleBaud > 0)
        pair.program.setBaudRate(subject.Limit.IdleBaud);
    testkit::MemoryInstrumentLine plain(pair.instrument);
    FaultyLine line(plain, fault, at);
    std::unique_ptr<sweep::Run> run = subject.Make(line, pair.program);

    OperationContext ctx(clock);
    RunEnd end;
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
    end.Elapsed = now - start;
    end.QuietWaited = now - qMax(start, line.lastByteAt());
    end.AfterFault = line.faulted() ? now - qMax(start, line.faultAt()) : 0;
    end.Sent = line.sentBytes();
    end.Faulted = line.faulted();
    end.PortOpen = pair.program.isOpen();
    end.Baud = pair.instrument.baudRate();
    run.reset();
    return end;
}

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
    case Fault::Silence: return "silence";
    case Fault::Chatter: return "chatter";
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

// What is wrong with one faulted run, or nothing.
QString Judge(const sweep::Subject &s, const RunEnd &base, Fault fault, const RunEnd &r)
{
    if (r.Hung)
        return QStringLiteral("did not end (stopped after %1 s of device time)").arg(r.Elapsed / 1000);
    if (r.Faulted) {
        if (fault == Fault::Chatter && r.AfterFault > s.Limit.StreamLimitMs + SlackMs)
            return QStringLiteral("went on for %1 ms under unrelated sentences (limit %2 ms)")
                .arg(r.AfterFault)
                .arg(s.Limit.StreamLimitMs);
        if (fault != Fault::Chatter && r.QuietWaited > s.Limit.QuietLimitMs + SlackMs)
            return QStringLiteral("waited %1 ms after the instrument's last byte (limit %2 ms)")
                .arg(r.QuietWaited)
                .arg(s.Limit.QuietLimitMs);
    }
    if (r.Outcome.Ok && !r.Outcome.Incomplete && r.Outcome.Digest != base.Outcome.Digest) {
        const auto checked = [&s](const QByteArray &d) {
            return s.Limit.Checked ? s.Limit.Checked(d) : QByteArray::number(d.size());
        };
        const bool silencedEarly = fault == Fault::Silence && s.Limit.EndsWhenQuiet
                                   && base.Outcome.Digest.startsWith(r.Outcome.Digest);
        if (!silencedEarly
            && !(fault == Fault::Flip && s.Limit.ValuesUnchecked
                 && checked(r.Outcome.Digest) == checked(base.Outcome.Digest)))
            return QStringLiteral("reported success with another result (%1 of %2 digest bytes)")
                .arg(r.Outcome.Digest.size())
                .arg(base.Outcome.Digest.size());
    }
    if (r.PortOpen && s.Limit.IdleBaud > 0 && r.Baud != s.Limit.IdleBaud)
        return QStringLiteral("left the port open at %1 baud (idle %2)").arg(r.Baud).arg(s.Limit.IdleBaud);
    return {};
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
        const QString name = SubjectName(s);
        const RunEnd base = RunOnce(s, Fault::None, 0, 4 * HangMarginMs);
        ++runs;
        // The undisturbed run is the measure of the others: it must succeed
        // whole, end in time and leave the line as it found it.
        if (!base.Outcome.Ok || base.Outcome.Incomplete || base.Hung) {
            findings << name + QStringLiteral(": the undisturbed run failed: ") + base.Outcome.ErrorText;
            continue;
        }
        if (base.Sent == 0) {
            findings << name + QStringLiteral(": the instrument sent nothing in the undisturbed run");
            continue;
        }
        int found = 0;
        qint64 subjectRuns = 0;
        for (Fault fault : {Fault::Cut, Fault::Flip, Fault::Silence, Fault::Chatter}) {
            for (qint64 at : FaultPoints(base.Sent, fault)) {
                const qint64 hangMs =
                    base.Elapsed + 4 * qMax(s.Limit.QuietLimitMs, s.Limit.StreamLimitMs) + HangMarginMs;
                const RunEnd r = RunOnce(s, fault, at, hangMs);
                ++runs;
                ++subjectRuns;
                const QString wrong = Judge(s, base, fault, r);
                if (verbose)
                    std::printf("%s %s@%lld: %s%s\n", qPrintable(name), FaultName(fault), static_cast<long long>(at),
                                r.Outcome.Ok ? (r.Outcome.Incomplete ? "incomplete" : "ok") : "error",
                                wrong.isEmpty() ? "" : qPrintable(QStringLiteral(" -- ") + wrong));
                if (wrong.isEmpty())
                    continue;
                if (++found <= ShownFindings)
                    findings << QStringLiteral("%1, %2 at byte %3 of %4: %5")
                                    .arg(name, QLatin1String(FaultName(fault)))
                                    .arg(at)
                                    .arg(base.Sent)
                                    .arg(wrong);
            }
        }
        if (found > ShownFindings)
            findings << QStringLiteral("%1: %2 more findings").arg(name).arg(found - ShownFindings);
        std::printf("[sweep] %s: %lld bytes, %lld runs, %d findings\n", qPrintable(name),
                    static_cast<long long>(base.Sent), static_cast<long long>(subjectRuns), found);
    }
    std::printf("[sweep] %d subjects, %lld runs, %.1f s of processor time\n", subjects, static_cast<long long>(runs),
                double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
}
