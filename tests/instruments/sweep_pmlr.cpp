// The "$PMLR" instruments' operations in the drivers' fault sweep: the
// read-out of the MLR, Log_it! and Renschler windows, and the uploads of the
// waypoint transfer and airspace windows into the MLR family.

#include "sweep.h"
#include "nmeatalker.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/mlr/airspacemlr.h"
#include "mainprogram/instruments/mlr/pmlrdriver.h"
#include "mainprogram/instruments/mlr/pmlrupload.h"
#include "mainprogram/instruments/upload/uploadsentences.h"
#include "varios/sims/mlrmapsim.h"
#include "varios/sims/pmlrsim.h"
#include "varios/upload/wptlisttestkit.h"

#include <QDateTime>
#include <memory>

namespace {

// The instruments' times, in device-clock milliseconds.
// The read-out windows: the identification watchdog (MLR 1.5 s, Renschler
// 10 s), the speed switch after the read-out sentence (MLR's busy wait
// about 104 ms, Renschler's timer 100 ms), the watchdog after it (MLR 2 s,
// Renschler 10 s) and after every record (1.5 s).
constexpr int MlrIdentifyMs = 1500;
constexpr int RenschlerIdentifyMs = 10000;
constexpr int MlrSwitchMs = 104;
constexpr int RenschlerSwitchMs = 100;
constexpr int MlrReadOutMs = 2000;
constexpr int RenschlerReadOutMs = 10000;
constexpr int RecordMs = 1500;
// The waypoint transfer: 20 ms after the send's speed, half a second after
// every sentence, 100 ms before the list's speed and before the erase, 500 ms
// after it. The MLR family's answers have no watchdog of their own; they get
// the window's answer watchdog (the Flymaster SD's, 2 s) and, for the list, the instrument
// windows' idle limit while a transfer runs (3 s).
constexpr int SettleMs = 20;
constexpr int SentenceMs = 500;
constexpr int SwitchMs = 100;
constexpr int EraseMs = 500;
constexpr int AnswerMs = 2000;
constexpr int ListIdleMs = 3000;
constexpr int IdleBaud = 4800;

const QDateTime Start(QDate(2011, 3, 3), QTime(10, 0), Qt::UTC);
// The present moment of the decoding, so that the digest does not depend on
// the day the test runs.
const rtl::TDateTime Now = rtl::EncodeDate(2024, 6, 1);

// An instrument whose serial output is set to NMEA: a position sentence
// every so often for as long as it lives, whatever else it does. The
// uploads get no answer to their sentences; this is what the line carries
// meanwhile.
const QList<QByteArray> NmeaOutput = {testkit::nmea::Position};

pmlrsim::Options Small(const QByteArray &identity = "MLR-Q1 V1.23")
{
    pmlrsim::Options o;
    o.Identity = identity;
    o.FixesPerRecord = 2;
    return o;
}

// ---- The read-out windows' conversation

struct PmlrRun : sweep::Run {
    PmlrRun(testkit::InstrumentLine &line, DevicePort &port, const pmlrsim::Options &options,
            const PmlrTimings &timings)
        : sim(line, options, pmlrsim::MakeTrack(4, Start, timings.Flavour == PmlrFlavour::Renschler))
        , mlr(port, timings, state)
    {
    }
    pmlrsim::Instrument sim;
    PmlrReadOutState state;
    PmlrDriver mlr;
};

sweep::Outcome Identified(const DeviceResult<PmlrIdentification> &id)
{
    // The Renschler takes a line whose checksum is wrong and says so.
    return sweep::Of(
        id,
        [](const PmlrIdentification &i) {
            return (i.ARecord + QLatin1Char('|') + QString::number(int(i.Kind))).toUtf8();
        },
        [](const PmlrIdentification &i) { return !i.ChecksumOk; });
}

struct Identify : PmlrRun {
    Identify(testkit::InstrumentLine &line, DevicePort &port)
        : PmlrRun(line, port, Small(), PmlrMlrTimings())
    {
    }
    sweep::Outcome run(OperationContext &ctx) override { return Identified(mlr.identify(ctx)); }
};

struct IdentifyRenschler : PmlrRun {
    IdentifyRenschler(testkit::InstrumentLine &line, DevicePort &port)
        : PmlrRun(line, port, Small("SOL 3.2"), PmlrRenschlerTimings())
    {
    }
    sweep::Outcome run(OperationContext &ctx) override { return Identified(mlr.identify(ctx)); }
};

// A read-out that lacks something (a record missing or damaged, the end
// not reached, the cable pulled) says so.
sweep::Outcome ReadOutOutcome(const DeviceResult<PmlrReadOut> &r, const PmlrReadOutState &state, PmlrFlavour flavour)
{
    const PmlrReceiver &rx = state.Receiver;
    return sweep::Of(
        r,
        [&](const PmlrReadOut &) {
            return sweep::FixesDigest(DecodePmlrRecords(rx.Table, rx.MaxRecord, flavour, Now).Fixes);
        },
        [&](const PmlrReadOut &got) { return !got.Complete || rx.Error || got.CableGone; });
}

struct ReadOut : PmlrRun {
    ReadOut(testkit::InstrumentLine &line, DevicePort &port)
        : PmlrRun(line, port, Small(), PmlrMlrTimings())
    {
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return ReadOutOutcome(mlr.readOut(ctx, 38400), state, PmlrFlavour::Mlr);
    }
};

// A Log_it! asks again for what a pass left missing.
struct ReadOutLogIt : PmlrRun {
    ReadOutLogIt(testkit::InstrumentLine &line, DevicePort &port)
        : PmlrRun(line, port, Small("LOG_IT 1.0"), PmlrMlrTimings())
    {
        state.Kind = PmlrKind::LogIt;
        state.ARecord = QStringLiteral("AXVT RUAG LOG_IT 1.0");
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return ReadOutOutcome(mlr.readOut(ctx, 57600), state, PmlrFlavour::Mlr);
    }
};

struct ReadOutRenschler : PmlrRun {
    ReadOutRenschler(testkit::InstrumentLine &line, DevicePort &port)
        : PmlrRun(line, port, Small("SOL 3.2"), PmlrRenschlerTimings())
    {
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return ReadOutOutcome(mlr.readOut(ctx, 19200), state, PmlrFlavour::Renschler);
    }
};

const QStringList Sentences = {QStringLiteral("$GPWPL,4730.000,N,01115.000,E,ZIEL1 6LANDEPLATZ            "),
                               QStringLiteral("$GPWPL,4731.000,N,01116.000,E,-42   6PILOT-ID              ")};

struct SendSentences : PmlrRun {
    SendSentences(testkit::InstrumentLine &line, DevicePort &port)
        : PmlrRun(line, port, Small(), PmlrMlrTimings())
        , nmea(line, 300, NmeaOutput)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(mlr.sendSentences(ctx, Sentences)); }
    testkit::NmeaTalker nmea;
};

struct ResetAndErase : PmlrRun {
    ResetAndErase(testkit::InstrumentLine &line, DevicePort &port)
        : PmlrRun(line, port, Small(), PmlrMlrTimings())
        , nmea(line, 150, NmeaOutput)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(mlr.resetAndErase(ctx)); }
    testkit::NmeaTalker nmea;
};

// ---- The waypoint transfer window's answers

QList<pmlrsim::Waypoint> Stored()
{
    return {{"ZIEL1 ", "LANDEPLATZ", {}}, {"-42   ", "PILOT-ID", {}}};
}

struct AskIdentification : PmlrRun {
    AskIdentification(testkit::InstrumentLine &line, DevicePort &port)
        : PmlrRun(line, port, Small(), PmlrMlrTimings())
    {
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        MlrAnswerReader reader;
        ReadBackTally tally;
        QStringList memo;
        const auto shown = [&](const QByteArray &, const MlrAnswerReader::Result &p) { memo << p.Memo; };
        const auto r = mlr.askIdentification(ctx, reader, tally, AnswerMs, shown);
        return sweep::Of(r, [&](const PmlrDriver::Answer &) { return memo.join(u'\n').toUtf8(); });
    }
};

struct ReadWaypoints : PmlrRun {
    ReadWaypoints(testkit::InstrumentLine &line, DevicePort &port)
        : PmlrRun(line, port, Small(), PmlrMlrTimings())
    {
        sim.setWaypoints(Stored());
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        MlrAnswerReader reader;
        ReadBackTally tally;
        QStringList memo;
        const auto shown = [&](const QByteArray &, const MlrAnswerReader::Result &p) { memo << p.Memo; };
        // A list without its end, or with records dropped, is not the whole list.
        return sweep::Of(
            mlr.readWaypoints(ctx, reader, tally, ListIdleMs, shown),
            [&](const PmlrDriver::Answer &) {
                return (memo.join(u'\n') + QStringLiteral("|%1").arg(tally.PilotIdCount)).toUtf8();
            },
            [](const PmlrDriver::Answer &a) { return !a.EndRecord || a.CorruptRecords > 0; });
    }
};

// ---- The uploads

std::vector<TWpt> Waypoints()
{
    return {wpttest::Waypoint("Ziel1", "Landeplatz", 47.5, 11.25, 1720),
            wpttest::Waypoint("-42", "PILOT-ID", 47.51, 11.26, 0)};
}

struct UploadRun : sweep::Run {
    UploadRun(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line, Small(), {})
        , up(port, UploadListener(), QStringLiteral("SKYTRAXX"), true)
    {
        sim.setWaypoints(Stored());
    }
    pmlrsim::Instrument sim;
    MlrWaypointUpload up;
};

struct UploadIdentify : UploadRun {
    using UploadRun::UploadRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        QStringList memo;
        ctx.onMessage = [&](const QString &line) { memo << line; };
        sweep::Outcome o = sweep::Of(up.identify(ctx));
        o.Digest = memo.join(u'\n').toUtf8();
        return o;
    }
};

struct UploadSend : UploadRun {
    UploadSend(testkit::InstrumentLine &line, DevicePort &port)
        : UploadRun(line, port)
        , nmea(line, 300, NmeaOutput)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(up.send(ctx, Waypoints())); }
    testkit::NmeaTalker nmea;
};

struct UploadReadBack : UploadRun {
    using UploadRun::UploadRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        QStringList memo;
        ctx.onMessage = [&](const QString &line) { memo << line; };
        const DeviceResult<ReadBackTally> r = up.readBack(ctx);
        // The window shows the records it dropped.
        return sweep::Of(
            r,
            [&](const ReadBackTally &t) {
                return (memo.join(u'\n') + QStringLiteral("|%1").arg(t.PilotIdCount)).toUtf8();
            },
            [&](const ReadBackTally &) {
                return memo.filter(QStringLiteral("Fehlerhafte Records verworfen")).size() > 0;
            });
    }
};

struct UploadErase : UploadRun {
    UploadErase(testkit::InstrumentLine &line, DevicePort &port)
        : UploadRun(line, port)
        , nmea(line, 150, NmeaOutput)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(up.erase(ctx)); }
    testkit::NmeaTalker nmea;
};

struct AirspaceSend : sweep::Run {
    AirspaceSend(testkit::InstrumentLine &line, DevicePort &port)
        : map(line)
        , nmea(line, 300, NmeaOutput)
        , up(port, UploadListener())
    {
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        TAirspace a;
        a.Points = {{47.5 * DegToRad, 11.25 * DegToRad}, {47.6 * DegToRad, 11.3 * DegToRad}};
        return sweep::Of(up.send(ctx, MlrAirspaceSentences(a, {0, 1})));
    }
    MlrMapSim map;
    testkit::NmeaTalker nmea;
    MlrAirspaceUpload up;
};

sweep::Limits Mlr(int quietMs, int streamMs)
{
    return sweep::Limits(quietMs, streamMs).idleBaud(IdleBaud);
}
sweep::Limits Mlr(int limitMs)
{
    return Mlr(limitMs, limitMs);
}

// Once the instrument's last byte came, an operation waits at most the
// instrument's time for the next one; the sends go on with their pauses.
const sweep::Registrar registrar({
    sweep::Make<Identify>("PmlrDriver", "identify", Mlr(MlrIdentifyMs), "MLR"),
    sweep::Make<IdentifyRenschler>("PmlrDriver", "identify", Mlr(RenschlerIdentifyMs), "Renschler"),
    sweep::Make<ReadOut>("PmlrDriver", "readOut", Mlr(MlrSwitchMs + MlrReadOutMs), "MLR"),
    sweep::Make<ReadOutLogIt>("PmlrDriver", "readOut", Mlr(MlrSwitchMs + MlrReadOutMs), "Log_it!"),
    sweep::Make<ReadOutRenschler>("PmlrDriver", "readOut", Mlr(RenschlerSwitchMs + RenschlerReadOutMs), "Renschler"),
    sweep::Make<SendSentences>("PmlrDriver", "sendSentences", Mlr(2 * SentenceMs)),
    sweep::Make<AskIdentification>("PmlrDriver", "askIdentification", Mlr(AnswerMs)),
    sweep::Make<ReadWaypoints>("PmlrDriver", "readWaypoints", Mlr(ListIdleMs, SwitchMs + ListIdleMs)),
    sweep::Make<ResetAndErase>("PmlrDriver", "resetAndErase", Mlr(SwitchMs + EraseMs)),
    sweep::Make<UploadIdentify>("MlrWaypointUpload", "identify", Mlr(AnswerMs)),
    sweep::Make<UploadSend>("MlrWaypointUpload", "send", Mlr(SettleMs + 2 * SentenceMs)),
    sweep::Make<UploadReadBack>("MlrWaypointUpload", "readBack", Mlr(ListIdleMs, SwitchMs + ListIdleMs)),
    sweep::Make<UploadErase>("MlrWaypointUpload", "erase", Mlr(SwitchMs + EraseMs)),
    sweep::Make<AirspaceSend>("MlrAirspaceUpload", "send", Mlr(3 * SentenceMs)),
});

} // namespace
