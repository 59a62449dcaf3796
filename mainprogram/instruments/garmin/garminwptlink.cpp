#include "mainprogram/instruments/garmin/garminwptlink.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/garmin/garminrecords.h"
#include "mainprogram/flight/translation.h"

#include <QtEndian>

using Translate::T;

namespace {

constexpr int SerialBaud = 9600;
// After a protocol array the GPS gets this long before the next packet.
constexpr int ProtocolPauseMs = 100;
constexpr int ProductTextAt = 4;

QByteArray IdAndZero(quint8 id)
{
    return QByteArray(1, char(id)) + '\0';
}

} // namespace

GarminWaypointLink::GarminWaypointLink(DeviceConversation &serial, bool usb, GarminWptEvents events)
    : m_serial(serial)
    , m_usb(usb)
    , m_events(std::move(events))
{
}

void GarminWaypointLink::memo(const QString &line) const
{
    if (m_events.Memo)
        m_events.Memo(line);
}

void GarminWaypointLink::panel(int index, const QString &text) const
{
    if (m_events.Panel)
        m_events.Panel(index, text);
}

void GarminWaypointLink::sending(int i) const
{
    if (m_events.Sending)
        m_events.Sending(i);
}

// ---- Serial link

void GarminWaypointLink::write(quint8 id, const QByteArray &data)
{
    DevicePort &port = m_serial.port();
    if (!port.isOpen())
        port.open();
    m_serial.send(GarminFrame(id, data));
}

// Serves events until `done` holds or bytes wait on the port, which are
// fed here; false when neither came within the time-out.
bool GarminWaypointLink::pump(int timeoutMs, const std::function<bool()> &done)
{
    DevicePort &port = m_serial.port();
    m_serial.waitUntil([&] { return done() || port.bytesWaiting() > 0 || !port.isOpen(); }, timeoutMs);
    const QByteArray bytes = m_serial.readUpTo(port.bytesWaiting(), 0);
    if (!bytes.isEmpty())
        Feed(bytes);
    return done() || !bytes.isEmpty();
}

// Received packets until `done`, or until the GPS is silent for the link's
// time-out.
bool GarminWaypointLink::waitFor(const std::function<bool()> &done)
{
    while (!done()) {
        if (m_serial.cancelled() || !pump(GarminLinkTimeoutMs, done))
            return false;
    }
    return true;
}

// The ACK or NAK of the packet just written, for at most GarminAckWaitMs.
void GarminWaypointLink::waitForAck()
{
    const qint64 deadline = deviceClock().nowMs() + GarminAckWaitMs;
    const auto answered = [this] { return GarminAckState != 0; };
    while (!answered() && !m_serial.cancelled()) {
        const qint64 left = deadline - deviceClock().nowMs();
        if (left <= 0 || !pump(int(left), answered))
            break;
    }
}

// Writes the packet and waits for its ACK; a NAK writes it again (at most
// GarminMaxResends times).
bool GarminWaypointLink::sendGarmin(quint8 id, const QByteArray &data)
{
    for (int attempt = 0; attempt <= GarminMaxResends; ++attempt) {
        GarminAckState = 0;
        write(id, data);
        if (id == GarminAck || id == GarminNak)
            return true;
        waitForAck();
        if (GarminAckState != 1)
            return GarminAckState == 2;
    }
    return false;
}

void GarminWaypointLink::Feed(const QByteArray &bytes)
{
    const GarminReceived got = m_rx.Feed(bytes);
    for (const QByteArray &record : got.Records) {
        const quint8 id = quint8(record[1]);
        if (!GarminRecordValid(record)) {
            if (id != GarminAck && id != GarminNak)
                write(GarminNak, IdAndZero(id));
            continue;
        }
        evaluate(id, record.mid(3, quint8(record[2])), true);
    }
}

// ---- Evaluation

void GarminWaypointLink::evaluate(quint8 id, const QByteArray &data, bool serial)
{
    auto ack = [&] {
        if (serial)
            write(GarminAck, IdAndZero(id));
    };
    auto progress = [&](int maximum, int position, bool visible) {
        if (m_events.Progress)
            m_events.Progress(maximum, position, visible);
    };
    switch (id) {
    case GarminAck:
        if (!serial)
            break;
        ++GarminAckCount;
        progress(-1, GarminAckCount, true);
        GarminAckState = 2;
        return;
    case GarminNak:
        if (!serial)
            break;
        GarminAckState = 1;
        return;
    case GarminIdTransferComplete:
        ack();
        progress(-1, -1, false);
        if (!serial)
            panel(2, QString());
        if (!m_usb)
            panel(1, QString());
        Complete = true;
        if (m_events.TransferComplete)
            m_events.TransferComplete();
        return;
    case GarminIdRecords:
        ack();
        m_received = 0;
        m_expected = data.size() >= 2 ? qFromLittleEndian<quint16>(data.constData()) : 0;
        garminRecords().GarminRecordsExpected = m_expected;
        garminRecords().GarminRecordsReceived = 0;
        memo(T(QStringLiteral("Anzahl der folgenden Records")) + QStringLiteral(": ") + QString::number(m_expected));
        progress(m_expected, 0, true);
        if (m_usb)
            panel(2, T(QStringLiteral("Daten übertragen")) + QStringLiteral("..."));
        return;
    case GarminIdWaypoint:
        ack();
        ++m_received;
        garminRecords().GarminRecordsReceived = m_received;
        progress(m_expected, m_received, true);
        analyseWpt(data);
        return;
    case GarminIdProtocolArray:
        ack();
        findWptForm(data);
        if (serial)
            m_serial.pause(ProtocolPauseMs);
        return;
    case GarminIdProductData: {
        const QByteArray rest = data.mid(ProductTextAt);
        const qsizetype end = rest.indexOf('\0');
        ProductText = QString::fromLatin1(end < 0 ? rest : rest.left(end));
        memo(ProductText);
        ack();
        if (m_events.SendEnabled)
            m_events.SendEnabled(true);
        return;
    }
    case GarminIdExtProductData:
        if (!serial)
            return;
        break;
    default: break;
    }
    memo(T(QStringLiteral("Unbekannten Record erhalten")) + QStringLiteral(". ") + QString::number(id));
}

void GarminWaypointLink::findWptForm(const QByteArray &protocols)
{
    ProtocolSeen = true;
    Types = GarminWaypointTypes(protocols);
    memo(GarminWaypointTypeLine(Types));
    // Without a known record type nothing is sent and the buttons stay.
    Type = GarminUploadType(Types);
    if (Type != 0 && m_events.TypeKnown)
        m_events.TypeKnown();
}

void GarminWaypointLink::analyseWpt(const QByteArray &data)
{
    const QString name = GarminReceivedWaypointName(Type, data);
    ++WptReadCount;
    if (name.startsWith(u'-')) {
        memo(QStringLiteral("PilotID Wpt: ") + name.trimmed());
        ++PilotIdCount;
    }
    if (m_events.WaypointRead)
        m_events.WaypointRead(name);
}

// ---- USB

// Packets until one with `lastId` was evaluated; false when a read brought
// none (time-out or cable gone).
bool GarminWaypointLink::usbUntil(quint16 lastId)
{
    for (;;) {
        const TAppPacket p = GarminUsbReadAppPacket();
        if (p.PacketId == 0) {
            panel(2, T(QStringLiteral("Datenübertragung Timeout")));
            return false;
        }
        evaluate(quint8(p.PacketId & 0xFF), p.Data.left(int(p.DataSize & 0xFF)), false);
        if (p.PacketId == lastId)
            return true;
    }
}

// ---- Operations

bool GarminWaypointLink::ReadType()
{
    ProtocolSeen = false;
    if (m_usb) {
        if (!GarminUsbOpen()) {
            panel(3, T(QStringLiteral("Kein GPS auf USB gefunden")));
            if (m_events.SendEnabled)
                m_events.SendEnabled(false);
            return false;
        }
        panel(3, T(QStringLiteral("Verbunden mit GPS über USB")));
        if (m_events.SendEnabled)
            m_events.SendEnabled(true);
        GarminUsbWriteCommand({GarminPacketTypeApplication, GarminIdProductRequest, 0, {}});
        if (usbUntil(GarminIdProductData))
            usbUntil(GarminIdProtocolArray);
        if (m_events.SendEnabled)
            m_events.SendEnabled(true);
        return ProtocolSeen;
    }
    if (m_events.SendEnabled)
        m_events.SendEnabled(false);
    GarminAckCount = 0;
    sendGarmin(GarminIdProductRequest, {});
    return waitFor([this] { return ProtocolSeen; });
}

GarminWptSendResult GarminWaypointLink::SendWaypoints(const QList<GarminUploadWaypoint> &waypoints, quint16 symbol)
{
    GarminWptSendResult result;
    const GarminUpload up = GarminWaypointUpload(waypoints, Type, symbol);
    if (!up.Error.isEmpty()) {
        memo(up.Error);
        result.Error = up.Error;
        return result;
    }
    GarminAckCount = 0;
    // Packet 0 is the records packet; the waypoints follow.
    const int count = int(waypoints.size());
    auto progress = [this, count](int index) {
        if (m_events.Progress)
            m_events.Progress(count, qBound(0, index - 1, count), true);
    };
    if (m_usb) {
        for (int i = 0; i < up.Packets.size(); ++i) {
            const GarminOutPacket &p = up.Packets[i];
            if (i >= 1 && i <= count)
                sending(i);
            if (!GarminUsbWritePacket({GarminPacketTypeApplication, p.Id, quint32(p.Data.size()), p.Data})) {
                result.Error = T(QStringLiteral("Datenübertragung Timeout"));
                panel(2, result.Error);
                return result;
            }
            progress(i);
        }
        result.Sent = true;
        return result;
    }
    GarminSerialSender sender(up.Packets);
    int announced = 0;
    while (!sender.Done() && !m_serial.cancelled()) {
        GarminAckState = 0;
        const int index = sender.Index();
        if (index >= 1 && index <= count && index != announced) {
            announced = index;
            sending(index);
        }
        m_serial.send(sender.Current());
        waitForAck();
        if (GarminAckState == 2)
            sender.Ack();
        else if (GarminAckState == 1)
            sender.Nak();
        else
            sender.Timeout();
        if (sender.Index() != index)
            progress(sender.Index());
    }
    result.Sent = sender.Done();
    result.Acks = sender.Acks();
    result.Unacknowledged = sender.Unacknowledged();
    if (result.Unacknowledged > 0) {
        panel(4, QStringLiteral("Wpt Transfer error"));
        memo(T(QStringLiteral("Pakete ohne Bestätigung des GPS")) + QStringLiteral(": ")
             + QString::number(result.Unacknowledged));
    }
    return result;
}

bool GarminWaypointLink::ReadBack()
{
    Complete = false;
    WptReadCount = 0;
    PilotIdCount = 0;
    panel(3, QString());
    if (m_usb) {
        GarminUsbWriteCommand({GarminPacketTypeApplication, GarminIdCommand, 2,
                               IdAndZero(GarminCommandTransferWaypoints)});
        return usbUntil(GarminIdTransferComplete);
    }
    m_serial.port().setBaudRate(SerialBaud);
    sendGarmin(GarminIdCommand, IdAndZero(GarminCommandTransferWaypoints));
    return waitFor([this] { return Complete; });
}
