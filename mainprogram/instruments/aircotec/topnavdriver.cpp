#include "mainprogram/instruments/aircotec/topnavdriver.h"

#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/upload/waypointupload.h"

TopNavDriver::TopNavDriver(DevicePort &port)
    : m_port(port)
    , m_conversation(port)
{
}

void TopNavDriver::prepareLine()
{
    m_port.setBaudRate(TopNavListenBaud);
    m_port.setFlowControl(DeviceFlowControl::None);
    m_port.setDtr(true);
    m_port.setRts(false);
}

bool TopNavDriver::setSpeed(int baud)
{
    return m_port.setBaudRate(baud);
}

DeviceResult<TopNavReceived> TopNavDriver::receive(
    OperationContext &ctx, const std::function<void(const QByteArray &, qint64)> &received,
    std::optional<rtl::TDateTime> nowUtc)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    qint64 transferBytes = 0;
    const auto take = [&](const QByteArray &chunk) {
        const QByteArray transfer = m_sentences.take(chunk);
        m_buffer += transfer;
        transferBytes += transfer.size();
        if (received)
            received(chunk, m_buffer.size());
        return transfer.isEmpty() ? AnswerPart::None : AnswerPart::Bytes;
    };
    // The transfer comes by itself: the quiet time, over once exceeded, also
    // waits for its first byte.
    const AnswerEnd end = m_conversation.collectAnswer(
        take, {.FirstMs = TopNavQuietMs + 1, .QuietMs = TopNavQuietMs + 1, .LimitMs = NoCollectLimit});
    if (end == AnswerEnd::Cancelled) {
        // A stopped transfer is no part of the next one.
        m_buffer.clear();
        m_sentences.restart();
        return CancelledError();
    }
    if (transferBytes == 0) {
        // The instrument's own sentences, or nothing: no transfer.
        m_buffer.clear();
        m_sentences.restart();
        return DeviceError{DeviceErrorKind::NoAnswer, QString()};
    }
    TopNavReceived r;
    r.Raw = m_buffer;
    r.CableGone = end == AnswerEnd::Closed;
    r.Transfer = DecodeTopNavTransfer(m_buffer, nowUtc);
    m_buffer = r.Transfer.Rest;
    return r;
}

DeviceResult<TopNavUploadResult> TopNavDriver::sendWaypointRecords(OperationContext &ctx,
                                                                   const QList<QByteArray> &records, int delayMs,
                                                                   const TopNavUploadEvents &events)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    TopNavUploadResult result;
    AnswerPacer pacer(m_conversation, TopNavUploadWatchdogMs, TopNavUploadAnswerLength, TopNavUploadAnswerMs);
    DeviceError error;
    // The answer to the record before, or its time-out; false when the port
    // went away or the send was stopped.
    const auto settle = [&] {
        QByteArray answer;
        bool timedOut = false;
        const bool waiting = pacer.waiting();
        if (!pacer.settle(answer, timedOut, error))
            return false;
        if (timedOut)
            result.TimedOut = true;
        if (waiting && events.answer)
            events.answer(answer);
        return true;
    };
    m_port.read();
    m_port.setBaudRate(TopNavUploadBaud);
    m_conversation.waitOut(TopNavUploadSettleMs);
    const int count = int(records.size());
    for (int i = 1; i <= count; ++i) {
        if (events.record)
            events.record(i, count);
        // The record after the one that got no answer has gone; no further one.
        if (result.TimedOut) {
            result.Aborted = true;
            return result;
        }
        if (!settle())
            return error;
        // A stop in the pause before it (the first record's settling time
        // among them) keeps the record here.
        if (m_conversation.cancelled())
            return CancelledError();
        pacer.sent();
        const QByteArray &record = records[i - 1];
        if (!m_conversation.send(record))
            return UploadFailure(m_conversation, true);
        ++result.Sent;
        if (events.sent)
            events.sent(record.size());
        m_conversation.waitOut(TopNavUploadWritePauseMs);
        m_conversation.waitOut(delayMs);
        if (m_conversation.cancelled())
            return CancelledError();
    }
    if (!settle())
        return error;
    return result;
}
