// The Garmin operations in the drivers' fault sweep: the read-out driver
// and the waypoint and airspace uploads, over the serial link and over
// Garmin USB (the in-memory line carries the USB packets one after the
// other, as the Garmin USB port hands them on). The GPS holds a short
// track log and two waypoints.

#include "sweep.h"

#include "devices/garminsim.h"
#include "mainprogram/instruments/garmin/airspacegarmin.h"
#include "mainprogram/instruments/garmin/garmindriver.h"
#include "mainprogram/instruments/garmin/garminupload.h"
#include "mainprogram/instruments/garmin/garminusbport.h"
#include "mainprogram/instruments/memoryport.h"
#include "varios/upload/wptlisttestkit.h"

#include <QDateTime>
#include <cmath>

namespace {

// 26.07.2011, 23:59:50 UTC, in seconds since 31.12.1989.
constexpr quint32 FlightStart = 680572800 + 86400 - 10;

// Ids and commands of the published interface.
constexpr int Command = 10;
constexpr int ProductRequest = 254;
constexpr int DateTime = 14;
enum : quint8 { Almanac = 1, Routes = 4, Time = 5, Tracks = 6, Waypoints = 7 };

// The GPS's track log: two tracks of two points, over midnight UTC, in
// both hemispheres, at the poles' and the date line's neighbours (the
// semicircles reach to the last unit below 180 degrees), heights below
// the sea down to the lowest a fix may have and up to the highest (D301:
// a float).
QList<GarminSim::Point> TrackTable()
{
    return {{89.9999, -179.9999, FlightStart, 20000.0f, true},
            {-33.9123, -70.6234, FlightStart + 9, -35.25f, false},
            {-89.9999, 179.9999, FlightStart + 10, -1000.0f, true},
            {47.2, 11.4, FlightStart + 20, 900.75f, false}};
}

// A GPS with a short track log and two waypoints, on the serial link or
// (`usb`) with its packets on the line as the Garmin USB port gives them;
// the serial port is then one of its own that nobody answers.
struct GarminRun : sweep::Run {
    // The GPS answers a moment after the program's packet: the program
    // waits for it (and hears a stop meanwhile).
    static constexpr int ReplyMs = 2;
    GarminRun(testkit::InstrumentLine &line, DevicePort &port, bool usb)
        : m_usb(usb)
        , serial(usb ? m_unused : port)
    {
        sim.ReplyDelayMs = ReplyMs;
        sim.Track = TrackTable();
        sim.Waypoints = {GarminSim::D108(QStringLiteral("GIPFEL"), 47.5, 11.25, 2100),
                         GarminSim::D108(QStringLiteral("-42"), 47.1, 11.1, 800)};
        if (usb) {
            garminUsbCatalogState().Registered = &port;
            sim.ServeUsbLine(line);
        } else {
            sim.ServeLine(line);
        }
    }
    ~GarminRun() override
    {
        if (m_usb)
            garminUsbCatalogState().Registered = nullptr;
    }
    std::optional<sweep::Holdings> instrument() const override { return sim.holdings(); }
    // The result `digest`, and the GPS as it is now with `changes`.
    sweep::Expected expect(const QByteArray &digest, const sweep::Holdings &changes = {}) const
    {
        sweep::Holdings after = sim.holdings();
        after.insert(changes);
        return {digest, after};
    }
    // The packets the GPS sends for a request.
    QList<GarminSim::Packet> answerTo(int id, const QByteArray &data = {}) const
    {
        return sim.answerTo(id, data, m_usb);
    }

    bool m_usb;
    MemoryPort m_unused;
    DevicePort &serial;
    GarminSim sim;
};

QByteArray RecordDigest(int id, const QByteArray &data)
{
    return QByteArray::number(id) + ':' + data.toHex() + ';';
}
QByteArray RecordsDigest(const QList<GarminRecord> &records)
{
    QByteArray d;
    for (const GarminRecord &r : records)
        d += RecordDigest(r.Id, r.Data);
    return d;
}
QByteArray PacketsDigest(const QList<GarminSim::Packet> &packets)
{
    QByteArray d;
    for (const GarminSim::Packet &p : packets)
        d += RecordDigest(p.Id, p.Data);
    return d;
}
QByteArray CommandData(quint8 command)
{
    return QByteArray(1, char(command)) + '\0';
}

// The GPS's own records, in the order they came (its ACKs and NAKs are the
// link's, not the answer's).
struct Records {
    QList<GarminRecord> list;
    GarminRecordHandler handler()
    {
        return [this](const GarminRecord &r) {
            if (r.Id != GarminAck && r.Id != GarminNak)
                list << r;
        };
    }
};

// The track log's points as the read-out decoded them, in the fields the
// file carries (the GPS measures no pressure altitude; its fixes are
// valid), with the track each belongs to; and the points left out.
QByteArray PointsDigest(const GarminDecoder &d)
{
    std::vector<sweep::FileFix> fixes;
    for (const GarminTrackPoint &p : d.Points)
        fixes.push_back({sweep::TimeMsOf(p.Time), sweep::E7OfRadians(p.Latitude), sweep::E7OfRadians(p.Longitude), true,
                         0, p.Altitude, "track " + QByteArray::number(p.Track)});
    return "dropped " + QByteArray::number(d.Dropped) + '\n' + sweep::FileFixesDigest(fixes);
}
// The same from the GPS's table (D301): positions as the semicircles it
// sends, seconds since 31.12.1989, whole metres, a track begun by a point
// that says so.
QByteArray TableDigest(const QList<GarminSim::Point> &table)
{
    const qint64 epochMs = QDateTime(QDate(1989, 12, 31), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    constexpr double SemicirclesPerDegree = 2147483648.0 / 180.0;
    const auto e7 = [](double deg) {
        return sweep::E7OfDegrees(double(std::llround(deg * SemicirclesPerDegree)) / SemicirclesPerDegree);
    };
    std::vector<sweep::FileFix> fixes;
    int track = 0;
    for (const GarminSim::Point &p : table) {
        track += p.NewTrack;
        fixes.push_back({epochMs + 1000 * qint64(p.Time), e7(p.LatDeg), e7(p.LonDeg), true, 0, int(std::lround(p.Alt)),
                         "track " + QByteArray::number(track)});
    }
    return "dropped 0\n" + sweep::FileFixesDigest(fixes);
}

template <bool Usb>
struct Identify : GarminRun {
    Identify(testkit::InstrumentLine &line, DevicePort &port)
        : GarminRun(line, port, Usb)
        , gps(serial)
    {
        gps.setUsb(Usb);
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        // A GPS that sent no protocol array is identified without its
        // record types; the read-out asks again before a transfer.
        return sweep::Of(
            gps.identify(ctx, records.handler(), !Usb),
            [this](const GarminIdentity &) { return RecordsDigest(records.list); },
            [](const GarminIdentity &id) { return !id.ProtocolsSeen; });
    }
    std::optional<sweep::Expected> expected() const override { return expect(PacketsDigest(answerTo(ProductRequest))); }
    GarminDriver gps;
    Records records;
};

// A transfer command and the record that ends it.
template <bool Usb, quint8 What, quint16 LastId = GarminIdTransferComplete>
struct Transfer : GarminRun {
    Transfer(testkit::InstrumentLine &line, DevicePort &port)
        : GarminRun(line, port, Usb)
        , gps(serial)
    {
        gps.setUsb(Usb);
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(gps.transfer(ctx, What, records.handler(), LastId),
                         [this](const GarminRecord &) { return RecordsDigest(records.list); });
    }
    std::optional<sweep::Expected> expected() const override
    {
        return expect(PacketsDigest(answerTo(Command, CommandData(What))));
    }
    GarminDriver gps;
    Records records;
};

// The read-out of the track log as the window does it: the GPS's type
// first (its protocol array names the track's record types), then the
// transfer, every record decoded. The result: the GPS's records and the
// decoded points. Without the protocol array the points' type is not
// known: no whole result.
template <bool Usb>
struct TrackLog : GarminRun {
    TrackLog(testkit::InstrumentLine &line, DevicePort &port)
        : GarminRun(line, port, Usb)
        , gps(serial, GarminLineUse::ReadOut)
    {
        gps.setUsb(Usb);
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        gps.decoding().beginIdentify();
        const DeviceResult<GarminIdentity> id = gps.identify(ctx, gps.decodingInput({}), !Usb);
        if (!id)
            return sweep::Of(DeviceStatus(id.error()));
        gps.decoding().beginTransfer(Tracks);
        const GarminRecordHandler decode = gps.decodingInput({});
        const GarminRecordHandler take = records.handler();
        const auto both = [&](const GarminRecord &r) {
            take(r);
            decode(r);
        };
        return sweep::Of(
            gps.transfer(ctx, Tracks, both),
            [this](const GarminRecord &) {
                return RecordsDigest(records.list) + '\n' + PointsDigest(gps.decoding().decoder());
            },
            [&id](const GarminRecord &) { return !id->ProtocolsSeen; });
    }
    std::optional<sweep::Expected> expected() const override
    {
        return expect(PacketsDigest(answerTo(Command, CommandData(Tracks))) + '\n' + TableDigest(sim.Track));
    }
    GarminDriver gps;
    Records records;
};

// Two waypoints sent, as the GPS keeps them.
const QByteArray Start = GarminSim::D108(QStringLiteral("START"), 47.5, 11.5, 1700);
const QByteArray Lande = GarminSim::D108(QStringLiteral("LANDE"), 47.6, 11.6, 700);
sweep::Holdings WithWaypoints(const QList<QByteArray> &d108)
{
    sweep::Holdings h;
    for (const QByteArray &w : d108)
        h.insert("waypoint " + w.mid(48, w.indexOf('\0', 48) - 48), GarminSim::WaypointHolding(w));
    return h;
}

// The waypoint upload's packets through the driver; over USB after the
// identification (the GPS answers nothing of an upload there).
template <bool Usb>
struct Send : GarminRun {
    Send(testkit::InstrumentLine &line, DevicePort &port)
        : GarminRun(line, port, Usb)
        , gps(serial)
    {
        gps.setUsb(Usb);
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        if (Usb) {
            const DeviceResult<GarminIdentity> id = gps.identify(ctx);
            if (!id)
                return sweep::Of(DeviceStatus(id.error()));
            if (!id->ProtocolsSeen)
                return sweep::Of(false, QStringLiteral("no protocol array"));
        }
        GarminSend what;
        what.Packets = {{GarminIdRecords, QByteArray("\x02\x00", 2)},
                        {GarminIdWaypoint, Start},
                        {GarminIdWaypoint, Lande},
                        {GarminIdTransferComplete, CommandData(Waypoints)}};
        GarminSendReport report;
        sweep::Outcome o = sweep::Of(gps.send(ctx, what, report));
        // Packets the GPS did not confirm are counted; the windows name them.
        o.Incomplete = o.Ok && report.Unacknowledged > 0;
        return o;
    }
    std::optional<sweep::Expected> expected() const override { return expect({}, WithWaypoints({Start, Lande})); }
    GarminDriver gps;
};

// "Com Abbruch" during a track transfer: the window stops the transfer and
// tells the GPS to stop sending (the stop here comes after the GPS's first
// two records, or earlier with the sweep's).
struct Abort : GarminRun {
    Abort(testkit::InstrumentLine &line, DevicePort &port)
        : GarminRun(line, port, false)
        , gps(serial)
    {
    }
    static constexpr int StopAfterRecords = 2;
    sweep::Outcome run(OperationContext &ctx) override
    {
        bool ownStop = false;
        const GarminRecordHandler take = [&](const GarminRecord &r) {
            records.handler()(r);
            if (records.list.size() == StopAfterRecords && !ownStop) {
                ownStop = true;
                ctx.cancel();
            }
        };
        const DeviceResult<GarminRecord> end = gps.transfer(ctx, Tracks, take);
        if (end || end.error().Kind != DeviceErrorKind::Cancelled)
            return sweep::Of(end, [](const GarminRecord &) { return QByteArray(); });
        const bool told = gps.abort();
        if (!ownStop)
            return sweep::Of(DeviceStatus(end.error()));
        sweep::Outcome o = sweep::Of(told, serial.errorText());
        o.Digest = RecordsDigest(records.list);
        return o;
    }
    // Whether the GPS was told to stop.
    std::optional<sweep::Holdings> instrument() const override
    {
        sweep::Holdings h = sim.holdings();
        h.insert("aborts", QByteArray::number(sim.AbortsReceived));
        return h;
    }
    std::optional<sweep::Expected> expected() const override
    {
        sweep::Expected e = expect(PacketsDigest(answerTo(Command, CommandData(Tracks)).mid(0, StopAfterRecords)));
        e.Instrument.insert("aborts", "1");
        return e;
    }
    GarminDriver gps;
    Records records;
};

template <bool Usb>
struct WptUpload : GarminRun {
    WptUpload(testkit::InstrumentLine &line, DevicePort &port)
        : GarminRun(line, port, Usb)
        , upload(serial, UploadListener(), Usb)
    {
    }
    GarminWptUpload upload;
};

template <bool Usb>
struct WptPrepare : WptUpload<Usb> {
    using WptUpload<Usb>::WptUpload;
    sweep::Outcome run(OperationContext &ctx) override
    {
        sweep::Outcome o = sweep::Of(this->upload.prepare(ctx));
        const GarminWaypointLink &link = this->upload.link();
        if (o.Ok)
            o.Digest = QByteArray::number(link.Type) + ' ' + link.ProductText.toLatin1();
        o.Incomplete = o.Ok && !link.ProtocolSeen;
        return o;
    }
    // The GPS names D108 in its protocol array.
    std::optional<sweep::Expected> expected() const override
    {
        return this->expect("108 " + this->sim.Description.toLatin1());
    }
};

// The record type first (the GPS names it), then the list.
template <bool Usb>
struct WptSend : WptUpload<Usb> {
    using WptUpload<Usb>::WptUpload;
    sweep::Outcome run(OperationContext &ctx) override
    {
        if (const DeviceStatus typed = this->upload.prepare(ctx); !typed)
            return sweep::Of(typed);
        const std::vector<TWpt> list = {wpttest::Waypoint("START", "", -33.5, -70.25, -12),
                                        wpttest::Waypoint("LANDE", "", 89.9999, 179.9999, 8848)};
        return sweep::Of(this->upload.send(ctx, list));
    }
    // The idents as the upload writes them, six characters; a waypoint in
    // the south-west below the sea, one beside the pole and the date line.
    std::optional<sweep::Expected> expected() const override
    {
        return this->expect({}, WithWaypoints({GarminSim::D108(QStringLiteral("START "), -33.5, -70.25, -12),
                                               GarminSim::D108(QStringLiteral("LANDE "), 89.9999, 179.9999, 8848)}));
    }
};

// Waypoints read and pilot IDs (names that begin with "-") among them.
QByteArray Tally(const QList<QByteArray> &d108)
{
    int pilots = 0;
    for (const QByteArray &w : d108)
        pilots += w.mid(48).startsWith('-');
    return QByteArray::number(d108.size()) + '/' + QByteArray::number(pilots);
}

// The record type first: the names are where the GPS's type has them.
template <bool Usb>
struct WptReadBack : WptUpload<Usb> {
    using WptUpload<Usb>::WptUpload;
    sweep::Outcome run(OperationContext &ctx) override
    {
        if (const DeviceStatus typed = this->upload.prepare(ctx); !typed)
            return sweep::Of(typed);
        return sweep::Of(this->upload.readBack(ctx), [](const ReadBackTally &t) {
            return QByteArray::number(t.WptReadCount) + '/' + QByteArray::number(t.PilotIdCount);
        });
    }
    std::optional<sweep::Expected> expected() const override { return this->expect(Tally(this->sim.Waypoints)); }
};

template <bool Usb>
struct AirspaceRun : GarminRun {
    AirspaceRun(testkit::InstrumentLine &line, DevicePort &port)
        : GarminRun(line, port, Usb)
        , upload(serial, UploadListener(), Usb)
    {
    }
    GarminAirspaceUpload upload;
    GarminTrackProtocols flags;
};

// The track protocols as flags: A300 A301 D300 D301 D302 D310 D311 D312.
QByteArray FlagsDigest(const GarminTrackProtocols &f)
{
    QByteArray d;
    for (const bool b : {f.A300, f.A301, f.D300, f.D301, f.D302, f.D310, f.D311, f.D312})
        d += b ? '1' : '0';
    return d;
}
// The same from the protocol array the GPS sends (tag, 16-bit number): on
// the serial link a plain track (A300, D300) is taken for granted and only
// A300, A301, D300 and D301 are looked for; USB looks for all.
QByteArray FlagsOf(const QByteArray &array, bool usb)
{
    const QByteArray names[] = {"A300", "A301", "D300", "D301", "D302", "D310", "D311", "D312"};
    QList<QByteArray> listed;
    for (qsizetype at = 0; at + 3 <= array.size(); at += 3)
        listed << array[at] + QByteArray::number(quint8(array[at + 1]) | quint8(array[at + 2]) << 8);
    QByteArray d;
    for (const QByteArray &n : names) {
        const bool looked = usb || n == "A300" || n == "A301" || n == "D300" || n == "D301";
        const bool assumed = !usb && (n == "A300" || n == "D300");
        d += assumed || (looked && listed.contains(n)) ? '1' : '0';
    }
    return d;
}

template <bool Usb>
struct AirspaceReadType : AirspaceRun<Usb> {
    using AirspaceRun<Usb>::AirspaceRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        sweep::Outcome o = sweep::Of(this->upload.readType(ctx, this->flags));
        if (o.Ok)
            o.Digest = FlagsDigest(this->flags);
        o.Incomplete = o.Ok && !this->upload.protocolsSeen();
        return o;
    }
    std::optional<sweep::Expected> expected() const override
    {
        return this->expect(FlagsOf(this->answerTo(ProductRequest).last().Data, Usb));
    }
};

// The packets of a track of three points.
QList<GarminOutPacket> TrackPackets()
{
    QList<GarminOutPacket> packets = {{GarminIdRecords, QByteArray("\x03\x00", 2)}};
    for (int i = 0; i < 3; ++i)
        packets.append({GarminIdTrackPoint, QByteArray(13, char(i + 1))});
    packets.append({GarminIdTransferComplete, CommandData(Tracks)});
    return packets;
}

template <bool Usb>
struct AirspaceSend : AirspaceRun<Usb> {
    using AirspaceRun<Usb>::AirspaceRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        if (const DeviceStatus typed = this->upload.readType(ctx, this->flags); !typed)
            return sweep::Of(typed);
        // The window names the packets the GPS did not confirm; without the
        // GPS's protocol array the track's type was assumed.
        const bool assumed = !this->upload.protocolsSeen();
        return sweep::Of(
            this->upload.send(ctx, TrackPackets()),
            [](const GarminAirspaceResult &r) { return QByteArray::number(r.Acks); },
            [assumed](const GarminAirspaceResult &r) { return r.Unacknowledged > 0 || assumed; });
    }
    // Serial: every packet confirmed; USB confirms none. The GPS keeps the
    // track.
    std::optional<sweep::Expected> expected() const override
    {
        QList<QByteArray> track;
        for (const GarminOutPacket &p : TrackPackets())
            track << QByteArray(1, char(p.Id)) + p.Data;
        return this->expect(QByteArray::number(Usb ? 0 : TrackPackets().size()),
                            {{"track upload", GarminSim::TrackHolding(track)}});
    }
};

// The serial link: the link time-out of 3 s, after which a silent
// transfer asks for its last record again (three times); each packet of
// the program waits 200 ms for its ACK; the read-out's type request waits
// 300 ms after its abort command. USB: every read of a packet ends after
// 3 s.
constexpr int LinkTimeoutMs = GarminLinkTimeoutMs;
constexpr int UsbReadMs = GarminUsbTimeoutMs;
constexpr int AckWaitMs = GarminAckWaitMs;
constexpr int AbortPauseMs = GarminAbortPauseMs;
constexpr int SerialBaud = GarminSerialBaud;
// DLE, id, size, two data bytes, checksum, DLE, ETX.
constexpr int AbortFrameBytes = 8;

// The GPS's ACK of a request (the product request, a command) is no part
// of its answer: the records that follow are.
bool RequestAck(const QByteArray &answer)
{
    return answer.startsWith("ACK of fe00") || answer.startsWith("ACK of 0a02");
}
constexpr char RequestAckWhy[] = "the ACK of a request is no part of the answer: the records that follow are";

sweep::Limits Serial(int quietMs, int streamMs)
{
    return sweep::Limits(quietMs, streamMs).idleBaud(SerialBaud).mayGoWithout(RequestAckWhy, RequestAck);
}
sweep::Limits Serial(int limitMs)
{
    return Serial(limitMs, limitMs);
}

// USB packets carry no checksum of their own: a changed byte in a record's
// data goes unnoticed; what the packet headers frame (how many records,
// which of them) does not. The USB link has no speed: the port keeps the
// serial one it was given.
constexpr char UsbUnchecked[] = "Garmin USB packets carry no checksum: a changed data byte changes a record unnoticed";
QByteArray RecordCount(const QByteArray &digest)
{
    return QByteArray::number(digest.count(';'));
}
QByteArray WaypointsRead(const QByteArray &digest)
{
    return digest.left(digest.indexOf('/'));
}
sweep::Limits Usb(int limitMs, std::function<QByteArray(const QByteArray &)> checked)
{
    return sweep::Limits(limitMs).idleBaud(SerialBaud).valuesUnchecked(UsbUnchecked, std::move(checked));
}
// A USB packet: type, three reserved bytes, id (16 bits), two reserved
// bytes, data size (32 bits), then the data.
constexpr int UsbPacketHeaderBytes = 12;
int UsbBytes(const QList<GarminOutPacket> &packets)
{
    int bytes = 0;
    for (const GarminOutPacket &p : packets)
        bytes += UsbPacketHeaderBytes + int(p.Data.size());
    return bytes;
}
// The result is the record type and the product's text, both from the
// GPS's data alone.
QByteArray NothingFramed(const QByteArray &)
{
    return {};
}

const sweep::Registrar registrar({
    sweep::Make<Identify<false>>("GarminDriver", "identify",
                                 Serial(AbortPauseMs + LinkTimeoutMs, AbortPauseMs + 2 * LinkTimeoutMs)),
    sweep::Make<Identify<true>>("GarminDriver", "identify", Usb(2 * UsbReadMs, RecordCount), "USB"),
    // The type request, then the track log (over USB: the type request's
    // two waits, then the transfer's).
    sweep::Make<TrackLog<false>>("GarminDriver", "transfer", Serial(4 * LinkTimeoutMs)),
    sweep::Make<TrackLog<true>>("GarminDriver", "transfer", Usb(3 * UsbReadMs, RecordCount), "USB"),
    sweep::Make<Transfer<false, Waypoints>>("GarminDriver", "transfer", Serial(4 * LinkTimeoutMs), "waypoints"),
    sweep::Make<Transfer<true, Waypoints>>("GarminDriver", "transfer", Usb(UsbReadMs, RecordCount),
                                           "waypoints, USB"),
    sweep::Make<Transfer<false, Routes>>("GarminDriver", "transfer", Serial(4 * LinkTimeoutMs), "routes"),
    sweep::Make<Transfer<true, Almanac>>("GarminDriver", "transfer", Usb(UsbReadMs, RecordCount), "almanac, USB"),
    sweep::Make<Transfer<false, Time, DateTime>>("GarminDriver", "transfer", Serial(4 * LinkTimeoutMs), "time"),
    sweep::Make<Transfer<true, Time, DateTime>>("GarminDriver", "transfer", Usb(UsbReadMs, RecordCount),
                                                "time, USB"),
    // Four packets.
    sweep::Make<Send<false>>("GarminDriver", "send", Serial(4 * AckWaitMs)),
    sweep::Make<Send<true>>("GarminDriver", "send", Usb(2 * UsbReadMs, NothingFramed), "USB"),
    sweep::Make<Abort>("GarminDriver", "abort",
                       Serial(4 * LinkTimeoutMs)
                           .sendsAfterCancel("the stopped transfer's GPS is told to stop sending: the abort command",
                                             AbortFrameBytes)
                           .mayGoWithout("the GPS's record in flight at the stop, and its ACKs of the transfer "
                                         "command and of the abort command, are nobody's to read",
                                         [](const QByteArray &answer) {
                                             return RequestAck(answer)
                                                    || answer.endsWith(" #" + QByteArray::number(
                                                                           Abort::StopAfterRecords));
                                         })),
    sweep::Make<WptPrepare<false>>("GarminWptUpload", "prepare", Serial(LinkTimeoutMs, 2 * LinkTimeoutMs)),
    sweep::Make<WptPrepare<true>>("GarminWptUpload", "prepare", Usb(2 * UsbReadMs, NothingFramed), "USB"),
    // The type request, then four packets.
    sweep::Make<WptSend<false>>("GarminWptUpload", "send", Serial(LinkTimeoutMs + 4 * AckWaitMs, 2 * LinkTimeoutMs)),
    sweep::Make<WptSend<true>>("GarminWptUpload", "send", Usb(2 * UsbReadMs, NothingFramed), "USB"),
    sweep::Make<WptReadBack<false>>("GarminWptUpload", "readBack", Serial(4 * LinkTimeoutMs)),
    // The type request's two waits, then the read-back's.
    sweep::Make<WptReadBack<true>>("GarminWptUpload", "readBack", Usb(2 * UsbReadMs, WaypointsRead), "USB"),
    sweep::Make<AirspaceReadType<false>>("GarminAirspaceUpload", "readType", Serial(LinkTimeoutMs, 2 * LinkTimeoutMs)),
    sweep::Make<AirspaceReadType<true>>("GarminAirspaceUpload", "readType", Usb(2 * UsbReadMs, NothingFramed), "USB"),
    // The type request, then five packets.
    sweep::Make<AirspaceSend<false>>("GarminAirspaceUpload", "send",
                                     Serial(LinkTimeoutMs + 5 * AckWaitMs, 2 * LinkTimeoutMs)),
    sweep::Make<AirspaceSend<true>>("GarminAirspaceUpload", "send",
                                    Usb(2 * UsbReadMs, NothingFramed)
                                        .sendsAfterTimeout("without the GPS's protocol array the track's type is "
                                                           "assumed and the track goes out all the same; USB "
                                                           "confirms no packet, so nothing is waited for after it",
                                                           UsbBytes(TrackPackets())),
                                    "USB"),
});

} // namespace
