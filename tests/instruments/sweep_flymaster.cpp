// The Flymaster operations in the drivers' fault sweep: the driver of the
// read-out on both lines (the SD's serial port, the B1 Nav behind its FTDI
// bridge, which the in-memory port stands for: the driver opens it afresh
// for every sentence and closes it after the answer), its single steps, the
// B1 Nav's search on the FTDI bus, and the waypoint and airspace uploads.
// The instrument holds one flight, the pilot-ID waypoint and an airspace.

#include "sweep.h"

#include "devices/flymastersim.h"
#include "mainprogram/instruments/d2xxport.h"
#include "mainprogram/instruments/flymaster/flymasterb1link.h"
#include "mainprogram/instruments/flymaster/flymasterdriver.h"
#include "mainprogram/instruments/flymaster/flymasterupload.h"
#include "mainprogram/flight/geodesy.h"
#include "varios/upload/wptlisttestkit.h"

#include <cmath>

namespace {

using flymastersim::Instrument;

const QDateTime FlightStart(QDate(2011, 7, 26), QTime(23, 55, 0), Qt::UTC);

// The flight the instrument holds, in its own units (1/60000 degree, the
// longitude west positive; metres; 0.1 hPa; seconds): key positions beside
// the north pole and the date line, in the south-west and just south-west
// of where the equator meets the prime meridian, the deltas between them
// at their limits (-128 and 127, 255 s) and across both zero lines, and
// midnight UTC passed. The pressure goes from 43.2 hPa (the highest
// height a fix may have) to 1139 hPa (below the sea, near the lowest). The
// GNSS altitude's field holds no sign: from 0 to the highest height a fix
// may have; a height below the sea cannot be recorded.
std::vector<flymastersim::Fix> FlightTable()
{
    const qint32 t0 = flymastersim::SecondsOf(FlightStart);
    // Lat, LonWest, GnssAlt, Pressure, Seconds, Valid
    return {{5399999, -10799999, 20000, 433, t0, true},
            {5399871, -10799872, 19872, 560, t0 + 255, true},
            {5399998, -10800000, 19999, 432, t0 + 256, false},
            {5399900, -10799900, 19900, 500, t0 + 300, true},
            {5399901, -10799901, 19901, 501, t0 + 301, true},
            {5399902, -10799902, 19902, 502, t0 + 302, true},
            {-2034741, 4237407, 0, 10250, t0 + 303, true},
            {-2034614, 4237280, 127, 10377, t0 + 304, true},
            {-2034742, 4237407, 0, 10249, t0 + 305, false},
            {-2034740, 4237405, 2, 10251, t0 + 306, true},
            {-2034739, 4237404, 3, 10252, t0 + 307, true},
            {-2034738, 4237403, 4, 10253, t0 + 308, true},
            {-60, 50, 5, 11390, t0 + 309, true},
            {67, -78, 132, 11262, t0 + 310, true},
            {-61, 49, 4, 11389, t0 + 311, true},
            {-60, 48, 5, 11390, t0 + 566, false}};
}
flymastersim::Flight OneFlight()
{
    flymastersim::Flight f;
    f.Number = 1;
    f.Fixes = FlightTable();
    return f;
}

// The airspace the instrument holds before an upload replaces it.
const QList<QByteArray> OldAirspace = {"$PFMCTR,", "$PFMCTD,0,1000.0,1,0.1,0.2,OLD CTR,", "$PFMCTP,0.82,0.1,",
                                       "$PFMCTP,0.83,0.2,", "$PFMCTT,"};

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
    w.Name = "42     PILOT-IDEN";
    o.Waypoints = {w};
    o.Airspace = OldAirspace;
    return o;
}

// A waypoint in the south-west below the sea, one beside the north pole and
// the date line as high as the field goes.
const std::vector<TWpt> Waypoints = {wpttest::Waypoint("START", "Startplatz", -33.5, -70.5, -12),
                                     wpttest::Waypoint("LANDE", "Landeplatz", 89.99, 179.99, 9999)};

// The sentences of the two waypoints, as the protocol's table has them: the
// altitude's four digits hold no sign, a height below the sea goes as 0.
QStringList WaypointSentences()
{
    return {QStringLiteral("$PFMWPR,3330.000,S,07030.000,W,,START  STARTPLATZ,0000"),
            QStringLiteral("$PFMWPR,8959.400,N,17959.400,E,,LANDE  LANDEPLATZ,9999")};
}

QStringList AirspaceSentences()
{
    return {QStringLiteral("$PFMCTR,"), QStringLiteral("$PFMCTD,0,914.4,4,0.1396263402,0.1413716694,TEST CTR,"),
            QStringLiteral("$PFMCTP,0.8290313946,0.1396263402,"), QStringLiteral("$PFMCTP,0.8307767239,0.1413716694,"),
            QStringLiteral("$PFMCTT,")};
}

// The instrument with one short flight (three fixes without a valid
// position), on the line of the port; asleep until two bare CR LF came
// when `sleeping`.
struct FlymasterRun : sweep::Run {
    FlymasterRun(testkit::InstrumentLine &line, bool sleeping = false)
        : flight(OneFlight())
        , options(Options(sleeping))
        , sim(line, options, {flight})
    {
    }
    static flymastersim::Options Options(bool sleeping)
    {
        flymastersim::Options o = InstrumentOptions();
        o.NeedsWakeUp = sleeping;
        o.WakeUpLinesNeeded = 2;
        return o;
    }
    std::optional<sweep::Holdings> instrument() const override
    {
        sweep::Holdings h = sim.holdings();
        // Awake only where the operation is to wake it: elsewhere whether
        // it is does not matter.
        if (options.NeedsWakeUp)
            h.insert("awake", sim.awake() ? "yes" : "no");
        return h;
    }
    // The result `digest`, and the instrument as it is now with the
    // waypoints of `sentences` and the airspace `airspace` taken.
    sweep::Expected expect(const QByteArray &digest, const QStringList &sentences = {},
                           const QStringList &airspace = {}) const
    {
        std::vector<flymastersim::Waypoint> waypoints = sim.waypoints();
        for (const QString &s : sentences)
            waypoints.push_back(*flymastersim::ParseWaypointSentence(s.toLatin1()));
        QList<QByteArray> held = sim.airspace();
        if (!airspace.isEmpty()) {
            held.clear();
            for (const QString &s : airspace)
                held << s.toLatin1();
        }
        sweep::Holdings h = flymastersim::HoldingsOf({flight}, waypoints, held);
        if (options.NeedsWakeUp)
            h.insert("awake", "yes");
        return {digest, h};
    }
    flymastersim::Flight flight;
    flymastersim::Options options;
    Instrument sim;
};

// A text reply: its lines, and whether it identified the instrument.
QByteArray TextDigest(const QByteArray &lines, bool identified)
{
    return lines + (identified ? "+" : "-");
}
QByteArray LinesDigest(const FlymasterTextReply &r)
{
    return TextDigest(r.Lines.join(u'\n').toLatin1(), r.Identified);
}
sweep::Outcome TextOutcome(const DeviceResult<FlymasterTextReply> &reply)
{
    return sweep::Of(reply, LinesDigest, [](const FlymasterTextReply &r) { return !r.Whole; });
}
// The lines the instrument sends, each without its CR LF.
QByteArray Lines(const QList<QByteArray> &lines)
{
    QList<QByteArray> texts;
    for (const QByteArray &l : lines)
        texts << (l.endsWith("\r\n") ? l.chopped(2) : l);
    return texts.join('\n');
}
QByteArray WaypointList(const std::vector<flymastersim::Waypoint> &waypoints)
{
    QList<QByteArray> lines;
    for (const flymastersim::Waypoint &w : waypoints)
        lines << flymastersim::WaypointListLine(w);
    return Lines(lines);
}

// The driver on its line.
template <FlymasterLine Kind, bool Sleeping = false>
struct DriverRun : FlymasterRun {
    DriverRun(testkit::InstrumentLine &line, DevicePort &port)
        : FlymasterRun(line, Sleeping)
        , fm(port, Kind)
    {
    }
    FlymasterDriver fm;
};

template <FlymasterLine Kind>
struct Identify : DriverRun<Kind> {
    using DriverRun<Kind>::DriverRun;
    sweep::Outcome run(OperationContext &ctx) override { return TextOutcome(this->fm.identify(ctx)); }
    std::optional<sweep::Expected> expected() const override
    {
        return this->expect(TextDigest(flymastersim::IdentificationLine(this->options), true));
    }
};

template <FlymasterLine Kind>
struct ListFlights : DriverRun<Kind> {
    using DriverRun<Kind>::DriverRun;
    sweep::Outcome run(OperationContext &ctx) override { return TextOutcome(this->fm.listFlights(ctx)); }
    std::optional<sweep::Expected> expected() const override
    {
        return this->expect(TextDigest(Lines({flymastersim::ListLine(1, this->flight)}), false));
    }
};

// The device information and every fix in the instrument's units: 1/60000
// degree (east positive), seconds since 2000, metres.
QByteArray DeviceDigest(const QByteArray &firmware, const QByteArray &hardware, quint32 serial, const QByteArray &make,
                        const QByteArray &model)
{
    return firmware + ' ' + hardware + ' ' + QByteArray::number(serial) + ' ' + make + '/' + model + '\n';
}
QByteArray FixDigest(qint64 lat, qint64 lonEast, qint64 seconds, qint64 gnss, qint64 pressureAlt, bool valid)
{
    return QByteArray::number(lat) + ' ' + QByteArray::number(lonEast) + ' ' + QByteArray::number(seconds) + ' '
           + QByteArray::number(gnss) + ' ' + QByteArray::number(pressureAlt) + (valid ? " A\n" : " V\n");
}
QByteArray SessionDigest(const FlymasterSession &s)
{
    const FlymasterDeviceInfo &d = s.Device;
    QByteArray digest = DeviceDigest(d.Firmware.toLatin1(), d.Hardware.toLatin1(), d.SerialNumber,
                                     d.GliderType1.toLatin1(), d.GliderType2.toLatin1());
    constexpr double PerDegree = 60000;
    // The instrument's epoch from the calendar, not from the decoder.
    const rtl::TDateTime Epoch = rtl::EncodeDate(2000, 1, 1);
    for (int i = 1; i <= s.FixCount; ++i) {
        const TFlymasterFix &f = s.Fixes[size_t(i)];
        digest += FixDigest(std::llround(f.Lat / DegToRad * PerDegree), std::llround(f.Lon / DegToRad * PerDegree),
                            std::llround((f.Time - Epoch) * rtl::SecsPerDay), f.GnssAlt, f.PressureAlt,
                            f.FixValidity == u'A');
    }
    return digest;
}

template <FlymasterLine Kind>
struct Download : DriverRun<Kind> {
    using DriverRun<Kind>::DriverRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        const QString listLine = QString::fromLatin1(flymastersim::ListLine(1, this->flight)).trimmed();
        sweep::Outcome o = sweep::Of(this->fm.download(ctx, listLine));
        if (o.Ok)
            o.Digest = SessionDigest(this->fm.session());
        return o;
    }
    // The flight as the instrument recorded it.
    std::optional<sweep::Expected> expected() const override
    {
        const flymastersim::Options &o = this->options;
        QByteArray d = DeviceDigest(QByteArray::number(o.Firmware[0]) + '.' + QByteArray::number(o.Firmware[1]),
                                    QByteArray::number(o.HardwareVersion[0]) + '.'
                                        + QByteArray::number(o.HardwareVersion[1]),
                                    o.SerialNumber, o.GliderMake, o.GliderModel);
        for (const flymastersim::Fix &f : this->flight.Fixes)
            d += FixDigest(f.Lat, -qint64(f.LonWest), f.Seconds, f.GnssAlt,
                           qint64(std::nearbyint(flymastersim::PressureAltitudeOf(f))), f.Valid);
        return this->expect(d);
    }
};

// The uploads' identification: the answer as it came.
template <FlymasterLine Kind>
struct AskIdentity : DriverRun<Kind> {
    using DriverRun<Kind>::DriverRun;
    sweep::Outcome run(OperationContext &ctx) override { return TextOutcome(this->fm.askIdentity(ctx)); }
    std::optional<sweep::Expected> expected() const override
    {
        return this->expect(TextDigest(flymastersim::IdentificationLine(this->options), false));
    }
};

// The upload window's search of a B1 Nav that sleeps until it is woken.
struct IdentifyWaking : DriverRun<FlymasterLine::D2xx, true> {
    using DriverRun::DriverRun;
    sweep::Outcome run(OperationContext &ctx) override { return TextOutcome(fm.identifyWaking(ctx, 5)); }
    std::optional<sweep::Expected> expected() const override
    {
        return expect(TextDigest(flymastersim::IdentificationLine(options), false));
    }
};

QByteArray UploadDigest(const FlymasterUploadResult &r)
{
    QByteArray d = QByteArray::number(r.Sent);
    for (const QByteArray &a : r.Answers)
        d += '\n' + a;
    return d;
}
QByteArray WaypointAnswers(const QStringList &sentences)
{
    QByteArray d = QByteArray::number(sentences.size());
    for (const QString &s : sentences)
        d += '\n' + flymastersim::WaypointAnswer(*flymastersim::ParseWaypointSentence(s.toLatin1())) + "\r\n";
    return d;
}

template <FlymasterLine Kind>
struct SendWaypoints : DriverRun<Kind> {
    using DriverRun<Kind>::DriverRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        // An answer that did not come, and the waypoints not sent after it,
        // are told in the result.
        return sweep::Of(this->fm.sendWaypoints(ctx, WaypointSentences()), UploadDigest,
                         [](const FlymasterUploadResult &r) { return r.TimedOut || r.Aborted || !r.Whole; });
    }
    std::optional<sweep::Expected> expected() const override
    {
        return this->expect(WaypointAnswers(WaypointSentences()), WaypointSentences());
    }
};

template <FlymasterLine Kind>
struct ReadWaypoints : DriverRun<Kind> {
    using DriverRun<Kind>::DriverRun;
    sweep::Outcome run(OperationContext &ctx) override { return TextOutcome(this->fm.readWaypoints(ctx)); }
    std::optional<sweep::Expected> expected() const override
    {
        return this->expect(TextDigest(WaypointList(this->sim.waypoints()), false));
    }
};

QByteArray AirspaceAnswers()
{
    QByteArray d = QByteArray::number(AirspaceSentences().size());
    for (qsizetype i = 0; i < AirspaceSentences().size(); ++i)
        d += '\n' + flymastersim::AirspaceAnswer() + "\r\n";
    return d;
}

struct SendAirspace : DriverRun<FlymasterLine::Serial> {
    using DriverRun::DriverRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(fm.sendAirspace(ctx, AirspaceSentences()), UploadDigest,
                         [](const FlymasterUploadResult &r) { return r.TimedOut || !r.Whole; });
    }
    std::optional<sweep::Expected> expected() const override
    {
        return expect(AirspaceAnswers(), {}, AirspaceSentences());
    }
};

// ---- The single steps, as the uploads put them together: the instrument
// opened for a sentence, the sentence, its answer read, the instrument
// closed again (B1 Nav).

constexpr int StepChunk = 100;
constexpr int StepLimit = 1 << 16;

template <FlymasterLine Kind, bool Sleeping = false>
struct Steps : DriverRun<Kind, Sleeping> {
    using DriverRun<Kind, Sleeping>::DriverRun;
    // The answer to `sentence`, read with `readMs` as the read's time-out.
    sweep::Outcome exchange(OperationContext &ctx, const QString &sentence, int readMs, bool wake = false)
    {
        FlymasterDriver &fm = this->fm;
        DeviceConversation::OperationScope scope(fm.conversation(), ctx);
        if (!fm.openForSentence())
            return sweep::Of(false, fm.openError());
        if (wake)
            fm.wakeUp();
        // A stopped operation sends nothing more.
        if (ctx.cancelled()) {
            fm.finishSentence();
            return sweep::Of(CancelledError());
        }
        const bool sent = fm.sendSentence(sentence);
        const QByteArray reply = fm.readReply(StepChunk, readMs, StepLimit);
        const bool open = fm.conversation().port().isOpen();
        fm.finishSentence();
        if (ctx.cancelled())
            return sweep::Of(CancelledError());
        sweep::Outcome o = sweep::Of(sent && !reply.isEmpty(), fm.conversation().port().errorText());
        FlymasterTextReply r;
        r.Lines = FlymasterReplyLines(reply);
        o.Digest = LinesDigest(r);
        // An answer cut short or spoiled is no whole one.
        o.Incomplete = o.Ok && (!FlymasterReplyWhole(reply) || !open);
        return o;
    }
};

// The identification of a B1 Nav.
struct OpenForSentence : Steps<FlymasterLine::D2xx> {
    using Steps::Steps;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return exchange(ctx, QStringLiteral("$PFMSNP,"), FlymasterB1UploadReadMs);
    }
    std::optional<sweep::Expected> expected() const override
    {
        return expect(TextDigest(flymastersim::IdentificationLine(options), false));
    }
};

// One waypoint to the SD.
struct SendSentence : Steps<FlymasterLine::Serial> {
    using Steps::Steps;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return exchange(ctx, WaypointSentences().first(), FlymasterSdReplyQuietMs);
    }
    std::optional<sweep::Expected> expected() const override
    {
        const QStringList one = {WaypointSentences().first()};
        const auto w = flymastersim::ParseWaypointSentence(one.first().toLatin1());
        return expect(TextDigest(flymastersim::WaypointAnswer(*w), false), one);
    }
};

// The B1 Nav's waypoint list: read until a read brings nothing.
struct ReadReply : Steps<FlymasterLine::D2xx> {
    using Steps::Steps;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return exchange(ctx, QStringLiteral("$PFMWPL,"), FlymasterB1UploadReadMs);
    }
    std::optional<sweep::Expected> expected() const override
    {
        return expect(TextDigest(WaypointList(sim.waypoints()), false));
    }
};

// The SD's flight list: its port stays open after the answer.
struct FinishSentence : Steps<FlymasterLine::Serial> {
    using Steps::Steps;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return exchange(ctx, QStringLiteral("$PFMDNL,LST,"), FlymasterSdReplyQuietMs);
    }
    std::optional<sweep::Expected> expected() const override
    {
        return expect(TextDigest(Lines({flymastersim::ListLine(1, flight)}), false));
    }
};

// A sleeping B1 Nav woken, then identified.
struct WakeUp : Steps<FlymasterLine::D2xx, true> {
    using Steps::Steps;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return exchange(ctx, QStringLiteral("$PFMSNP,"), FlymasterB1UploadReadMs, true);
    }
    std::optional<sweep::Expected> expected() const override
    {
        return expect(TextDigest(flymastersim::IdentificationLine(options), false));
    }
};

// The answer byte of a download: the flight information packet asked for
// again (resend), then accepted; the next one is the first key position.
struct SendAnswer : DriverRun<FlymasterLine::D2xx> {
    using DriverRun::DriverRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        DeviceConversation &c = fm.conversation();
        DeviceConversation::OperationScope scope(c, ctx);
        const QString listLine = QString::fromLatin1(flymastersim::ListLine(1, flight)).trimmed();
        if (!fm.openForSentence())
            return sweep::Of(false, fm.openError());
        fm.sendSentence(FlymasterDownloadCommand(listLine));
        // Two id bytes, the length N, N bytes and the checksum; a packet not
        // whole ends the download, as the driver's does.
        const FrameLength length = [](const QByteArray &head) { return quint8(head[2]) + 4; };
        QByteArray packets;
        bool whole = true;
        for (const quint8 answer : {FlymasterReject, FlymasterAccept, quint8(0)}) {
            const QByteArray p = c.readFrame(3, length, FlymasterB1ReadMs);
            packets += p;
            whole = CheckFlymasterPacket(p) == FlymasterPacketVerdict::Accepted;
            if (!whole || ctx.cancelled() || answer == 0 || !fm.sendAnswer(answer))
                break;
        }
        fm.finishSentence();
        if (ctx.cancelled())
            return sweep::Of(CancelledError());
        sweep::Outcome o = sweep::Of(whole, QStringLiteral("packet"));
        if (whole)
            o.Digest = packets.toHex();
        return o;
    }
    std::optional<sweep::Expected> expected() const override
    {
        const std::vector<QByteArray> p = flymastersim::Packets(options, flight);
        return expect((p[0] + p[0] + p[1]).toHex());
    }
};

// ---- The B1 Nav on the FTDI bus: an in-memory device under a serial
// number, described as the instrument's bridge, with no driver library.

constexpr char B1Serial[] = "FM000042";

struct OnTheBus {
    explicit OnTheBus(DevicePort &port)
        : m_library(std::exchange(D2xxLibraryFile(), QStringLiteral("/nonexistent/libftd2xx.so")))
        , m_standsIn(std::exchange(ftdiBusState().StandsIn, true))
    {
        FtdiDeviceEntry e;
        e.SerialNumber = QString::fromLatin1(B1Serial);
        e.Description = QString::fromLatin1(FlymasterB1DeviceDescription);
        e.Open = [&port]() -> std::unique_ptr<DevicePort> { return std::make_unique<sweep::BorrowedPort>(port); };
        ftdiBusState().Registered = {e};
    }
    ~OnTheBus()
    {
        ftdiBusState().Registered.clear();
        ftdiBusState().StandsIn = m_standsIn;
        D2xxLibraryFile() = m_library;
    }
    static QByteArray MatchText(const QString &serialLabel, const QString &descriptionLabel)
    {
        return ("Device 1(1)" + serialLabel + QString::fromLatin1(B1Serial) + descriptionLabel
                + QString::fromLatin1(FlymasterB1DeviceDescription))
            .toLatin1();
    }
    QString m_library;
    bool m_standsIn;
};

// The read-out window's search of a sleeping B1 Nav: found, woken, and
// identified.
struct Discover : FlymasterRun {
    Discover(testkit::InstrumentLine &line, DevicePort &port)
        : FlymasterRun(line, true)
        , bus(port)
    {
    }
    static QString label() { return QStringLiteral(" | "); }
    sweep::Outcome run(OperationContext &ctx) override
    {
        const DeviceResult<FlymasterB1Search> found = link.discover(ctx, {label(), label()}, true);
        if (!found)
            return sweep::Of(found.error());
        if (!found->Found)
            return sweep::Of(false, found->Reason);
        sweep::Outcome o = TextOutcome(link.driver().identify(ctx));
        o.Digest = QByteArray::number(found->Matches) + ' ' + found->MatchText.toLatin1() + '\n' + o.Digest;
        return o;
    }
    std::optional<sweep::Expected> expected() const override
    {
        return expect("1 " + OnTheBus::MatchText(label(), label()) + '\n'
                      + TextDigest(flymastersim::IdentificationLine(options), true));
    }
    OnTheBus bus;
    FlymasterB1Link link;
};

// ---- The uploads

// The SD's waypoint upload on its port.
struct SdUpload : FlymasterRun {
    SdUpload(testkit::InstrumentLine &line, DevicePort &port)
        : FlymasterRun(line)
        , upload(port, UploadListener())
    {
    }
    FlymasterSdWaypointUpload upload;
};

struct SdIdentify : SdUpload {
    using SdUpload::SdUpload;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.identify(ctx)); }
    std::optional<sweep::Expected> expected() const override { return expect({}); }
};

struct SdSend : SdUpload {
    using SdUpload::SdUpload;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.send(ctx, Waypoints)); }
    std::optional<sweep::Expected> expected() const override { return expect({}, WaypointSentences()); }
};

QByteArray TallyDigest(const ReadBackTally &t)
{
    return QByteArray::number(t.WptReadCount) + '/' + QByteArray::number(t.PilotIdCount);
}
// The instrument's list: every waypoint is read, those whose name field
// names a pilot or a competition ID are pilot IDs.
QByteArray Tally(const std::vector<flymastersim::Waypoint> &waypoints)
{
    int pilots = 0;
    for (const flymastersim::Waypoint &w : waypoints)
        pilots += w.Name.contains("COMPID") || w.Name.contains("CIVLID") || w.Name.contains("PILOT");
    return QByteArray::number(waypoints.size()) + '/' + QByteArray::number(pilots);
}

struct SdReadBack : SdUpload {
    using SdUpload::SdUpload;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.readBack(ctx), TallyDigest); }
    std::optional<sweep::Expected> expected() const override { return expect(Tally(sim.waypoints())); }
};

// The B1 Nav's upload: on the port (the instrument found before), or with
// the search on the FTDI bus of a sleeping one.
template <bool Search = false>
struct B1Upload : FlymasterRun {
    B1Upload(testkit::InstrumentLine &line, DevicePort &port)
        : FlymasterRun(line, Search)
        , bus(port)
        , upload(Search ? link.port() : port, UploadListener(), Search ? &link : nullptr)
    {
    }
    OnTheBus bus;
    FlymasterB1Link link;
    FlymasterB1WaypointUpload upload;
};

template <bool Search>
struct B1Prepare : B1Upload<Search> {
    using B1Upload<Search>::B1Upload;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(this->upload.prepare(ctx)); }
    std::optional<sweep::Expected> expected() const override { return this->expect({}); }
};

struct B1Identify : B1Upload<> {
    using B1Upload::B1Upload;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.identify(ctx)); }
    std::optional<sweep::Expected> expected() const override { return expect({}); }
};

struct B1Send : B1Upload<> {
    using B1Upload::B1Upload;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.send(ctx, Waypoints)); }
    std::optional<sweep::Expected> expected() const override { return expect({}, WaypointSentences()); }
};

struct B1ReadBack : B1Upload<> {
    using B1Upload::B1Upload;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.readBack(ctx), TallyDigest); }
    std::optional<sweep::Expected> expected() const override { return expect(Tally(sim.waypoints())); }
};

struct SdAirspace : FlymasterRun {
    SdAirspace(testkit::InstrumentLine &line, DevicePort &port)
        : FlymasterRun(line)
        , upload(port, UploadListener())
    {
    }
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(upload.send(ctx, AirspaceSentences())); }
    std::optional<sweep::Expected> expected() const override { return expect({}, {}, AirspaceSentences()); }
    FlymasterSdAirspaceUpload upload;
};

// SD: a text reply begins within 500 ms and ends after 518 ms of silence; a
// download's first packet comes within 600 ms, a packet the line fell quiet
// in for 86 ms is asked for again, and the instrument has 3 s for the next
// packet after an answer. Each sentence of the uploads waits 2 s for the
// answer to the one before (an answer is whole with its line or 1 s after
// its first byte); a waypoint list ends after 1 s of silence.
// B1 Nav: every read ends after its time-out, 200 ms (the flight list 3 s,
// the answers of the uploads 500 ms, of a waypoint 2 s): the read the last
// byte came in waits it out, and so does the empty read that ends a list.
// Its identification tries three times, polling fifty times with 100 ms
// pauses, 200 ms between the tries; the upload's search five times, 100 ms
// after the sentence, and wakes the instrument (100 ms) after each silence.
constexpr int SdTextQuietMs = FlymasterSdReplyQuietMs;
constexpr int SdAnswerMs = FlymasterSdAnswerWatchdogMs;
constexpr int SdUploadWatchdogMs = FlymasterSdUploadWatchdogMs;
constexpr int SdUploadPauseMs = FlymasterUploadPauseMs;
constexpr int B1ReadMs = FlymasterB1ReadMs;
constexpr int B1ListMs = FlymasterB1ListReadMs;
constexpr int B1UploadReadMs = FlymasterB1UploadReadMs;
constexpr int B1WaypointReadMs = FlymasterB1WaypointReadMs;
constexpr int B1IdentifyMs = 3 * (50 * (100 + B1ReadMs) + 100 + 200);
constexpr int B1SearchMs = 5 * (100 + B1UploadReadMs + 100);
// Sentences of the waypoint sends and of the airspace.
constexpr int WaypointCount = 2;
constexpr int AirspaceCount = 5;

sweep::Limits Sd(int ms)
{
    return sweep::Limits(ms).idleBaud(FlymasterBaudRate);
}
sweep::Limits B1(int ms)
{
    return sweep::Limits(ms).closesPort();
}
// The B1 Nav's identifications: every one that got no answer is followed
// by the wake-up (CR LF, a pause, CR LF), the last one too.
constexpr int WakeUpBytes = 4;
sweep::Limits Waking(int ms)
{
    return B1(ms).sendsAfterTimeout("the wake-up follows every unanswered identification, also the last", WakeUpBytes);
}
// A reply read in pieces until one brings nothing (readReply): the empty
// read after the last piece waits its time-out, and so may the read of the
// last piece. Under other talkers' sentences each piece comes at once, and
// the reading ends with the first piece after a read's time without the
// instrument's bytes.
sweep::Limits Pieces(int readMs, int idleBaud)
{
    sweep::Limits l(2 * readMs, 3 * readMs);
    return idleBaud > 0 ? l.idleBaud(idleBaud) : l.closesPort();
}

const sweep::Registrar registrar({
    sweep::Make<Identify<FlymasterLine::Serial>>("FlymasterDriver", "identify", Sd(SdTextQuietMs), "SD"),
    sweep::Make<Identify<FlymasterLine::D2xx>>("FlymasterDriver", "identify", Waking(B1IdentifyMs), "B1"),
    sweep::Make<ListFlights<FlymasterLine::Serial>>("FlymasterDriver", "listFlights", Sd(SdTextQuietMs), "SD"),
    sweep::Make<ListFlights<FlymasterLine::D2xx>>("FlymasterDriver", "listFlights", B1(2 * B1ListMs), "B1"),
    sweep::Make<Download<FlymasterLine::Serial>>("FlymasterDriver", "download", Sd(SdAnswerMs), "SD"),
    sweep::Make<Download<FlymasterLine::D2xx>>("FlymasterDriver", "download", B1(B1ReadMs), "B1"),
    sweep::Make<AskIdentity<FlymasterLine::Serial>>("FlymasterDriver", "askIdentity", Sd(SdUploadWatchdogMs), "SD"),
    sweep::Make<AskIdentity<FlymasterLine::D2xx>>("FlymasterDriver", "askIdentity", B1(B1UploadReadMs), "B1"),
    sweep::Make<IdentifyWaking>("FlymasterDriver", "identifyWaking", Waking(B1SearchMs)),
    sweep::Make<SendWaypoints<FlymasterLine::Serial>>("FlymasterDriver", "sendWaypoints",
                                                      Sd(WaypointCount * (SdUploadWatchdogMs + SdUploadPauseMs)), "SD"),
    sweep::Make<SendWaypoints<FlymasterLine::D2xx>>("FlymasterDriver", "sendWaypoints",
                                                    B1(WaypointCount * B1WaypointReadMs), "B1"),
    sweep::Make<ReadWaypoints<FlymasterLine::Serial>>("FlymasterDriver", "readWaypoints", Sd(SdUploadWatchdogMs), "SD"),
    sweep::Make<ReadWaypoints<FlymasterLine::D2xx>>("FlymasterDriver", "readWaypoints", B1(2 * B1UploadReadMs), "B1"),
    sweep::Make<SendAirspace>("FlymasterDriver", "sendAirspace", Sd(AirspaceCount * SdUploadWatchdogMs)),
    sweep::Make<OpenForSentence>("FlymasterDriver", "openForSentence", Pieces(B1UploadReadMs, 0), "B1"),
    sweep::Make<SendSentence>("FlymasterDriver", "sendSentence", Pieces(SdTextQuietMs, FlymasterBaudRate), "SD"),
    sweep::Make<ReadReply>("FlymasterDriver", "readReply", Pieces(B1UploadReadMs, 0), "B1"),
    sweep::Make<FinishSentence>("FlymasterDriver", "finishSentence", Pieces(SdTextQuietMs, FlymasterBaudRate), "SD"),
    sweep::Make<WakeUp>("FlymasterDriver", "wakeUp", Pieces(B1UploadReadMs, 0), "B1"),
    sweep::Make<SendAnswer>("FlymasterDriver", "sendAnswer", B1(B1ReadMs), "B1"),
    sweep::Make<Discover>("FlymasterB1Link", "discover", Waking(B1IdentifyMs)),
    sweep::Make<SdIdentify>("FlymasterSdWaypointUpload", "identify", Sd(SdUploadWatchdogMs)),
    sweep::Make<SdSend>("FlymasterSdWaypointUpload", "send",
                        Sd(WaypointCount * (SdUploadWatchdogMs + SdUploadPauseMs))),
    sweep::Make<SdReadBack>("FlymasterSdWaypointUpload", "readBack", Sd(SdUploadWatchdogMs)),
    sweep::Make<B1Prepare<false>>("FlymasterB1WaypointUpload", "prepare", Waking(B1SearchMs)),
    sweep::Make<B1Prepare<true>>("FlymasterB1WaypointUpload", "prepare", Waking(B1SearchMs), "on the FTDI bus"),
    sweep::Make<B1Identify>("FlymasterB1WaypointUpload", "identify", B1(B1UploadReadMs)),
    sweep::Make<B1Send>("FlymasterB1WaypointUpload", "send", B1(WaypointCount * B1WaypointReadMs)),
    sweep::Make<B1ReadBack>("FlymasterB1WaypointUpload", "readBack", B1(2 * B1UploadReadMs)),
    sweep::Make<SdAirspace>("FlymasterSdAirspaceUpload", "send", Sd(AirspaceCount * SdUploadWatchdogMs)),
});

} // namespace
