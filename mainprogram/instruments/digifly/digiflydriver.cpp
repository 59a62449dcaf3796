#include "mainprogram/instruments/digifly/digiflydriver.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/unrelatedsentences.h"

namespace {

constexpr char NoAnswerText[] = "antwortet nicht";
constexpr char Identify = 'V';

} // namespace

DigiflyDriver::DigiflyDriver(DevicePort &port)
    : m_port(port)
    , m_conversation(port)
{
    m_port.setBaudRate(BaudRate);
    m_port.setFlowControl(DeviceFlowControl::None);
    m_port.setDtr(false);
    m_port.setRts(false);
    m_port.setReceiveBufferSize(ReceiveBufferBytes);
}

DeviceResult<DigiflyAnswer> DigiflyDriver::request(OperationContext &ctx, char command,
                                                   const std::function<void()> &receiving)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    m_port.purge();
    if (!m_conversation.send(QByteArray(1, command)))
        return DeviceError{DeviceErrorKind::Port, m_port.errorText()};

    DeviceClock &clock = m_conversation.clock();
    UnrelatedSentences sentences;
    DigiflyAnswer out;
    QByteArray &answer = out.Bytes;
    qint64 lastAnswer = clock.nowMs();
    for (;;) {
        if (m_conversation.cancelled())
            return CancelledError();
        const int waiting = m_port.bytesWaiting();
        if (waiting > 0) {
            const QByteArray got = sentences.take(m_conversation.readUpTo(waiting, 0));
            if (!got.isEmpty()) {
                if (answer.isEmpty() && receiving)
                    receiving();
                answer += got;
                lastAnswer = clock.nowMs();
            }
            continue;
        }
        if (!m_port.isOpen())
            break;
        // The first byte, and the rest of an identification's first line,
        // get the answer time; otherwise the answer ends when quiet.
        const bool lineOpen = command == Identify && !answer.contains("\r\n");
        const qint64 left = lastAnswer + (answer.isEmpty() || lineOpen ? AnswerMs : QuietMs) - clock.nowMs();
        if (left <= 0)
            break;
        m_port.waitForBytes(clock, 1, int(left), [this] { return m_conversation.cancelled(); });
    }
    if (answer.isEmpty()) {
        if (!m_port.isOpen())
            return DeviceError{DeviceErrorKind::CableGone, m_port.errorText()};
        return DeviceError{DeviceErrorKind::NoAnswer, QLatin1String(NoAnswerText)};
    }
    // A tail held back as the start of a sentence was the answer's after all.
    answer += sentences.release();
    out.Identification = IsDigiflyIdentification(answer);
    if (out.Identification) {
        out.DeviceText = DigiflyDeviceText(answer);
        out.Complete = command == Identify && answer.contains("\r\n");
    } else {
        // An image echoes its command first.
        out.Image = DigiflyImageFromReception(answer);
        out.Complete = command != Identify && answer.at(0) == command && out.Image.ChecksumOk && out.Image.Dropped == 0;
    }
    return out;
}
