// The Bräuniger and Flytec operations in the drivers' fault sweep: the
// Galileo/Compeo/5030 and 6015 conversations, the barographs, the memo dump,
// the port search and the uploads of waypoints and airspaces, each against
// its simulated instrument with a small answer.

#include "faultyline.h"
#include "sweep.h"

#include "mainprogram/instruments/flytec/comfind.h"
#include "mainprogram/instruments/flytec/flytecdriver.h"
#include "mainprogram/instruments/flytec/flytecupload.h"
#include "varios/sims/flytecsim.h"
#include "varios/upload/wptlisttestkit.h"

namespace {

using flytecsim::Flight;

// ---- Time limits of the instruments' own descriptions

// A command's answer must begin within the read-out's 500 ms evaluation
// timer; it ends once the line has been quiet for 6.0E-6 days, looked at
// every 100 ms (Galileo) or 10 ms (6015).
constexpr int AnswerStartMs = 500;
constexpr int PbrQuietMs = 519;
constexpr int GalileoLimitMs = PbrQuietMs + 100;
constexpr int Flytec6015LimitMs = PbrQuietMs + 10;
// The airspace deletion is given 3 s, as a command file waits after it; a
// command file's lines go 0.2 s apart.
constexpr int AirspaceDeleteMs = 3000;
constexpr int FilePauseMs = 200;
// The Compeo takes a sentence every 50 ms, the 6015 a waypoint every 0.5 s
// and its routes' erase 1 s before the waypoints'.
constexpr int CompeoPauseMs = 50;
constexpr int Flytec6015WaypointMs = 500;
constexpr int Flytec6015EraseMs = 1000;
// Where the upload windows wait for the instrument without a limit of their
// own (the question who is there, an XOFF without XON), the bound they set
// themselves.
constexpr int UploadBoundMs = 10000;
// Barographs: evaluated 500 ms after the last byte; the IQ one+ gets 2 s
// for its identification. The memo dump ends after 5.8E-6 days of quiet.
constexpr int BarographQuietMs = 500 + 10;
constexpr int IdentificationMs = 2000 + 10;
constexpr int MemoQuietMs = 502 + 10;
// The port search gives each port 0.2 s, then 1 s for the rest.
constexpr int SearchMs = 200 + 1000 + 10;
// A binary answer cannot tell unrelated sentences from its own bytes: it is
// taken until it has its length, then quiet. The chatter brings at least
// 45 bytes with every sentence.
constexpr int ChatterBytesPerSentence = 45;
int FillLimitMs(int bytes, int quietMs)
{
    constexpr int spacingMs = testkit::FaultyLine::ChatterSpacingMs;
    return bytes * spacingMs / ChatterBytesPerSentence + quietMs + spacingMs;
}

// ---- Fixtures

// The byte with which the Compeo lets go of the line it held (DC1).
constexpr char Xon = 0x11;

QByteArray IgcFile()
{
    return "AXBR123 Galileo\nHFDTE120709\nB1015324730006N01115012EA0100001001\n"
           "B1015334730016N01115022EA0100101002\nG1A2B3C4D\n";
}

flytecsim::PbrOptions OneFlight()
{
    flytecsim::PbrOptions o;
    o.Flights = 1;
    o.IgcFile = IgcFile();
    return o;
}

std::vector<TWpt> TwoWaypoints()
{
    return {wpttest::Waypoint("Ziel1", "Landeplatz", 47.5, 11.25, 1720),
            wpttest::Waypoint("Ziel2", "Landeplatz", 47.6, 11.3, 900)};
}

QByteArray Lines(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n')).toUtf8();
}

sweep::Outcome OfAnswer(const DeviceResult<PbrAnswer> &r)
{
    return sweep::Of(
        r, [](const PbrAnswer &a) { return Lines(a.Lines); }, [](const PbrAnswer &a) { return a.Incomplete; });
}

// Sentences sent: their count.
sweep::Outcome OfSend(const DeviceResult<PbrSendResult> &r)
{
    return sweep::Of(
        r, [](const PbrSendResult &s) { return QByteArray::number(s.Sent); },
        [](const PbrSendResult &s) { return s.Incomplete; });
}

sweep::Outcome OfBarograph(const DeviceResult<BarographAnswer> &r)
{
    return sweep::Of(
        r, [](const BarographAnswer &a) { return a.Bytes; }, [](const BarographAnswer &a) { return a.Missing() != 0; });
}

QByteArray LineCount(const QByteArray &digest)
{
    return QByteArray::number(digest.isEmpty() ? 0 : int(digest.count('\n')) + 1);
}

// ---- The read-out driver

struct GalileoRun : sweep::Run {
    GalileoRun(testkit::InstrumentLine &line, DevicePort &port, const flytecsim::PbrOptions &o = OneFlight())
        : sim(line, flytecsim::Kind::Galileo, o)
        , driver(port, FlytecLine::PbrReadOut)
    {
    }
    flytecsim::PbrInstrument sim;
    FlytecDriver driver;
};

struct Flytec6015Run : sweep::Run {
    Flytec6015Run(testkit::InstrumentLine &line, DevicePort &port, const flytecsim::PbrOptions &o = OneFlight())
        : sim(line, flytecsim::Kind::Flytec6015, o)
        , driver(port, FlytecLine::PbrReadOut)
    {
    }
    flytecsim::PbrInstrument sim;
    FlytecDriver driver;
};

struct Identify : GalileoRun {
    using GalileoRun::GalileoRun;
    sweep::Outcome run(OperationContext &ctx) override { return OfAnswer(driver.identify(ctx)); }
};

struct Identify6015 : Flytec6015Run {
    using Flytec6015Run::Flytec6015Run;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(
            driver.identify6015(ctx), [](const Flytec6015Answer &a) { return Lines(a.Lines); },
            [](const Flytec6015Answer &a) { return a.Incomplete; });
    }
};

struct GalileoTrackList : GalileoRun {
    using GalileoRun::GalileoRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfAnswer(driver.trackList(ctx, PbrInstrument::Galileo));
    }
};

struct Flytec6015TrackList : Flytec6015Run {
    Flytec6015TrackList(testkit::InstrumentLine &line, DevicePort &port)
        : Flytec6015Run(line, port, TwoFlights())
    {
    }
    static flytecsim::PbrOptions TwoFlights()
    {
        flytecsim::PbrOptions o = OneFlight();
        o.Flights = 2;
        return o;
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfAnswer(driver.trackList(ctx, PbrInstrument::Flytec6015));
    }
};

struct GalileoDownload : GalileoRun {
    using GalileoRun::GalileoRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfAnswer(driver.downloadTrack(ctx, PbrInstrument::Galileo, 0));
    }
};

struct Flytec6015Download : Flytec6015Run {
    using Flytec6015Run::Flytec6015Run;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfAnswer(driver.downloadTrack(ctx, PbrInstrument::Flytec6015, 0));
    }
};

template <GalileoList List>
struct ReadList : GalileoRun {
    ReadList(testkit::InstrumentLine &line, DevicePort &port)
        : GalileoRun(line, port)
    {
        sim.setWaypoints({"4730.000,N,01115.000,E,,ZIEL1  LANDEPLATZ,1720"});
    }
    sweep::Outcome run(OperationContext &ctx) override { return OfAnswer(driver.readList(ctx, List)); }
};

// The Compeo's airspace commands, with one airspace stored.
struct CompeoAirspaceRun : sweep::Run {
    CompeoAirspaceRun(testkit::InstrumentLine &line, DevicePort &port)
        : compeo(line, flytecsim::CompeoAirspaceOptions(), {Stored()})
        , driver(port, FlytecLine::PbrReadOut)
    {
    }
    static flytecsim::CompeoAirspace Stored()
    {
        flytecsim::CompeoAirspace a;
        a.Name = "TEST CTR         ";
        a.WarnDistance = "0100";
        a.Comment = "GND>FL95         ";
        return a;
    }
    flytecsim::CompeoAirspaceInstrument compeo;
    FlytecDriver driver;
};

struct ReadAirspaceList : CompeoAirspaceRun {
    using CompeoAirspaceRun::CompeoAirspaceRun;
    sweep::Outcome run(OperationContext &ctx) override { return OfAnswer(driver.readList(ctx, GalileoList::Airspaces)); }
};

struct AirspaceCounts : CompeoAirspaceRun {
    using CompeoAirspaceRun::CompeoAirspaceRun;
    sweep::Outcome run(OperationContext &ctx) override { return OfAnswer(driver.airspaceCounts(ctx)); }
};

struct EraseAllAirspaces : CompeoAirspaceRun {
    using CompeoAirspaceRun::CompeoAirspaceRun;
    sweep::Outcome run(OperationContext &ctx) override { return OfAnswer(driver.eraseAirspaces(ctx)); }
};

struct EraseNamedAirspace : CompeoAirspaceRun {
    using CompeoAirspaceRun::CompeoAirspaceRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfAnswer(driver.eraseAirspaces(ctx, {QStringLiteral("TEST CTR         ")}));
    }
};

// A command file goes out blind: its result is the lines sent; the answers
// that came meanwhile are shown as far as they came.
struct UploadCommandFile : GalileoRun {
    using GalileoRun::GalileoRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfSend(driver.uploadCommandFile(
            ctx, {QStringLiteral("$PBRSNP,"), QStringLiteral("; comment"), QStringLiteral("$PBRTL,")}));
    }
};

// The Compeo holds the line with XOFF at first and lets go 300 ms later.
struct HeldCompeo : GalileoRun {
    HeldCompeo(testkit::InstrumentLine &line, DevicePort &port)
        : GalileoRun(line, port)
    {
        sim.holdOff();
        line.send(QByteArray(1, Xon), 300);
    }
};

struct SendCompeoWaypoints : HeldCompeo {
    using HeldCompeo::HeldCompeo;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfSend(driver.sendWaypoints(ctx, PbrInstrument::Galileo, TwoWaypoints()));
    }
};

struct EraseCompeoWaypoints : HeldCompeo {
    using HeldCompeo::HeldCompeo;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(driver.eraseWaypointsAndRoutes(ctx, PbrInstrument::Galileo));
    }
};

// The 6015 answers nothing to a waypoint or an erase; a late line of an
// earlier answer comes in the middle.
struct Flytec6015WithLateLine : Flytec6015Run {
    Flytec6015WithLateLine(testkit::InstrumentLine &line, DevicePort &port)
        : Flytec6015Run(line, port)
    {
        line.send("No Data\r\n", 100);
    }
};

struct Send6015Waypoints : Flytec6015WithLateLine {
    using Flytec6015WithLateLine::Flytec6015WithLateLine;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(driver.sendWaypoints(ctx, PbrInstrument::Flytec6015, TwoWaypoints()),
                         [](const PbrSendResult &r) { return QByteArray::number(r.Sent); });
    }
};

struct Erase6015Waypoints : Flytec6015WithLateLine {
    using Flytec6015WithLateLine::Flytec6015WithLateLine;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(driver.eraseWaypointsAndRoutes(ctx, PbrInstrument::Flytec6015));
    }
};

struct ReadBackCompeo : GalileoRun {
    ReadBackCompeo(testkit::InstrumentLine &line, DevicePort &port)
        : GalileoRun(line, port)
    {
        sim.setWaypoints({"4730.000,N,01115.000,E,,ZIEL1  LANDEPLATZ,1720"});
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfAnswer(driver.readBackWaypoints(ctx, PbrInstrument::Galileo));
    }
};

struct ReadBack6015 : Flytec6015Run {
    ReadBack6015(testkit::InstrumentLine &line, DevicePort &port)
        : Flytec6015Run(line, port)
    {
        sim.setWaypoints({"Ziel1 Landeplatz;N  47'30.000;E  11'15.000;  1720;   400",
                          "Ziel2 Landeplatz;N  47'36.000;E  11'18.000;   900;   400"});
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfAnswer(driver.readBackWaypoints(ctx, PbrInstrument::Flytec6015));
    }
};

QStringList AirspaceSentences()
{
    const QString h = QStringLiteral("$PBRCTRW,003,");
    return {h + QStringLiteral("000,TEST CTR         ,0100"), h + QStringLiteral("001,Kommentar        "),
            h + QStringLiteral("002,P,4730.000,N,01115.000,E")};
}

struct SendAirspaceSentences : CompeoAirspaceRun {
    using CompeoAirspaceRun::CompeoAirspaceRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(
            driver.sendAirspaceSentences(ctx, AirspaceSentences()),
            [](const PbrSendResult &r) { return QByteArray::number(r.Sent) + '\n' + Lines(r.Answers); },
            [](const PbrSendResult &r) { return r.Incomplete; });
    }
};

// ---- Barographs and the memo dump

QByteArray FlytecMemory()
{
    QByteArray memory(8191, '\0');
    flytecsim::PutSamples(memory, 100, {1000, 1001, 1002, 1003});
    return memory;
}

std::vector<Flight> OneBaroFlight()
{
    Flight f;
    f.StartAddress = 100;
    f.EndAddress = 107;
    f.Flags = 0x81;
    return {f};
}

struct BarographRun : sweep::Run {
    BarographRun(testkit::InstrumentLine &line, DevicePort &port, bool iqOne)
        : sim(line, Options(iqOne),
              iqOne ? flytecsim::IqOneHeaderAnswer(OneBaroFlight()) : flytecsim::FlytecHeader(OneBaroFlight(), 1),
              iqOne ? QByteArray(flytecsim::iqone::MemorySize, '\x5A') : FlytecMemory())
        , driver(port, FlytecLine::Barograph)
    {
    }
    static flytecsim::BarographOptions Options(bool iqOne)
    {
        flytecsim::BarographOptions o;
        o.IqOne = iqOne;
        return o;
    }
    flytecsim::BarographInstrument sim;
    FlytecDriver driver;
};

struct IdentifyIqOne : BarographRun {
    IdentifyIqOne(testkit::InstrumentLine &line, DevicePort &port)
        : BarographRun(line, port, true)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(driver.identifyBarograph(ctx), [](const BarographIdentity &id) {
            return id.Model.toLatin1() + '\n' + QByteArray::number(id.SerialNumber);
        });
    }
};

template <BarographModel Model>
struct BarographHeader : BarographRun {
    BarographHeader(testkit::InstrumentLine &line, DevicePort &port)
        : BarographRun(line, port, Model == BarographModel::IqOne)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override { return OfBarograph(driver.readBarographHeader(ctx, Model)); }
};

template <BarographModel Model>
struct BarographMemory : BarographRun {
    BarographMemory(testkit::InstrumentLine &line, DevicePort &port)
        : BarographRun(line, port, Model == BarographModel::IqOne)
    {
    }
    static int Expected() { return Model == BarographModel::IqOne ? flytecsim::iqone::DumpAnswer : 8191 + 2; }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfBarograph(driver.readBarographMemory(ctx, Model, Expected()));
    }
};

QByteArray SmallMemoDump()
{
    flytecsim::MemoFlightData data;
    data.Altitudes = {1000, 1010, 1020, 1030};
    data.Speeds = {30, 31, 32, 33};
    return flytecsim::MemoDump(data);
}

// The instrument sends its dump by itself once its Memo key is held.
struct MemoDump : sweep::Run {
    MemoDump(testkit::InstrumentLine &line, DevicePort &port)
        : driver(port, FlytecLine::MemoMode)
    {
        line.send(SmallMemoDump(), 10);
    }
    sweep::Outcome run(OperationContext &ctx) override { return OfBarograph(driver.receiveMemoDump(ctx)); }
    FlytecDriver driver;
};

// ---- The port search: the instrument on port 1, nothing on the others

// The sweep's port under the number the search opens, without owning it.
struct PortSearch : sweep::Run {
    PortSearch(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line, {}, flytecsim::FlytecHeader(OneBaroFlight(), 1, 815), FlytecMemory())
        , m_port(port)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        const FlytecPortOpener open = [this](int number) -> std::unique_ptr<DevicePort> {
            if (number != 1)
                return nullptr;
            return std::make_unique<sweep::BorrowedPort>(m_port);
        };
        return sweep::Of(FindFlytecPort(ctx, QStringLiteral("Flytec Vario"), open), [](const FlytecPortSearch &f) {
            return QByteArray::number(f.Port) + ':' + QByteArray::number(f.SerialNumber);
        });
    }
    flytecsim::BarographInstrument sim;
    DevicePort &m_port;
};

// ---- The uploads

// An upload operation whose result is its memo lines.
sweep::Outcome WithMemo(const DeviceStatus &status, const QStringList &memo)
{
    sweep::Outcome o = sweep::Of(status);
    if (o.Ok)
        o.Digest = Lines(memo);
    return o;
}

template <class Upload, flytecsim::Kind Kind>
struct WaypointUploadRun : sweep::Run {
    WaypointUploadRun(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line, Kind, OneFlight())
        , upload(port, UploadListener())
    {
    }
    // The context's messages are the upload's memo lines.
    void listen(OperationContext &ctx)
    {
        ctx.onMessage = [this](const QString &line) { memo << line; };
    }
    flytecsim::PbrInstrument sim;
    Upload upload;
    QStringList memo;
};

template <class Upload, flytecsim::Kind Kind>
struct UploadIdentify : WaypointUploadRun<Upload, Kind> {
    using WaypointUploadRun<Upload, Kind>::WaypointUploadRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        this->listen(ctx);
        return WithMemo(this->upload.identify(ctx), this->memo);
    }
};

template <class Upload, flytecsim::Kind Kind>
struct UploadSend : WaypointUploadRun<Upload, Kind> {
    using WaypointUploadRun<Upload, Kind>::WaypointUploadRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        this->listen(ctx);
        return WithMemo(this->upload.send(ctx, TwoWaypoints()), this->memo);
    }
};

template <class Upload, flytecsim::Kind Kind>
struct UploadReadBack : WaypointUploadRun<Upload, Kind> {
    UploadReadBack(testkit::InstrumentLine &line, DevicePort &port)
        : WaypointUploadRun<Upload, Kind>(line, port)
    {
        // An empty Compeo lists nothing, which cannot be told from a list
        // that stops before its first line: its subject has none stored
        // (the driver's read-back is swept with a list).
        if (Kind == flytecsim::Kind::Flytec6015)
            this->sim.setWaypoints({"-42 Pilot       ;N  47'30.000;E  11'15.000;     0;   400",
                                    "Ziel1 Landeplatz;N  47'36.000;E  11'18.000;   900;   400"});
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        this->listen(ctx);
        return sweep::Of(this->upload.readBack(ctx), [this](const ReadBackTally &t) {
            return QByteArray::number(t.WptReadCount) + ':' + QByteArray::number(t.PilotIdCount) + '\n'
                   + Lines(this->memo);
        });
    }
};

struct CompeoUploadErase : WaypointUploadRun<CompeoWaypointUpload, flytecsim::Kind::Galileo> {
    CompeoUploadErase(testkit::InstrumentLine &line, DevicePort &port)
        : WaypointUploadRun(line, port)
    {
        sim.holdOff();
        line.send(QByteArray(1, Xon), 300);
    }
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.erase(ctx)); }
};

struct Flytec6015UploadErase : WaypointUploadRun<Flytec6015WaypointUpload, flytecsim::Kind::Flytec6015> {
    Flytec6015UploadErase(testkit::InstrumentLine &line, DevicePort &port)
        : WaypointUploadRun(line, port)
    {
        line.send("No Data\r\n", 100);
    }
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.erase(ctx)); }
};

sweep::Outcome OfAirspace(const DeviceResult<PbrAirspaceAnswer> &r)
{
    return sweep::Of(
        r, [](const PbrAirspaceAnswer &a) { return Lines(a.Sent + a.Answers); },
        [](const PbrAirspaceAnswer &a) { return a.Incomplete; });
}

struct AirspaceUploadRun : sweep::Run {
    AirspaceUploadRun(testkit::InstrumentLine &line, DevicePort &port)
        : compeo(line, flytecsim::CompeoAirspaceOptions(), {CompeoAirspaceRun::Stored()})
        , upload(port, UploadListener(), true)
    {
    }
    flytecsim::CompeoAirspaceInstrument compeo;
    PbrAirspaceUpload upload;
};

struct AirspaceUploadSend : AirspaceUploadRun {
    using AirspaceUploadRun::AirspaceUploadRun;
    sweep::Outcome run(OperationContext &ctx) override { return OfAirspace(upload.send(ctx, AirspaceSentences())); }
};

struct AirspaceUploadList : AirspaceUploadRun {
    using AirspaceUploadRun::AirspaceUploadRun;
    sweep::Outcome run(OperationContext &ctx) override { return OfAirspace(upload.list(ctx)); }
};

struct AirspaceUploadCounts : AirspaceUploadRun {
    using AirspaceUploadRun::AirspaceUploadRun;
    sweep::Outcome run(OperationContext &ctx) override { return OfAirspace(upload.counts(ctx)); }
};

struct AirspaceUploadEraseAll : AirspaceUploadRun {
    using AirspaceUploadRun::AirspaceUploadRun;
    sweep::Outcome run(OperationContext &ctx) override { return OfAirspace(upload.erase(ctx)); }
};

struct AirspaceUploadEraseNamed : AirspaceUploadRun {
    using AirspaceUploadRun::AirspaceUploadRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfAirspace(upload.erase(ctx, {QStringLiteral("TEST CTR         ")}));
    }
};

constexpr int PbrBaud = 57600;
constexpr int BaroBaud = 9600;

// A conversation on the read-out line, which waits as long for an answer
// that does not come as it goes on under unrelated sentences.
sweep::Limits Pbr(int limitMs)
{
    return sweep::Limits(limitMs).idleBaud(PbrBaud);
}

// Answers without a checksum of their own: a changed byte may change a value
// unnoticed, as long as the count of their lines stays.
sweep::Limits Unchecked(sweep::Limits limits)
{
    return limits.valuesUnchecked(LineCount);
}

// A binary answer of `bytes` on the barograph line, ended by `quietMs` of
// quiet, without a checksum.
sweep::Limits Binary(int quietMs, int bytes)
{
    return sweep::Limits(quietMs, FillLimitMs(bytes, quietMs)).idleBaud(BaroBaud).valuesUnchecked();
}

using CompeoUpload = CompeoWaypointUpload;
using Flytec6015Upload = Flytec6015WaypointUpload;
constexpr flytecsim::Kind Galileo = flytecsim::Kind::Galileo;
constexpr flytecsim::Kind F6015 = flytecsim::Kind::Flytec6015;

const sweep::Registrar registrar({
    // Read-out commands: the answer begins within 500 ms and ends after its
    // quiet time; lines of other sentences do not hold it open.
    sweep::Make<Identify>("FlytecDriver", "identify", Pbr(GalileoLimitMs)),
    sweep::Make<Identify6015>("FlytecDriver", "identify6015", Unchecked(Pbr(Flytec6015LimitMs))),
    sweep::Make<GalileoTrackList>("FlytecDriver", "trackList", Pbr(GalileoLimitMs), "Galileo"),
    sweep::Make<Flytec6015TrackList>("FlytecDriver", "trackList", Unchecked(Pbr(Flytec6015LimitMs)), "6015"),
    sweep::Make<GalileoDownload>("FlytecDriver", "downloadTrack", Unchecked(Pbr(GalileoLimitMs)), "Galileo"),
    sweep::Make<Flytec6015Download>("FlytecDriver", "downloadTrack", Unchecked(Pbr(Flytec6015LimitMs)), "6015"),
    sweep::Make<ReadList<GalileoList::Waypoints>>("FlytecDriver", "readList", Pbr(GalileoLimitMs), "waypoints"),
    sweep::Make<ReadList<GalileoList::Routes>>("FlytecDriver", "readList", Pbr(GalileoLimitMs), "routes"),
    sweep::Make<ReadAirspaceList>("FlytecDriver", "readList", Pbr(GalileoLimitMs), "airspaces"),
    sweep::Make<AirspaceCounts>("FlytecDriver", "airspaceCounts", Pbr(GalileoLimitMs)),
    sweep::Make<EraseAllAirspaces>("FlytecDriver", "eraseAirspaces", Pbr(AirspaceDeleteMs + 100), "all"),
    sweep::Make<EraseNamedAirspace>("FlytecDriver", "eraseAirspaces", Pbr(GalileoLimitMs), "named"),
    // A command file: its lines 0.2 s apart whatever the instrument says.
    sweep::Make<UploadCommandFile>("FlytecDriver", "uploadCommandFile", Pbr(2 * FilePauseMs)),
    // Waypoints and erases: the Compeo holds the line with XOFF and lets go
    // (held for good: the upload windows' bound); the 6015 answers nothing
    // and hears a late line meanwhile.
    sweep::Make<SendCompeoWaypoints>("FlytecDriver", "sendWaypoints", Pbr(UploadBoundMs + 100), "Compeo"),
    sweep::Make<Send6015Waypoints>("FlytecDriver", "sendWaypoints", Pbr(2 * Flytec6015WaypointMs), "6015"),
    sweep::Make<ReadBackCompeo>("FlytecDriver", "readBackWaypoints", Pbr(GalileoLimitMs), "Compeo"),
    sweep::Make<ReadBack6015>("FlytecDriver", "readBackWaypoints", Unchecked(Pbr(Flytec6015LimitMs)), "6015"),
    sweep::Make<EraseCompeoWaypoints>("FlytecDriver", "eraseWaypointsAndRoutes", Pbr(UploadBoundMs + 100), "Compeo"),
    sweep::Make<Erase6015Waypoints>("FlytecDriver", "eraseWaypointsAndRoutes", Pbr(Flytec6015EraseMs), "6015"),
    sweep::Make<SendAirspaceSentences>("FlytecDriver", "sendAirspaceSentences",
                                       Pbr(3 * CompeoPauseMs + PbrQuietMs + 10)),
    // Barographs and the memo dump: binary answers without a checksum.
    sweep::Make<IdentifyIqOne>("FlytecDriver", "identifyBarograph",
                               Unchecked(sweep::Limits(IdentificationMs).idleBaud(BaroBaud))),
    sweep::Make<BarographHeader<BarographModel::Flytec40xx>>("FlytecDriver", "readBarographHeader",
                                                             Binary(BarographQuietMs, 513), "40xx"),
    sweep::Make<BarographHeader<BarographModel::IqOne>>("FlytecDriver", "readBarographHeader",
                                                        Binary(BarographQuietMs, 1281), "IQ one+"),
    sweep::Make<BarographMemory<BarographModel::Flytec40xx>>("FlytecDriver", "readBarographMemory",
                                                             Binary(BarographQuietMs, 8193), "40xx"),
    sweep::Make<BarographMemory<BarographModel::IqOne>>("FlytecDriver", "readBarographMemory",
                                                        Binary(BarographQuietMs, flytecsim::iqone::DumpAnswer),
                                                        "IQ one+"),
    // The dump's length field, read from unrelated sentences, can ask for
    // up to 0x7A7A + 7 bytes.
    sweep::Make<MemoDump>("FlytecDriver", "receiveMemoDump", Binary(MemoQuietMs, 0x7A7A + 7)),
    sweep::Make<PortSearch>("FindFlytecPort", "search",
                            sweep::Limits(SearchMs).valuesUnchecked([](const QByteArray &) { return QByteArray(); })),
    // The uploads: the question who is there may take the upload windows'
    // bound to begin; then as the driver's commands.
    sweep::Make<UploadIdentify<CompeoUpload, Galileo>>("CompeoWaypointUpload", "identify", Pbr(UploadBoundMs + 100)),
    sweep::Make<UploadSend<CompeoUpload, Galileo>>("CompeoWaypointUpload", "send", Pbr(UploadBoundMs + 100)),
    sweep::Make<UploadReadBack<CompeoUpload, Galileo>>("CompeoWaypointUpload", "readBack", Pbr(UploadBoundMs + 100)),
    sweep::Make<CompeoUploadErase>("CompeoWaypointUpload", "erase", Pbr(UploadBoundMs + 100)),
    sweep::Make<UploadIdentify<Flytec6015Upload, F6015>>("Flytec6015WaypointUpload", "identify",
                                                         Unchecked(Pbr(UploadBoundMs + 100))),
    sweep::Make<UploadSend<Flytec6015Upload, F6015>>("Flytec6015WaypointUpload", "send", Pbr(UploadBoundMs + 100)),
    sweep::Make<UploadReadBack<Flytec6015Upload, F6015>>("Flytec6015WaypointUpload", "readBack",
                                                         Unchecked(Pbr(Flytec6015LimitMs))),
    sweep::Make<Flytec6015UploadErase>("Flytec6015WaypointUpload", "erase", Pbr(Flytec6015EraseMs)),
    sweep::Make<AirspaceUploadSend>("PbrAirspaceUpload", "send", Pbr(3 * CompeoPauseMs + PbrQuietMs + 10)),
    sweep::Make<AirspaceUploadList>("PbrAirspaceUpload", "list", Pbr(GalileoLimitMs)),
    sweep::Make<AirspaceUploadCounts>("PbrAirspaceUpload", "counts", Pbr(GalileoLimitMs)),
    sweep::Make<AirspaceUploadEraseAll>("PbrAirspaceUpload", "erase", Pbr(AirspaceDeleteMs + 100), "all"),
    sweep::Make<AirspaceUploadEraseNamed>("PbrAirspaceUpload", "erase", Pbr(GalileoLimitMs), "named"),
});

} // namespace
