/*
 * Keeps the Syride HID devices seen at the last scan and the one chosen, and runs each operation
 * on a port opened for that operation alone. Every operation opens the port and binds the
 * conversation to the operation's context. It then trades fixed-size reports through exchange, one
 * write and one report read, or through checkedExchange, which repeats on a bad checksum, and
 * closes the port however it returns. selectDevice sets the device kind that decides how sessions
 * are listed, and readDeviceInfo sets the firmware values from which m_qne is derived.
 * readSessions sizes each flight with m_qne and stores the flights that download reads.
 */
#include "mainprogram/instruments/syride/syridedriver.h"

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/hidport.h"

#include <QSet>

#include <functional>

namespace {

// An open port that stayed silent counts as a missing answer; a port that has closed means the
// device has gone.
DeviceError NoReply(const DevicePort &port)
{
    return {port.isOpen() ? DeviceErrorKind::NoAnswer : DeviceErrorKind::CableGone, QString::fromUtf8(SyrideNoReplyText)};
}

SyrideDevice DeviceOf(const HidDeviceEntry &e)
{
    return {e.Path, e.VendorId, e.ProductId, HidDeviceName(e), SyrideDeviceItemText(e)};
}

} // namespace

// Present holds the enumeration of the last scanDevices. Chosen holds its entry by value, so it
// outlives its removal from Present.
struct SyrideDriver::Entries {
    QList<HidDeviceEntry> Present;
    std::optional<HidDeviceEntry> Chosen;
};

SyrideDriver::SyrideDriver()
    : m_entries(std::make_unique<Entries>())
{
}

SyrideDriver::~SyrideDriver()
{
    // Closes the conversation and port of an operation that is still open when the driver goes.
    closePort();
}

// ---- The devices

SyrideDeviceChange SyrideDriver::scanDevices()
{
    // Devices are matched by path only, so one that left and came back between two scans shows in
    // neither list.
    const QList<HidDeviceEntry> now = ListHidDevices(0);
    QSet<QString> before, after;
    for (const HidDeviceEntry &d : std::as_const(m_entries->Present))
        before << d.Path;
    for (const HidDeviceEntry &d : now)
        after << d.Path;
    SyrideDeviceChange change;
    for (const HidDeviceEntry &d : now)
        if (!before.contains(d.Path))
            change.Arrived << DeviceOf(d);
    for (const HidDeviceEntry &d : std::as_const(m_entries->Present))
        if (!after.contains(d.Path))
            change.Removed << DeviceOf(d);
    m_entries->Present = now;
    // A device that went away is no longer talked to. The enumeration may
    // run inside the waits of an operation, whose port is left to it: the
    // operation ends by that port's own loss and closes it then.
    const std::optional<HidDeviceEntry> &chosen = m_entries->Chosen;
    // The chosen device counts as removed only if the previous scan listed it. The chosen entry is
    // dropped here, but no port is closed.
    if (chosen && before.contains(chosen->Path) && !after.contains(chosen->Path)) {
        change.ChosenRemoved = true;
        m_entries->Chosen.reset();
    }
    return change;
}

QList<SyrideDevice> SyrideDriver::devices() const
{
    QList<SyrideDevice> devices;
    devices.reserve(m_entries->Present.size());
    for (const HidDeviceEntry &d : std::as_const(m_entries->Present))
        devices << DeviceOf(d);
    return devices;
}

void SyrideDriver::selectDevice(const QString &path)
{
    for (const HidDeviceEntry &d : std::as_const(m_entries->Present))
        if (d.Path == path)
            return selectDevice(d);
    selectNone();
}

void SyrideDriver::selectDevice(const HidDeviceEntry &device)
{
    closePort();
    m_entries->Chosen = device;
    // The product id decides the kind, which readSessions checks to know whether and how flights
    // are listed and addressed.
    m_kind = SyrideDeviceKind(device.ProductId);
}

void SyrideDriver::selectNone()
{
    closePort();
    m_entries->Chosen.reset();
}

std::optional<SyrideDevice> SyrideDriver::device() const
{
    if (!m_entries->Chosen)
        return std::nullopt;
    return DeviceOf(*m_entries->Chosen);
}

bool SyrideDriver::devicePresent() const
{
    // Answers from the last scan only; nothing is enumerated here.
    const std::optional<HidDeviceEntry> &chosen = m_entries->Chosen;
    if (!chosen)
        return false;
    for (const HidDeviceEntry &d : std::as_const(m_entries->Present))
        if (d.Path == chosen->Path)
            return true;
    return false;
}

// ---- The port of one operation

DeviceStatus SyrideDriver::openPort(OperationContext &ctx)
{
    // Any port left from an earlier operation is closed first, so the driver holds at most one
    // port.
    closePort();
    if (!m_entries->Chosen)
        return DeviceError{DeviceErrorKind::Port, QString::fromUtf8(SyrideOpenFailedText)};
    m_port = OpenHidDevice(*m_entries->Chosen);
    if (!m_port->open()) {
        const QString why = m_port->errorText();
        ctx.message(QStringLiteral("OPEN ERROR: ") + why);
        closePort();
        return DeviceError{DeviceErrorKind::Port, QString::fromUtf8(SyrideOpenFailedText) + QStringLiteral(": ") + why};
    }
    // The conversation refers to *m_port, so it is made only once the port is open.
    m_conversation = std::make_unique<DeviceConversation>(*m_port);
    return {};
}

void SyrideDriver::closePort()
{
    // The conversation goes before the port it refers to.
    m_conversation.reset();
    if (m_port)
        m_port->close();
    m_port.reset();
}

DeviceResult<QByteArray> SyrideDriver::checkedExchange(OperationContext &ctx, const QByteArray &request, bool ackLine)
{
    // Only a reply with a wrong checksum is asked again, and a failed exchange returns at once.
    // After SyrideBlockTries spoiled replies, the result is Corrupt.
    for (int attempt = 1;; ++attempt) {
        const DeviceResult<QByteArray> r = exchange(ctx, request, ackLine);
        if (!r || SyrideChecksumOk(*r))
            return r;
        if (attempt >= SyrideBlockTries)
            return DeviceError{DeviceErrorKind::Corrupt, QString::fromUtf8(SyrideReplyCorruptText)};
    }
}

DeviceResult<QByteArray> SyrideDriver::exchange(OperationContext &ctx, const QByteArray &request, bool ackLine)
{
    // A stop is checked before the purge and send, so a cancelled operation writes nothing more.
    if (m_conversation->cancelled())
        return CancelledError();
    // Bytes left from an earlier exchange are dropped, so the report read next is the answer to
    // this request.
    m_port->purge();
    if (!m_conversation->send(request)) {
        // hidapi tells a reason but no error code.
        ctx.message(QStringLiteral("WRITE ERROR: ") + m_port->errorText());
        return DeviceError{DeviceErrorKind::Port, QString::fromUtf8(SyrideWriteFailedText)};
    }
    ctx.message(SyrideWriteLogLine(request));
    const QByteArray reply = m_conversation->readUpTo(SyrideReportSize, SyrideReadMs);
    // Checked again after the wait, since a cancel also ends the read early and would otherwise
    // look like a missing reply.
    if (m_conversation->cancelled())
        return CancelledError();
    // A short read means no whole report came. Whether the port is still open decides between no
    // answer and a lost device.
    if (reply.size() < SyrideReportSize) {
        ctx.message(QStringLiteral("READ ERROR: %1").arg(m_port->isOpen() ? QStringLiteral("no reply") : m_port->errorText()));
        return NoReply(*m_port);
    }
    ctx.message(SyrideReadLogLine(reply));
    if (ackLine)
        ctx.message(SyrideAckLogLine(reply));
    return reply;
}

// ---- Operations

namespace {

// The port of an operation is closed however the operation ends.
class PortScope {
public:
    explicit PortScope(std::function<void()> close)
        : m_close(std::move(close))
    {
    }
    // Runs on every return of the operation, errors and cancels included. The class cannot be
    // copied, so it runs once.
    ~PortScope() { m_close(); }
    PortScope(const PortScope &) = delete;
    PortScope &operator=(const PortScope &) = delete;

private:
    std::function<void()> m_close;
};

} // namespace

DeviceStatus SyrideDriver::readDeviceInfo(OperationContext &ctx)
{
    const DeviceStatus opened = openPort(ctx);
    if (!opened)
        return opened;
    const PortScope port([this] { closePort(); });
    // Declared after PortScope, this scope ends first, so the conversation is unbound from ctx
    // before the port closes.
    DeviceConversation::OperationScope scope(*m_conversation, ctx);

    const DeviceResult<QByteArray> serial = checkedExchange(ctx, SyrideRequest(SyrideCommand::Serial), true);
    if (!serial)
        return serial.error();
    // The serial is read from bytes 1 to 4 of the reply, the same bytes the log line shows in hex.
    m_serial = SyrideUInt32(*serial, 1);
    ctx.message(QStringLiteral("Serial_number: (hex") + QString::fromLatin1(serial->mid(1, 4).toHex().toUpper())
                + QStringLiteral(") ") + QString::number(m_serial));

    const DeviceResult<QByteArray> firmware = checkedExchange(ctx, SyrideRequest(SyrideCommand::Firmware), true);
    if (!firmware)
        return firmware.error();
    m_major = SyrideUInt32(*firmware, 1);
    m_minor = SyrideUInt32(*firmware, 5);
    ctx.message(QStringLiteral("Firmware Version: %1.%2").arg(m_major).arg(m_minor));
    // The firmware version and the kind decide m_qne, which readSessions later uses to size
    // flights.
    m_qne = QneRecorded(m_kind, m_major, m_minor);
    return {};
}

DeviceResult<QStringList> SyrideDriver::readSessions(OperationContext &ctx)
{
    const DeviceStatus opened = openPort(ctx);
    if (!opened)
        return opened.error();
    const PortScope port([this] { closePort(); });
    DeviceConversation::OperationScope scope(*m_conversation, ctx);

    const DeviceResult<QByteArray> count = checkedExchange(ctx, SyrideRequest(SyrideCommand::FlightCount), true);
    if (!count)
        return count.error();
    // The count is one byte, so at most 255 sessions are listed.
    const int n = quint8(count->at(1));
    ctx.message(QStringLiteral("Number of sessions: %1").arg(n));

    QList<TSyrideFlight> flights;
    QStringList items;
    for (int i = 0; i < n; ++i) {
        const DeviceResult<QByteArray> selected =
            checkedExchange(ctx, SyrideRequest(SyrideCommand::Select, quint8(i)), false);
        if (!selected)
            return selected.error();
        // The select answer is only logged; a select that failed still goes on to the header
        // request.
        ctx.message(quint8(selected->at(1)) == SyrideAckByte ? QStringLiteral("Session selected")
                                                              : QStringLiteral("Session select failed"));
        // Kinds that do not list flights select each session but end with no items and an empty
        // flight list.
        if (!SyrideListsFlights(m_kind))
            continue;
        const DeviceResult<QByteArray> header =
            checkedExchange(ctx, SyrideRequest(SyrideCommand::Header, quint8(i)), false);
        if (!header)
            return header.error();
        const SyrideFlightHeader h = DecodeSyrideFlightHeader(*header);
        TSyrideFlight f;
        f.StartTime = h.StartTime;
        // Only kind 4 takes a flight address from its header block; for other kinds AddressKnown
        // is not set here.
        if (m_kind == 4) {
            f.FlightAddress = FlightAddress(h.Block);
            f.AddressKnown = true;
        }
        f.FlightSize = FlightSize(h.Duration, m_qne);
        ctx.message(QStringLiteral("Session structure OK"));
        const QString text = SyrideFlightText(h);
        ctx.message(text);
        flights << f;
        items << QStringLiteral("Session: %1  ").arg(i, 3) + text;
    }
    // Stored only once every session was read, so a failure keeps the flights of the last complete
    // listing.
    m_flights = flights;
    return items;
}

DeviceResult<QByteArray> SyrideDriver::download(OperationContext &ctx, const TSyrideFlight &flight)
{
    const DeviceStatus opened = openPort(ctx);
    if (!opened)
        return opened.error();
    const PortScope port([this] { closePort(); });
    DeviceConversation::OperationScope scope(*m_conversation, ctx);

    QByteArray data;
    data.reserve(qsizetype(flight.FlightSize));
    quint32 address = flight.FlightAddress;
    quint32 size = flight.FlightSize;
    quint32 requested = 0;
    while (size > 0) {
        // Each block asks for SyrideBlockBytes, and the last block asks for what is left; n is
        // also the length given in the request.
        const quint8 n = quint8(qMin<quint32>(size, SyrideBlockBytes));
        requested += n;
        // Progress counts the bytes requested so far and is told before the block is read.
        ctx.progress(requested, flight.FlightSize);
        QByteArray reply;
        for (int attempt = 1;; ++attempt) {
            // A missing answer is asked again; any other failed exchange ends the download at
            // once.
            const DeviceResult<QByteArray> r = exchange(ctx, SyrideMemoryRequest(address, n), false);
            // A write that failed, a device gone and a stop end the download.
            if (!r && (r.error().Kind != DeviceErrorKind::NoAnswer))
                return r.error();
            // A block counts only when the reply acknowledges the request and its checksum holds.
            if (r && SyrideAcknowledged(*r) && SyrideChecksumOk(*r)) {
                reply = *r;
                break;
            }
            if (attempt >= SyrideBlockTries)
                return r ? DeviceError{DeviceErrorKind::Corrupt, QString::fromUtf8(SyrideBlockRejectedText)} : r.error();
            ctx.message(QStringLiteral("Block %1 wiederholt").arg(address));
        }
        // The block's data follows the first reply byte, in bytes 1 to n.
        data.append(reply.mid(1, n));
        address += n;
        size -= n;
    }
    return data;
}

DeviceStatus SyrideDriver::deleteSession(OperationContext &ctx, quint8 flight)
{
    const DeviceStatus opened = openPort(ctx);
    if (!opened)
        return opened;
    const PortScope port([this] { closePort(); });
    DeviceConversation::OperationScope scope(*m_conversation, ctx);

    // Only a reply that says "not done" is asked again. A delete whose reply
    // did not come, or came spoiled, may have been done: the instrument has
    // then numbered the flights after it anew, and the same number again
    // would delete the next one.
    const DeviceError unconfirmed{DeviceErrorKind::NoAnswer, QString::fromUtf8(SyrideDeleteUnconfirmedText)};
    // A reply with a good checksum that is not acknowledged is asked again, up to
    // SyrideDeleteTries times, and then gives Refused.
    for (int attempt = 1;; ++attempt) {
        const DeviceResult<QByteArray> r = exchange(ctx, SyrideRequest(SyrideCommand::Delete, flight), false);
        if (!r)
            return r.error().Kind == DeviceErrorKind::NoAnswer ? unconfirmed : r.error();
        if (!SyrideChecksumOk(*r))
            return DeviceError{DeviceErrorKind::Corrupt, unconfirmed.Text};
        if (SyrideAcknowledged(*r))
            return {};
        if (attempt >= SyrideDeleteTries)
            return DeviceError{DeviceErrorKind::Refused, QString::fromUtf8(SyrideNotDeletedText)};
    }
}
