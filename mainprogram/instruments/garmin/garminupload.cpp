/*
 * Adapts the Garmin waypoint and airspace links to the upload operations. Each class builds its
 * link with callbacks that pass memo lines, panels, progress and readiness on to the running
 * operation and the listener. Every public step marks its context as running, calls the link, then
 * turns the outcome into a status, checked in this order: cancel, a serial port that closed, then
 * the link's own answer. setUsb replaces the link and drops what the old one learnt, so the type
 * must be read again before a send.
 */
#include "mainprogram/instruments/garmin/garminupload.h"

#include "mainprogram/flight/translation.h"
#include "mainprogram/instruments/deviceport.h"

using Translate::T;

namespace {

// The operation whose messages the link's events reach, for its run.
class Running {
public:
    // Points the upload's context slot at this operation until the scope ends, including early
    // returns; link events outside an operation find a null slot and are dropped.
    Running(OperationContext *&slot, OperationContext &ctx)
        : m_slot(slot)
    {
        m_slot = &ctx;
    }
    ~Running() { m_slot = nullptr; }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;

private:
    OperationContext *&m_slot;
};

} // namespace

// ---- Waypoints

GarminWptUpload::GarminWptUpload(DevicePort &serial, UploadListener listener, bool usb, QString device)
    : WaypointUpload(std::move(device), std::move(listener))
    , m_serial(serial)
    , m_usb(usb)
{
    makeLink();
}

GarminWptUpload::~GarminWptUpload() = default;

void GarminWptUpload::makeLink()
{
    GarminWptEvents ev;
    ev.Memo = [this](const QString &line) {
        if (m_ctx)
            m_ctx->message(line);
    };
    // The link numbers panels from 1, the listener from 0.
    ev.Panel = [this](int panel, const QString &text) { m_out.panel(panel - 1, text); };
    // A maximum of 0 or more is kept for later positions. A hidden bar is reported as 0 of 0, and
    // a negative position on a visible bar only updates the maximum.
    ev.Progress = [this](int maximum, int position, bool visible) {
        if (maximum >= 0)
            m_progressMax = maximum;
        if (!m_ctx)
            return;
        if (!visible)
            m_ctx->progress(0, 0);
        else if (position >= 0)
            m_ctx->progress(position, m_progressMax);
    };
    ev.SendEnabled = [this](bool on) { m_sendReady = on; };
    ev.TypeKnown = [this] { m_sendReady = m_typeKnown = true; };
    ev.Sending = [this](int i) {
        if (m_ctx)
            announce(*m_ctx, i, m_count);
    };
    m_link = std::make_unique<GarminWaypointLink>(m_serial, m_usb, std::move(ev));
    // A fresh link knows no record type, so sending stays off until its TypeKnown or SendEnabled
    // event.
    m_sendReady = m_typeKnown = false;
}

void GarminWptUpload::setUsb(bool usb)
{
    m_usb = usb;
    makeLink();
}

bool GarminWptUpload::serialClosed() const
{
    // USB has no port to close, so only the serial case counts.
    return !m_usb && !m_serial.isOpen();
}

DeviceStatus GarminWptUpload::prepare(OperationContext &ctx)
{
    Running running(m_ctx, ctx);
    if (serialClosed())
        return UploadPortError(m_serial, false);
    m_sendReady = m_typeKnown = false;
    const bool typed = m_link->ReadType(ctx);
    if (ctx.cancelled())
        return CancelledError();
    // Any answer from the GPS counts as success: a record type, a protocol array or product text.
    // sendReady and typeKnown then tell whether a send may follow.
    if (typed || m_link->ProtocolSeen || !m_link->ProductText.isEmpty())
        return {};
    if (serialClosed())
        return UploadPortError(m_serial, true);
    // The link has said what it found (the memo, or USB's panel 3).
    return DeviceError{DeviceErrorKind::NoAnswer, QString()};
}

DeviceStatus GarminWptUpload::send(OperationContext &ctx, const std::vector<TWpt> &list)
{
    Running running(m_ctx, ctx);
    if (serialClosed())
        return UploadPortError(m_serial, false);
    QList<GarminUploadWaypoint> waypoints;
    waypoints.reserve(qsizetype(list.size()));
    for (const TWpt &w : list)
        waypoints.append({w.Name, w.Description, w.Lat, w.Lon, double(w.Altitude)});
    // Set before sending so that the Sending and Progress events count positions out of this list.
    m_count = int(list.size());
    m_progressMax = m_count;
    // A list the GPS's record type cannot carry is said by the link itself.
    const bool unsendable = !GarminWaypointUpload(waypoints, m_link->Type, m_symbol).Error.isEmpty();
    const GarminWptSendResult sent = m_link->SendWaypoints(ctx, waypoints, m_symbol);
    if (ctx.cancelled())
        return CancelledError();
    if (serialClosed())
        return UploadPortError(m_serial, true);
    // USB says its end in panel 2.
    if (!sent.Sent)
        return DeviceError{DeviceErrorKind::Failed, m_usb || unsendable ? QString() : sent.Error};
    // If no waypoint was acknowledged at all, the GPS did not answer. If some were, the transfer
    // broke off, and the failure is reported without text.
    if (sent.Unacknowledged > 0)
        return sent.Acks == 0 ? noAnswer() : DeviceError{DeviceErrorKind::Failed, QString()};
    return {};
}

DeviceResult<ReadBackTally> GarminWptUpload::readBack(OperationContext &ctx)
{
    Running running(m_ctx, ctx);
    if (serialClosed())
        return UploadPortError(m_serial, false);
    const bool complete = m_link->ReadBack(ctx);
    if (ctx.cancelled())
        return CancelledError();
    if (!complete) {
        if (serialClosed())
            return UploadPortError(m_serial, true);
        // The link has said why (the memo, or USB's panel 2).
        return DeviceError{m_link->Complete ? DeviceErrorKind::Corrupt : DeviceErrorKind::NoAnswer, QString()};
    }
    ReadBackTally tally;
    tally.WptReadCount = m_link->WptReadCount;
    tally.PilotIdCount = m_link->PilotIdCount;
    return tally;
}

// ---- Airspaces

GarminAirspaceUpload::GarminAirspaceUpload(DevicePort &serial, UploadListener listener, bool usb)
    : m_serial(serial)
    , m_out(std::move(listener))
    , m_usb(usb)
{
    makeLink();
}

GarminAirspaceUpload::~GarminAirspaceUpload() = default;

void GarminAirspaceUpload::makeLink()
{
    GarminAirspaceEvents events;
    events.Memo = [this](const QString &line) {
        if (m_ctx)
            m_ctx->message(line);
    };
    events.DeviceMemo = [this](const QString &line) { m_out.deviceMemo(line); };
    events.ClearDeviceMemo = [this] { m_out.clearDeviceMemo(); };
    events.Panel = [this](int panel, const QString &text) { m_out.panel(panel - 1, text); };
    events.SendEnabled = [this](bool on) { m_ready = on; };
    events.NamedTracks = [this](bool named) {
        if (onNamedTracks)
            onNamedTracks(named);
    };
    m_link = std::make_unique<GarminAirspaceLink>(m_serial, m_usb, std::move(events));
}

void GarminAirspaceUpload::setUsb(bool usb)
{
    m_usb = usb;
    m_ready = false;
    makeLink();
}

DeviceStatus GarminAirspaceUpload::readType(OperationContext &ctx, GarminTrackProtocols &flags)
{
    Running running(m_ctx, ctx);
    if (!m_usb && !m_serial.isOpen())
        return UploadPortError(m_serial, false);
    m_ready = false;
    const bool typed = m_link->ReadType(ctx, flags);
    if (ctx.cancelled())
        return CancelledError();
    // m_ready comes from the link's SendEnabled event, so an enabled send counts even when
    // ReadType returns false.
    if (typed || m_ready)
        return {};
    if (!m_usb && !m_serial.isOpen())
        return UploadPortError(m_serial, true);
    // The link has said why (the device memo, or USB's panel 3).
    return DeviceError{DeviceErrorKind::NoAnswer, QString()};
}

DeviceResult<GarminAirspaceResult> GarminAirspaceUpload::send(OperationContext &ctx,
                                                              const QList<GarminOutPacket> &packets)
{
    Running running(m_ctx, ctx);
    if (!m_usb && !m_serial.isOpen())
        return UploadPortError(m_serial, false);
    const GarminAirspaceResult r = m_link->Send(ctx, packets);
    if (ctx.cancelled())
        return CancelledError();
    if (!r.Error.isEmpty()) {
        if (!m_usb && !m_serial.isOpen())
            return UploadPortError(m_serial, true);
        return DeviceError{DeviceErrorKind::Failed, r.Error};
    }
    // Only a serial send of at least one packet fails for silence; USB, or an empty list, falls
    // through to the result.
    if (!m_usb && r.Acks == 0 && !packets.isEmpty())
        return DeviceError{DeviceErrorKind::NoAnswer, UploadNoAnswerText(QStringLiteral("GPS"))};
    return r;
}
