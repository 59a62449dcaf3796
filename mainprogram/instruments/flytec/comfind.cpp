/*
 * Searches COM ports 1 through FlytecSearchPorts for a Flytec 40xx. On each port it sends the
 * barograph header command at 9600 baud and accepts the first port whose answer is exactly a full
 * header. The serial number is taken from that answer. The caller can supply its own opener;
 * otherwise a ComDevicePort is made. Cancellation is checked before each port and after each
 * exchange.
 */
#include "mainprogram/instruments/flytec/comfind.h"

#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/flytec/barographmemory.h"

namespace {

constexpr int SearchBaud = 9600;
// The barograph's header command: a 40xx answers it with its header.
constexpr char HeaderCommandLine[] = "A000085\r\n";

std::unique_ptr<DevicePort> OpenComPort(int number)
{
    auto port = std::make_unique<ComDevicePort>();
    port->setPortNumber(number);
    return port;
}

// What the port brings within `ms`, serving the device clock meanwhile.
QByteArray Collect(DeviceConversation &c, int ms)
{
    QByteArray got;
    c.waitUntil(
        [&] {
            // The predicate always returns false, so the wait always lasts the full ms while
            // gathering whatever arrives.
            got += c.readUpTo(c.port().bytesWaiting(), 0);
            return false;
        },
        ms);
    // The final read picks up any bytes that arrived as the wait ended.
    return got + c.readUpTo(c.port().bytesWaiting(), 0);
}

} // namespace

DeviceResult<FlytecPortSearch> FindFlytecPort(OperationContext &ctx, const QString &name, const FlytecPortOpener &open)
{
    const DeviceError none{DeviceErrorKind::NoAnswer, QString()};
    FlytecPortSearch found;
    // Names without "Flytec" are not searched and give NoAnswer with an empty text.
    if (!name.contains(QLatin1String("Flytec")))
        return none;
    const int headerAnswer = Flytec40xxLayout().HeaderAnswer;
    for (int number = 1; number <= FlytecSearchPorts; ++number) {
        if (ctx.cancelled())
            return CancelledError();
        // An opener that returns null, or a port that fails to open, just moves on to the next
        // number.
        const std::unique_ptr<DevicePort> port = open ? open(number) : OpenComPort(number);
        if (!port)
            continue;
        port->setBaudRate(SearchBaud);
        if (!port->open())
            continue;
        DeviceConversation c(*port);
        DeviceConversation::OperationScope scope(c, ctx);
        c.send(QByteArray(HeaderCommandLine));
        // The longer wait happens only after something arrived, so a silent port costs only
        // FlytecSearchFirstMs.
        QByteArray answer = Collect(c, FlytecSearchFirstMs);
        if (!answer.isEmpty())
            answer += Collect(c, FlytecSearchRestMs);
        // The port is closed before the cancel check, so it is closed whether the search stops or
        // continues.
        port->close();
        if (ctx.cancelled())
            return CancelledError();
        // Only an answer of exactly 513 bytes counts; partial or longer answers are skipped. The
        // serial number is little-endian at offsets 384 and 385.
        if (answer.size() == headerAnswer) {
            found.Port = number;
            found.SerialNumber = static_cast<uint8_t>(answer[FlytecSerialOffset])
                                 + 256 * static_cast<uint8_t>(answer[FlytecSerialOffset + 1]);
            return found;
        }
    }
    return none;
}

QString FlytecPortFoundText(const QString &name, const FlytecPortSearch &found)
{
    return name + QStringLiteral(" S/N ") + QString::number(found.SerialNumber) + QStringLiteral(" gefunden an Com")
           + QString::number(found.Port);
}
