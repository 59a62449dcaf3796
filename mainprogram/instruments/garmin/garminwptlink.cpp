/*
 * Runs the GPS side of the waypoint transfer over a GarminDriver and turns every record the driver
 * hands back into window events. ReadType, SendWaypoints and ReadBack each start a driver
 * operation and pass evaluate as the record callback. evaluate dispatches by packet id and updates
 * the public counters, Type and Complete, which the operations then read. ReadType must come
 * first: the record type it stores is the one SendWaypoints builds records in and analyseWpt reads
 * names with.
 */
#include "mainprogram/instruments/garmin/garminwptlink.h"

#include "mainprogram/instruments/garmin/garminrecords.h"
#include "mainprogram/flight/translation.h"

#include <QtEndian>

using Translate::T;

GarminWaypointLink::GarminWaypointLink(DevicePort &serial, bool usb, GarminWptEvents events)
    : m_driver(serial)
    , m_usb(usb)
    , m_events(std::move(events))
{
    // The driver is told whether it talks to the serial port or to Garmin USB before any operation
    // runs.
    m_driver.setUsb(usb);
}

void GarminWaypointLink::memo(const QString &line) const
{
    // Every event is optional; an unset callback is skipped here, and the same holds in panel and
    // progress.
    if (m_events.Memo)
        m_events.Memo(line);
}

void GarminWaypointLink::panel(int index, const QString &text) const
{
    if (m_events.Panel)
        m_events.Panel(index, text);
}

void GarminWaypointLink::progress(int maximum, int position, bool visible) const
{
    if (m_events.Progress)
        m_events.Progress(maximum, position, visible);
}

// What went wrong, where the window shows it: a USB transfer's end in
// panel 2, anything else as a memo line.
void GarminWaypointLink::failed(const DeviceError &error)
{
    // Cancellation is silent. Only the silent-GPS text has its own memo. Any other USB failure
    // always shows the time-out text in panel 2, whatever the error said.
    if (error.Kind == DeviceErrorKind::Cancelled)
        return;
    if (error.Text == QLatin1String(GarminSilentText))
        memo(QStringLiteral("GPS ") + T(QString::fromUtf8(GarminSilentText)) + u'!');
    else if (m_usb)
        panel(2, T(QString::fromUtf8(GarminTimeoutText)));
    else
        memo(T(error.Text));
}

// ---- Evaluation

void GarminWaypointLink::evaluate(const GarminRecord &record)
{
    // USB packets count with the low bytes of their id and size.
    const quint8 id = quint8(record.Id & 0xFF);
    // Example: a USB record with 300 data bytes keeps only 300 & 0xFF = 44 of them.
    const QByteArray data = m_usb ? record.Data.left(record.Data.size() & 0xFF) : record.Data;
    switch (id) {
    case GarminAck:
        // Over USB, ACK and NAK break out to the unknown-record memo. On serial, each ACK moves
        // the progress bar to the running count, with -1 passed as the maximum.
        if (m_usb)
            break;
        ++GarminAckCount;
        progress(-1, GarminAckCount, true);
        return;
    case GarminNak:
        if (m_usb)
            break;
        return;
    case GarminIdTransferComplete:
        progress(-1, -1, false);
        if (m_usb)
            panel(2, QString());
        else
            panel(1, QString());
        // Complete is what ReadBack returns, after it checks the received count against the
        // announced one.
        Complete = true;
        if (m_events.TransferComplete)
            m_events.TransferComplete();
        return;
    case GarminIdRecords:
        m_received = 0;
        // Data shorter than two bytes gives a count of 0. The received count restarts here so that
        // ReadBack compares counts from the same transfer.
        m_expected = data.size() >= 2 ? qFromLittleEndian<quint16>(data.constData()) : 0;
        memo(T(QStringLiteral("Anzahl der folgenden Records")) + QStringLiteral(": ") + QString::number(m_expected));
        progress(m_expected, 0, true);
        if (m_usb)
            panel(2, T(QStringLiteral("Daten übertragen")) + QStringLiteral("..."));
        return;
    case GarminIdWaypoint:
        ++m_received;
        progress(m_expected, m_received, true);
        analyseWpt(data);
        return;
    case GarminIdProtocolArray:
        findWptForm(data);
        return;
    case GarminIdProductData: {
        // The product text starts at byte 4 and ends at the first zero byte or at the record's
        // end. Its arrival enables sending again.
        const QByteArray rest = data.mid(4);
        const qsizetype end = rest.indexOf('\0');
        ProductText = QString::fromLatin1(end < 0 ? rest : rest.left(end));
        memo(ProductText);
        if (m_events.SendEnabled)
            m_events.SendEnabled(true);
        return;
    }
    case GarminIdExtProductData:
        // Extended product data is ignored over USB; on serial it falls through to the
        // unknown-record memo.
        if (m_usb)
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
    // TypeKnown fires only for a nonzero type; Types and the memo line are updated even when no
    // type is known.
    if (Type != 0 && m_events.TypeKnown)
        m_events.TypeKnown();
}

void GarminWaypointLink::analyseWpt(const QByteArray &data)
{
    // Names are read with the Type found by ReadType; while Type is 0 the name is the first six
    // bytes.
    const QString name = GarminReceivedWaypointName(Type, data);
    ++WptReadCount;
    // A name starting with '-' counts as a pilot ID waypoint.
    if (name.startsWith(u'-')) {
        memo(QStringLiteral("PilotID Wpt: ") + name.trimmed());
        ++PilotIdCount;
    }
    if (m_events.WaypointRead)
        m_events.WaypointRead(name);
}

// ---- Operations

bool GarminWaypointLink::ReadType(OperationContext &ctx)
{
    ProtocolSeen = false;
    GarminAckCount = 0;
    // On serial, sending stays disabled until product data arrives, and evaluate then enables it.
    if (!m_usb && m_events.SendEnabled)
        m_events.SendEnabled(false);
    const DeviceResult<GarminIdentity> id = m_driver.identify(ctx, [this](const GarminRecord &r) { evaluate(r); });
    if (m_usb) {
        // Over USB, any failure other than "no USB device" still counts as a GPS found, so sending
        // is enabled even when identify failed. The return value also needs the protocol array.
        const bool found = id || id.error().Text != QLatin1String(GarminNoUsbText);
        panel(3, T(QString::fromUtf8(found ? "Verbunden mit GPS über USB" : GarminNoUsbText)));
        if (m_events.SendEnabled)
            m_events.SendEnabled(found);
        return id && ProtocolSeen;
    }
    if (!id)
        failed(id.error());
    // On serial the result is only whether the protocol array arrived, even if identify failed
    // after it.
    return ProtocolSeen;
}

GarminWptSendResult GarminWaypointLink::SendWaypoints(OperationContext &ctx, const QList<GarminUploadWaypoint> &waypoints,
                                                      quint16 symbol)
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
    GarminSend send;
    send.Packets = up.Packets;
    send.OnRecord = [this](const GarminRecord &r) { evaluate(r); };
    // Index 0 is the count packet and count+1 is transfer complete, so only 1 to count raise
    // Sending. Progress for 3 waypoints: indexes 0 and 1 give 0, and index 4 gives 3.
    send.BeforePacket = [this, count](int index) {
        if (index >= 1 && index <= count && m_events.Sending)
            m_events.Sending(index);
        progress(count, qBound(0, index - 1, count), true);
    };
    GarminSendReport report;
    const DeviceStatus sent = m_driver.send(ctx, send, report);
    result.Sent = bool(sent);
    result.Acks = report.Acks;
    result.Unacknowledged = report.Unacknowledged;
    if (!sent) {
        result.Error = sent.error().Kind == DeviceErrorKind::Cancelled ? T(QStringLiteral("Abbruch")) : sent.error().Text;
        // Over USB the time-out text replaces any error, a cancellation included.
        if (m_usb) {
            result.Error = T(QString::fromUtf8(GarminTimeoutText));
            panel(2, result.Error);
        }
        return result;
    }
    // Packets left without an ACK keep Sent true but are shown in panel 4 and in the memo.
    if (result.Unacknowledged > 0) {
        panel(4, QStringLiteral("Wpt Transfer error"));
        memo(T(QStringLiteral("Pakete ohne Bestätigung des GPS")) + QStringLiteral(": ")
             + QString::number(result.Unacknowledged));
    }
    return result;
}

bool GarminWaypointLink::ReadBack(OperationContext &ctx)
{
    Complete = false;
    WptReadCount = 0;
    PilotIdCount = 0;
    panel(3, QString());
    m_expected = m_received = 0;
    const DeviceResult<GarminRecord> end =
        m_driver.transfer(ctx, GarminCommandTransferWaypoints, [this](const GarminRecord &r) { evaluate(r); });
    if (!end)
        failed(end.error());
    // A waypoint lost on the way would make the pilot ID's verdict wrong.
    if (Complete && m_received < m_expected) {
        // E.g. with 10 announced and 9 received, the memo says waypoints are missing and the
        // result is false, though the transfer completed.
        memo(T(QString::fromUtf8(GarminWaypointsMissingText)));
        return false;
    }
    // Without a transfer-complete packet, for instance after a failure or a time-out, the result
    // is false.
    return Complete;
}
