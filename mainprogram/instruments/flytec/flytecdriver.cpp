#include "mainprogram/instruments/flytec/flytecdriver.h"

#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/flytec/barographmemory.h"
#include "mainprogram/instruments/flytec/flytecwaypoints.h"

namespace {

// The Galileo window looks at the line every 100 ms, the 6015 every 10 ms.
constexpr int GalileoPollMs = 100;
constexpr int Flytec6015PollMs = 10;
// The 6015 ends its waypoint list with one of these lines.
constexpr char ListDone[] = " Done";
constexpr char ListEmpty[] = "No Data";

constexpr char NotAnsweringText[] = " antwortet nicht!";
constexpr char NotInMenuModeText[] = "Das Gerät ist möglicherweise nicht im Menü-Modus!";
constexpr char HeldTooLongText[] = "Abbruch wegen Timeout";

QByteArray CommandLine(PbrInstrument instrument, const QString &command)
{
    return instrument == PbrInstrument::Galileo ? PbrCommandLine(command) : Flytec6015CommandLine(command);
}

int PollMs(PbrInstrument instrument)
{
    return instrument == PbrInstrument::Galileo ? GalileoPollMs : Flytec6015PollMs;
}

} // namespace

QString PbrInstrumentText(PbrInstrument instrument)
{
    return instrument == PbrInstrument::Galileo ? QStringLiteral("Bräuniger Compeo, Flytec 5030")
                                                : QStringLiteral("Bräuniger IQ Basis GPS, Flytec 6015");
}

QString BarographSilentText(BarographModel model)
{
    return model == BarographModel::Flytec40xx ? QStringLiteral("Flytec antwortet nicht! Memo-Mode? ComPort?")
                                               : QStringLiteral("Gerät antwortet nicht!");
}

int BarographHeaderAnswer(BarographModel model)
{
    return model == BarographModel::Flytec40xx ? Flytec40xxLayout().HeaderAnswer : IqOneLayout().HeaderAnswer;
}

FlytecDriver::FlytecDriver(DevicePort &port)
    : m_port(port)
    , m_conversation(port)
{
}

DeviceError FlytecDriver::portError() const
{
    return {DeviceErrorKind::Port, m_port.errorText()};
}

DeviceError FlytecDriver::lostError(OperationContext &ctx) const
{
    if (ctx.cancelled() || m_conversation.cancelled())
        return CancelledError();
    return {DeviceErrorKind::CableGone, m_port.errorText()};
}

bool FlytecDriver::sendCommand(PbrInstrument instrument, const QString &command)
{
    return m_conversation.send(CommandLine(instrument, command));
}

// ---- Galileo, Compeo, 5030 and 6015

DeviceResult<QStringList> FlytecDriver::answerLines(OperationContext &ctx, PbrInstrument instrument, int firstMs)
{
    QStringList lines;
    bool notInMenuMode = false;
    // The read-out shows the answers in the program's code page.
    const rtl::CodePage cp = rtl::DefaultCodePage();
    const auto feed = [&](const QByteArray &chunk) {
        const PbrLineCollector::Piece piece = m_compeo.Feed(chunk, cp);
        notInMenuMode = notInMenuMode || piece.NotInMenuMode;
        for (const QString &line : piece.Lines) {
            lines << line;
            ctx.message(line);
        }
    };
    const QByteArray first = m_conversation.readUpTo(1, firstMs);
    if (first.isEmpty()) {
        if (m_conversation.cancelled() || !m_port.isOpen())
            return lostError(ctx);
        return DeviceError{DeviceErrorKind::NoAnswer, PbrInstrumentText(instrument) + QLatin1String(NotAnsweringText)};
    }
    feed(first);
    const QuietCollectResult end =
        m_conversation.collectUntilQuiet(feed, PbrQuietMs, CollectLimitMs, PollMs(instrument));
    if (end.end == QuietCollectResult::End::Cancelled || end.end == QuietCollectResult::End::Closed)
        return lostError(ctx);
    if (notInMenuMode)
        return DeviceError{DeviceErrorKind::Refused, QString::fromUtf8(NotInMenuModeText)};
    // The Galileo's answer may end without CR LF; the 6015 keeps such a rest
    // for a line that never comes.
    if (instrument == PbrInstrument::Galileo && !m_compeo.Pending().isEmpty())
        lines << rtl::Decode(m_compeo.Pending(), cp);
    m_compeo.DropText();
    return lines;
}

DeviceResult<QStringList> FlytecDriver::exchange(OperationContext &ctx, PbrInstrument instrument,
                                                 const QStringList &commands)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    // What came late for an earlier command is no answer to this one; an
    // XOFF among it still holds the line (the upload windows' Compeo, on a
    // port without flow control).
    keepFlowState();
    for (const QString &command : commands) {
        if (instrument == PbrInstrument::Galileo && held() && !waitWhileHeld(XoffLimitMs))
            return m_conversation.cancelled() || !m_port.isOpen()
                       ? lostError(ctx)
                       : DeviceError{DeviceErrorKind::NoAnswer, QString::fromLatin1(HeldTooLongText)};
        if (!sendCommand(instrument, command))
            return portError();
    }
    return answerLines(ctx, instrument, AnswerMs);
}

DeviceResult<QStringList> FlytecDriver::identify(OperationContext &ctx)
{
    return exchange(ctx, PbrInstrument::Galileo, {QStringLiteral("$PBRSNP,")});
}

DeviceResult<Flytec6015Answer> FlytecDriver::identify6015(OperationContext &ctx)
{
    const DeviceResult<QStringList> lines = exchange(
        ctx, PbrInstrument::Flytec6015, {QStringLiteral("ACT_BD_00"), QStringLiteral("RPA_00"), QStringLiteral("RPA_02")});
    if (!lines)
        return lines.error();
    Flytec6015Answer answer;
    answer.Lines = *lines;
    answer.Identified = ParseFlytec6015Identity(answer.Lines, answer.Identity);
    return answer;
}

DeviceResult<QStringList> FlytecDriver::trackList(OperationContext &ctx, PbrInstrument instrument)
{
    return exchange(ctx, instrument,
                    {instrument == PbrInstrument::Galileo ? QStringLiteral("$PBRTL,") : QStringLiteral("ACT_20_00")});
}

DeviceResult<QStringList> FlytecDriver::downloadTrack(OperationContext &ctx, PbrInstrument instrument, int index)
{
    QString command;
    if (instrument == PbrInstrument::Flytec6015)
        command = Flytec6015TrackCommand(qMax(index, 0));
    else
        command = index < 0 ? QStringLiteral("$PBRIGC,") : GalileoTrackCommand(index);
    return exchange(ctx, instrument, {command});
}

DeviceResult<QStringList> FlytecDriver::eraseAirspaces(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    m_port.read();
    m_compeo.Reset();
    if (!sendCommand(PbrInstrument::Galileo, QStringLiteral("$PBRCTRD,,")))
        return portError();
    return answerLines(ctx, PbrInstrument::Galileo, AirspaceDeleteMs);
}

void FlytecDriver::takeAnswers(QStringList &answers, bool &notInMenuMode)
{
    const QByteArray got = m_conversation.readUpTo(m_port.bytesWaiting(), 0);
    if (got.isEmpty())
        return;
    const PbrLineCollector::Piece piece = m_compeo.Feed(got);
    notInMenuMode = notInMenuMode || piece.NotInMenuMode;
    answers << piece.Lines;
}

DeviceResult<PbrSendResult> FlytecDriver::uploadCommandFile(OperationContext &ctx, const QStringList &lines)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    m_port.read();
    m_compeo.Reset();
    PbrSendResult result;
    bool notInMenuMode = false;
    qint64 sentBytes = 0;
    qint64 allBytes = 0;
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("$PBR")))
            allBytes += line.size() + 5;
    for (const QString &line : lines) {
        if (m_conversation.cancelled())
            return CancelledError();
        if (!line.startsWith(QLatin1String("$PBR")))
            continue;
        if (!sendCommand(PbrInstrument::Galileo, line))
            return portError();
        ++result.Sent;
        // The sentence, "*", two checksum digits, CR LF.
        sentBytes += line.size() + 5;
        ctx.progress(sentBytes, allBytes);
        const int pause = line.startsWith(QLatin1String("$PBRCTRD")) ? AirspaceDeleteMs : UploadPauseMs;
        pauseTakingAnswers(pause, result.Answers, notInMenuMode);
        if (!m_port.isOpen())
            return lostError(ctx);
    }
    if (m_conversation.cancelled())
        return CancelledError();
    takeAnswers(result.Answers, notInMenuMode);
    return result;
}

// ---- Waypoints and airspaces of the upload windows

void FlytecDriver::keepFlowState()
{
    // What waits is no answer to what follows, but an XOFF among it still
    // holds the line.
    m_compeo.Feed(m_port.read());
    m_compeo.DropText();
}

void FlytecDriver::pauseTakingAnswers(int ms, QStringList &answers, bool &notInMenuMode)
{
    m_conversation.waitUntil(
        [&] {
            takeAnswers(answers, notInMenuMode);
            return false;
        },
        ms);
}

bool FlytecDriver::waitWhileHeld(int limitMs)
{
    QStringList ignored;
    bool notInMenuMode = false;
    return m_conversation.waitUntil(
        [&] {
            takeAnswers(ignored, notInMenuMode);
            return !m_compeo.Xoff();
        },
        limitMs);
}

DeviceResult<PbrSendResult> FlytecDriver::sendWaypoints(OperationContext &ctx, PbrInstrument instrument,
                                                        const std::vector<TWpt> &waypoints)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    keepFlowState();
    PbrSendResult result;
    bool notInMenuMode = false;
    const qint64 count = static_cast<qint64>(waypoints.size());
    for (const TWpt &w : waypoints) {
        if (m_conversation.cancelled())
            return CancelledError();
        if (instrument == PbrInstrument::Galileo) {
            if (!waitWhileHeld(XoffLimitMs))
                return m_conversation.cancelled() || !m_port.isOpen()
                           ? lostError(ctx)
                           : DeviceError{DeviceErrorKind::NoAnswer, QString::fromLatin1(HeldTooLongText)};
            if (!sendCommand(instrument, CompeoWaypointSentence(w)))
                return portError();
        } else if (!sendCommand(instrument, QStringLiteral("ACT_32_00"))
                   || !sendCommand(instrument, Flytec6015WaypointLine(w))) {
            return portError();
        }
        ++result.Sent;
        ctx.progress(result.Sent, count);
        const int pause = instrument == PbrInstrument::Galileo ? CompeoPauseMs : Flytec6015WaypointMs;
        pauseTakingAnswers(pause, result.Answers, notInMenuMode);
        if (!m_port.isOpen())
            return lostError(ctx);
    }
    if (notInMenuMode)
        return DeviceError{DeviceErrorKind::Refused, QString::fromUtf8(NotInMenuModeText)};
    return result;
}

DeviceResult<QStringList> FlytecDriver::readBackWaypoints(OperationContext &ctx, PbrInstrument instrument)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    keepFlowState();
    if (instrument == PbrInstrument::Galileo) {
        if (!waitWhileHeld(XoffLimitMs) || !sendCommand(instrument, QStringLiteral("$PBRWPS,")))
            return m_conversation.cancelled() ? CancelledError() : portError();
        // The Compeo lists an empty memory by saying nothing.
        const DeviceResult<QStringList> lines = answerLines(ctx, instrument, AnswerMs);
        if (!lines && lines.error().Kind == DeviceErrorKind::NoAnswer)
            return QStringList();
        if (!lines)
            return lines.error();
        QStringList waypoints;
        for (const QString &line : *lines)
            if (line.contains(QLatin1String("$PBRWPS")))
                waypoints << line;
        return waypoints;
    }
    if (!sendCommand(instrument, QStringLiteral("ACT_31_00")))
        return portError();
    const DeviceResult<QStringList> lines = answerLines(ctx, instrument, AnswerMs);
    if (!lines)
        return lines.error();
    QStringList waypoints;
    for (const QString &line : *lines) {
        if (line.startsWith(QLatin1String(ListDone)) || line == QLatin1String(ListEmpty))
            break;
        waypoints << line;
    }
    return waypoints;
}

DeviceStatus FlytecDriver::eraseWaypointsAndRoutes(OperationContext &ctx, PbrInstrument instrument)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    keepFlowState();
    const bool galileo = instrument == PbrInstrument::Galileo;
    const QString routes = galileo ? QStringLiteral("$PBRRTX,,") : QStringLiteral("ACT_40_00");
    const QString waypoints = galileo ? QStringLiteral("$PBRWPX,,") : QStringLiteral("ACT_30_00");
    if (galileo && !waitWhileHeld(XoffLimitMs))
        return lostError(ctx);
    if (!sendCommand(instrument, routes))
        return portError();
    m_conversation.pause(galileo ? CompeoPauseMs : Flytec6015EraseMs);
    if (m_conversation.cancelled())
        return CancelledError();
    if (galileo && !waitWhileHeld(XoffLimitMs))
        return lostError(ctx);
    if (!sendCommand(instrument, waypoints))
        return portError();
    if (galileo)
        m_conversation.pause(CompeoPauseMs);
    return {};
}

DeviceResult<PbrSendResult> FlytecDriver::sendAirspaceSentences(OperationContext &ctx, const QStringList &sentences)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    keepFlowState();
    PbrSendResult result;
    bool notInMenuMode = false;
    for (const QString &sentence : sentences) {
        if (!waitWhileHeld(XoffLimitMs))
            return m_conversation.cancelled() || !m_port.isOpen()
                       ? lostError(ctx)
                       : DeviceError{DeviceErrorKind::NoAnswer, QString::fromLatin1(HeldTooLongText)};
        if (!sendCommand(PbrInstrument::Galileo, sentence))
            return portError();
        ++result.Sent;
        ctx.progress(result.Sent, sentences.size());
        pauseTakingAnswers(CompeoPauseMs, result.Answers, notInMenuMode);
    }
    // The answer to the last sentence.
    m_conversation.collectUntilQuiet(
        [&](const QByteArray &chunk) {
            const PbrLineCollector::Piece piece = m_compeo.Feed(chunk);
            notInMenuMode = notInMenuMode || piece.NotInMenuMode;
            result.Answers << piece.Lines;
        },
        PbrQuietMs);
    if (m_conversation.cancelled() || !m_port.isOpen())
        return lostError(ctx);
    if (notInMenuMode)
        return DeviceError{DeviceErrorKind::Refused, QString::fromUtf8(NotInMenuModeText)};
    return result;
}

// ---- Barographs

DeviceResult<BarographAnswer> FlytecDriver::barographAnswer(OperationContext &ctx, const char *command, int firstMs,
                                                            int expected)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    m_port.read();
    if (!m_conversation.send(QByteArray(command) + "\r\n"))
        return portError();
    BarographAnswer answer;
    answer.Expected = expected;
    const auto take = [&](const QByteArray &chunk) {
        answer.Bytes += chunk;
        ctx.progress(answer.Bytes.size(), expected);
    };
    const QByteArray first = m_conversation.readUpTo(1, firstMs);
    if (first.isEmpty()) {
        if (m_conversation.cancelled() || !m_port.isOpen())
            return lostError(ctx);
        return DeviceError{DeviceErrorKind::NoAnswer, QString()};
    }
    take(first);
    const QuietCollectResult end = m_conversation.collectUntilQuiet(take, BarographQuietMs);
    if (end.end == QuietCollectResult::End::Cancelled)
        return CancelledError();
    // A line that went away in the middle leaves an answer too short, which
    // its length tells.
    return answer;
}

DeviceResult<BarographAnswer> FlytecDriver::identifyBarograph(OperationContext &ctx)
{
    DeviceResult<BarographAnswer> answer = barographAnswer(ctx, "A0000BD", IdentificationMs, 0);
    if (!answer && answer.error().Kind == DeviceErrorKind::NoAnswer)
        return DeviceError{DeviceErrorKind::NoAnswer, BarographSilentText(BarographModel::IqOne)};
    return answer;
}

DeviceResult<BarographAnswer> FlytecDriver::readBarographHeader(OperationContext &ctx, BarographModel model)
{
    DeviceResult<BarographAnswer> answer = barographAnswer(ctx, "A000085", BarographQuietMs, BarographHeaderAnswer(model));
    if (!answer && answer.error().Kind == DeviceErrorKind::NoAnswer)
        return DeviceError{DeviceErrorKind::NoAnswer, BarographSilentText(model)};
    return answer;
}

DeviceResult<BarographAnswer> FlytecDriver::readBarographMemory(OperationContext &ctx, BarographModel model,
                                                                int expected)
{
    DeviceResult<BarographAnswer> answer = barographAnswer(ctx, "A000086", BarographQuietMs, expected);
    if (!answer && answer.error().Kind == DeviceErrorKind::NoAnswer)
        return DeviceError{DeviceErrorKind::NoAnswer, BarographSilentText(model)};
    return answer;
}

// ---- IQ/AV memo mode

DeviceResult<QByteArray> FlytecDriver::receiveMemoDump(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    QByteArray dump;
    const QuietCollectResult end = m_conversation.collectUntilQuiet(
        [&](const QByteArray &chunk) {
            dump += chunk;
            ctx.progress(dump.size(), 0);
        },
        MemoQuietMs);
    if (end.end == QuietCollectResult::End::Cancelled || end.end == QuietCollectResult::End::Closed)
        return lostError(ctx);
    if (dump.isEmpty())
        return DeviceError{DeviceErrorKind::NoAnswer, QString()};
    return dump;
}
