#include "mainprogram/instruments/digifly/digiflydriver.h"

#include "mainprogram/instruments/deviceport.h"

namespace {

constexpr char NoAnswerText[] = "antwortet nicht";

} // namespace

DigiflyDriver::DigiflyDriver(DevicePort &port)
    : m_port(port)
    , m_conversation(port)
{
}

DeviceResult<QByteArray> DigiflyDriver::request(OperationContext &ctx, char command,
                                                const std::function<void()> &receiving)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    m_port.purge();
    if (!m_conversation.send(QByteArray(1, command)))
        return DeviceError{DeviceErrorKind::Port, m_port.errorText()};

    QByteArray answer = m_conversation.readUpTo(1, AnswerMs);
    if (m_conversation.cancelled())
        return CancelledError();
    if (answer.isEmpty()) {
        if (!m_port.isOpen())
            return DeviceError{DeviceErrorKind::CableGone, m_port.errorText()};
        return DeviceError{DeviceErrorKind::NoAnswer, QLatin1String(NoAnswerText)};
    }
    if (receiving)
        receiving();
    for (;;) {
        const QuietCollectResult r =
            m_conversation.collectUntilQuiet([&answer](const QByteArray &chunk) { answer += chunk; }, QuietMs);
        if (r.end == QuietCollectResult::End::Cancelled)
            return CancelledError();
        // The identification is text: while its first line has not ended,
        // the rest is waited for.
        if (command != 'V' || answer.contains("\r\n") || r.end != QuietCollectResult::End::Quiet)
            return answer;
        const QByteArray more = m_conversation.readUpTo(1, PartialLineIdleMs);
        if (m_conversation.cancelled())
            return CancelledError();
        if (more.isEmpty())
            return answer;
        answer += more;
    }
}
