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

const QDateTime Start(QDate(2011, 3, 3), QTime(23, 59, 58), Qt::UTC);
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

// A waypoint the instrument holds before every run, which none but the
// erase may touch.
const pmlrsim::Waypoint Home = {"HOME  ", "STARTPLATZ", {}};

// ---- From the instrument's tables

// The track memory's fixes, a second apart over midnight UTC: beside the
// north pole and the date line, in the south-west, beside the south pole
// on the date line's other side and in the north-east, with the fix
// number's and the satellites' largest values. The MLR's altitude is
// unsigned (a height below the sea cannot be recorded): from 0 to the
// highest height a fix may have. The Renschler codes a height h below the
// sea as 10 (32769 - h) and keeps none from 20000 m up: from -35 m to
// 19999 m.
std::vector<pmlrsim::Fix> Track(bool renschler)
{
    const QDateTime epoch = QDateTime(QDate(1980, 1, 6), QTime(0, 0), Qt::UTC).addDays(renschler ? 1024 * 7 : 0);
    const auto at = [&epoch](int second) { return quint32(epoch.secsTo(Start) + second); };
    const quint32 lowest = renschler ? 328045 : 3;
    const quint32 highest = renschler ? 199999 : 200000;
    using pmlrsim::CircleUnits;
    return {{1, at(0), CircleUnits(89.99999), CircleUnits(179.99999), highest, 0xF1},
            {2, at(1), CircleUnits(-33.9123), CircleUnits(-70.6234), lowest, 0x70},
            {3, at(2), CircleUnits(-89.99999), CircleUnits(-179.99999), 10003, 0x00},
            {65535, at(3), CircleUnits(47.5), CircleUnits(11.25), 0, 0x70}};
}

// The altitude of an item by the protocol's formulas: tenths of a metre,
// rounded toward zero; the Renschler's 24 bits signed, of the metres only
// the low 16 bits, and those from 32768 up a height below the sea.
int AltitudeOf(quint32 raw, bool renschler)
{
    if (!renschler)
        return int(raw / 10);
    const int value = raw >= 0x800000 ? int(raw) - 0x1000000 : int(raw);
    const int w = (value / 10) & 0xFFFF;
    return w < 32768 ? w : 32769 - w;
}

// The fixes of its track memory as a read-out gives them: each item's fields
// by the protocol's formulas (the longitude 0 to 360 degrees east).
QByteArray TrackDigest(bool renschler)
{
    std::vector<TDownloadedFix> fixes;
    for (const pmlrsim::Fix &f : Track(renschler)) {
        const QDateTime t = pmlrsim::TimeOf(f, renschler);
        TDownloadedFix d;
        d.Number = f.Number;
        d.Time = rtl::EncodeDate(t.date().year(), t.date().month(), t.date().day())
                 + rtl::EncodeTime(t.time().hour(), t.time().minute(), t.time().second(), 0);
        d.Lat = pmlrsim::LatitudeOf(f);
        d.Lon = pmlrsim::LongitudeOf(f);
        d.Alt = AltitudeOf(f.Altitude, renschler);
        d.GpsAlt = 1;
        d.Flags = f.Flags;
        fixes.push_back(d);
    }
    return sweep::FixesDigest(fixes);
}

// The identification text: the line's characters from the 16th to the one
// before ",*hh".
QByteArray IdentificationText(const QByteArray &identity)
{
    const QByteArray line = pmlrsim::IdentificationLine(identity).chopped(2);
    return line.mid(15, line.size() - 15 - 4);
}

// What the instrument holds, each waypoint taken from a sentence with its
// position.
sweep::Holdings Held(const pmlrsim::Instrument &sim)
{
    sweep::Holdings h = sim.holdings();
    const QMap<QByteArray, QByteArray> positions = sim.positions();
    for (auto it = positions.begin(); it != positions.end(); ++it)
        h["waypoint " + it.key()] += " at " + it.value();
    return h;
}

// The instrument after everything was erased.
sweep::Holdings AllErased(sweep::Holdings h)
{
    h.removeIf([](const auto &it) { return it.key().startsWith("waypoint "); });
    h.insert("track", "empty");
    return h;
}

// ---- The read-out windows' conversation

struct PmlrRun : sweep::Run {
    PmlrRun(testkit::InstrumentLine &line, DevicePort &port, const pmlrsim::Options &options,
            const PmlrTimings &timings)
        : sim(line, options, Track(timings.Flavour == PmlrFlavour::Renschler))
        , mlr(port, timings, state)
    {
        sim.setWaypoints({Home});
    }
    std::optional<sweep::Holdings> instrument() const override { return Held(sim); }
    // The instrument as it is now with `changes` applied.
    sweep::Expected expect(const QByteArray &digest, const sweep::Holdings &changes = {}) const
    {
        sweep::Holdings after = Held(sim);
        after.insert(changes);
        return {digest, after};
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
    // "AXVT", the maker its text names, the text.
    std::optional<sweep::Expected> expected() const override
    {
        return expect("AXVT MLR " + IdentificationText("MLR-Q1 V1.23") + '|' + QByteArray::number(int(PmlrKind::Mlr)));
    }
};

struct IdentifyRenschler : PmlrRun {
    IdentifyRenschler(testkit::InstrumentLine &line, DevicePort &port)
        : PmlrRun(line, port, Small("SOL 3.2"), PmlrRenschlerTimings())
    {
    }
    sweep::Outcome run(OperationContext &ctx) override { return Identified(mlr.identify(ctx)); }
    std::optional<sweep::Expected> expected() const override
    {
        return expect("AXVT Renschler " + IdentificationText("SOL 3.2") + '|'
                      + QByteArray::number(int(PmlrKind::Renschler)));
    }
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

template <int Baud>
struct ReadOut : PmlrRun {
    ReadOut(testkit::InstrumentLine &line, DevicePort &port)
        : PmlrRun(line, port, Small(), PmlrMlrTimings())
    {
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return ReadOutOutcome(mlr.readOut(ctx, Baud), state, PmlrFlavour::Mlr);
    }
    std::optional<sweep::Expected> expected() const override { return expect(TrackDigest(false)); }
};

// A Log_it! asks again for what a pass left missing.
struct ReadOutLogIt : ReadOut<57600> {
    ReadOutLogIt(testkit::InstrumentLine &line, DevicePort &port)
        : ReadOut(line, port)
    {
        state.Kind = PmlrKind::LogIt;
        state.ARecord = QStringLiteral("AXVT RUAG LOG_IT 1.0");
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
    std::optional<sweep::Expected> expected() const override { return expect(TrackDigest(true)); }
};

// "Com Abbruch": the end sentence, which the instrument counts.
struct Abort : PmlrRun {
    Abort(testkit::InstrumentLine &line, DevicePort &port)
        : PmlrRun(line, port, Small(), PmlrMlrTimings())
    {
    }
    sweep::Outcome run(OperationContext &) override { return sweep::Of(mlr.abort()); }
    std::optional<sweep::Holdings> instrument() const override
    {
        sweep::Holdings h = Held(sim);
        h.insert("ended", QByteArray::number(sim.ends()));
        return h;
    }
    std::optional<sweep::Expected> expected() const override
    {
        sweep::Holdings after = *instrument();
        after.insert("ended", QByteArray::number(sim.ends() + 1));
        return sweep::Expected{{}, after};
    }
};

// The Log_it!'s erase, after its identification.
struct EraseTrackMemory : PmlrRun {
    EraseTrackMemory(testkit::InstrumentLine &line, DevicePort &port)
        : PmlrRun(line, port, Small("LOG_IT 1.0"), PmlrMlrTimings())
    {
        state.Kind = PmlrKind::LogIt;
        state.ARecord = QStringLiteral("AXVT RUAG LOG_IT 1.0");
    }
    sweep::Outcome run(OperationContext &) override { return sweep::Of(mlr.eraseTrackMemory()); }
    std::optional<sweep::Expected> expected() const override { return expect({}, {{"track", "empty"}}); }
};

struct WakeUp : PmlrRun {
    WakeUp(testkit::InstrumentLine &line, DevicePort &port)
        : PmlrRun(line, port, Small(), PmlrMlrTimings())
    {
    }
    sweep::Outcome run(OperationContext &) override { return sweep::Of(mlr.wakeUp()); }
    std::optional<sweep::Expected> expected() const override { return expect({}); }
};

// A waypoint in the south-west, one beside the north pole and the date line.
const QStringList Sentences = {QStringLiteral("$GPWPL,3330.000,S,07015.000,W,ZIEL1 6LANDEPLATZ            "),
                               QStringLiteral("$GPWPL,8959.400,N,17959.400,E,-42   6PILOT-ID              ")};

struct SendSentences : PmlrRun {
    SendSentences(testkit::InstrumentLine &line, DevicePort &port)
        : PmlrRun(line, port, Small(), PmlrMlrTimings())
        , nmea(line, 300, NmeaOutput)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(mlr.sendSentences(ctx, Sentences)); }
    // The two waypoints of the sentences, beside the one it held.
    std::optional<sweep::Expected> expected() const override
    {
        return expect({}, {{"waypoint ZIEL1", "LANDEPLATZ at 3330.000,S,07015.000,W"},
                           {"waypoint -42", "PILOT-ID at 8959.400,N,17959.400,E"}});
    }
    testkit::NmeaTalker nmea;
};

struct ResetAndErase : PmlrRun {
    ResetAndErase(testkit::InstrumentLine &line, DevicePort &port)
        : PmlrRun(line, port, Small(), PmlrMlrTimings())
        , nmea(line, 150, NmeaOutput)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(mlr.resetAndErase(ctx)); }
    std::optional<sweep::Expected> expected() const override { return sweep::Expected{{}, AllErased(Held(sim))}; }
    testkit::NmeaTalker nmea;
};

// ---- The waypoint transfer window's answers

// The list the instrument holds for the read-back: one pilot ID.
QList<pmlrsim::Waypoint> Stored()
{
    return {{"ZIEL1 ", "LANDEPLATZ", {}}, {"-42   ", "PILOT-ID", {}}};
}
// What the read-back shows of it.
const QByteArray ListShown = "StartRecord empfangen\nPilotID Wpt: -42\nEndeRecord empfangen|1";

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
    // The line from its 16th character on.
    std::optional<sweep::Expected> expected() const override
    {
        return expect(pmlrsim::IdentificationLine("MLR-Q1 V1.23").chopped(2).mid(15));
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
    std::optional<sweep::Expected> expected() const override { return expect(ListShown); }
};

// ---- The uploads

std::vector<TWpt> Waypoints()
{
    return {wpttest::Waypoint("Ziel1", "Landeplatz", -33.5, -70.25, -12),
            wpttest::Waypoint("-42", "PILOT-ID", 89.99, 179.99, 8848)};
}

struct UploadRun : sweep::Run {
    UploadRun(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line, Small(), Track(false))
        , up(port, UploadListener(), QStringLiteral("SKYTRAXX"), true)
    {
        sim.setWaypoints(Stored());
    }
    std::optional<sweep::Holdings> instrument() const override { return Held(sim); }
    sweep::Expected expect(const QByteArray &digest, const sweep::Holdings &changes = {}) const
    {
        sweep::Holdings after = Held(sim);
        after.insert(changes);
        return {digest, after};
    }
    pmlrsim::Instrument sim;
    MlrWaypointUpload up;
};

// The memo, as the operation shows it.
struct Memo {
    explicit Memo(OperationContext &ctx)
    {
        ctx.onMessage = [this](const QString &line) { lines << line; };
    }
    QByteArray text() const { return lines.join(u'\n').toUtf8(); }
    QStringList lines;
};

struct UploadIdentify : UploadRun {
    using UploadRun::UploadRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        const Memo memo(ctx);
        sweep::Outcome o = sweep::Of(up.identify(ctx));
        o.Digest = memo.text();
        return o;
    }
    std::optional<sweep::Expected> expected() const override
    {
        return expect("Warten auf Antwort von SKYTRAXX\n" + pmlrsim::IdentificationLine("MLR-Q1 V1.23").chopped(2).mid(15));
    }
};

struct UploadSend : UploadRun {
    UploadSend(testkit::InstrumentLine &line, DevicePort &port)
        : UploadRun(line, port)
        , nmea(line, 300, NmeaOutput)
    {
        sim.setWaypoints({Home});
    }
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(up.send(ctx, Waypoints())); }
    // The SKYTRAXX takes the altitudes, signed.
    std::optional<sweep::Expected> expected() const override
    {
        return expect({}, {{"waypoint Ziel1", "Landeplatz -12 at 3330.000,S,07015.000,W"},
                           {"waypoint -42", "PILOT-ID 8848 at 8959.400,N,17959.400,E"}});
    }
    testkit::NmeaTalker nmea;
};

struct UploadReadBack : UploadRun {
    using UploadRun::UploadRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        const Memo memo(ctx);
        const DeviceResult<ReadBackTally> r = up.readBack(ctx);
        // The window shows the records it dropped.
        return sweep::Of(
            r, [&](const ReadBackTally &t) { return memo.text() + '|' + QByteArray::number(t.PilotIdCount); },
            [&](const ReadBackTally &) {
                return memo.lines.filter(QStringLiteral("Fehlerhafte Records verworfen")).size() > 0;
            });
    }
    std::optional<sweep::Expected> expected() const override
    {
        return expect("Warten auf Antwort von SKYTRAXX\n" + ListShown);
    }
};

struct UploadErase : UploadRun {
    UploadErase(testkit::InstrumentLine &line, DevicePort &port)
        : UploadRun(line, port)
        , nmea(line, 150, NmeaOutput)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(up.erase(ctx)); }
    std::optional<sweep::Expected> expected() const override { return sweep::Expected{{}, AllErased(Held(sim))}; }
    testkit::NmeaTalker nmea;
};

// A boundary of two points, in the south-west and beside the north pole and
// the date line: the chain closes with the first one again.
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
        a.Points = {{-33.5 * DegToRad, -70.25 * DegToRad}, {89.99 * DegToRad, 179.99 * DegToRad}};
        return sweep::Of(up.send(ctx, MlrAirspaceSentences(a, {0, 1})));
    }
    std::optional<sweep::Holdings> instrument() const override { return map.holdings(); }
    std::optional<sweep::Expected> expected() const override
    {
        return sweep::Expected{{},
                               {{"point 1", "-33.50000 -70.25000 ------FC"},
                                {"point 2", "89.99000 179.99000 ------FA"},
                                {"point 3", "-33.50000 -70.25000 ------FA"}}};
    }
    MlrMapSim map;
    testkit::NmeaTalker nmea;
    MlrAirspaceUpload up;
};

// The list's framing: what the memo shows besides the pilot IDs (the
// waiting line, the start and end lines).
QByteArray Framing(const QByteArray &digest)
{
    QList<QByteArray> kept;
    for (const QByteArray &line : digest.left(digest.lastIndexOf('|')).split('\n'))
        if (!line.startsWith("PilotID Wpt: "))
            kept << line;
    return kept.join('\n');
}

sweep::Limits Mlr(int quietMs, int streamMs)
{
    return sweep::Limits(quietMs, streamMs).idleBaud(IdleBaud);
}
sweep::Limits Mlr(int limitMs)
{
    return Mlr(limitMs, limitMs);
}
// A read-out that fell silent still ends the instrument's transfer mode
// with the end sentence.
constexpr QByteArrayView EndSentence = "$PMLR,06,00,02A9\r\n";
constexpr char EndsTransferWhy[] = "a read-out that fell silent still ends the transfer mode with the end sentence";
// The start record carries nothing of the track: its data records come with
// their sums, and the end record's number counts them.
sweep::Limits ReadOutLimits(int limitMs)
{
    return Mlr(limitMs)
        .mayGoWithout(
            "the start record holds no data: the records after it carry their sums and the end record counts them",
            [](const QByteArray &answer) { return answer.endsWith(" DEBUT"); })
        .sendsAfterTimeout(EndsTransferWhy, int(EndSentence.size()));
}
sweep::Limits List()
{
    return Mlr(ListIdleMs, SwitchMs + ListIdleMs)
        .valuesUnchecked("the waypoint records carry nothing over their names but the count that frames them: a "
                         "changed character of a name (or its \"-\") goes unnoticed; the list's start and end do not",
                         Framing);
}

// Once the instrument's last byte came, an operation waits at most the
// instrument's time for the next one; the sends go on with their pauses.
const sweep::Registrar registrar({
    sweep::Make<Identify>("PmlrDriver", "identify", Mlr(MlrIdentifyMs), "MLR"),
    sweep::Make<IdentifyRenschler>("PmlrDriver", "identify", Mlr(RenschlerIdentifyMs), "Renschler"),
    sweep::Make<ReadOut<38400>>("PmlrDriver", "readOut", ReadOutLimits(MlrSwitchMs + MlrReadOutMs), "MLR"),
    sweep::Make<ReadOutLogIt>("PmlrDriver", "readOut", ReadOutLimits(MlrSwitchMs + MlrReadOutMs), "Log_it!"),
    sweep::Make<ReadOutRenschler>(
        "PmlrDriver", "readOut",
        Mlr(RenschlerSwitchMs + RenschlerReadOutMs)
            .mayGoWithout("the start record holds no data; the Renschler takes an end record whose sum is wrong (older "
                          "units send one), and its number, unchecked then, bounds the track only where it lies beyond "
                          "the records received",
                          [](const QByteArray &answer) { return answer.endsWith(" DEBUT") || answer.endsWith(" FIN"); })
            .sendsAfterTimeout(EndsTransferWhy, int(EndSentence.size())),
        "Renschler"),
    sweep::Make<Abort>("PmlrDriver", "abort",
                       Mlr(0).sendsOnly("the end sentence is answered by nothing; the window waits for no answer")),
    sweep::Make<EraseTrackMemory>("PmlrDriver", "eraseTrackMemory",
                                  Mlr(0).sendsOnly("the Log_it! answers its erase with nothing the window evaluates")),
    sweep::Make<WakeUp>("PmlrDriver", "wakeUp", Mlr(0).sendsOnly("the wake-up bytes are answered by nothing")),
    sweep::Make<SendSentences>("PmlrDriver", "sendSentences", Mlr(2 * SentenceMs)),
    sweep::Make<AskIdentification>("PmlrDriver", "askIdentification", Mlr(AnswerMs)),
    sweep::Make<ReadWaypoints>("PmlrDriver", "readWaypoints", List()),
    sweep::Make<ResetAndErase>("PmlrDriver", "resetAndErase", Mlr(SwitchMs + EraseMs)),
    sweep::Make<UploadIdentify>("MlrWaypointUpload", "identify", Mlr(AnswerMs)),
    sweep::Make<UploadSend>("MlrWaypointUpload", "send", Mlr(SettleMs + 2 * SentenceMs)),
    sweep::Make<UploadReadBack>("MlrWaypointUpload", "readBack", List()),
    sweep::Make<UploadErase>("MlrWaypointUpload", "erase", Mlr(SwitchMs + EraseMs)),
    sweep::Make<AirspaceSend>("MlrAirspaceUpload", "send", Mlr(3 * SentenceMs)),
});

} // namespace
