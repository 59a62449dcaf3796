// The Flymaster operations in the drivers' fault sweep: the driver of the
// read-out on both lines (the SD's serial port, the B1 Nav behind its FTDI
// bridge, which the in-memory port stands for: the driver opens it afresh
// for every sentence), and the waypoint and airspace uploads.

#include "sweep.h"

#include "devices/flymastersim.h"
#include "mainprogram/instruments/flymaster/flymasterdriver.h"
#include "mainprogram/instruments/flymaster/flymasterupload.h"
#include "varios/upload/wptlisttestkit.h"

namespace {

using flymastersim::Instrument;

const QDateTime FlightStart(QDate(2011, 7, 26), QTime(9, 15, 0), Qt::UTC);

flymastersim::Options InstrumentOptions()
{
    flymastersim::Options o;
    o.DeltasPerPacket = 4;
    o.KeyEvery = 6;
    // One waypoint, the pilot ID: a list that falls silent exactly between
    // two of its lines cannot be told from a shorter one (the list carries
    // no count), so the list here has one line.
    flymastersim::Waypoint w;
    w.Lat = "0000.000";
    w.Lon = "00000.000";
    w.Name = "-42              ";
    o.Waypoints = {w};
    return o;
}

const std::vector<TWpt> Waypoints = {wpttest::Waypoint("START", "Startplatz", 47.5, 11.5, 1700),
                                     wpttest::Waypoint("LANDE", "Landeplatz", 47.4, 11.4, 700)};

QStringList WaypointSentences()
{
    return {QStringLiteral("$PFMWPR,4730.000,N,01130.000,E,,START  STARTPLATZ,1700"),
            QStringLiteral("$PFMWPR,4724.000,N,01124.000,E,,LANDE  LANDEPLATZ,0700")};
}

QStringList AirspaceSentences()
{
    return {QStringLiteral("$PFMCTR,"), QStringLiteral("$PFMCTD,0,914.4,4,0.1396263402,0.1413716694,TEST CTR,"),
            QStringLiteral("$PFMCTP,0.8290313946,0.1396263402,"), QStringLiteral("$PFMCTP,0.8307767239,0.1413716694,"),
            QStringLiteral("$PFMCTT,")};
}

// The instrument with one short flight, on the line of the port.
struct FlymasterRun : sweep::Run {
    FlymasterRun(testkit::InstrumentLine &line, DevicePort &port, FlymasterLine kind)
        : flight(flymastersim::MakeFlight(1, FlightStart, 16))
        , sim(line, InstrumentOptions(), {flight})
        , fm(port, kind)
    {
    }
    flymastersim::Flight flight;
    Instrument sim;
    FlymasterDriver fm;
};

QByteArray LinesDigest(const FlymasterTextReply &r)
{
    return r.Lines.join(u'\n').toLatin1() + (r.Identified ? "+" : "-");
}

sweep::Outcome TextOutcome(const DeviceResult<FlymasterTextReply> &reply)
{
    return sweep::Of(reply, LinesDigest, [](const FlymasterTextReply &r) { return !r.Whole; });
}

template <FlymasterLine Kind>
struct Identify : FlymasterRun {
    Identify(testkit::InstrumentLine &line, DevicePort &port) : FlymasterRun(line, port, Kind) {}
    sweep::Outcome run(OperationContext &ctx) override { return TextOutcome(fm.identify(ctx)); }
};

template <FlymasterLine Kind>
struct ListFlights : FlymasterRun {
    ListFlights(testkit::InstrumentLine &line, DevicePort &port) : FlymasterRun(line, port, Kind) {}
    sweep::Outcome run(OperationContext &ctx) override { return TextOutcome(fm.listFlights(ctx)); }
};

QByteArray FixesDigest(const FlymasterSession &s)
{
    QByteArray d = FlymasterARecord(s.Device).toLatin1() + '\n';
    for (int i = 1; i <= s.FixCount; ++i) {
        const TFlymasterFix &f = s.Fixes[size_t(i)];
        d += QByteArray::number(f.Lat, 'f', 9) + ' ' + QByteArray::number(f.Lon, 'f', 9) + ' '
            + QByteArray::number(f.Time, 'f', 9) + ' ' + QByteArray::number(f.GnssAlt) + ' '
            + QByteArray::number(f.PressureAlt) + ' ' + f.FixValidity.toLatin1() + '\n';
    }
    return d;
}

template <FlymasterLine Kind>
struct Download : FlymasterRun {
    Download(testkit::InstrumentLine &line, DevicePort &port) : FlymasterRun(line, port, Kind) {}
    sweep::Outcome run(OperationContext &ctx) override
    {
        const QString listLine = QString::fromLatin1(flymastersim::ListLine(1, flight)).trimmed();
        sweep::Outcome o = sweep::Of(fm.download(ctx, listLine));
        if (o.Ok)
            o.Digest = FixesDigest(fm.session());
        return o;
    }
};

template <FlymasterLine Kind>
struct AskIdentity : FlymasterRun {
    AskIdentity(testkit::InstrumentLine &line, DevicePort &port) : FlymasterRun(line, port, Kind) {}
    sweep::Outcome run(OperationContext &ctx) override
    {
        return TextOutcome(fm.askIdentity(ctx));
    }
};

struct IdentifyWaking : FlymasterRun {
    IdentifyWaking(testkit::InstrumentLine &line, DevicePort &port) : FlymasterRun(line, port, FlymasterLine::D2xx) {}
    sweep::Outcome run(OperationContext &ctx) override
    {
        return TextOutcome(fm.identifyWaking(ctx, 5));
    }
};

QByteArray UploadDigest(const FlymasterUploadResult &r)
{
    QByteArray d = QByteArray::number(r.Sent);
    for (const QByteArray &a : r.Answers)
        d += '\n' + a;
    return d;
}

template <FlymasterLine Kind>
struct SendWaypoints : FlymasterRun {
    SendWaypoints(testkit::InstrumentLine &line, DevicePort &port) : FlymasterRun(line, port, Kind) {}
    sweep::Outcome run(OperationContext &ctx) override
    {
        // An answer that did not come, and the waypoints not sent after it,
        // are told in the result.
        return sweep::Of(fm.sendWaypoints(ctx, WaypointSentences()), UploadDigest,
                         [](const FlymasterUploadResult &r) { return r.TimedOut || r.Aborted || !r.Whole; });
    }
};

template <FlymasterLine Kind>
struct ReadWaypoints : FlymasterRun {
    ReadWaypoints(testkit::InstrumentLine &line, DevicePort &port) : FlymasterRun(line, port, Kind) {}
    sweep::Outcome run(OperationContext &ctx) override
    {
        return TextOutcome(fm.readWaypoints(ctx));
    }
};

struct SendAirspace : FlymasterRun {
    SendAirspace(testkit::InstrumentLine &line, DevicePort &port) : FlymasterRun(line, port, FlymasterLine::Serial) {}
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(fm.sendAirspace(ctx, AirspaceSentences()), UploadDigest,
                         [](const FlymasterUploadResult &r) { return r.TimedOut || !r.Whole; });
    }
};

// ---- The uploads

struct SdUploadRun : sweep::Run {
    SdUploadRun(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line, InstrumentOptions(), {})
        , upload(port, UploadListener())
    {
    }
    Instrument sim;
    FlymasterSdWaypointUpload upload;
};

struct SdIdentify : SdUploadRun {
    using SdUploadRun::SdUploadRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.identify(ctx)); }
};

struct SdSend : SdUploadRun {
    using SdUploadRun::SdUploadRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.send(ctx, Waypoints)); }
};

QByteArray TallyDigest(const ReadBackTally &t)
{
    return QByteArray::number(t.WptReadCount) + '/' + QByteArray::number(t.PilotIdCount);
}

struct SdReadBack : SdUploadRun {
    using SdUploadRun::SdUploadRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.readBack(ctx), TallyDigest); }
};

struct B1UploadRun : sweep::Run {
    B1UploadRun(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line, InstrumentOptions(), {})
        , upload(port, UploadListener())
    {
    }
    Instrument sim;
    FlymasterB1WaypointUpload upload;
};

struct B1Prepare : B1UploadRun {
    using B1UploadRun::B1UploadRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.prepare(ctx)); }
};

struct B1Identify : B1UploadRun {
    using B1UploadRun::B1UploadRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.identify(ctx)); }
};

struct B1Send : B1UploadRun {
    using B1UploadRun::B1UploadRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.send(ctx, Waypoints)); }
};

struct B1ReadBack : B1UploadRun {
    using B1UploadRun::B1UploadRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.readBack(ctx), TallyDigest); }
};

struct SdAirspace : sweep::Run {
    SdAirspace(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line, InstrumentOptions(), {})
        , upload(port, UploadListener())
    {
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        sweep::Outcome o = sweep::Of(upload.send(ctx, AirspaceSentences()));
        if (o.Ok)
            o.Digest = QByteArray::number(upload.answers());
        // Sentences the SD did not answer in time are told by the window.
        o.Incomplete = o.Ok && upload.answers() < AirspaceSentences().size();
        return o;
    }
    Instrument sim;
    FlymasterSdAirspaceUpload upload;
};

// SD: a text reply begins within 500 ms and ends after 518 ms of silence; a
// download's first packet comes within 600 ms, a packet the line fell quiet
// in for 86 ms is asked for again, and the instrument has 3 s for the next
// packet after an answer. Each sentence of the uploads waits 2 s for the
// answer to the one before (an answer is whole with its 7th character or
// 1 s after its first); a waypoint list ends after 1 s of silence.
// B1 Nav: every read ends after its time-out, 200 ms (the flight list 3 s,
// the answers of the uploads 500 ms, of a waypoint 2 s): the read the last
// byte came in waits it out, and so does the empty read that ends a list.
// Its identification tries three times, polling fifty times with 100 ms
// pauses, 200 ms between the tries; the upload's search five times, 100 ms
// after the sentence, and wakes the instrument (100 ms) after each silence.
constexpr int SdTextQuietMs = 518;
constexpr int SdAnswerMs = 3000;
constexpr int SdUploadWatchdogMs = 2000;
constexpr int SdUploadPauseMs = 100;
constexpr int B1ReadMs = 200;
constexpr int B1ListMs = 3000;
constexpr int B1UploadReadMs = 500;
constexpr int B1WaypointReadMs = 2000;
constexpr int B1IdentifyMs = 3 * (50 * (100 + B1ReadMs) + 100 + 200);
constexpr int B1SearchMs = 5 * (100 + B1UploadReadMs + 100);
constexpr int FlymasterBaud = 57600;
// Sentences of the waypoint sends and of the airspace.
constexpr int WaypointCount = 2;
constexpr int AirspaceCount = 5;

sweep::Limits Sd(int ms)
{
    return sweep::Limits(ms).idleBaud(FlymasterBaud);
}
sweep::Limits B1(int ms)
{
    return sweep::Limits(ms);
}

const sweep::Registrar registrar({
    sweep::Make<Identify<FlymasterLine::Serial>>("FlymasterDriver", "identify", Sd(SdTextQuietMs), "SD"),
    sweep::Make<Identify<FlymasterLine::D2xx>>("FlymasterDriver", "identify", B1(B1IdentifyMs), "B1"),
    sweep::Make<ListFlights<FlymasterLine::Serial>>("FlymasterDriver", "listFlights", Sd(SdTextQuietMs), "SD"),
    sweep::Make<ListFlights<FlymasterLine::D2xx>>("FlymasterDriver", "listFlights", B1(2 * B1ListMs), "B1"),
    sweep::Make<Download<FlymasterLine::Serial>>("FlymasterDriver", "download", Sd(SdAnswerMs), "SD"),
    sweep::Make<Download<FlymasterLine::D2xx>>("FlymasterDriver", "download", B1(B1ReadMs), "B1"),
    sweep::Make<AskIdentity<FlymasterLine::Serial>>("FlymasterDriver", "askIdentity", Sd(SdUploadWatchdogMs), "SD"),
    sweep::Make<AskIdentity<FlymasterLine::D2xx>>("FlymasterDriver", "askIdentity", B1(B1UploadReadMs), "B1"),
    sweep::Make<IdentifyWaking>("FlymasterDriver", "identifyWaking", B1(B1SearchMs)),
    sweep::Make<SendWaypoints<FlymasterLine::Serial>>("FlymasterDriver", "sendWaypoints",
                                                      Sd(WaypointCount * (SdUploadWatchdogMs + SdUploadPauseMs)), "SD"),
    sweep::Make<SendWaypoints<FlymasterLine::D2xx>>("FlymasterDriver", "sendWaypoints",
                                                    B1(WaypointCount * B1WaypointReadMs), "B1"),
    sweep::Make<ReadWaypoints<FlymasterLine::Serial>>("FlymasterDriver", "readWaypoints", Sd(SdUploadWatchdogMs), "SD"),
    sweep::Make<ReadWaypoints<FlymasterLine::D2xx>>("FlymasterDriver", "readWaypoints", B1(2 * B1UploadReadMs), "B1"),
    sweep::Make<SendAirspace>("FlymasterDriver", "sendAirspace", Sd(AirspaceCount * SdUploadWatchdogMs)),
    sweep::Make<SdIdentify>("FlymasterSdWaypointUpload", "identify", Sd(SdUploadWatchdogMs)),
    sweep::Make<SdSend>("FlymasterSdWaypointUpload", "send",
                        Sd(WaypointCount * (SdUploadWatchdogMs + SdUploadPauseMs))),
    sweep::Make<SdReadBack>("FlymasterSdWaypointUpload", "readBack", Sd(SdUploadWatchdogMs)),
    sweep::Make<B1Prepare>("FlymasterB1WaypointUpload", "prepare", B1(B1SearchMs)),
    sweep::Make<B1Identify>("FlymasterB1WaypointUpload", "identify", B1(B1UploadReadMs)),
    sweep::Make<B1Send>("FlymasterB1WaypointUpload", "send", B1(WaypointCount * B1WaypointReadMs)),
    sweep::Make<B1ReadBack>("FlymasterB1WaypointUpload", "readBack", B1(2 * B1UploadReadMs)),
    sweep::Make<SdAirspace>("FlymasterSdAirspaceUpload", "send", Sd(AirspaceCount * SdUploadWatchdogMs)),
});

} // namespace
