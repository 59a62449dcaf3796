#include "mainprogram/instruments/flytec/flytecupload.h"

#include "mainprogram/flight/translation.h"
#include "mainprogram/instruments/deviceport.h"

using Translate::T;

namespace {

QString NotInMenuModeText()
{
    return T(QStringLiteral("Das Gerät ist möglicherweise nicht im Menü-Modus!"));
}

// XON and XOFF among bytes that belong to no command.
QByteArray FlowBytes(const QByteArray &bytes)
{
    QByteArray flow;
    for (const char c : bytes)
        if (c == PbrXon || c == PbrXoff)
            flow += c;
    return flow;
}

} // namespace

// ---- Compeo, Galileo, 6030

CompeoWaypointUpload::CompeoWaypointUpload(DevicePort &port, UploadListener listener, QString device)
    : WaypointUpload(std::move(device), std::move(listener))
    , m_port(port)
    , m_c(port)
{
    m_port.setBaudRate(Baud);
}

void CompeoWaypointUpload::drain()
{
    const PbrLineCollector::Piece r = m_rx.Feed(FlowBytes(m_port.read()));
    if (r.XoffChanges > 0)
        m_out.panel(4, r.Xoff ? QStringLiteral("Xoff") : QStringLiteral("Xon"));
}

int CompeoWaypointUpload::take(OperationContext &ctx, bool show)
{
    const QByteArray bytes = m_port.read();
    if (bytes.isEmpty())
        return 0;
    const PbrLineCollector::Piece r = m_rx.Feed(bytes);
    if (r.XoffChanges > 0)
        m_out.panel(4, r.Xoff ? QStringLiteral("Xoff") : QStringLiteral("Xon"));
    if (r.NotInMenuMode) {
        m_notInMenuMode = true;
        m_out.clearMemo();
        ctx.message(NotInMenuModeText());
    }
    if (r.DataBytes == 0)
        return 0;
    m_out.panel(3, QStringLiteral("rcv"));
    m_rxBytes += r.DataBytes;
    m_out.panel(0, UploadBufferText(m_rx.Pending().size()));
    m_out.panel(1, UploadReceivedText(m_rxBytes));
    QStringList memo;
    for (const QString &line : r.Lines)
        EvaluateCompeoLine(line, m_tally, memo);
    if (show)
        for (const QString &line : memo)
            ctx.message(line);
    m_out.panel(3, T(QStringLiteral("warten")));
    return r.DataBytes;
}

DeviceStatus CompeoWaypointUpload::sendSentence(OperationContext &ctx, const QString &sentence, bool show)
{
    take(ctx, show);
    if (m_rx.Xoff()) {
        const bool released = m_c.waitUntil(
            [&] {
                take(ctx, show);
                return !m_rx.Xoff() || !m_port.isOpen();
            },
            UploadWaitLimitMs);
        if (m_c.cancelled() || !m_port.isOpen())
            return UploadFailure(m_c, true);
        if (!released)
            return DeviceError{DeviceErrorKind::NoAnswer, UploadTimeoutText()};
    }
    const QByteArray line = PbrCommandLine(sentence);
    m_answerFrom = m_rxBytes;
    if (!m_c.send(line))
        return UploadFailure(m_c, true);
    countSent(line.size());
    UploadPause(m_c, PauseMs);
    if (m_c.cancelled())
        return CancelledError();
    take(ctx, show);
    return {};
}

DeviceStatus CompeoWaypointUpload::collect(OperationContext &ctx, bool show)
{
    // What came since the sentence went out counts, also during its pause.
    m_c.waitUntil(
        [&] {
            take(ctx, show);
            return m_rxBytes > m_answerFrom || m_notInMenuMode || !m_port.isOpen();
        },
        AnswerWatchdogMs);
    const qint64 data = m_rxBytes - m_answerFrom;
    if (data > 0 || m_notInMenuMode)
        UploadCollectUntilQuiet(m_c, QuietMs, [&] { return qint64(take(ctx, show)); });
    m_out.panel(0, UploadBufferText(0));
    m_out.panel(3, QString());
    if (m_c.cancelled())
        return CancelledError();
    if (m_notInMenuMode)
        return DeviceError{DeviceErrorKind::Refused, QString()};
    if (data == 0)
        return m_port.isOpen() ? noAnswer() : UploadFailure(m_c, true);
    return {};
}

DeviceStatus CompeoWaypointUpload::send(OperationContext &ctx, const std::vector<TWpt> &list)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (list.empty())
        return {};
    if (!m_port.isOpen())
        return UploadFailure(m_c, false);
    drain();
    m_notInMenuMode = false;
    if (DeviceStatus s = sendSentence(ctx, QStringLiteral("$PBRSNP,"), false); !s)
        return s;
    if (DeviceStatus s = collect(ctx, false); !s)
        return s;
    const int count = int(list.size());
    for (int i = 1; i <= count; ++i) {
        announce(ctx, i, count);
        if (DeviceStatus s = sendSentence(ctx, CompeoWaypointSentence(list[size_t(i - 1)])); !s)
            return s;
    }
    return {};
}

DeviceStatus CompeoWaypointUpload::identify(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (!m_port.isOpen())
        return UploadFailure(m_c, false);
    drain();
    m_notInMenuMode = false;
    if (DeviceStatus s = sendSentence(ctx, QStringLiteral("$PBRSNP,")); !s)
        return s;
    return collect(ctx, true);
}

DeviceResult<ReadBackTally> CompeoWaypointUpload::readBack(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (!m_port.isOpen())
        return UploadFailure(m_c, false);
    drain();
    m_tally = ReadBackTally();
    m_rxBytes = 0;
    m_notInMenuMode = false;
    if (DeviceStatus s = sendSentence(ctx, QStringLiteral("$PBRWPS,")); !s)
        return s.error();
    if (DeviceStatus s = collect(ctx, true); !s)
        return s.error();
    return m_tally;
}

DeviceStatus CompeoWaypointUpload::erase(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (!m_port.isOpen())
        return UploadFailure(m_c, false);
    drain();
    m_rxBytes = 0;
    ctx.message(T(QStringLiteral("Lösche Routen")) + QStringLiteral(" ..."));
    if (DeviceStatus s = sendSentence(ctx, QStringLiteral("$PBRRTX,,")); !s)
        return s;
    ctx.message(T(QStringLiteral("Lösche Wegpunkte")) + QStringLiteral(" ..."));
    return sendSentence(ctx, QStringLiteral("$PBRWPX,,"));
}

// ---- IQ Basic, 6015

Flytec6015WaypointUpload::Flytec6015WaypointUpload(DevicePort &port, UploadListener listener, QString device)
    : WaypointUpload(std::move(device), std::move(listener))
    , m_port(port)
    , m_c(port)
{
    m_port.setBaudRate(Baud);
}

bool Flytec6015WaypointUpload::write(const QString &line)
{
    const QByteArray bytes = Flytec6015CommandLine(line);
    if (!m_c.send(bytes))
        return false;
    countSent(bytes.size());
    return true;
}

void Flytec6015WaypointUpload::take(OperationContext &ctx, bool checkMode, bool show)
{
    const QByteArray bytes = m_port.read();
    if (bytes.isEmpty())
        return;
    m_out.panel(3, QStringLiteral("empfangen"));
    m_rxBytes += bytes.size();
    m_out.panel(0, UploadBufferText(bytes.size()));
    m_out.panel(1, UploadReceivedText(m_rxBytes));
    QStringList memo;
    m_rx.Feed(bytes, checkMode, m_tally, memo);
    if (show)
        for (const QString &line : memo)
            ctx.message(line);
}

DeviceStatus Flytec6015WaypointUpload::collect(OperationContext &ctx, bool checkMode, bool show)
{
    const qint64 before = m_rxBytes;
    m_c.waitUntil([&] { return m_port.bytesWaiting() > 0 || !m_port.isOpen(); }, AnswerWatchdogMs);
    if (m_port.bytesWaiting() > 0)
        UploadCollectUntilQuiet(m_c, QuietMs, [&] {
            const qint64 before = m_rxBytes;
            take(ctx, checkMode, show);
            return m_rxBytes - before;
        });
    m_out.panel(0, UploadBufferText(0));
    m_out.panel(3, QString());
    if (m_c.cancelled())
        return CancelledError();
    if (m_rxBytes == before)
        return m_port.isOpen() ? noAnswer() : UploadFailure(m_c, true);
    return {};
}

DeviceStatus Flytec6015WaypointUpload::send(OperationContext &ctx, const std::vector<TWpt> &list)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (list.empty())
        return {};
    if (!m_port.isOpen())
        return UploadFailure(m_c, false);
    m_port.read();
    // Someone must be there to take the list.
    m_rx.Restart();
    if (!write(QStringLiteral("ACT_BD_00")))
        return UploadFailure(m_c, true);
    if (DeviceStatus s = collect(ctx, false, false); !s)
        return s;
    m_rx.Restart();
    m_out.clearMemo();
    const int count = int(list.size());
    for (int i = 1; i <= count; ++i) {
        m_rx.Restart();
        if (!write(QStringLiteral("ACT_32_00")))
            return UploadFailure(m_c, true);
        // The lines of the instrument follow the progress lines.
        announce(ctx, i, count, true);
        if (!write(Flytec6015WaypointLine(list[size_t(i - 1)])))
            return UploadFailure(m_c, true);
        UploadPause(m_c, PauseMs);
        if (m_c.cancelled())
            return CancelledError();
        take(ctx, false, true);
    }
    return {};
}

DeviceStatus Flytec6015WaypointUpload::identify(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (!m_port.isOpen())
        return UploadFailure(m_c, false);
    m_port.read();
    m_rx.Restart();
    for (const char *command : {"ACT_BD_00", "RPA_00", "RPA_02"})
        if (!write(QString::fromLatin1(command)))
            return UploadFailure(m_c, true);
    return collect(ctx, false, true);
}

DeviceResult<ReadBackTally> Flytec6015WaypointUpload::readBack(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (!m_port.isOpen())
        return UploadFailure(m_c, false);
    m_port.read();
    m_tally = ReadBackTally();
    m_rxBytes = 0;
    m_rx.Restart();
    if (!write(QStringLiteral("ACT_31_00")))
        return UploadFailure(m_c, true);
    if (DeviceStatus s = collect(ctx, true, true); !s)
        return s.error();
    return m_tally;
}

DeviceStatus Flytec6015WaypointUpload::erase(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (!m_port.isOpen())
        return UploadFailure(m_c, false);
    m_port.read();
    m_rxBytes = 0;
    ctx.message(T(QStringLiteral("Lösche Routen")) + QStringLiteral(" ..."));
    m_rx.Restart();
    if (!write(QStringLiteral("ACT_40_00")))
        return UploadFailure(m_c, true);
    UploadPause(m_c, EraseGapMs);
    if (m_c.cancelled())
        return CancelledError();
    take(ctx, false, true);
    ctx.message(T(QStringLiteral("Lösche Wegpunkte")) + QStringLiteral(" ..."));
    m_rx.Restart();
    if (!write(QStringLiteral("ACT_30_00")))
        return UploadFailure(m_c, true);
    return {};
}

// ---- Airspaces: Compeo, 5030, SKYTRAXX

PbrAirspaceUpload::PbrAirspaceUpload(DevicePort &port, UploadListener listener, bool answers)
    : m_port(port)
    , m_c(port)
    , m_out(std::move(listener))
    , m_answers(answers)
{
    m_port.setBaudRate(Baud);
}

void PbrAirspaceUpload::resetCounts()
{
    m_sentBytes = 0;
    m_receivedBytes = 0;
}

void PbrAirspaceUpload::drain()
{
    const QByteArray stale = m_port.read();
    if (!m_answers || stale.isEmpty())
        return;
    const PbrLineCollector::Piece r = m_rx.Feed(FlowBytes(stale));
    if (r.XoffChanges > 0)
        m_out.panel(4, r.Xoff ? QStringLiteral("Xoff") : QStringLiteral("Xon"));
}

int PbrAirspaceUpload::take(OperationContext &ctx)
{
    const QByteArray bytes = m_port.read();
    // The SKYTRAXX's bytes mean nothing to the upload.
    if (bytes.isEmpty() || !m_answers)
        return 0;
    const PbrLineCollector::Piece r = m_rx.Feed(bytes);
    if (r.XoffChanges > 0)
        m_out.panel(4, r.Xoff ? QStringLiteral("Xoff") : QStringLiteral("Xon"));
    if (r.NotInMenuMode) {
        m_out.clearDeviceMemo();
        m_out.deviceMemo(NotInMenuModeText());
    }
    if (r.DataBytes == 0)
        return 0;
    m_out.panel(3, QStringLiteral("empfangen"));
    m_receivedBytes += r.DataBytes;
    m_out.panel(0, UploadBufferText(m_rx.Pending().size()));
    m_out.panel(1, UploadReceivedText(m_receivedBytes));
    for (const QString &line : r.Lines)
        ctx.message(line);
    m_out.panel(3, T(QStringLiteral("warten")));
    return r.DataBytes;
}

DeviceStatus PbrAirspaceUpload::write(OperationContext &ctx, const QString &sentence, bool show)
{
    take(ctx);
    if (m_rx.Xoff()) {
        const bool released = m_c.waitUntil(
            [&] {
                take(ctx);
                return !m_rx.Xoff() || !m_port.isOpen();
            },
            UploadWaitLimitMs);
        if (m_c.cancelled() || !m_port.isOpen())
            return UploadFailure(m_c, true);
        if (!released)
            return DeviceError{DeviceErrorKind::NoAnswer, T(QStringLiteral("Abbruch wegen Timeout"))};
    }
    const QByteArray line = NmeaLine(sentence);
    if (!m_c.send(line))
        return UploadFailure(m_c, true);
    m_sentBytes += line.size();
    m_out.panel(0, UploadSentText(m_sentBytes));
    if (show)
        ctx.message(NmeaText(sentence));
    UploadPause(m_c, PauseMs);
    if (m_c.cancelled())
        return CancelledError();
    return {};
}

qint64 PbrAirspaceUpload::collect(OperationContext &ctx, int firstByteMs)
{
    const qint64 before = m_receivedBytes;
    m_c.waitUntil(
        [&] {
            take(ctx);
            return m_receivedBytes > before || !m_port.isOpen();
        },
        firstByteMs);
    if (m_receivedBytes > before)
        UploadCollectUntilQuiet(m_c, QuietMs, [&] { return qint64(take(ctx)); });
    m_out.panel(0, UploadBufferText(0));
    m_out.panel(3, QString());
    return m_receivedBytes - before;
}

DeviceResult<qint64> PbrAirspaceUpload::send(OperationContext &ctx, const QStringList &sentences)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (!m_port.isOpen())
        return UploadFailure(m_c, false);
    drain();
    qint64 answered = m_receivedBytes;
    for (const QString &sentence : sentences)
        if (DeviceStatus s = write(ctx, sentence, true); !s)
            return s.error();
    if (!m_answers) {
        m_port.read();
        return qint64(0);
    }
    // The answers to the last sentences, if they did not all come yet.
    collect(ctx, AnswerWatchdogMs);
    answered = m_receivedBytes - answered;
    if (m_c.cancelled())
        return CancelledError();
    if (answered == 0)
        return m_port.isOpen()
            ? DeviceError{DeviceErrorKind::NoAnswer, UploadNoAnswerText(QString::fromUtf8(CompeoAirspaceDevice))}
            : UploadFailure(m_c, true);
    return answered;
}

DeviceStatus PbrAirspaceUpload::command(OperationContext &ctx, const QStringList &sentences)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (!m_port.isOpen())
        return UploadFailure(m_c, false);
    drain();
    const qint64 before = m_receivedBytes;
    for (const QString &sentence : sentences)
        if (DeviceStatus s = write(ctx, sentence, false); !s)
            return s;
    collect(ctx, CommandAnswerMs);
    if (m_c.cancelled())
        return CancelledError();
    if (m_receivedBytes == before)
        return m_port.isOpen()
            ? DeviceError{DeviceErrorKind::NoAnswer, UploadNoAnswerText(QString::fromUtf8(CompeoAirspaceDevice))}
            : UploadFailure(m_c, true);
    return {};
}
