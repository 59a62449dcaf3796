#include "mainprogram/instruments/vollogger/volloggerdriver.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/deviceport.h"
#include "platform/codepage.h"

namespace {

constexpr char WakeUpBytes[] = "\n\r";

DeviceError PortError(const DevicePort &port)
{
    return {DeviceErrorKind::Port, port.errorText()};
}

} // namespace

VolLoggerDriver::VolLoggerDriver(DevicePort &port)
    : m_port(port)
    , m_conversation(port)
{
}

bool VolLoggerDriver::wakeUp()
{
    return m_conversation.send(QByteArray(WakeUpBytes));
}

DeviceResult<QByteArray> VolLoggerDriver::command(OperationContext &ctx, VolLogCmd command, int speedIndex,
                                                 int watchdogMs,
                                                 const std::function<void(const QByteArray &, qint64)> &received)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    // What came before the command is no answer to it.
    m_port.read();
    const bool download = command == VolLogCmd::Tracks || command == VolLogCmd::Hex;
    const qint64 start = ctx.clock().nowMs();
    if (!VolLogSendCommand(m_conversation, VolLogCommand(command, speedIndex), download ? speedIndex : -1))
        return PortError(m_port);

    QByteArray answer;
    const auto take = [&](const QByteArray &chunk) {
        answer += chunk;
        if (received)
            received(chunk, answer.size());
    };
    // The watchdog counts from the command; the switch's pause is part of it.
    const qint64 left = watchdogMs - (ctx.clock().nowMs() - start);
    if (left > 0 && !m_conversation.cancelled())
        m_port.waitForBytes(ctx.clock(), 1, int(left), [this] { return m_conversation.cancelled(); });
    if (m_port.bytesWaiting() > 0)
        m_conversation.collectUntilQuiet(take, VolLogQuietMs);
    m_port.setBaudRate(VolLogCommandBaud);
    if (m_conversation.cancelled())
        return CancelledError();
    if (answer.isEmpty())
        return DeviceError{DeviceErrorKind::NoAnswer, QString::fromUtf8(VolLogNoAnswerText)};
    return answer;
}

DeviceStatus VolLoggerDriver::writeMemory(OperationContext &ctx, const std::vector<VolLogSetEntry> &entries,
                                          int quietMs)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    m_port.read();
    const qint64 total = qint64(entries.size());
    qint64 sent = 0;
    for (const VolLogSetEntry &entry : entries) {
        if (m_conversation.cancelled())
            return CancelledError();
        if (!m_conversation.send(VolLogSetSentence(entry)))
            return PortError(m_port);
        ++sent;
        // The next sentence once no answer byte came for the quiet time (the
        // collection ends after more than its quiet time, so one less).
        QByteArray answer;
        m_conversation.collectUntilQuiet(
            [&](const QByteArray &chunk) {
                answer += chunk;
                ctx.status(QString::fromUtf8(VolLogBytesSentPrefix) + QString::number(answer.size()));
            },
            quietMs - 1);
        if (m_conversation.cancelled())
            return CancelledError();
        ctx.status(answer.isEmpty() ? QString::fromUtf8(VolLogNoAnswerText)
                                    : QString::fromUtf8(VolLogAnswerPrefix) + rtl::Decode(answer));
        ctx.progress(sent, total);
    }
    return {};
}
