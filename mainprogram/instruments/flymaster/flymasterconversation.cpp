/*
 * Carries the Flymaster protocol over a DeviceConversation: sentences and one-byte answers go out,
 * text replies and download packets come in. A packet is read in three reads: the id bytes, the
 * length byte, then length + 1 more bytes. download repeats readPacket and handlePacket until the
 * end packet, a short read, a rejection or cancel, and reports each step through optional
 * callbacks. A caller that assembles packets itself can use handlePacket alone.
 */
#include "mainprogram/instruments/flymaster/flymasterconversation.h"

#include "mainprogram/instruments/deviceport.h"

namespace {

constexpr int IdBytes = 2;
constexpr int HeaderBytes = 3;
constexpr char WakeUp[] = "\r\n";

} // namespace

FlymasterConversation::FlymasterConversation(DeviceConversation &conversation)
    : m_c(conversation)
{
}

bool FlymasterConversation::sendSentence(const QString &sentence)
{
    return m_c.sendText(FlymasterSentenceText(sentence) + QStringLiteral("\r\n"));
}

bool FlymasterConversation::sendAnswer(quint8 answer)
{
    return m_c.send(QByteArray(1, static_cast<char>(answer)));
}

void FlymasterConversation::wakeUp()
{
    // The baud rate is set before the first CR LF, so both line ends go out at the instrument's
    // rate. The pause keeps them apart.
    m_c.port().setBaudRate(FlymasterBaudRate);
    m_c.send(QByteArrayLiteral(WakeUp));
    m_c.pause(FlymasterWakeUpPauseMs);
    m_c.send(QByteArrayLiteral(WakeUp));
}

FlymasterPacketVerdict FlymasterConversation::handlePacket(FlymasterSession &session, const QByteArray &packet,
                                                           FlymasterDecodeResult &decoded)
{
    const FlymasterPacketVerdict verdict = CheckFlymasterPacket(packet);
    switch (verdict) {
    case FlymasterPacketVerdict::Accepted:
        decoded = DecodeFlymasterPacket(session, packet);
        sendAnswer(FlymasterAccept);
        break;
    case FlymasterPacketVerdict::Rejected:
        sendAnswer(FlymasterReject);
        break;
    // The end packet gets no answer byte.
    case FlymasterPacketVerdict::EndOfFlight:
        break;
    }
    return verdict;
}

QByteArray FlymasterConversation::readReply(int chunk, int timeoutMs, int limit,
                                            const std::function<void(qint64)> &onPiece)
{
    QByteArray reply;
    // The limit is checked before each read, so a reply can exceed it by up to chunk − 1 bytes.
    // For example, with limit 250 and chunk 100 the reply reaches 300.
    while (reply.size() < limit && !m_c.cancelled()) {
        const QByteArray piece = m_c.readUpTo(chunk, timeoutMs);
        if (piece.isEmpty())
            break;
        reply += piece;
        if (onPiece)
            onPiece(reply.size());
    }
    return reply;
}

QByteArray FlymasterConversation::readPacket(int timeoutMs)
{
    QByteArray packet = m_c.readUpTo(IdBytes, timeoutMs);
    // A short id read, or the end id, ends the packet at two bytes or fewer.
    if (packet.size() < IdBytes || static_cast<quint8>(packet[0]) == FlymasterEndOfFlightId)
        return packet;
    packet += m_c.readUpTo(1, timeoutMs);
    if (packet.size() < HeaderBytes)
        return packet;
    // Byte 2 is the payload length, and length + 1 more bytes follow. For example, a length of 20
    // reads 21 bytes more.
    const int rest = static_cast<quint8>(packet[2]) + 1;
    packet += m_c.readUpTo(rest, timeoutMs);
    return packet;
}

FlymasterDownloadEnd FlymasterConversation::download(FlymasterSession &session, int timeoutMs,
                                                     const FlymasterDownloadSteps &steps)
{
    QByteArray local;
    // With a packetBuffer, each packet is read into the caller's array. After an interrupted
    // download that array still holds the last, partial packet for a dump.
    QByteArray &packet = steps.packetBuffer ? *steps.packetBuffer : local;
    for (;;) {
        if (m_c.cancelled())
            return FlymasterDownloadEnd::Cancelled;
        packet = readPacket(timeoutMs);
        if (packet.size() >= IdBytes && steps.onIdBytes)
            steps.onIdBytes();
        if (packet.size() >= IdBytes && static_cast<quint8>(packet[0]) == FlymasterEndOfFlightId)
            return FlymasterDownloadEnd::Finished;
        // A packet shorter than its length byte calls for means the instrument stopped. A cancel
        // during the read counts as Cancelled rather than Interrupted.
        if (packet.size() < HeaderBytes
            || packet.size() < static_cast<quint8>(packet[2]) + FlymasterPacketOverhead)
            return m_c.cancelled() ? FlymasterDownloadEnd::Cancelled : FlymasterDownloadEnd::Interrupted;
        if (steps.onPacket)
            steps.onPacket(static_cast<quint8>(packet[2]));
        FlymasterDecodeResult decoded;
        if (handlePacket(session, packet, decoded) != FlymasterPacketVerdict::Accepted)
            return FlymasterDownloadEnd::Rejected;
        if (steps.onDecoded)
            steps.onDecoded(decoded);
    }
}
