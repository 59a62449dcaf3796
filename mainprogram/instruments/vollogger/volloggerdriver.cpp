#include "mainprogram/instruments/vollogger/volloggerdriver.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/vollogger/vollogevaluation.h"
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
    // The logger's line; a closed port keeps it for when it opens.
    m_port.setFlowControl(DeviceFlowControl::None);
    m_port.setBaudRate(VolLogCommandBaud);
    m_port.setDtr(false);
    m_port.setRts(false);
}

bool VolLoggerDriver::wakeUp()
{
    return m_conversation.send(QByteArray(WakeUpBytes));
}

DeviceStatus VolLoggerDriver::switchLogger(OperationContext &ctx, bool on)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    if (!VolLogSendCommand(m_conversation, VolLogCommand(on ? VolLogCmd::On : VolLogCmd::Off)))
        return PortError(m_port);
    return {};
}

DeviceResult<VolLogAnswer> VolLoggerDriver::command(OperationContext &ctx, VolLogCmd command, int speedIndex,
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
    // The watchdog counts from the command; the switch's pause is part of it.
    DeviceResult<VolLogAnswer> answer = takeAnswer(start + watchdogMs, VolLogQuietMs, received);
    // The tracks are IGC lines: a logger that fell quiet inside one, or
    // inside a track it would have ended with its G record, stopped before
    // the end of its tracks, however quiet the line is now.
    if (answer && command == VolLogCmd::Tracks && !VolLogTracksEnded(answer->Bytes))
        answer->Complete = false;
    return answer;
}

DeviceResult<VolLogAnswer> VolLoggerDriver::receive(OperationContext &ctx,
                                                   const std::function<void(const QByteArray &, qint64)> &received)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    // The line counts as heard now: without an answer the quiet time ends it.
    return takeAnswer(ctx.clock().nowMs() + VolLogQuietMs + 1, VolLogQuietMs, received);
}

DeviceResult<VolLogAnswer> VolLoggerDriver::takeAnswer(qint64 firstByteBy, int quietMs,
                                                      const std::function<void(const QByteArray &, qint64)> &received)
{
    DeviceClock &clock = m_conversation.clock();
    VolLogAnswerScan scan;
    qint64 lastAnswer = -1;   // the last byte of the answer came then
    qint64 lastByte = -1;     // ... and the last byte of anything
    const auto take = [&](const QByteArray &chunk) {
        lastByte = clock.nowMs();
        const bool answered = scan.take(chunk);
        if (answered)
            lastAnswer = lastByte;
        if (received)
            received(chunk, scan.bytes().size());
        return answered ? AnswerPart::Bytes : AnswerPart::None;
    };
    // Other talkers' sentences keep no answer going; a begun one does until
    // it is decided. The quiet time is over once exceeded.
    const auto quietAt = [&] {
        if (lastAnswer < 0 && !scan.pending())
            return firstByteBy;
        return (scan.pending() ? qMax(lastAnswer, lastByte) : lastAnswer) + quietMs + 1;
    };
    // An answer that never ends (several megabytes at 4800 baud end well
    // inside the limit) is cut there.
    const AnswerEnd end = m_conversation.collectAnswer(take, quietAt, CollectLimitMs, WaitStepMs);
    const bool closed = end == AnswerEnd::Closed;
    m_port.setBaudRate(VolLogCommandBaud);
    if (end == AnswerEnd::Cancelled)
        return CancelledError();
    if (!scan.anyAnswer())
        return DeviceError{closed ? DeviceErrorKind::CableGone : DeviceErrorKind::NoAnswer,
                           QString::fromUtf8(VolLogNoAnswerText)};
    VolLogAnswer answer;
    answer.Bytes = scan.bytes();
    // An answer has no end mark: only a quiet line ends it as a whole one.
    answer.Cut = closed || clock.nowMs() - lastByte <= quietMs;
    answer.Complete = !answer.Cut;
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
        // The next sentence once no answer byte came for the quiet time.
        const DeviceResult<VolLogAnswer> answer = takeAnswer(
            ctx.clock().nowMs() + quietMs, quietMs - 1, [&ctx](const QByteArray &, qint64 bytes) {
                ctx.status(QString::fromUtf8(VolLogBytesSentPrefix) + QString::number(bytes));
            });
        if (m_conversation.cancelled())
            return CancelledError();
        // The cable went while the sentence was on its way: the logger may
        // have half of it.
        if (!m_port.isOpen())
            return PortError(m_port);
        ctx.status(answer ? QString::fromUtf8(VolLogAnswerPrefix) + rtl::Decode(answer->Bytes)
                          : QString::fromUtf8(VolLogNoAnswerText));
        ctx.progress(sent, total);
    }
    return {};
}
