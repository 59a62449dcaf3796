#include "mainprogram/instruments/garmin/garmindriver.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/garmin/garminusbport.h"

#include <QtEndian>
#include <optional>

namespace {

// After a protocol array the GPS gets this long before the next packet.
constexpr int ProtocolPauseMs = 100;
// Records handed on after a NAK of the program among which the GPS's
// repeat may come.
constexpr int GarminRepeatWithin = 2;
constexpr int ProductTextAt = 4;

QByteArray IdAndZero(quint8 id)
{
    return QByteArray(1, char(id)) + '\0';
}

DeviceError Error(DeviceErrorKind kind, const char *text)
{
    return {kind, QString::fromUtf8(text)};
}

} // namespace

// The state of the running operation on the serial link.
struct GarminDriver::Operation {
    const GarminRecordHandler *OnRecord = nullptr;
    int ChecksumErrors = 0;
    bool Heard = false;       // a byte came in this operation
    bool Activity = false;    // bytes came during the current wait
    quint8 Answer = 0;        // GarminAck or GarminNak: the GPS's last answer
    quint8 AnswerFor = 0;     // ... for this packet id
    std::optional<DeviceError> Failed;
    // The GPS answers a NAK of the program by sending the packet it last
    // sent once more, which may be one handed on already (its ACK was the
    // frame that came corrupt, or the ACK of the program was lost): the
    // records handed on since the last NAK, -1 when none is pending.
    int SinceNak = -1;
    std::optional<GarminRecord> LastHanded;
};

// Binds an operation to the driver and its conversations for its life.
class GarminDriver::Scope {
public:
    Scope(GarminDriver &driver, OperationContext &ctx, const GarminRecordHandler &onRecord)
        : m_driver(driver)
        , m_serial(driver.m_serialTalk, ctx)
        , m_outer(driver.m_op)
    {
        if (driver.m_usb)
            m_usb.emplace(driver.usbTalk(), ctx);
        m_op.OnRecord = &onRecord;
        driver.m_op = &m_op;
    }
    ~Scope() { m_driver.m_op = m_outer; }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

    Operation &op() { return m_op; }

private:
    GarminDriver &m_driver;
    DeviceConversation::OperationScope m_serial;
    std::optional<DeviceConversation::OperationScope> m_usb;
    Operation *m_outer;
    Operation m_op;
};

GarminDriver::GarminDriver(DevicePort &serial, GarminLineUse use, UsbDeviceMaker makeUsbDevice)
    : m_serial(serial)
    , m_makeUsbDevice(std::move(makeUsbDevice))
    , m_serialTalk(serial)
    , m_handshake(use == GarminLineUse::ReadOut)
{
    applyLine();
}

GarminDriver::~GarminDriver() = default;

DevicePort &GarminDriver::usbPort()
{
    if (!m_usbLink) {
        m_usbLink = garminUsbCatalogState().Registered;
        if (!m_usbLink) {
            m_usbDevice = m_makeUsbDevice();
            m_usbPort = std::make_unique<GarminUsbPort>(*m_usbDevice);
            m_usbLink = m_usbPort.get();
        }
        m_usbTalk = std::make_unique<DeviceConversation>(*m_usbLink);
    }
    return *m_usbLink;
}

DeviceConversation &GarminDriver::usbTalk()
{
    usbPort();
    return *m_usbTalk;
}

void GarminDriver::applyLine()
{
    m_serial.setFlowControl(DeviceFlowControl::None);
    m_serial.setBaudRate(GarminSerialBaud);
    m_serial.setDtr(m_handshake);
    m_serial.setRts(m_handshake);
}

DevicePort &GarminDriver::link()
{
    return m_usb ? static_cast<DevicePort &>(usbPort()) : m_serial;
}

void GarminDriver::setUsb(bool on)
{
    m_usb = on;
    m_decoding.forgetProtocols();
}

void GarminDriver::feed(const QByteArray &bytes)
{
    if (m_op && !m_usb && !bytes.isEmpty())
        takeSerial(bytes);
}

// ---- Writing

bool GarminDriver::writePacket(quint8 id, const QByteArray &data)
{
    if (m_usb) {
        if (data.size() > GarminUsbMaxPacketData)
            return false;
        return usbPort().write(
            GarminUsbPacketBytes({GarminPacketTypeApplication, id, quint32(data.size()), data}));
    }
    const QByteArray frame = GarminFrame(id, data);
    const bool written = m_serialTalk.send(frame);
    if (m_taps.Sent)
        m_taps.Sent(frame, written);
    return written;
}

DeviceError GarminDriver::lostError()
{
    const DevicePort &port = link();
    return {port.isOpen() ? DeviceErrorKind::Port : DeviceErrorKind::CableGone, port.errorText()};
}

bool GarminDriver::abort()
{
    // A line that went away in the write did not carry it.
    return link().isOpen() && writePacket(GarminIdCommand, IdAndZero(GarminCommandAbort)) && link().isOpen();
}

GarminRecordHandler GarminDriver::decoderInput(GarminDecoderInput input) const
{
    return [this, input = std::move(input)](const GarminRecord &r) {
        if (!r.Application)
            return;
        if (!m_usb && (r.Id == GarminAck || r.Id == GarminNak)) {
            if (input.Answer)
                input.Answer(r.Id == GarminAck, r.Data.isEmpty() ? 0 : quint8(r.Data[0]));
            return;
        }
        // A USB packet counts with the low bytes of its id and size.
        if (input.Record)
            input.Record(quint8(r.Id & 0xFF), r.Data.left(r.Data.size() & 0xFF));
    };
}

GarminRecordHandler GarminDriver::decodingInput(GarminDecodingView view)
{
    m_decoding.dropKept();
    const GarminRecordHandler input = decoderInput(
        {[this, view](quint8 id, const QByteArray &data) { m_decoding.take(id, data, m_usb, view); }, view.Answer});
    return [this, input, view](const GarminRecord &r) {
        input(r);
        if (r.Application && r.Id == GarminIdTransferComplete)
            m_decoding.finish(m_usb, view);
    };
}

// ---- Opening

DeviceStatus GarminDriver::openLink(bool session)
{
    if (m_usb) {
        if (session || !usbPort().isOpen())
            return startUsbSession();
        return {};
    }
    if (!m_serial.isOpen()) {
        applyLine();
        if (!m_serial.open())
            return DeviceError{DeviceErrorKind::Port, m_serial.errorText()};
    }
    m_serial.setBaudRate(GarminSerialBaud);
    return {};
}

// The device opened (it stays open while the driver lives) and a session
// started: the start-session packet, then packets until the session-started
// one.
DeviceStatus GarminDriver::startUsbSession()
{
    DevicePort &port = usbPort();
    port.purge();
    if (!port.open())
        return Error(DeviceErrorKind::Port, GarminNoUsbText);
    if (!port.write(GarminUsbPacketBytes({GarminPacketTypeProtocol, GarminUsbStartSession, 0, {}})))
        return Error(DeviceErrorKind::Port, GarminNoUsbText);
    bool started = false;
    for (int i = 0; i < GarminUsbSessionReads && !started; ++i) {
        TPacket packet;
        if (!readUsbPacket(GarminUsbTimeoutMs, packet))
            break;
        started = packet.PacketType == GarminPacketTypeProtocol && packet.PacketId == GarminUsbSessionStarted;
    }
    // A stop that came with the session's start: the operation sends
    // nothing more.
    if (m_usbTalk->cancelled())
        return CancelledError();
    if (started)
        return {};
    return Error(DeviceErrorKind::NoAnswer, GarminNoUsbText);
}

// ---- USB reading

bool GarminDriver::readUsbPacket(int timeoutMs, TPacket &packet)
{
    const QByteArray bytes = m_usbTalk->readFrame(GarminUsbHeaderSize, GarminUsbPacketLength, timeoutMs);
    return GarminUsbParsePacket(bytes, packet);
}

// The next packet as a record: an application packet's id and data; a
// protocol-layer packet as id 0 without data.
bool GarminDriver::readUsb(int timeoutMs, GarminRecord &record)
{
    TPacket packet;
    if (!readUsbPacket(timeoutMs, packet))
        return false;
    record.Application = packet.PacketType == GarminPacketTypeApplication;
    record.Id = record.Application ? packet.PacketId : 0;
    record.Data = record.Application ? packet.Data : QByteArray();
    return true;
}

DeviceError GarminDriver::usbFailure()
{
    if (m_usbTalk->cancelled())
        return CancelledError();
    if (!usbPort().isOpen())
        return {DeviceErrorKind::CableGone, usbPort().errorText()};
    return Error(DeviceErrorKind::NoAnswer, GarminTimeoutText);
}

// ---- The serial link

void GarminDriver::takeSerial(const QByteArray &bytes)
{
    Operation &op = *m_op;
    if (m_taps.Received)
        m_taps.Received(bytes);
    op.Heard = true;
    op.Activity = true;
    // What waits for its frame's end, before the complete frames are taken.
    if (m_taps.Buffered)
        m_taps.Buffered(m_rx.Buffer.size() + bytes.size());
    const GarminReceived got = m_rx.Feed(bytes);
    for (const QByteArray &record : got.Records) {
        takeFrame(record);
        if (op.Failed)
            return;
    }
    if (got.GiveUp)
        op.Failed = Error(DeviceErrorKind::Corrupt, GarminInterfaceText);
}

// A received record: a wrong checksum is answered with a NAK (the GPS sends
// it again), any other record with an ACK after it was handed on; the GPS's
// own ACKs and NAKs are its answers to the program's last packet.
void GarminDriver::takeFrame(const QByteArray &record)
{
    Operation &op = *m_op;
    const quint8 id = quint8(record[1]);
    if (!GarminRecordValid(record)) {
        ++op.ChecksumErrors;
        if (m_taps.ChecksumError)
            m_taps.ChecksumError(op.ChecksumErrors);
        if (op.ChecksumErrors > GarminMaxChecksumErrors) {
            op.Failed = Error(DeviceErrorKind::Corrupt, GarminTooManyErrorsText);
            return;
        }
        if (id != GarminAck && id != GarminNak)
            nakRecord(id);
        return;
    }
    const GarminRecord r{id, record.mid(3, quint8(record[2]))};
    if (id == GarminAck || id == GarminNak) {
        op.Answer = id;
        op.AnswerFor = r.Data.isEmpty() ? 0 : quint8(r.Data[0]);
        if (*op.OnRecord)
            (*op.OnRecord)(r);
        return;
    }
    m_lastRecordId = id;
    // The repeat of a record handed on right before a NAK is taken once.
    const bool repeat = op.SinceNak >= 0 && op.LastHanded && op.LastHanded->Id == r.Id && op.LastHanded->Data == r.Data;
    if (repeat) {
        op.SinceNak = -1;
    } else {
        if (*op.OnRecord)
            (*op.OnRecord)(r);
        op.LastHanded = r;
        // The GPS repeats what it sent when the NAK reached it: the record
        // being handed on then, or the one after it.
        if (op.SinceNak >= 0 && ++op.SinceNak > GarminRepeatWithin)
            op.SinceNak = -1;
    }
    writePacket(GarminAck, IdAndZero(id));
}

void GarminDriver::nakRecord(quint8 id)
{
    m_op->SinceNak = 0;
    writePacket(GarminNak, IdAndZero(id));
}

// Serves the port until `done` holds, bytes came (read here or fed by a
// window's receive event) or `timeoutMs` passed.
GarminDriver::Wait GarminDriver::waitSerial(int timeoutMs, const std::function<bool()> &done)
{
    Operation &op = *m_op;
    op.Activity = false;
    if (!op.Failed && !done()) {
        m_serialTalk.waitUntil(
            [&] { return op.Activity || op.Failed || done() || m_serial.bytesWaiting() > 0 || !m_serial.isOpen(); },
            timeoutMs);
        // After a stop nothing more is taken, and nothing answered.
        if (m_serialTalk.cancelled())
            return Wait::Cancelled;
        const QByteArray bytes = m_serial.read();
        if (!bytes.isEmpty())
            takeSerial(bytes);
    }
    if (op.Failed)
        return Wait::Failed;
    if (op.Activity || done())
        return Wait::Came;
    if (m_serialTalk.cancelled())
        return Wait::Cancelled;
    if (!m_serial.isOpen())
        return Wait::Closed;
    return Wait::Quiet;
}

DeviceError GarminDriver::serialFailure(Wait wait)
{
    switch (wait) {
    case Wait::Failed: return *m_op->Failed;
    case Wait::Cancelled: return CancelledError();
    case Wait::Closed: return {DeviceErrorKind::CableGone, m_serial.errorText()};
    default:
        return Error(DeviceErrorKind::NoAnswer, m_op->Heard ? GarminTimeoutText : GarminSilentText);
    }
}

// ---- Operations

DeviceResult<GarminIdentity> GarminDriver::identify(OperationContext &ctx, const GarminRecordHandler &onRecord,
                                                    bool abortFirst)
{
    Scope scope(*this, ctx, onRecord);
    GarminIdentity id;
    const GarminRecordHandler take = [&](const GarminRecord &r) {
        if (r.Id == GarminIdProductData) {
            id.ProductSeen = true;
            id.ProductData = r.Data;
            id.ProductId = r.Data.size() >= 2 ? qFromLittleEndian<quint16>(r.Data.constData()) : 0;
            id.SoftwareVersion = r.Data.size() >= 4 ? qFromLittleEndian<quint16>(r.Data.constData() + 2) : 0;
            const QByteArray rest = r.Data.mid(ProductTextAt);
            const qsizetype end = rest.indexOf('\0');
            id.Description = QString::fromLatin1(end < 0 ? rest : rest.left(end));
        } else if (r.Id == GarminIdProtocolArray) {
            id.ProtocolsSeen = true;
            id.ProtocolArray = r.Data;
        }
        if (onRecord)
            onRecord(r);
    };
    scope.op().OnRecord = &take;
    if (const DeviceStatus opened = openLink(true); !opened)
        return opened.error();
    m_lastRecordId = 0;

    if (m_usb) {
        if (!writePacket(GarminIdProductRequest, {}))
            return lostError();
        // The product data, then the protocol array; a packet of no
        // application (id 0) or none at all ends either wait.
        for (const quint16 wanted : {quint16(GarminIdProductData), quint16(GarminIdProtocolArray)}) {
            GarminRecord r;
            while (readUsb(GarminUsbTimeoutMs, r)) {
                take(r);
                if (r.Id == wanted || r.Id == 0)
                    break;
            }
        }
        if (m_usbTalk->cancelled())
            return CancelledError();
        return id;
    }

    m_rx = GarminSerialReceiver();
    if (abortFirst) {
        if (!writePacket(GarminIdCommand, IdAndZero(GarminCommandAbort)))
            return lostError();
        // The window's stop is served meanwhile: a stopped identification
        // sends no request.
        m_serialTalk.waitOut(GarminAbortPauseMs);
        if (m_serialTalk.cancelled())
            return CancelledError();
    }
    if (!writePacket(GarminIdProductRequest, {}))
        return lostError();
    Operation &op = scope.op();
    int resends = 0;
    while (!id.ProtocolsSeen) {
        const Wait wait = waitSerial(GarminLinkTimeoutMs, [&] { return id.ProtocolsSeen; });
        if (wait == Wait::Quiet && id.ProductSeen)
            break;   // a GPS without protocol array
        if (wait != Wait::Came)
            return serialFailure(wait);
        if (op.Answer == GarminNak && op.AnswerFor == GarminIdProductRequest && resends++ < GarminMaxResends)
            writePacket(GarminIdProductRequest, {});
        op.Answer = 0;
    }
    if (id.ProtocolsSeen)
        m_serialTalk.pause(ProtocolPauseMs);
    return id;
}

DeviceResult<GarminRecord> GarminDriver::transfer(OperationContext &ctx, quint8 command,
                                                  const GarminRecordHandler &onRecord, quint16 lastId)
{
    Scope scope(*this, ctx, onRecord);
    std::optional<GarminRecord> last;
    const GarminRecordHandler take = [&](const GarminRecord &r) {
        if (onRecord)
            onRecord(r);
        if (r.Id == lastId)
            last = r;
    };
    scope.op().OnRecord = &take;
    if (const DeviceStatus opened = openLink(false); !opened)
        return opened.error();
    m_rx = GarminSerialReceiver();
    if (!writePacket(GarminIdCommand, IdAndZero(command)))
        return lostError();

    if (m_usb) {
        // Every packet up to the one with `lastId`; a packet of the
        // protocol layer on the way does not end the transfer.
        for (GarminRecord r; !last;) {
            if (!readUsb(GarminUsbTimeoutMs, r))
                return usbFailure();
            take(r);
        }
        return *last;
    }

    Operation &op = scope.op();
    int repeats = 0;
    int resends = 0;
    while (!last) {
        const Wait wait = waitSerial(GarminLinkTimeoutMs, [&] { return last.has_value(); });
        if (last)
            break;
        if (wait == Wait::Came) {
            repeats = 0;
            if (op.Answer == GarminNak && op.AnswerFor == GarminIdCommand && resends++ < GarminMaxResends)
                writePacket(GarminIdCommand, IdAndZero(command));
            op.Answer = 0;
            continue;
        }
        // Silence: the GPS is asked for its last record again, as long as
        // it has said something in this transfer.
        if (wait != Wait::Quiet || !op.Heard || ++repeats > GarminLinkRepeats)
            return serialFailure(wait);
        nakRecord(m_lastRecordId);
    }
    return *last;
}

DeviceStatus GarminDriver::send(OperationContext &ctx, const GarminSend &what, GarminSendReport &report)
{
    Scope scope(*this, ctx, what.OnRecord);
    report = GarminSendReport();
    if (const DeviceStatus opened = openLink(false); !opened)
        return opened.error();
    const int count = int(what.Packets.size());

    if (m_usb) {
        for (int i = 0; i < count; ++i) {
            if (m_usbTalk->cancelled())
                return CancelledError();
            if (what.BeforePacket)
                what.BeforePacket(i);
            const GarminOutPacket &p = what.Packets[i];
            // The GPS confirms nothing over USB: a packet is through when the
            // device took it and is still there.
            if (!writePacket(p.Id, p.Data) || !usbPort().isOpen())
                return lostError();
            report.Sent = i + 1;
            ctx.progress(report.Sent, count);
        }
        return {};
    }

    m_rx = GarminSerialReceiver();
    Operation &op = scope.op();
    GarminSerialSender sender(what.Packets);
    auto tally = [&] {
        report.Sent = sender.Index();
        report.Acks = sender.Acks();
        report.Unacknowledged = sender.Unacknowledged();
    };
    int announced = -1;
    while (!sender.Done()) {
        if (m_serialTalk.cancelled())
            return CancelledError();
        const int index = sender.Index();
        if (index != announced) {
            announced = index;
            if (what.BeforePacket)
                what.BeforePacket(index);
        }
        op.Answer = 0;
        const QByteArray frame = sender.Current();
        const bool written = m_serialTalk.send(frame);
        if (m_taps.Sent)
            m_taps.Sent(frame, written);
        if (!written)
            return lostError();
        const qint64 deadline = ctx.clock().nowMs() + GarminAckWaitMs;
        Wait wait = Wait::Quiet;
        while (op.Answer == 0) {
            const qint64 left = deadline - ctx.clock().nowMs();
            if (left <= 0)
                break;
            wait = waitSerial(int(left), [&] { return op.Answer != 0; });
            if (wait != Wait::Came)
                break;
        }
        if (op.Answer == GarminAck) {
            sender.Ack();
        } else if (op.Answer == GarminNak) {
            sender.Nak();
            if (what.Refusal == GarminRefusal::Stop && sender.Index() != index) {
                tally();
                return Error(DeviceErrorKind::Refused, GarminRefusedText);
            }
        } else {
            sender.Timeout();
            if (wait == Wait::Closed || wait == Wait::Cancelled || wait == Wait::Failed) {
                tally();
                return serialFailure(wait);
            }
        }
        tally();
        if (sender.Index() != index)
            ctx.progress(sender.Index(), count);
    }
    return {};
}
