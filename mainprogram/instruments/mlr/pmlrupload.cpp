/*
 * Turns a list of waypoints, or an airspace's prepared sentences, into sentences sent through a
 * PmlrDriver, and shows on the listener's panels and in the context's memo what went out and came
 * back. SendMlrSentences does the sending and the panel updates for both upload classes.
 * MlrWaypointUpload adds identification, read-back and erase on top of the driver and keeps
 * running byte counts between calls. Each class builds its driver from the port and its own
 * m_state, which the header declares before the driver so that it exists first. Each constructor
 * also sets the line speed.
 */
#include "mainprogram/instruments/mlr/pmlrupload.h"

#include "mainprogram/flight/translation.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/mlr/airspacemlr.h"

using Translate::T;

// sentBytes becomes its value on entry plus the figure the driver reports. Calling this once per
// waypoint with the same counter therefore keeps adding: 120 on entry and 45 reported shows 165 in
// panel 0.
DeviceStatus SendMlrSentences(PmlrDriver &driver, OperationContext &ctx, const UploadListener &out,
                              const QStringList &sentences, qint64 &sentBytes)
{
    const qint64 before = sentBytes;
    // Panel 2 is cleared before the first write and panel 3 after the last, so neither keeps a
    // stale text once the call ends.
    out.panel(2, QString());
    const DeviceStatus sent =
        driver.sendSentences(ctx, sentences, [&](const QString &line, qint64 bytes) {
            ctx.message(line);
            sentBytes = before + bytes;
            out.panel(0, UploadSentText(sentBytes));
            out.panel(2, T(QStringLiteral("Tx-Puffer leer")));
            out.panel(3, T(QStringLiteral("warten")));
        });
    out.panel(3, QString());
    if (!sent) {
        const DevicePort &port = driver.conversation().port();
        // A port failure on a port that is no longer open is reported as UploadPortError for that
        // port, not with the driver's own text.
        if (sent.error().Kind == DeviceErrorKind::Port && !port.isOpen())
            return UploadPortError(port, true);
        return sent;
    }
    // The pause after the last sentence was cut short by the stop.
    if (driver.conversation().cancelled())
        return CancelledError();
    return {};
}

// ---- Waypoints

MlrWaypointUpload::MlrWaypointUpload(DevicePort &port, UploadListener listener, const QString &section,
                                     bool withAltitude)
    : WaypointUpload(section, std::move(listener))
    , m_port(port)
    , m_mlr(port, PmlrMlrTimings(), m_state)
    , m_withAltitude(withAltitude)
    , m_reader(section == QLatin1String(CoMoSection) ? PmlrFlavour::Renschler : PmlrFlavour::Mlr)
{
    // The speed is set as soon as the object exists, and again in send before the settle wait.
    m_port.setBaudRate(MlrSendBaud);
}

// Applies the same closed-port translation as SendMlrSentences to a driver error from identify,
// readBack or erase.
DeviceError MlrWaypointUpload::failure(const DeviceError &error) const
{
    if (error.Kind == DeviceErrorKind::Port && !m_port.isOpen())
        return UploadPortError(m_port, true);
    return error;
}

// m_rxBytes is a running total that identify and readBack set to zero before asking, so panel 1
// counts one answer only.
void MlrWaypointUpload::show(OperationContext &ctx, const QByteArray &bytes, const MlrAnswerReader::Result &piece)
{
    m_out.panel(3, T(QStringLiteral("rcv")));
    m_rxBytes += bytes.size();
    m_out.panel(1, UploadReceivedText(m_rxBytes));
    for (const QString &line : piece.Memo)
        ctx.message(line);
}

DeviceStatus MlrWaypointUpload::send(OperationContext &ctx, const std::vector<TWpt> &list)
{
    // The reader restarts before the empty-list and port checks, so it is reset even when nothing
    // is sent.
    m_reader.Restart();
    if (list.empty())
        return {};
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    m_port.read();
    // The line settles at the sentences' speed before the first one.
    m_port.setBaudRate(MlrSendBaud);
    {
        // The scope ends at the closing brace, so it only covers the settle wait before the
        // sentences.
        DeviceConversation::OperationScope scope(m_mlr.conversation(), ctx);
        m_mlr.conversation().waitOut(SettleMs);
        if (m_mlr.conversation().cancelled())
            return CancelledError();
    }
    const int count = int(list.size());
    // i counts from 1 for announce, so three waypoints show 1/3, 2/3 and 3/3, and the list is
    // indexed with i - 1.
    for (int i = 1; i <= count; ++i) {
        announce(ctx, i, count);
        // The progress is the waypoints', not the one sentence's.
        const auto progress = std::exchange(ctx.onProgress, nullptr);
        const DeviceStatus s =
            SendMlrSentences(m_mlr, ctx, m_out, {GpwplSentence(list[size_t(i - 1)], m_withAltitude)}, m_txBytes);
        ctx.onProgress = progress;
        if (!s)
            return s;
    }
    return {};
}

DeviceStatus MlrWaypointUpload::identify(OperationContext &ctx)
{
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    m_rxBytes = 0;
    const auto piece = [&](const QByteArray &bytes, const MlrAnswerReader::Result &r) { show(ctx, bytes, r); };
    ctx.message(T(QStringLiteral("Warten auf Antwort von")) + u' ' + device());
    const DeviceResult<PmlrDriver::Answer> answer =
        m_mlr.askIdentification(ctx, m_reader, m_tally, AnswerWatchdogMs, piece);
    if (!answer) {
        // Anything other than no answer or a damaged identification goes through failure().
        switch (answer.error().Kind) {
        case DeviceErrorKind::NoAnswer:
            return noAnswer();
        case DeviceErrorKind::Corrupt:
            // Only damaged identifications came: the instrument is there.
            return DeviceError{DeviceErrorKind::Corrupt, UploadTransferErrorText()};
        default:
            return failure(answer.error());
        }
    }
    return {};
}

DeviceResult<ReadBackTally> MlrWaypointUpload::readBack(OperationContext &ctx)
{
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    // The tally is cleared and then filled by the driver by reference; only a complete read-back
    // returns it.
    m_tally = ReadBackTally();
    m_rxBytes = 0;
    ctx.message(T(QStringLiteral("Warten auf Antwort von")) + u' ' + device());
    // corrupt adds up the dropped records over every piece the driver passes, and is reported even
    // when the read-back then fails.
    int corrupt = 0;
    const auto piece = [&](const QByteArray &bytes, const MlrAnswerReader::Result &r) {
        corrupt += r.CorruptRecords;
        show(ctx, bytes, r);
    };
    const DeviceResult<PmlrDriver::Answer> answer = m_mlr.readWaypoints(ctx, m_reader, m_tally, ListIdleMs, piece);
    if (corrupt > 0)
        ctx.message(T(QStringLiteral("Fehlerhafte Records verworfen")) + QStringLiteral(": ")
                    + QString::number(corrupt));
    if (!answer)
        return failure(answer.error());
    // A dropped record may have held the pilot ID: no verdict over the rest.
    if (answer->EndRecord && corrupt > 0)
        return DeviceError{DeviceErrorKind::Corrupt, UploadTransferErrorText()};
    // With the end record there, the tally is the result. With no end record, no bytes at all
    // means the instrument never answered. Some bytes without the end record, say 300, means the
    // list stopped in the middle and ends with the time-out text.
    if (answer->EndRecord)
        return m_tally;
    if (answer->Bytes == 0)
        return noAnswer();
    return DeviceError{DeviceErrorKind::NoAnswer, T(QStringLiteral("Datenübertragung Timeout"))};
}

DeviceStatus MlrWaypointUpload::erase(OperationContext &ctx)
{
    // As in send, the reader restarts before the port is checked.
    m_reader.Restart();
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    const DeviceStatus erased = m_mlr.resetAndErase(ctx);
    if (!erased)
        return failure(erased.error());
    ctx.message(UploadDoneText());
    return {};
}

// ---- Airspaces

MlrAirspaceUpload::MlrAirspaceUpload(DevicePort &port, UploadListener listener)
    : m_port(port)
    , m_mlr(port, PmlrMlrTimings(), m_state)
    , m_out(std::move(listener))
{
    // The airspace upload runs at MlrAirspaceBaud, not at the waypoint upload's MlrSendBaud.
    m_port.setBaudRate(MlrAirspaceBaud);
}

DeviceStatus MlrAirspaceUpload::send(OperationContext &ctx, const QStringList &sentences)
{
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    // The counter restarts with each call, so sentBytes() reports only the most recent send.
    m_sentBytes = 0;
    return SendMlrSentences(m_mlr, ctx, m_out, sentences, m_sentBytes);
}
