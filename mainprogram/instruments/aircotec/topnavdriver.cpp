#include "mainprogram/instruments/aircotec/topnavdriver.h"

#include "mainprogram/instruments/deviceport.h"

TopNavDriver::TopNavDriver(DevicePort &port)
    : m_port(port)
    , m_conversation(port)
{
}

bool TopNavDriver::setSpeed(int baud)
{
    return m_port.setBaudRate(baud);
}

DeviceResult<TopNavReceived> TopNavDriver::receive(
    OperationContext &ctx, const std::function<void(const QByteArray &, qint64)> &received)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    qint64 bytes = 0;
    const QuietCollectResult end = m_conversation.collectUntilQuiet(
        [&](const QByteArray &chunk) {
            m_buffer += chunk;
            bytes += chunk.size();
            if (received)
                received(chunk, m_buffer.size());
        },
        TopNavQuietMs);
    if (end.end == QuietCollectResult::End::Cancelled) {
        // A stopped transfer is no part of the next one.
        m_buffer.clear();
        return CancelledError();
    }
    if (bytes == 0)
        return DeviceError{DeviceErrorKind::NoAnswer, QString()};
    TopNavReceived r;
    r.Raw = m_buffer;
    r.CableGone = end.end == QuietCollectResult::End::Closed;
    r.Transfer = DecodeTopNavTransfer(m_buffer);
    m_buffer = r.Transfer.Rest;
    return r;
}
