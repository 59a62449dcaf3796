// The Garmin operations in the drivers' fault sweep: the read-out driver
// and the waypoint and airspace uploads, over the serial link and over
// Garmin USB (the in-memory line carries the USB packets one after the
// other, as the Garmin USB port hands them on).

#include "sweep.h"

#include "devices/garminsim.h"
#include "mainprogram/instruments/garmin/airspacegarmin.h"
#include "mainprogram/instruments/garmin/garmindriver.h"
#include "mainprogram/instruments/garmin/garminupload.h"
#include "mainprogram/instruments/garmin/garminusbport.h"
#include "mainprogram/instruments/memoryport.h"
#include "varios/upload/wptlisttestkit.h"

namespace {

// 26.07.2011, 09:00:00 UTC, in seconds since 31.12.1989.
constexpr quint32 FlightStart = 680572800 + 9 * 3600;

// A GPS with a short track log and two waypoints, on the serial link or
// (`usb`) with its packets on the line as the Garmin USB port gives them;
// the serial port is then one of its own that nobody answers.
struct GarminRun : sweep::Run {
    GarminRun(testkit::InstrumentLine &line, DevicePort &port, bool usb)
        : m_usb(usb)
        , serial(usb ? m_unused : port)
    {
        for (int i = 0; i < 4; ++i)
            sim.Track.append({47.2 + 0.001 * i, 11.4 + 0.001 * i, FlightStart + 10 * quint32(i), float(900 + 5 * i), i == 0});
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

    bool m_usb;
    MemoryPort m_unused;
    DevicePort &serial;
    GarminSim sim;
};

QByteArray RecordsDigest(const QList<GarminRecord> &records)
{
    QByteArray d;
    for (const GarminRecord &r : records)
        d += QByteArray::number(r.Id) + ':' + r.Data.toHex() + ';';
    return d;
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
    GarminDriver gps;
    Records records;
};

template <bool Usb>
struct Transfer : GarminRun {
    Transfer(testkit::InstrumentLine &line, DevicePort &port)
        : GarminRun(line, port, Usb)
        , gps(serial)
    {
        gps.setUsb(Usb);
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(gps.transfer(ctx, GarminCommandTransferTracks, records.handler()),
                         [this](const GarminRecord &) { return RecordsDigest(records.list); });
    }
    GarminDriver gps;
    Records records;
};

struct Send : GarminRun {
    Send(testkit::InstrumentLine &line, DevicePort &port)
        : GarminRun(line, port, false)
        , gps(serial)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        GarminSend what;
        what.Packets = {{GarminIdRecords, QByteArray("\x02\x00", 2)},
                        {GarminIdWaypoint, sim.Waypoints[0]},
                        {GarminIdWaypoint, sim.Waypoints[1]},
                        {GarminIdTransferComplete, QByteArray("\x07\x00", 2)}};
        GarminSendReport report;
        sweep::Outcome o = sweep::Of(gps.send(ctx, what, report));
        // Packets the GPS did not confirm are counted; the windows name them.
        o.Incomplete = o.Ok && report.Unacknowledged > 0;
        return o;
    }
    GarminDriver gps;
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
};

struct WptSend : WptUpload<false> {
    using WptUpload::WptUpload;
    sweep::Outcome run(OperationContext &ctx) override
    {
        // The record type first: the GPS names it.
        const DeviceStatus typed = upload.prepare(ctx);
        if (!typed)
            return sweep::Of(typed);
        const std::vector<TWpt> list = {wpttest::Waypoint("START", "", 47.5, 11.5, 1700),
                                        wpttest::Waypoint("LANDE", "", 47.6, 11.6, 700)};
        return sweep::Of(upload.send(ctx, list));
    }
};

template <bool Usb>
struct WptReadBack : WptUpload<Usb> {
    using WptUpload<Usb>::WptUpload;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(this->upload.readBack(ctx), [](const ReadBackTally &t) {
            return QByteArray::number(t.WptReadCount) + '/' + QByteArray::number(t.PilotIdCount);
        });
    }
};

struct AirspaceRun : GarminRun {
    AirspaceRun(testkit::InstrumentLine &line, DevicePort &port)
        : GarminRun(line, port, false)
        , upload(serial, UploadListener(), false)
    {
    }
    QByteArray flagsDigest() const
    {
        QByteArray d;
        for (const bool f : {flags.A300, flags.A301, flags.D300, flags.D301, flags.D302, flags.D310, flags.D311, flags.D312})
            d += f ? '1' : '0';
        return d;
    }
    GarminAirspaceUpload upload;
    GarminTrackProtocols flags;
};

struct AirspaceReadType : AirspaceRun {
    using AirspaceRun::AirspaceRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        sweep::Outcome o = sweep::Of(upload.readType(ctx, flags));
        if (o.Ok)
            o.Digest = flagsDigest();
        o.Incomplete = o.Ok && !upload.protocolsSeen();
        return o;
    }
};

struct AirspaceSend : AirspaceRun {
    using AirspaceRun::AirspaceRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        const DeviceStatus typed = upload.readType(ctx, flags);
        if (!typed)
            return sweep::Of(typed);
        QByteArray point(13, '\0');
        const QList<GarminOutPacket> packets = {{GarminIdRecords, QByteArray("\x03\x00", 2)},
                                                {GarminIdTrackPoint, point},
                                                {GarminIdTrackPoint, point},
                                                {GarminIdTrackPoint, point},
                                                {GarminIdTransferComplete, QByteArray("\x06\x00", 2)}};
        // The window names the packets the GPS did not confirm.
        return sweep::Of(
            upload.send(ctx, packets), [](const GarminAirspaceResult &r) { return QByteArray::number(r.Acks); },
            [](const GarminAirspaceResult &r) { return r.Unacknowledged > 0; });
    }
};

// The serial link: the link time-out of 3 s, after which a silent
// transfer asks for its last record again (three times); each packet of
// the program waits 200 ms for its ACK; the read-out's type request waits
// 300 ms after its abort command. USB: every read of a packet ends after
// 3 s; its packets carry no checksum of their own.
constexpr int LinkTimeoutMs = 3000;
constexpr int AckWaitMs = 200;
constexpr int AbortPauseMs = 300;

QByteArray Records(const QByteArray &digest)
{
    return QByteArray::number(digest.count(';'));
}
QByteArray WaypointsRead(const QByteArray &digest)
{
    return digest.left(digest.indexOf('/'));
}

constexpr int SerialBaud = 9600;

sweep::Limits Serial(int quietMs, int streamMs)
{
    return sweep::Limits(quietMs, streamMs).idleBaud(SerialBaud);
}
sweep::Limits Serial(int limitMs)
{
    return Serial(limitMs, limitMs);
}
sweep::Limits Usb(int limitMs, std::function<QByteArray(const QByteArray &)> checked)
{
    return sweep::Limits(limitMs).valuesUnchecked(std::move(checked));
}

const sweep::Registrar registrar({
    sweep::Make<Identify<false>>("GarminDriver", "identify",
                                 Serial(AbortPauseMs + LinkTimeoutMs, AbortPauseMs + 2 * LinkTimeoutMs)),
    sweep::Make<Identify<true>>("GarminDriver", "identify", Usb(2 * LinkTimeoutMs, Records), "USB"),
    sweep::Make<Transfer<false>>("GarminDriver", "transfer", Serial(4 * LinkTimeoutMs)),
    sweep::Make<Transfer<true>>("GarminDriver", "transfer", Usb(LinkTimeoutMs, Records), "USB"),
    sweep::Make<Send>("GarminDriver", "send", Serial(4 * AckWaitMs)),
    sweep::Make<WptPrepare<false>>("GarminWptUpload", "prepare", Serial(LinkTimeoutMs, 2 * LinkTimeoutMs)),
    sweep::Make<WptPrepare<true>>("GarminWptUpload", "prepare",
                                  Usb(2 * LinkTimeoutMs, [](const QByteArray &) { return QByteArray(); }), "USB"),
    // The type request, then four packets.
    sweep::Make<WptSend>("GarminWptUpload", "send", Serial(LinkTimeoutMs + 4 * AckWaitMs, 2 * LinkTimeoutMs)),
    sweep::Make<WptReadBack<false>>("GarminWptUpload", "readBack", Serial(4 * LinkTimeoutMs)),
    sweep::Make<WptReadBack<true>>("GarminWptUpload", "readBack", Usb(LinkTimeoutMs, WaypointsRead), "USB"),
    sweep::Make<AirspaceReadType>("GarminAirspaceUpload", "readType", Serial(LinkTimeoutMs, 2 * LinkTimeoutMs)),
    // The type request, then five packets.
    sweep::Make<AirspaceSend>("GarminAirspaceUpload", "send",
                              Serial(LinkTimeoutMs + 5 * AckWaitMs, 2 * LinkTimeoutMs)),
});

} // namespace
