#include "mainprogram/instruments/mlr/pmlrupload.h"

#include "mainprogram/flight/translation.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/mlr/airspacemlr.h"

using Translate::T;

DeviceStatus SendMlrSentence(DeviceConversation &conversation, OperationContext &ctx, const UploadListener &out,
                             const QString &sentence, qint64 &sentBytes)
{
    const QByteArray line = NmeaLine(sentence);
    out.panel(2, QString());
    if (!conversation.send(line))
        return UploadFailure(conversation, true);
    ctx.message(NmeaText(sentence));
    sentBytes += line.size();
    out.panel(0, UploadSentText(sentBytes));
    out.panel(2, T(QStringLiteral("Tx-Puffer leer")));
    out.panel(3, T(QStringLiteral("warten")));
    UploadPause(conversation, MlrSentencePauseMs);
    out.panel(3, QString());
    if (conversation.cancelled())
        return CancelledError();
    return {};
}

// ---- Waypoints

MlrWaypointUpload::MlrWaypointUpload(DevicePort &port, UploadListener listener, const QString &section,
                                     bool withAltitude)
    : WaypointUpload(section, std::move(listener))
    , m_port(port)
    , m_c(port)
    , m_withAltitude(withAltitude)
{
    m_port.setBaudRate(MlrSendBaud);
}

bool MlrWaypointUpload::writeCommand(const char *sentence)
{
    return m_c.send(QByteArray(sentence) + "\r\n");
}

qint64 MlrWaypointUpload::take(OperationContext &ctx, MlrAnswerReader::Result &all)
{
    const QByteArray bytes = m_port.read();
    if (bytes.isEmpty())
        return 0;
    m_out.panel(3, T(QStringLiteral("rcv")));
    m_rxBytes += bytes.size();
    m_out.panel(1, UploadReceivedText(m_rxBytes));
    const MlrAnswerReader::Result r = m_reader.Feed(bytes, m_tally);
    if (r.EndRecord)
        m_port.setBaudRate(MlrSendBaud);
    for (int i = 0; i < r.EndOfCommunication; ++i)
        writeCommand(MlrEndOfCommunication);
    for (const QString &line : r.Memo)
        ctx.message(line);
    all.Identified = all.Identified || r.Identified;
    all.StartRecord = all.StartRecord || r.StartRecord;
    all.EndRecord = all.EndRecord || r.EndRecord;
    all.CorruptRecords += r.CorruptRecords;
    return bytes.size();
}

DeviceStatus MlrWaypointUpload::send(OperationContext &ctx, const std::vector<TWpt> &list)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    m_reader.Restart();
    if (list.empty())
        return {};
    if (!m_port.isOpen())
        return UploadFailure(m_c, false);
    m_port.read();
    m_port.setBaudRate(MlrSendBaud);
    UploadPause(m_c, SettleMs);
    const int count = int(list.size());
    for (int i = 1; i <= count; ++i) {
        announce(ctx, i, count);
        qint64 sent = m_txBytes;
        const DeviceStatus s =
            SendMlrSentence(m_c, ctx, m_out, GpwplSentence(list[size_t(i - 1)], m_withAltitude), sent);
        m_txBytes = sent;
        if (!s)
            return s;
    }
    return {};
}

DeviceStatus MlrWaypointUpload::identify(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (!m_port.isOpen())
        return UploadFailure(m_c, false);
    m_reader.Restart();
    m_port.read();
    m_port.setBaudRate(MlrSendBaud);
    m_rxBytes = 0;
    if (!writeCommand(MlrIdentify))
        return UploadFailure(m_c, true);
    ctx.message(T(QStringLiteral("Warten auf Antwort von")) + u' ' + device());
    MlrAnswerReader::Result all;
    m_c.waitUntil([&] { return take(ctx, all) > 0 || !m_port.isOpen(); }, AnswerWatchdogMs);
    if (m_rxBytes > 0)
        UploadCollectUntilQuiet(m_c, AnswerQuietMs, [&] { return take(ctx, all); });
    if (m_c.cancelled())
        return CancelledError();
    if (!all.Identified)
        return m_port.isOpen() ? noAnswer() : UploadFailure(m_c, true);
    return {};
}

DeviceResult<ReadBackTally> MlrWaypointUpload::readBack(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (!m_port.isOpen())
        return UploadFailure(m_c, false);
    m_reader.Restart();
    m_tally = ReadBackTally();
    m_rxBytes = 0;
    m_port.read();
    m_port.setBaudRate(MlrSendBaud);
    if (!writeCommand(MlrWaypointList))
        return UploadFailure(m_c, true);
    ctx.message(T(QStringLiteral("Warten auf Antwort von")) + u' ' + device());
    UploadPause(m_c, SwitchPauseMs);
    m_port.setBaudRate(MlrListBaud);
    MlrAnswerReader::Result all;
    while (!all.EndRecord && !m_c.cancelled() && m_port.isOpen()) {
        if (take(ctx, all) > 0)
            continue;
        if (!m_port.waitForBytes(1, ListIdleMs, [this] { return m_c.cancelled(); }) && m_port.bytesWaiting() == 0)
            break;
    }
    if (all.CorruptRecords > 0)
        ctx.message(T(QStringLiteral("Fehlerhafte Records verworfen")) + QStringLiteral(": ")
                    + QString::number(all.CorruptRecords));
    if (all.EndRecord)
        return m_tally;
    if (m_c.cancelled())
        return CancelledError();
    if (!m_port.isOpen())
        return UploadFailure(m_c, true);
    // Silence: the line goes back to the speed of the commands.
    m_port.setBaudRate(MlrSendBaud);
    if (m_rxBytes == 0)
        return noAnswer();
    return DeviceError{DeviceErrorKind::NoAnswer, T(QStringLiteral("Datenübertragung Timeout"))};
}

DeviceStatus MlrWaypointUpload::erase(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    m_reader.Restart();
    if (!m_port.isOpen())
        return UploadFailure(m_c, false);
    m_port.setBaudRate(MlrSendBaud);
    UploadPause(m_c, SwitchPauseMs);
    if (m_c.cancelled())
        return CancelledError();
    if (!writeCommand(MlrResetAndErase))
        return UploadFailure(m_c, true);
    UploadPause(m_c, ErasePauseMs);
    if (m_c.cancelled())
        return CancelledError();
    ctx.message(UploadDoneText());
    return {};
}

// ---- Airspaces

MlrAirspaceUpload::MlrAirspaceUpload(DevicePort &port, UploadListener listener)
    : m_port(port)
    , m_c(port)
    , m_out(std::move(listener))
{
    m_port.setBaudRate(MlrAirspaceBaud);
}

DeviceStatus MlrAirspaceUpload::send(OperationContext &ctx, const QStringList &sentences)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    m_port.setBaudRate(MlrAirspaceBaud);
    m_sentBytes = 0;
    for (const QString &sentence : sentences)
        if (DeviceStatus s = SendMlrSentence(m_c, ctx, m_out, sentence, m_sentBytes); !s)
            return s;
    return {};
}
