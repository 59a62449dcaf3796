#include "mainprogram/instruments/garmin/airspacegarminlink.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/garmin/garminrecords.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/instruments/mlr/airspacemlr.h"   // AirspaceLinkLost

using Translate::T;

namespace {

// After a protocol array the GPS gets this long before the next packet.
constexpr int ProtocolPauseMs = 100;
constexpr int ProductTextAt = 4;

QByteArray idAndZero(quint8 id)
{
    return QByteArray(1, char(id)) + '\0';
}

} // namespace

GarminAirspaceState &garminAirspace()
{
    static GarminAirspaceState state;
    return state;
}

GarminAirspaceLink::GarminAirspaceLink(DeviceConversation &serial, bool usb, GarminAirspaceEvents events)
    : m_serial(serial)
    , m_usb(usb)
    , m_events(std::move(events))
{
}


// ---- Serial link

void GarminAirspaceLink::write(quint8 id, const QByteArray &data)
{
    m_serial.send(GarminFrame(id, data));
}

// Serves the port until the GPS answered the last packet or the deadline
// (device clock) passed.
bool GarminAirspaceLink::pumpUntilAnswer(qint64 deadline)
{
    DevicePort &port = m_serial.port();
    const auto answered = [this] { return Answer != 0 || m_serial.cancelled(); };
    while (!answered()) {
        const qint64 left = deadline - deviceClock().nowMs();
        if (left <= 0)
            break;
        port.waitForBytes(1, int(left), answered);
        const QByteArray bytes = port.read();
        if (!bytes.isEmpty())
            Feed(bytes);
        else if (!port.isOpen())
            break;
    }
    return Answer != 0;
}

bool GarminAirspaceLink::WaitForProtocols()
{
    while (!ProtocolsSeen && !m_serial.cancelled()) {
        if (!m_serial.port().waitForBytes(1, GarminLinkTimeoutMs, [this] { return m_serial.cancelled(); }))
            return false;
        Feed(m_serial.port().read());
    }
    return ProtocolsSeen;
}

void GarminAirspaceLink::Feed(const QByteArray &bytes)
{
    const GarminReceived got = m_rx.Feed(bytes);
    for (const QByteArray &record : got.Records) {
        const quint8 id = quint8(record[1]);
        if (GarminRecordValid(record))
            evaluate(id, record.mid(3, quint8(record[2])), true);
        else if (id != GarminAck && id != GarminNak)
            write(GarminNak, idAndZero(id));   // the GPS sends it again
    }
}

// ---- Evaluation

void GarminAirspaceLink::evaluate(quint8 id, const QByteArray &data, bool serial)
{
    // USB brings the extended product data unasked; it is of no use here.
    if (id == GarminIdExtProductData && !serial)
        return;
    switch (id) {
    case GarminAck:
        if (!serial)
            break;
        ++AckCount;
        m_events.Memo(T(QStringLiteral("ACK erhalten")) + u' ' + QString::number(AckCount));
        Answer = 2;
        return;
    case GarminNak:
        if (!serial)
            break;
        m_events.Memo(T(QStringLiteral("NAK erhalten")) + u' ');
        Answer = 1;
        return;
    case GarminIdProtocolArray: {
        m_events.Memo(T(QStringLiteral("Protokoll Array Record erhalten")));
        if (serial)
            write(GarminAck, idAndZero(id));
        m_events.ClearDeviceMemo();
        GarminTrackProtocols &flags = garminAirspace().Protocols;
        GarminReadTrackProtocols(data, !serial, flags);
        if (flags.A301) {
            m_events.DeviceMemo(T(QStringLiteral("Dieses Gerät unterstützt benamte Airspaces")));
            m_events.DeviceMemo(T(QStringLiteral("Gleichnamige Airspaces werden überschrieben")));
        }
        m_events.NamedTracks(flags.A301);
        ProtocolsSeen = true;
        m_serial.pause(ProtocolPauseMs);
        return;
    }
    case GarminIdProductData: {
        const QByteArray rest = data.mid(ProductTextAt);
        const qsizetype end = rest.indexOf('\0');
        m_events.Memo(T(QStringLiteral("Product Data Record erhalten")) + QStringLiteral(": ")
             + QString::fromLatin1(end < 0 ? rest : rest.left(end)));
        if (serial)
            write(GarminAck, idAndZero(id));
        m_events.SendEnabled(true);
        return;
    }
    default: break;
    }
    m_events.Memo(QStringLiteral("Unbekannten Record erhalten. ") + QString::number(id));
}

// ---- USB

// Packets until one with `lastId` was evaluated; false when a read brought
// none (time-out or cable gone).
bool GarminAirspaceLink::usbUntil(quint16 lastId)
{
    for (;;) {
        const TAppPacket p = GarminUsbReadAppPacket();
        if (p.PacketId == 0)
            return false;
        if (p.PacketId > 0xFF)
            m_events.Memo(QStringLiteral("Unbekannten Record erhalten. ") + QString::number(p.PacketId));
        else
            evaluate(quint8(p.PacketId), p.Data, false);
        if (p.PacketId == lastId)
            return true;
    }
}

// ---- Operations

bool GarminAirspaceLink::ReadType()
{
    ProtocolsSeen = false;
    AckCount = 0;
    if (m_usb) {
        if (!GarminUsbOpen()) {
            m_events.Panel(3, T(QStringLiteral("Kein GPS auf USB gefunden")));
            m_events.SendEnabled(false);
            return false;
        }
        m_events.Panel(3, T(QStringLiteral("Verbunden mit GPS über USB")));
        m_events.SendEnabled(true);
        // A GPS on USB says every protocol it has; nothing is assumed.
        garminAirspace().Protocols = GarminTrackProtocols();
        GarminUsbWriteCommand({GarminPacketTypeApplication, GarminIdProductRequest, 0, {}});
        usbUntil(GarminIdProductData);
        usbUntil(GarminIdProtocolArray);
        m_events.SendEnabled(true);
        return true;
    }
    m_events.SendEnabled(false);
    garminAirspace().Protocols = GarminSerialTrackDefaults();
    return Send({{GarminIdProductRequest, {}}}).Error.isEmpty();
}

GarminAirspaceResult GarminAirspaceLink::Send(const QList<GarminOutPacket> &packets)
{
    GarminAirspaceResult result;
    AckCount = 0;
    if (m_usb) {
        for (const GarminOutPacket &p : packets) {
            if (!GarminUsbWritePacket({GarminPacketTypeApplication, p.Id, quint32(p.Data.size()), p.Data})) {
                result.Error = T(QStringLiteral("Verbindung zum Gerät unterbrochen"));
                return result;
            }
        }
        result.Complete = true;
        return result;
    }
    GarminSerialSender sender(packets);
    while (!sender.Done()) {
        if (m_serial.cancelled()) {
            result.Error = T(QStringLiteral("Abbruch"));
            break;
        }
        const int index = sender.Index();
        Answer = 0;
        if (!m_serial.send(sender.Current())) {
            result.Error = AirspaceLinkLost(m_serial);
            break;
        }
        pumpUntilAnswer(deviceClock().nowMs() + garminAirspace().AckWaitMs);
        if (Answer == 2) {
            sender.Ack();
        } else if (Answer == 1) {
            sender.Nak();
            // Still refused after the last resend: the GPS will not take
            // this packet, and a track without it would be wrong.
            if (sender.Index() != index) {
                result.Error = T(QStringLiteral("Das GPS hat ein Paket mehrmals abgelehnt (NAK)"));
                break;
            }
        } else {
            sender.Timeout();
        }
    }
    result.Complete = sender.Done() && result.Error.isEmpty();
    result.Acks = sender.Acks();
    result.Unacknowledged = sender.Unacknowledged();
    return result;
}
