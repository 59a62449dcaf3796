/*
 * Drives a Garmin GPS for the airspace upload. ReadType resets the counters and protocol flags,
 * then runs the driver's identify with each received record routed through evaluate, which updates
 * the flags, the ACK count and the window's events. Send hands the packets to the driver's send,
 * again routing records through evaluate but without flags, and turns the driver's outcome into a
 * result for the window.
 */
#include "mainprogram/instruments/garmin/airspacegarminlink.h"

#include "mainprogram/instruments/garmin/garminrecords.h"
#include "mainprogram/flight/translation.h"

using Translate::T;

namespace {

// The product text is read from this offset to the first NUL, or to the record's end when there is
// none.
constexpr int ProductTextAt = 4;

} // namespace

GarminAirspaceLink::GarminAirspaceLink(DevicePort &serial, bool usb, GarminAirspaceEvents events)
    : m_driver(serial)
    , m_usb(usb)
    , m_events(std::move(events))
{
    // The driver's mode is set once here; m_usb does not change afterwards, so evaluate and the
    // operations keep the same mode.
    m_driver.setUsb(usb);
}

// ---- Evaluation

// A record of the GPS; `flags` is set while a type request runs.
void GarminAirspaceLink::evaluate(const GarminRecord &record, GarminTrackProtocols *flags)
{
    const bool serial = !m_usb;
    // USB brings the extended product data unasked; it is of no use here.
    if (record.Id == GarminIdExtProductData && !serial)
        return;
    switch (record.Id) {
    case GarminAck:
        // Over USB, ACK and NAK break out to the unknown-record line instead of being counted.
        if (!serial)
            break;
        ++AckCount;
        m_events.Memo(T(QStringLiteral("ACK erhalten")) + u' ' + QString::number(AckCount));
        return;
    case GarminNak:
        if (!serial)
            break;
        m_events.Memo(T(QStringLiteral("NAK erhalten")) + u' ');
        return;
    case GarminIdProtocolArray: {
        m_events.Memo(T(QStringLiteral("Protokoll Array Record erhalten")));
        m_events.ClearDeviceMemo();
        // During Send no flags are given, so a protocol array there only writes its memo lines and
        // clears the device memo.
        if (!flags)
            return;
        GarminReadTrackProtocols(record.Data, !serial, *flags);
        if (flags->A301) {
            m_events.DeviceMemo(T(QStringLiteral("Dieses Gerät unterstützt benamte Airspaces")));
            m_events.DeviceMemo(T(QStringLiteral("Gleichnamige Airspaces werden überschrieben")));
        }
        m_events.NamedTracks(flags->A301);
        ProtocolsSeen = true;
        return;
    }
    case GarminIdProductData: {
        const QByteArray rest = record.Data.mid(ProductTextAt);
        const qsizetype end = rest.indexOf('\0');
        m_events.Memo(T(QStringLiteral("Product Data Record erhalten")) + QStringLiteral(": ")
                      + QString::fromLatin1(end < 0 ? rest : rest.left(end)));
        // On serial this record is what enables sending; over USB ReadType sets the button itself
        // from the identify result.
        m_events.SendEnabled(true);
        return;
    }
    default: break;
    }
    m_events.Memo(QStringLiteral("Unbekannten Record erhalten. ") + QString::number(record.Id));
}

// ---- Operations

bool GarminAirspaceLink::ReadType(OperationContext &ctx, GarminTrackProtocols &flags)
{
    ProtocolsSeen = false;
    AckCount = 0;
    if (m_usb) {
        // A GPS on USB says every protocol it has; nothing is assumed.
        flags = GarminTrackProtocols();
    } else {
        m_events.SendEnabled(false);
        // D302 is saved because the serial protocol reading never raises it, so the reset to
        // defaults would otherwise lose the caller's value.
        const bool d302 = flags.D302;
        flags = GarminSerialTrackDefaults();
        flags.D302 = d302;
    }
    const DeviceResult<GarminIdentity> id =
        m_driver.identify(ctx, [this, &flags](const GarminRecord &r) { evaluate(r, &flags); });
    if (m_usb) {
        // Over USB every outcome except the no-device text counts as a found GPS; the panel text
        // and the send button follow that decision.
        const bool found = id || id.error().Text != QLatin1String(GarminNoUsbText);
        m_events.Panel(3, T(QString::fromUtf8(found ? "Verbunden mit GPS über USB" : GarminNoUsbText)));
        m_events.SendEnabled(found);
        return found;
    }
    if (!id) {
        // A cancelled request ends without a message, and a silent GPS gets its text framed as a
        // sentence about the GPS; other errors are translated as they are.
        if (id.error().Kind == DeviceErrorKind::Cancelled)
            return false;
        m_events.DeviceMemo(id.error().Text == QLatin1String(GarminSilentText)
                                ? QStringLiteral("GPS ") + T(QString::fromUtf8(GarminSilentText)) + u'!'
                                : T(id.error().Text));
        return false;
    }
    return true;
}

GarminAirspaceResult GarminAirspaceLink::Send(OperationContext &ctx, const QList<GarminOutPacket> &packets)
{
    GarminAirspaceResult result;
    AckCount = 0;
    GarminSend send;
    send.Packets = packets;
    send.Refusal = GarminRefusal::Stop;
    send.OnRecord = [this](const GarminRecord &r) { evaluate(r, nullptr); };
    GarminSendReport report;
    const DeviceStatus sent = m_driver.send(ctx, send, report);
    result.Acks = report.Acks;
    result.Unacknowledged = report.Unacknowledged;
    // Acks and Unacknowledged are copied even when the upload stopped, so a partial upload still
    // reports how far the GPS confirmed it.
    result.Complete = bool(sent);
    if (!sent) {
        const DeviceError &e = sent.error();
        switch (e.Kind) {
        case DeviceErrorKind::Cancelled: result.Error = T(QStringLiteral("Abbruch")); break;
        case DeviceErrorKind::Refused: result.Error = T(e.Text); break;
        default:
            result.Error = T(QStringLiteral("Verbindung zum Gerät unterbrochen"))
                + (e.Text.isEmpty() || m_usb ? QString() : QStringLiteral(": ") + e.Text);
            break;
        }
    }
    return result;
}
