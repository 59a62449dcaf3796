// The Bräuniger and Flytec operations in the drivers' fault sweep: the
// Galileo/Compeo/5030 and 6015 conversations, the barographs, the memo dump,
// the port search and the uploads of waypoints and airspaces, each against
// its simulated instrument with a small answer. What the undisturbed run
// gives is what the simulator answers (answerTo) and holds (holdings).

#include "faultyline.h"
#include "sweep.h"

#include "mainprogram/instruments/flytec/barographmemory.h"
#include "mainprogram/instruments/flytec/comfind.h"
#include "mainprogram/instruments/flytec/flytecdriver.h"
#include "mainprogram/instruments/flytec/flytecupload.h"
#include "mainprogram/instruments/flytec/memodump.h"
#include "varios/sims/flytecsim.h"
#include "varios/upload/wptlisttestkit.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <cmath>

namespace {

using flytecsim::Flight;

// ---- Time limits of the instruments' own descriptions

// A command's answer must begin within 500 ms; it ends once the line has
// been quiet for 6.0E-6 days, looked at every 100 ms (Galileo) or 10 ms
// (6015).
constexpr int AnswerMs = 500;
constexpr int PbrQuietMs = 519;
constexpr int GalileoLimitMs = PbrQuietMs + 100;
// An answer after the command's 500 ms.
constexpr int LateAnswerMs = 800;
constexpr int Flytec6015LimitMs = PbrQuietMs + 10;
// The airspace deletion is given 3 s, as a command file waits after it; a
// command file's lines go 0.2 s apart.
constexpr int AirspaceDeleteMs = 3000;
constexpr int FilePauseMs = 200;
// The 6015 takes a waypoint every 0.5 s and its routes' erase 1 s before
// the waypoints'.
constexpr int Flytec6015WaypointMs = 500;
constexpr int Flytec6015EraseMs = 1000;
// Where the upload windows wait for the instrument without a limit of their
// own (the question who is there, an XOFF without XON), the bound they set
// themselves.
constexpr int UploadBoundMs = 10000;
// The Compeo holds the line with XOFF while it stores a waypoint or erases,
// shorter than the 50 ms it is given per sentence.
constexpr int CompeoStoreMs = 20;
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

// The instrument's own file, which the read-out keeps as it comes: over
// midnight UTC, in the south-west below the sea and beside the north pole
// and the date line at the highest height a fix may have.
QByteArray IgcFile()
{
    return "AXBR123 Galileo\nHFDTE311225\nB2359583330000S07015000WA-0012-0035\n"
           "B0000028959999N17959999EA2000020000\nG1A2B3C4D\n";
}

flytecsim::PbrOptions OneFlight()
{
    flytecsim::PbrOptions o;
    o.Flights = 1;
    o.IgcFile = IgcFile();
    o.StoreMs = CompeoStoreMs;
    return o;
}

// A waypoint in the south-west below the sea, one beside the north pole and
// the date line as high as the Compeo's four digits go.
std::vector<TWpt> TwoWaypoints()
{
    return {wpttest::Waypoint("Ziel1", "Landeplatz", -33.5, -70.25, -12),
            wpttest::Waypoint("Ziel2", "Landeplatz", 89.99, 179.99, 9999)};
}

// The two waypoints as each instrument stores them (its waypoint table):
// the Compeo's altitude digits hold no sign (a height below the sea goes
// as 0), the 6015's number does.
const sweep::Holdings CompeoTwoWaypoints{
    {"waypoint ZIEL1  LANDEPLATZ", "3330.000,S,07015.000,W,,ZIEL1  LANDEPLATZ,0000"},
    {"waypoint ZIEL2  LANDEPLATZ", "8959.400,N,17959.400,E,,ZIEL2  LANDEPLATZ,9999"}};
const QList<QByteArray> Flytec6015TwoWaypoints{"Ziel1 Landeplatz;S  33'30.000;W  70'15.000;   -12;   400",
                                               "Ziel2 Landeplatz;N  89'59.400;E 179'59.400;  9999;   400"};
const sweep::Holdings Flytec6015TwoWaypointsHeld{{"waypoint Ziel1 Landeplatz", Flytec6015TwoWaypoints[0]},
                                                 {"waypoint Ziel2 Landeplatz", Flytec6015TwoWaypoints[1]}};

QByteArray Lines(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n')).toUtf8();
}

// An answer of CR LF lines as the driver gives its lines.
QByteArray LinesOf(const QByteArray &answer)
{
    QByteArray lines = answer;
    if (lines.endsWith("\r\n"))
        lines.chop(2);
    return lines.replace("\r\n", "\n");
}

// The holdings without the items whose names begin so.
sweep::Holdings Without(sweep::Holdings h, const QList<QByteArray> &prefixes)
{
    h.removeIf([&](const auto &item) {
        for (const QByteArray &p : prefixes)
            if (item.key().startsWith(p))
                return true;
        return false;
    });
    return h;
}

sweep::Holdings With(sweep::Holdings h, const sweep::Holdings &added)
{
    h.insert(added);
    return h;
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

template <flytecsim::Kind Kind>
struct PbrSim : sweep::Run {
    PbrSim(testkit::InstrumentLine &line, const flytecsim::PbrOptions &o = OneFlight())
        : sim(line, Kind, o)
    {
    }
    std::optional<sweep::Holdings> instrument() const override { return sim.holdings(); }
    // The result `digest`, the instrument as it is now.
    sweep::Expected unchanged(const QByteArray &digest) const { return {digest, sim.holdings()}; }
    // The answer to `command` as the driver's lines, the instrument as it is.
    sweep::Expected answer(const QByteArray &command) const { return unchanged(LinesOf(sim.answerTo(command))); }
    // The waypoints and routes erased, the rest as it is.
    sweep::Expected erased() const { return {{}, Without(sim.holdings(), {"waypoint ", "route "})}; }
    flytecsim::PbrInstrument sim;
};

template <flytecsim::Kind Kind>
struct PbrRun : PbrSim<Kind> {
    PbrRun(testkit::InstrumentLine &line, DevicePort &port, const flytecsim::PbrOptions &o = OneFlight())
        : PbrSim<Kind>(line, o)
        , driver(port, FlytecLine::PbrReadOut)
    {
    }
    FlytecDriver driver;
};
using GalileoRun = PbrRun<flytecsim::Kind::Galileo>;
using Flytec6015Run = PbrRun<flytecsim::Kind::Flytec6015>;

struct Identify : GalileoRun {
    using GalileoRun::GalileoRun;
    sweep::Outcome run(OperationContext &ctx) override { return OfAnswer(driver.identify(ctx)); }
    std::optional<sweep::Expected> expected() const override { return answer("$PBRSNP,"); }
};

// The Compeo answers after the 500 ms its command gives it: the answer that
// then comes is taken as the command's.
struct LateIdentify : GalileoRun {
    LateIdentify(testkit::InstrumentLine &line, DevicePort &port)
        : GalileoRun(line, port)
    {
        sim.setAnswerDelay(LateAnswerMs);
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        const DeviceResult<PbrAnswer> inTime = driver.identify(ctx);
        if (!driver.awaitsLateAnswer())
            return OfAnswer(inTime);
        return OfAnswer(driver.lateAnswer(ctx));
    }
    std::optional<sweep::Expected> expected() const override { return answer("$PBRSNP,"); }
};

struct Identify6015 : Flytec6015Run {
    using Flytec6015Run::Flytec6015Run;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(
            driver.identify6015(ctx), [](const Flytec6015Answer &a) { return Lines(a.Lines); },
            [](const Flytec6015Answer &a) { return a.Incomplete; });
    }
    std::optional<sweep::Expected> expected() const override
    {
        return unchanged(LinesOf(sim.answerTo("ACT_BD_00") + sim.answerTo("RPA_00") + sim.answerTo("RPA_02")));
    }
};

struct GalileoTrackList : GalileoRun {
    using GalileoRun::GalileoRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfAnswer(driver.trackList(ctx, PbrInstrument::Galileo));
    }
    std::optional<sweep::Expected> expected() const override { return answer("$PBRTL,"); }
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
    std::optional<sweep::Expected> expected() const override { return answer("ACT_20_00"); }
};

struct GalileoDownload : GalileoRun {
    using GalileoRun::GalileoRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfAnswer(driver.downloadTrack(ctx, PbrInstrument::Galileo, 0));
    }
    std::optional<sweep::Expected> expected() const override { return answer("$PBRTR,00"); }
};

struct Flytec6015Download : Flytec6015Run {
    using Flytec6015Run::Flytec6015Run;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfAnswer(driver.downloadTrack(ctx, PbrInstrument::Flytec6015, 0));
    }
    std::optional<sweep::Expected> expected() const override { return answer("ACT_21_00"); }
};

const QByteArray CompeoZiel1 = "4730.000,N,01115.000,E,,ZIEL1  LANDEPLATZ,1720";

template <GalileoList List>
struct ReadList : GalileoRun {
    ReadList(testkit::InstrumentLine &line, DevicePort &port)
        : GalileoRun(line, port)
    {
        sim.setWaypoints({CompeoZiel1});
    }
    sweep::Outcome run(OperationContext &ctx) override { return OfAnswer(driver.readList(ctx, List)); }
    std::optional<sweep::Expected> expected() const override
    {
        return answer(List == GalileoList::Waypoints ? "$PBRWPS," : "$PBRRTS,");
    }
};

// The Compeo's airspace commands, with one airspace stored.
struct CompeoAirspaceSim : sweep::Run {
    explicit CompeoAirspaceSim(testkit::InstrumentLine &line,
                               const flytecsim::CompeoAirspaceOptions &o = flytecsim::CompeoAirspaceOptions())
        : compeo(line, o, {Stored()})
    {
    }
    // Taking sentences, the Compeo holds the line with XOFF after the first
    // and acknowledges it while it holds the line.
    static flytecsim::CompeoAirspaceOptions Taking()
    {
        flytecsim::CompeoAirspaceOptions o;
        o.XoffAfter = 1;
        o.XonAfterMs = 100;
        o.AnswerDelayMs = 70;
        return o;
    }
    static flytecsim::CompeoAirspace Stored()
    {
        flytecsim::CompeoAirspace a;
        a.Name = "TEST CTR         ";
        a.WarnDistance = "0100";
        a.Comment = "GND>FL95         ";
        return a;
    }
    std::optional<sweep::Holdings> instrument() const override { return compeo.holdings(); }
    // The answer to `sentence`, the instrument as it is.
    sweep::Expected answer(const QByteArray &sentence) const
    {
        return {LinesOf(compeo.answerTo(sentence)), compeo.holdings()};
    }
    static QByteArray Acknowledged() { return LinesOf(flytecsim::CompeoAirspaceInstrument::Sentence("$PBRANS,1")); }
    // An erase acknowledged, and the airspaces whose names begin so gone.
    sweep::Expected erasing(const QByteArray &names) const
    {
        return {Acknowledged(), Without(compeo.holdings(), {"airspace " + names})};
    }
    flytecsim::CompeoAirspaceInstrument compeo;
};

struct CompeoAirspaceRun : CompeoAirspaceSim {
    CompeoAirspaceRun(testkit::InstrumentLine &line, DevicePort &port,
                      const flytecsim::CompeoAirspaceOptions &o = flytecsim::CompeoAirspaceOptions())
        : CompeoAirspaceSim(line, o)
        , driver(port, FlytecLine::PbrReadOut)
    {
    }
    FlytecDriver driver;
};

struct ReadAirspaceList : CompeoAirspaceRun {
    using CompeoAirspaceRun::CompeoAirspaceRun;
    sweep::Outcome run(OperationContext &ctx) override { return OfAnswer(driver.readList(ctx, GalileoList::Airspaces)); }
    std::optional<sweep::Expected> expected() const override { return answer("$PBRCTR,"); }
};

struct AirspaceCounts : CompeoAirspaceRun {
    using CompeoAirspaceRun::CompeoAirspaceRun;
    sweep::Outcome run(OperationContext &ctx) override { return OfAnswer(driver.airspaceCounts(ctx)); }
    std::optional<sweep::Expected> expected() const override { return answer("$PBRCTRI,"); }
};

struct EraseAllAirspaces : CompeoAirspaceRun {
    using CompeoAirspaceRun::CompeoAirspaceRun;
    sweep::Outcome run(OperationContext &ctx) override { return OfAnswer(driver.eraseAirspaces(ctx)); }
    std::optional<sweep::Expected> expected() const override { return erasing(""); }
};

struct EraseNamedAirspace : CompeoAirspaceRun {
    using CompeoAirspaceRun::CompeoAirspaceRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfAnswer(driver.eraseAirspaces(ctx, {QStringLiteral("TEST CTR         ")}));
    }
    std::optional<sweep::Expected> expected() const override { return erasing("TEST CTR"); }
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
    std::optional<sweep::Expected> expected() const override { return unchanged("2"); }
};

// The Compeo holds the line with XOFF while it stores each waypoint.
struct SendCompeoWaypoints : GalileoRun {
    using GalileoRun::GalileoRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfSend(driver.sendWaypoints(ctx, PbrInstrument::Galileo, TwoWaypoints()));
    }
    std::optional<sweep::Expected> expected() const override
    {
        return sweep::Expected{"2", With(sim.holdings(), CompeoTwoWaypoints)};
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
    std::optional<sweep::Expected> expected() const override
    {
        return sweep::Expected{"2", With(sim.holdings(), Flytec6015TwoWaypointsHeld)};
    }
};

// Erases take the waypoints and routes the instrument holds.
struct EraseCompeoWaypoints : GalileoRun {
    EraseCompeoWaypoints(testkit::InstrumentLine &line, DevicePort &port)
        : GalileoRun(line, port)
    {
        sim.setWaypoints({CompeoZiel1});
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(driver.eraseWaypointsAndRoutes(ctx, PbrInstrument::Galileo));
    }
    std::optional<sweep::Expected> expected() const override { return erased(); }
};

struct Erase6015Waypoints : Flytec6015WithLateLine {
    Erase6015Waypoints(testkit::InstrumentLine &line, DevicePort &port)
        : Flytec6015WithLateLine(line, port)
    {
        sim.setWaypoints(Flytec6015TwoWaypoints);
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(driver.eraseWaypointsAndRoutes(ctx, PbrInstrument::Flytec6015));
    }
    std::optional<sweep::Expected> expected() const override { return erased(); }
};

struct ReadBackCompeo : GalileoRun {
    ReadBackCompeo(testkit::InstrumentLine &line, DevicePort &port)
        : GalileoRun(line, port)
    {
        sim.setWaypoints({CompeoZiel1});
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfAnswer(driver.readBackWaypoints(ctx, PbrInstrument::Galileo));
    }
    std::optional<sweep::Expected> expected() const override { return answer("$PBRWPS,"); }
};

struct ReadBack6015 : Flytec6015Run {
    ReadBack6015(testkit::InstrumentLine &line, DevicePort &port)
        : Flytec6015Run(line, port)
    {
        sim.setWaypoints(Flytec6015TwoWaypoints);
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfAnswer(driver.readBackWaypoints(ctx, PbrInstrument::Flytec6015));
    }
    // The stored lines, without the list's end line.
    std::optional<sweep::Expected> expected() const override { return unchanged(Flytec6015TwoWaypoints.join('\n')); }
};

// A third airspace, "NEU CTR", of one point in the south-west.
QStringList AirspaceSentences()
{
    const QString h = QStringLiteral("$PBRCTRW,003,");
    return {h + QStringLiteral("000,NEU CTR          ,0100"), h + QStringLiteral("001,Kommentar        "),
            h + QStringLiteral("002,P,3330.000,S,07015.000,W")};
}
// How the Compeo keeps it.
const sweep::Holdings NewAirspace{{"airspace NEU CTR", "0100|Kommentar        |P,3330.000,S,07015.000,W"}};

struct SendAirspaceSentences : CompeoAirspaceRun {
    SendAirspaceSentences(testkit::InstrumentLine &line, DevicePort &port)
        : CompeoAirspaceRun(line, port, Taking())
    {
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(
            driver.sendAirspaceSentences(ctx, AirspaceSentences()),
            [](const PbrSendResult &r) { return QByteArray::number(r.Sent) + '\n' + Lines(r.Answers); },
            [](const PbrSendResult &r) { return r.Incomplete; });
    }
    // Each sentence acknowledged.
    std::optional<sweep::Expected> expected() const override
    {
        const QByteArray ack = Acknowledged();
        return sweep::Expected{"3\n" + ack + '\n' + ack + '\n' + ack, With(compeo.holdings(), NewAirspace)};
    }
};

// ---- Barographs and the memo dump

// The 40xx's samples: altitudes of 15 bits (a height below the sea cannot
// be recorded) from the lowest to the highest, the high byte's spare bit
// set once.
const std::vector<int> BaroAltitudes = {0, 32767, 1, 32766};
QByteArray FlytecMemory()
{
    QByteArray memory(8191, '\0');
    flytecsim::PutSamples(memory, 100, BaroAltitudes);
    memory[101] = char(memory[101] | 0x80);
    return memory;
}

// A digest of a fixed length for what a read-out decodes from an answer
// without a checksum: a changed byte may change a value, but not the
// answer's length.
QByteArray Hashed(const QByteArray &decoded)
{
    return QCryptographicHash::hash(decoded, QCryptographicHash::Md5).toHex();
}

// The altitudes of the flight's samples as the barograph window takes them
// from a 40xx memory.
QByteArray SamplesText(const std::vector<int> &altitudes)
{
    QByteArray text;
    for (const int a : altitudes)
        text += QByteArray::number(a) + ' ';
    return text;
}
QByteArray DecodedSamples(const QByteArray &memory)
{
    BaroDirectoryEntry flight;
    flight.Usable = flight.Valid = flight.Choosable = true;
    flight.StartAddress = 100;
    flight.EndAddress = 107;
    const BaroSamples samples = RingSamples(memory.left(8191), 8191, flight);
    return SamplesText({samples.Altitude.begin(), samples.Altitude.end()});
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
    std::optional<sweep::Holdings> instrument() const override { return sim.holdings(); }
    sweep::Expected answer(const QByteArray &command) const { return {sim.answerTo(command), sim.holdings()}; }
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
            return Digest(id.Model.toLatin1(), id.SerialNumber);
        });
    }
    static QByteArray Digest(const QByteArray &model, int serial)
    {
        return model + '\n' + QByteArray::number(serial).rightJustified(5, '0');
    }
    // The model word with its blank, and the five digits after it.
    std::optional<sweep::Expected> expected() const override
    {
        const QByteArray text = sim.answerTo("A0000BD");
        const qsizetype blank = text.indexOf(' ');
        return sweep::Expected{Digest(text.left(blank + 1), text.mid(blank + 1, 5).toInt()), sim.holdings()};
    }
};

template <BarographModel Model>
struct BarographHeader : BarographRun {
    BarographHeader(testkit::InstrumentLine &line, DevicePort &port)
        : BarographRun(line, port, Model == BarographModel::IqOne)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override { return OfBarograph(driver.readBarographHeader(ctx, Model)); }
    std::optional<sweep::Expected> expected() const override { return answer("A000085"); }
};

template <BarographModel Model>
struct BarographMemory : BarographRun {
    BarographMemory(testkit::InstrumentLine &line, DevicePort &port)
        : BarographRun(line, port, Model == BarographModel::IqOne)
    {
    }
    static int Expected() { return Model == BarographModel::IqOne ? flytecsim::iqone::DumpAnswer : 8191 + 2; }
    static constexpr bool Samples = Model == BarographModel::Flytec40xx;
    // The memory, and for the 40xx the altitudes of its flight's samples.
    sweep::Outcome run(OperationContext &ctx) override
    {
        sweep::Outcome o = OfBarograph(driver.readBarographMemory(ctx, Model, Expected()));
        if (o.Ok && Samples)
            o.Digest += '\n' + Hashed(DecodedSamples(o.Digest));
        return o;
    }
    std::optional<sweep::Expected> expected() const override
    {
        sweep::Expected e = answer("A000086");
        if (Samples)
            e.Digest += '\n' + Hashed(SamplesText(BaroAltitudes));
        return e;
    }
};

// A flight at a coastal site under high pressure: its pressure altitudes
// below the sea, its highest ones too, sinking only and landed below the
// sea, from a minute before midnight; the samples at the limits of their
// signed 16 bits, the airspeeds at their byte's.
flytecsim::MemoFlightData MemoFlightTable()
{
    flytecsim::MemoFlightData d;
    d.Date = QDate(2025, 12, 31);
    d.MaxAltitude1 = -12;
    d.MaxAltitude2 = -20;
    d.MaxClimb10 = -5;
    d.FlightTimeHhmm = 1;
    d.ScanRate = 20;
    d.StartHhmm = 2359;
    d.LandingHhmm = 0;
    d.Altitudes = {-35, -32768, 32767, -12};
    d.Speeds = {0, 255, 1, 254};
    d.LandingSite = -40;
    return d;
}
QByteArray SmallMemoDump()
{
    return flytecsim::MemoDump(MemoFlightTable());
}

// The flight as the read-out decodes it: every field of its record, the
// start as a moment, the samples and the landing site.
QByteArray MemoText(int number, int serial, const QString &pilot, qint64 startMs, int highest1, int highest2,
                    int climb10, int flightSeconds, int scanRate, int landingSeconds, const QList<int> &altitudes,
                    const QList<int> &speeds, int landingSite)
{
    QByteArray text = QByteArray::number(number) + ' ' + QByteArray::number(serial) + ' ' + pilot.toLatin1() + ' '
                      + QByteArray::number(startMs) + ' ' + QByteArray::number(highest1) + ' '
                      + QByteArray::number(highest2) + ' ' + QByteArray::number(climb10) + ' '
                      + QByteArray::number(flightSeconds) + ' ' + QByteArray::number(scanRate) + ' '
                      + QByteArray::number(landingSeconds) + '\n';
    for (qsizetype i = 0; i < altitudes.size(); ++i)
        text += QByteArray::number(altitudes[i]) + ' ' + QByteArray::number(speeds.value(i)) + '\n';
    return text + QByteArray::number(landingSite);
}
QByteArray DecodedMemo(const QByteArray &dump)
{
    MemoFlight f;
    if (DecodeMemoDump(dump, true, f) != MemoDecode::Ok || !f.HasLandingSite)
        return "not decoded";
    const auto seconds = [](rtl::TDateTime timeOfDay) { return int(std::lround(timeOfDay * rtl::SecsPerDay)); };
    return MemoText(f.FlightNumber, f.SerialNumber, f.Pilot, sweep::TimeMsOf(f.Start()), f.MaxAltitude1,
                    f.MaxAltitude2, f.MaxClimb10, seconds(f.FlightTime), f.ScanRate, seconds(f.LandingTime),
                    {f.Altitude.begin(), f.Altitude.end()}, {f.Speed.begin(), f.Speed.end()}, f.LandingSiteAltitude);
}
QByteArray TableMemo()
{
    const flytecsim::MemoFlightData d = MemoFlightTable();
    const QDateTime start(d.Date, QTime(d.StartHhmm / 100, d.StartHhmm % 100), Qt::UTC);
    const auto seconds = [](int hhmm) { return hhmm / 100 * 3600 + hhmm % 100 * 60; };
    return MemoText(d.FlightNumber, d.Serial, QString::fromLatin1(d.Pilot), start.toMSecsSinceEpoch(),
                    d.MaxAltitude1, d.MaxAltitude2, d.MaxClimb10, seconds(d.FlightTimeHhmm), d.ScanRate,
                    seconds(d.LandingHhmm), {d.Altitudes.begin(), d.Altitudes.end()},
                    {d.Speeds.begin(), d.Speeds.end()}, d.LandingSite);
}

// The instrument sends its dump by itself once its Memo key is held: the
// answer to the key.
struct MemoDump : sweep::Run {
    MemoDump(testkit::InstrumentLine &line, DevicePort &port)
        : driver(port, FlytecLine::MemoMode)
    {
        line.sendAnswer("Memo key", SmallMemoDump(), 10);
    }
    // The dump, and the flight decoded from it.
    sweep::Outcome run(OperationContext &ctx) override
    {
        sweep::Outcome o = OfBarograph(driver.receiveMemoDump(ctx));
        if (o.Ok)
            o.Digest += '\n' + Hashed(DecodedMemo(o.Digest));
        return o;
    }
    // The flight it holds, which the dump does not take away.
    std::optional<sweep::Holdings> instrument() const override { return sweep::Holdings{{"flight 7", "stored"}}; }
    std::optional<sweep::Expected> expected() const override
    {
        return sweep::Expected{SmallMemoDump() + '\n' + Hashed(TableMemo()), *instrument()};
    }
    FlytecDriver driver;
};

// ---- The port search: the instrument on port 1, nothing on the others

constexpr int SearchSerial = 815;

// The sweep's port under the number the search opens, without owning it.
struct PortSearch : sweep::Run {
    PortSearch(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line, {}, flytecsim::FlytecHeader(OneBaroFlight(), 1, SearchSerial), FlytecMemory())
        , m_port(port)
    {
    }
    static QByteArray Digest(int port, int serial) { return QByteArray::number(port) + ':' + QByteArray::number(serial); }
    sweep::Outcome run(OperationContext &ctx) override
    {
        const FlytecPortOpener open = [this](int number) -> std::unique_ptr<DevicePort> {
            if (number != 1)
                return nullptr;
            return std::make_unique<sweep::BorrowedPort>(m_port);
        };
        return sweep::Of(FindFlytecPort(ctx, QStringLiteral("Flytec Vario"), open),
                         [](const FlytecPortSearch &f) { return Digest(f.Port, f.SerialNumber); });
    }
    std::optional<sweep::Holdings> instrument() const override { return sim.holdings(); }
    std::optional<sweep::Expected> expected() const override
    {
        return sweep::Expected{Digest(1, SearchSerial), sim.holdings()};
    }
    flytecsim::BarographInstrument sim;
    DevicePort &m_port;
};

// The port the search found: the header has no checksum over its serial
// number.
QByteArray FoundPort(const QByteArray &digest)
{
    return digest.left(digest.indexOf(':'));
}

// ---- The uploads

// An upload operation whose result is its memo lines.
sweep::Outcome WithMemo(const DeviceStatus &status, const QStringList &memo)
{
    sweep::Outcome o = sweep::Of(status);
    if (o.Ok)
        o.Digest = Lines(memo);
    return o;
}

// "Sende WPT i von n" for each of `count` waypoints.
QByteArray SendingLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("Sende WPT %1 von %2").arg(i).arg(count);
    return Lines(lines);
}

template <class Upload, flytecsim::Kind Kind>
struct WaypointUploadRun : PbrSim<Kind> {
    WaypointUploadRun(testkit::InstrumentLine &line, DevicePort &port)
        : PbrSim<Kind>(line)
        , upload(port, UploadListener())
    {
    }
    // The context's messages are the upload's memo lines.
    void listen(OperationContext &ctx)
    {
        ctx.onMessage = [this](const QString &line) { memo << line; };
    }
    Upload upload;
    QStringList memo;
};

using CompeoUploadRun = WaypointUploadRun<CompeoWaypointUpload, flytecsim::Kind::Galileo>;
using Flytec6015UploadRun = WaypointUploadRun<Flytec6015WaypointUpload, flytecsim::Kind::Flytec6015>;

template <class Run>
struct UploadIdentify : Run {
    using Run::Run;
    sweep::Outcome run(OperationContext &ctx) override
    {
        this->listen(ctx);
        return WithMemo(this->upload.identify(ctx), this->memo);
    }
};

// The line of the identification the Compeo's memo shows: the text after
// "$PBRSNP,".
struct CompeoUploadIdentify : UploadIdentify<CompeoUploadRun> {
    using UploadIdentify::UploadIdentify;
    std::optional<sweep::Expected> expected() const override
    {
        return unchanged(LinesOf(sim.answerTo("$PBRSNP,")).mid(8, 36));
    }
};

// The serial number of "RPA_00_" (three bytes) and the firmware of
// "RPA_02_" (two bytes), each in hexadecimal digits, the low byte first.
int LowFirst(const QByteArray &line, int bytes)
{
    int value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value * 256 + line.mid(7 + 2 * i, 2).toInt(nullptr, 16);
    return value;
}

// The 6015's identification in the memo: its three lines as one line of
// the serial number and firmware, or (when they do not read as one) line by
// line.
QByteArray IdentificationLines(const QByteArray &memo)
{
    return memo.contains("Seriennummer") ? QByteArray("3") : LineCount(memo);
}

struct Flytec6015UploadIdentify : UploadIdentify<Flytec6015UploadRun> {
    using UploadIdentify::UploadIdentify;
    // One line: the name, the serial number and the firmware 1.2.04 (above
    // the oldest one taken, so without a warning).
    std::optional<sweep::Expected> expected() const override
    {
        const QByteArray firmware = QByteArray::number(LowFirst(sim.answerTo("RPA_02"), 2));
        return unchanged(QByteArray(flytecsim::Flytec6015Name) + "  Seriennummer: "
                         + QByteArray::number(LowFirst(sim.answerTo("RPA_00"), 3)) + "  Firmware Version: "
                         + firmware.left(1) + '.' + firmware.mid(1, 1) + '.' + firmware.mid(2));
    }
};

template <class Run>
struct UploadSend : Run {
    using Run::Run;
    sweep::Outcome run(OperationContext &ctx) override
    {
        this->listen(ctx);
        return WithMemo(this->upload.send(ctx, TwoWaypoints()), this->memo);
    }
};

struct CompeoUploadSend : UploadSend<CompeoUploadRun> {
    using UploadSend::UploadSend;
    std::optional<sweep::Expected> expected() const override
    {
        return sweep::Expected{SendingLines(2), With(sim.holdings(), CompeoTwoWaypoints)};
    }
};

struct Flytec6015UploadSend : UploadSend<Flytec6015UploadRun> {
    using UploadSend::UploadSend;
    std::optional<sweep::Expected> expected() const override
    {
        return sweep::Expected{SendingLines(2), With(sim.holdings(), Flytec6015TwoWaypointsHeld)};
    }
};

sweep::Outcome OfTally(const DeviceResult<ReadBackTally> &r, const QStringList &memo)
{
    return sweep::Of(r, [&memo](const ReadBackTally &t) {
        return QByteArray::number(t.WptReadCount) + ':' + QByteArray::number(t.PilotIdCount) + '\n' + Lines(memo);
    });
}

// An empty Compeo lists nothing, which cannot be told from a list that
// stops before its first line: its subject has none stored (the driver's
// read-back is swept with a list).
struct CompeoUploadReadBack : CompeoUploadRun {
    using CompeoUploadRun::CompeoUploadRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        listen(ctx);
        return OfTally(upload.readBack(ctx), memo);
    }
    std::optional<sweep::Expected> expected() const override { return unchanged("0:0\n"); }
};

const QByteArray PilotLine = "-42 Pilot       ;N  47'30.000;E  11'15.000;     0;   400";

struct Flytec6015UploadReadBack : Flytec6015UploadRun {
    Flytec6015UploadReadBack(testkit::InstrumentLine &line, DevicePort &port)
        : Flytec6015UploadRun(line, port)
    {
        sim.setWaypoints({PilotLine, Flytec6015TwoWaypoints[1]});
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        listen(ctx);
        return OfTally(upload.readBack(ctx), memo);
    }
    // Two waypoints, one of them the pilot's.
    std::optional<sweep::Expected> expected() const override
    {
        return unchanged("2:1\nPilotID Wpt: " + PilotLine.trimmed());
    }
};

struct CompeoUploadErase : CompeoUploadRun {
    CompeoUploadErase(testkit::InstrumentLine &line, DevicePort &port)
        : CompeoUploadRun(line, port)
    {
        sim.setWaypoints({CompeoZiel1});
    }
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.erase(ctx)); }
    std::optional<sweep::Expected> expected() const override { return erased(); }
};

struct Flytec6015UploadErase : Flytec6015UploadRun {
    Flytec6015UploadErase(testkit::InstrumentLine &line, DevicePort &port)
        : Flytec6015UploadRun(line, port)
    {
        sim.setWaypoints(Flytec6015TwoWaypoints);
        line.send("No Data\r\n", 100);
    }
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.erase(ctx)); }
    std::optional<sweep::Expected> expected() const override { return erased(); }
};

sweep::Outcome OfAirspace(const DeviceResult<PbrAirspaceAnswer> &r)
{
    return sweep::Of(
        r, [](const PbrAirspaceAnswer &a) { return Lines(a.Sent + a.Answers); },
        [](const PbrAirspaceAnswer &a) { return a.Incomplete; });
}

// The sentences as they go out, with their checksums, as the upload's lines.
QByteArray SentSentences()
{
    QByteArray sent;
    for (const QString &s : AirspaceSentences())
        sent += flytecsim::CompeoAirspaceInstrument::Sentence(s.toLatin1());
    return LinesOf(sent);
}

struct AirspaceUploadRun : CompeoAirspaceSim {
    AirspaceUploadRun(testkit::InstrumentLine &line, DevicePort &port)
        : CompeoAirspaceSim(line, Taking())
        , upload(port, UploadListener(), true)
    {
    }
    PbrAirspaceUpload upload;
};

// The sentences as they went out, with their checksums, and each one's
// acknowledgement.
struct AirspaceUploadSend : AirspaceUploadRun {
    using AirspaceUploadRun::AirspaceUploadRun;
    sweep::Outcome run(OperationContext &ctx) override { return OfAirspace(upload.send(ctx, AirspaceSentences())); }
    std::optional<sweep::Expected> expected() const override
    {
        const QByteArray ack = Acknowledged();
        return sweep::Expected{SentSentences() + '\n' + ack + '\n' + ack + '\n' + ack,
                               With(compeo.holdings(), NewAirspace)};
    }
};

// The SKYTRAXX takes the same sentences; its answers are not read.
struct SkytraxxUploadSend : CompeoAirspaceSim {
    SkytraxxUploadSend(testkit::InstrumentLine &line, DevicePort &port)
        : CompeoAirspaceSim(line, Taking())
        , upload(port, UploadListener(), false)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override { return OfAirspace(upload.send(ctx, AirspaceSentences())); }
    std::optional<sweep::Expected> expected() const override
    {
        return sweep::Expected{SentSentences(), With(compeo.holdings(), NewAirspace)};
    }
    PbrAirspaceUpload upload;
};

struct AirspaceUploadList : AirspaceUploadRun {
    using AirspaceUploadRun::AirspaceUploadRun;
    sweep::Outcome run(OperationContext &ctx) override { return OfAirspace(upload.list(ctx)); }
    std::optional<sweep::Expected> expected() const override { return answer("$PBRCTR,"); }
};

struct AirspaceUploadCounts : AirspaceUploadRun {
    using AirspaceUploadRun::AirspaceUploadRun;
    sweep::Outcome run(OperationContext &ctx) override { return OfAirspace(upload.counts(ctx)); }
    std::optional<sweep::Expected> expected() const override { return answer("$PBRCTRI,"); }
};

struct AirspaceUploadEraseAll : AirspaceUploadRun {
    using AirspaceUploadRun::AirspaceUploadRun;
    sweep::Outcome run(OperationContext &ctx) override { return OfAirspace(upload.erase(ctx)); }
    std::optional<sweep::Expected> expected() const override { return erasing(""); }
};

struct AirspaceUploadEraseNamed : AirspaceUploadRun {
    using AirspaceUploadRun::AirspaceUploadRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return OfAirspace(upload.erase(ctx, {QStringLiteral("TEST CTR         ")}));
    }
    std::optional<sweep::Expected> expected() const override { return erasing("TEST CTR"); }
};

constexpr int PbrBaud = 57600;
constexpr int BaroBaud = 9600;

// A conversation on the read-out line, which waits as long for an answer
// that does not come as it goes on under unrelated sentences.
sweep::Limits Pbr(int limitMs)
{
    return sweep::Limits(limitMs).idleBaud(PbrBaud);
}

// The 6015's answers carry no checksum.
sweep::Limits Unchecked6015(sweep::Limits limits)
{
    return limits.valuesUnchecked("the 6015's lines carry no checksum: a changed character may change a value "
                                  "unnoticed, but not the count of the lines",
                                  LineCount);
}

// A binary answer of `bytes` on the barograph line, ended by `quietMs` of
// quiet, without a checksum.
sweep::Limits Binary(int quietMs, int bytes)
{
    return sweep::Limits(quietMs, FillLimitMs(bytes, quietMs))
        .idleBaud(BaroBaud)
        .valuesUnchecked("the barograph's answers carry no checksum: a changed byte changes a value unnoticed, "
                         "the length is checked");
}

// The Compeo may hold the line with XOFF before any sentence: the upload
// windows wait for its XON as long as for any answer. (A changed byte of an
// answer may read as XOFF too, "S" with bit 6 flipped: the wait then ends
// at that bound, as the flow bytes carry no checksum.)
sweep::Limits Held()
{
    return Pbr(UploadBoundMs + 100);
}

const sweep::Registrar registrar({
    // Read-out commands: the answer begins within 500 ms and ends after its
    // quiet time; lines of other sentences do not hold it open.
    sweep::Make<Identify>("FlytecDriver", "identify", Pbr(GalileoLimitMs)),
    // A late answer: the command's time, then the answer's quiet time.
    sweep::Make<LateIdentify>("FlytecDriver", "lateAnswer", Pbr(AnswerMs + GalileoLimitMs)),
    sweep::Make<Identify6015>("FlytecDriver", "identify6015", Unchecked6015(Pbr(Flytec6015LimitMs))),
    sweep::Make<GalileoTrackList>("FlytecDriver", "trackList", Pbr(GalileoLimitMs), "Galileo"),
    sweep::Make<Flytec6015TrackList>("FlytecDriver", "trackList", Unchecked6015(Pbr(Flytec6015LimitMs)), "6015"),
    sweep::Make<GalileoDownload>(
        "FlytecDriver", "downloadTrack",
        Pbr(GalileoLimitMs)
            .valuesUnchecked("the flight's lines carry no checksum of their own (only the whole file its "
                             "signature, which the read-out does not check): their count is checked",
                             LineCount),
        "Galileo"),
    sweep::Make<Flytec6015Download>("FlytecDriver", "downloadTrack", Unchecked6015(Pbr(Flytec6015LimitMs)), "6015"),
    sweep::Make<ReadList<GalileoList::Waypoints>>("FlytecDriver", "readList", Pbr(GalileoLimitMs), "waypoints"),
    sweep::Make<ReadList<GalileoList::Routes>>("FlytecDriver", "readList", Pbr(GalileoLimitMs), "routes"),
    sweep::Make<ReadAirspaceList>("FlytecDriver", "readList", Pbr(GalileoLimitMs), "airspaces"),
    sweep::Make<AirspaceCounts>("FlytecDriver", "airspaceCounts", Pbr(GalileoLimitMs)),
    sweep::Make<EraseAllAirspaces>("FlytecDriver", "eraseAirspaces", Pbr(AirspaceDeleteMs + 100), "all"),
    sweep::Make<EraseNamedAirspace>("FlytecDriver", "eraseAirspaces", Pbr(GalileoLimitMs), "named"),
    // A command file: its lines 0.2 s apart whatever the instrument says.
    sweep::Make<UploadCommandFile>("FlytecDriver", "uploadCommandFile",
                                   Pbr(2 * FilePauseMs)
                                       .sendsOnly("a command file goes out blind, its lines paced by time: the "
                                                  "answers are shown as far as they came")),
    // Waypoints and erases: the Compeo holds the line with XOFF while it
    // stores (held for good: the upload windows' bound); the 6015 answers
    // nothing and hears a late line meanwhile.
    sweep::Make<SendCompeoWaypoints>("FlytecDriver", "sendWaypoints", Held(), "Compeo"),
    sweep::Make<Send6015Waypoints>("FlytecDriver", "sendWaypoints", Pbr(2 * Flytec6015WaypointMs), "6015"),
    sweep::Make<ReadBackCompeo>("FlytecDriver", "readBackWaypoints", Pbr(GalileoLimitMs), "Compeo"),
    sweep::Make<ReadBack6015>("FlytecDriver", "readBackWaypoints", Unchecked6015(Pbr(Flytec6015LimitMs)), "6015"),
    sweep::Make<EraseCompeoWaypoints>("FlytecDriver", "eraseWaypointsAndRoutes", Held(), "Compeo"),
    sweep::Make<Erase6015Waypoints>("FlytecDriver", "eraseWaypointsAndRoutes", Pbr(Flytec6015EraseMs), "6015"),
    sweep::Make<SendAirspaceSentences>("FlytecDriver", "sendAirspaceSentences", Held()),
    // Barographs and the memo dump: binary answers without a checksum.
    sweep::Make<IdentifyIqOne>("FlytecDriver", "identifyBarograph",
                               sweep::Limits(IdentificationMs)
                                   .idleBaud(BaroBaud)
                                   .valuesUnchecked("the identification text carries no checksum: a changed digit "
                                                    "gives another serial number")
                                   .mayGoWithout("the text after the serial number is not read, and silence "
                                                 "ends the text",
                                                 [](const QByteArray &answer) { return answer.endsWith(" rest"); })),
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
    // The search opens the port of each number and closes it again.
    sweep::Make<PortSearch>("FindFlytecPort", "search",
                            sweep::Limits(SearchMs).closesPort().valuesUnchecked(
                                "the header carries no checksum: a changed byte may change the serial number, "
                                "but the port is the one that answered with a header's length",
                                FoundPort)),
    // The uploads: the question who is there may take the upload windows'
    // bound to begin; then as the driver's commands.
    sweep::Make<CompeoUploadIdentify>("CompeoWaypointUpload", "identify", Held()),
    sweep::Make<CompeoUploadSend>("CompeoWaypointUpload", "send", Held()),
    sweep::Make<CompeoUploadReadBack>("CompeoWaypointUpload", "readBack", Held()),
    sweep::Make<CompeoUploadErase>("CompeoWaypointUpload", "erase", Held()),
    sweep::Make<Flytec6015UploadIdentify>(
        "Flytec6015WaypointUpload", "identify",
        Pbr(UploadBoundMs + 100)
            .valuesUnchecked("the 6015's lines carry no checksum: a changed digit changes the serial number "
                             "unnoticed, a changed character of a line's head makes another answer, which is "
                             "shown line by line; the three lines are checked",
                             IdentificationLines)),
    sweep::Make<Flytec6015UploadSend>(
        "Flytec6015WaypointUpload", "send",
        Pbr(UploadBoundMs + 100)
            .mayGoWithout("the send asks only whether someone is there: any whole line answers it (the 6015's "
                          "lines carry no checksum)",
                          [](const QByteArray &answer) {
                              return answer == "ACT_BD_00" || answer == "RPA_00" || answer == "RPA_02";
                          })),
    sweep::Make<Flytec6015UploadReadBack>("Flytec6015WaypointUpload", "readBack", Unchecked6015(Pbr(Flytec6015LimitMs))),
    sweep::Make<Flytec6015UploadErase>("Flytec6015WaypointUpload", "erase", Pbr(Flytec6015EraseMs)),
    sweep::Make<AirspaceUploadSend>("PbrAirspaceUpload", "send", Held()),
    sweep::Make<SkytraxxUploadSend>("PbrAirspaceUpload", "send",
                                    Held().sendsOnly("the SKYTRAXX's answers are not read: the sentences go out "
                                                     "paced by time and XOFF"),
                                    "SKYTRAXX"),
    sweep::Make<AirspaceUploadList>("PbrAirspaceUpload", "list", Pbr(GalileoLimitMs)),
    sweep::Make<AirspaceUploadCounts>("PbrAirspaceUpload", "counts", Pbr(GalileoLimitMs)),
    sweep::Make<AirspaceUploadEraseAll>("PbrAirspaceUpload", "erase", Pbr(AirspaceDeleteMs + 100), "all"),
    sweep::Make<AirspaceUploadEraseNamed>("PbrAirspaceUpload", "erase", Pbr(GalileoLimitMs), "named"),
});

} // namespace
