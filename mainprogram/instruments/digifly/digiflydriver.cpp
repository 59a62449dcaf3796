#include "mainprogram/instruments/digifly/digiflydriver.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/unrelatedsentences.h"

#include <algorithm>

namespace {

constexpr char NoAnswerText[] = "antwortet nicht";
constexpr char Identify = 'V';
constexpr char LastFlight = 'z';
constexpr char AllFlights = 'y';

// What an identification is made of: its text and line ends. Noise on the
// line is none of it.
bool IsText(const QByteArray &bytes)
{
    constexpr char FirstPrintable = ' ';
    constexpr char LastPrintable = '~';
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return (c >= FirstPrintable && c <= LastPrintable) || c == '\r' || c == '\n';
    });
}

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

DeviceResult<DigiflyAnswer> DigiflyDriver::identify(OperationContext &ctx, const std::function<void()> &receiving)
{
    return request(ctx, Identify, receiving);
}

DeviceResult<DigiflyAnswer> DigiflyDriver::readLastFlight(OperationContext &ctx, const std::function<void()> &receiving)
{
    return request(ctx, LastFlight, receiving);
}

DeviceResult<DigiflyAnswer> DigiflyDriver::readAllFlights(OperationContext &ctx, const std::function<void()> &receiving)
{
    return request(ctx, AllFlights, receiving);
}

DeviceResult<DigiflyAnswer> DigiflyDriver::request(OperationContext &ctx, char command,
                                                   const std::function<void()> &receiving)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    m_port.purge();
    const QByteArray sent(1, command);
    if (m_sent)
        m_sent(sent);
    if (!m_conversation.send(sent))
        return DeviceError{DeviceErrorKind::Port, m_port.errorText()};

    DeviceClock &clock = m_conversation.clock();
    UnrelatedSentences sentences;
    DigiflyAnswer out;
    QByteArray &answer = out.Bytes;
    qint64 lastAnswer = clock.nowMs();
    const auto take = [&](const QByteArray &chunk) {
        const QByteArray got = sentences.take(chunk);
        if (got.isEmpty())
            return AnswerPart::None;
        if (answer.isEmpty() && receiving)
            receiving();
        answer += got;
        lastAnswer = clock.nowMs();
        return AnswerPart::Bytes;
    };
    // The first byte, and the rest of an identification's first line, get
    // the answer time; otherwise the answer ends when quiet. Bytes that are
    // no text end that patience, or noise would keep the wait going for ever.
    const auto quietAt = [&] {
        const bool lineOpen = command == Identify && !answer.contains("\r\n") && IsText(answer);
        return lastAnswer + (answer.isEmpty() || lineOpen ? AnswerMs : QuietMs);
    };
    if (m_conversation.collectAnswer(take, quietAt, NoCollectLimit) == AnswerEnd::Cancelled)
        return CancelledError();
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
        // An image echoes its command first, and holds what its flights tell.
        out.Image = DigiflyImageFromReception(answer);
        out.Complete = command != Identify && answer.at(0) == command && out.Image.ChecksumOk && out.Image.Dropped == 0
                       && DigiflyImageHoldsItsFlights(out.Image, command == AllFlights);
    }
    return out;
}
