#include "mainprogram/instruments/flymaster/flymasterdriver.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/unrelatedsentences.h"
#include "mainprogram/instruments/upload/uploadsentences.h"
#include "platform/codepage.h"

namespace {

constexpr int IdBytes = 2;
constexpr int HeaderBytes = 3;
constexpr char LineEnd[] = "\r\n";
// Reads of text replies of the B1 Nav.
constexpr int ReplyChunk = 100;
// A flight or waypoint list longer than this (some 20000 entries) is no
// list: the reading stops there instead of waiting for the end of an
// endless stream.
constexpr int MaxListBytes = 1 << 20;
// B1 Nav identification of the read-out: attempts, polls per attempt and
// their pauses.
constexpr int IdentifyAttempts = 3;
constexpr int IdentifyPolls = 50;
constexpr int PollPauseMs = 100;
constexpr int IdentifyPauseMs = 200;
constexpr int ListPauseMs = 100;
constexpr char SendFailedText[] = "Write error";
constexpr char NoAirspaceText[] = "Der Flymaster B1 Nav nimmt keine Lufträume an";
// The head of the instrument's sentences.
constexpr char SentenceHead[] = "$PFM";

// Whether `text`, a line or its beginning, is as far as it goes one of the
// instrument's sentences.
bool OwnLineBegun(const QByteArray &text)
{
    return text.startsWith('$') && !UnrelatedLineBegun(text, SentenceHead);
}

// Tells the bytes of a text reply that are the instrument's from those of
// unrelated sentences on the line, which hold no reply open.
class AnswerWatch {
public:
    // Whether `chunk` carries bytes of the instrument's sentences: a line
    // that begins one, or is a beginning too short to tell.
    bool take(const QByteArray &chunk)
    {
        if (chunk.isEmpty())
            return false;
        const QList<QByteArray> lines = (m_tail + chunk).split('\n');
        m_tail = lines.last();
        bool answer = false;
        for (const QByteArray &line : lines) {
            const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
            answer = answer || OwnLineBegun(text);
        }
        return answer;
    }

private:
    QByteArray m_tail;   // the line under way
};

// An answer of the uploads is whole when its first line is (the SD's
// answer is taken up to its first line).
bool AnswerWhole(const QByteArray &answer)
{
    const qsizetype end = answer.indexOf("\r\n");
    return end >= 0 && FlymasterReplyWhole(answer.left(end + 2));
}

FlymasterTextReply TextReply(const QByteArray &bytes, bool whole)
{
    FlymasterTextReply r;
    r.Bytes = bytes;
    r.Lines = FlymasterReplyLines(bytes);
    r.Whole = whole;
    return r;
}

} // namespace

FlymasterDriver::FlymasterDriver(DevicePort &port, FlymasterLine line)
    : m_port(port)
    , m_line(line)
    , m_c(port)
{
    if (m_line == FlymasterLine::Serial)
        applyLine();
}

void FlymasterDriver::applyLine()
{
    m_port.setFlowControl(DeviceFlowControl::None);
    m_port.setBaudRate(FlymasterBaudRate);
    m_port.setDtr(false);
    m_port.setRts(false);
}

// ---- Single steps

bool FlymasterDriver::openForSentence()
{
    m_openError.clear();
    if (m_line == FlymasterLine::D2xx) {
        // The handle of the last opening is let go first: the driver must
        // not see it again.
        m_port.close();
        if (!m_port.open()) {
            m_openError = QStringLiteral("Error: ") + m_port.errorText() + QStringLiteral(" @SendFlymaster");
            return false;
        }
        m_port.setBaudRate(FlymasterBaudRate);
        m_port.purge();
        return true;
    }
    if (!m_port.isOpen()) {
        applyLine();
        if (!m_port.open()) {
            m_openError = m_port.errorText();
            return false;
        }
    }
    m_port.setBaudRate(FlymasterBaudRate);
    return true;
}

bool FlymasterDriver::sendSentence(const QString &sentence)
{
    const QString text = FlymasterSentenceText(sentence);
    if (m_listener.sent)
        m_listener.sent(text);
    return m_c.sendText(text + QLatin1String(LineEnd));
}

bool FlymasterDriver::sendAnswer(quint8 answer)
{
    return m_c.send(QByteArray(1, static_cast<char>(answer)));
}

void FlymasterDriver::wakeUp()
{
    if (!m_port.isOpen() || m_c.cancelled())
        return;
    m_port.setBaudRate(FlymasterBaudRate);
    m_c.send(QByteArrayLiteral("\r\n"));
    // The window's stop is served between the two: a stopped operation
    // sends nothing more.
    m_c.waitOut(FlymasterWakeUpPauseMs);
    if (!m_c.cancelled())
        m_c.send(QByteArrayLiteral("\r\n"));
}

void FlymasterDriver::finishSentence()
{
    if (m_line == FlymasterLine::D2xx)
        m_port.close();
}

bool FlymasterDriver::sendTold(OperationContext &ctx, const QString &sentence)
{
    if (!openForSentence()) {
        ctx.status(m_openError);
        return false;
    }
    if (!sendSentence(sentence)) {
        ctx.status(QString::fromLatin1(SendFailedText));
        return false;
    }
    return true;
}

DeviceStatus FlymasterDriver::sendOrFail(const QString &sentence)
{
    if (!openForSentence() || !sendSentence(sentence))
        return DeviceError{DeviceErrorKind::Port, m_openError.isEmpty() ? m_port.errorText() : m_openError};
    return {};
}

QByteArray FlymasterDriver::readReply(int chunk, int timeoutMs, int limit, const std::function<void(qint64)> &onPiece)
{
    QByteArray reply;
    AnswerWatch watch;
    DeviceClock &clock = m_c.clock();
    qint64 lastAnswer = clock.nowMs();
    while (reply.size() < limit && !m_c.cancelled()) {
        const QByteArray piece = m_c.readUpTo(chunk, timeoutMs);
        if (piece.isEmpty())
            break;
        reply += piece;
        if (onPiece)
            onPiece(reply.size());
        if (watch.take(piece))
            lastAnswer = clock.nowMs();
        else if (clock.nowMs() - lastAnswer > timeoutMs)
            break;
    }
    return reply;
}

QByteArray FlymasterDriver::readSome(int timeoutMs)
{
    QByteArray got = m_c.readUpTo(1, qMax(timeoutMs, 0));
    if (!got.isEmpty()) {
        const int more = m_port.bytesWaiting();
        if (more > 0)
            got += m_c.readUpTo(more, 0);
    }
    return got;
}

QByteArray FlymasterDriver::collectReply(int watchdogMs, int quietMs)
{
    QByteArray all;
    AnswerWatch watch;
    m_c.collectAnswer(
        [&](const QByteArray &chunk) {
            all += chunk;
            return watch.take(chunk) ? AnswerPart::Bytes : AnswerPart::None;
        },
        {.FirstMs = watchdogMs, .QuietMs = quietMs});
    return all;
}

DeviceError FlymasterDriver::endOfRead(const char *silentText) const
{
    if (m_c.cancelled())
        return CancelledError();
    if (!m_port.isOpen())
        return {DeviceErrorKind::CableGone, QString::fromUtf8(FlymasterInterruptedText)};
    return {DeviceErrorKind::NoAnswer, QString::fromUtf8(silentText)};
}

// ---- Read-out

DeviceResult<FlymasterTextReply> FlymasterDriver::textCommand(OperationContext &, const char *sentence,
                                                              const std::function<bool(const QByteArray &)> &whole)
{
    const DeviceStatus sent = sendOrFail(QString::fromLatin1(sentence));
    if (!sent)
        return sent.error();
    FlymasterTextReply reply;
    reply.Bytes = collectReply(FlymasterSdTextWatchdogMs, FlymasterSdReplyQuietMs);
    if (m_c.cancelled())
        return CancelledError();
    reply.Lines = FlymasterReplyLines(reply.Bytes);
    // A reply whose line went away may have lost its last lines.
    reply.Whole = whole(reply.Bytes) && m_port.isOpen();
    return reply;
}

DeviceResult<FlymasterTextReply> FlymasterDriver::identify(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (m_line == FlymasterLine::D2xx)
        return identifyB1(ctx);
    DeviceResult<FlymasterTextReply> reply = textCommand(
        ctx, FlymasterIdentifySentence, [](const QByteArray &r) { return FlymasterReplyWhole(r, FlymasterIdentifyReply); });
    // A reply spoiled on the way names no instrument.
    if (reply && reply->Whole && reply->Lines.first().contains(QLatin1String(FlymasterIdentifyReply))) {
        m_identification = FlymasterSdIdentification(reply->Lines.first());
        m_session.Device.DeviceName = FlymasterDeviceName(m_identification);
        reply->Identified = true;
    }
    return reply;
}

DeviceResult<FlymasterTextReply> FlymasterDriver::identifyB1(OperationContext &ctx)
{
    FlymasterTextReply last;
    m_identification.clear();
    for (int attempt = 0; attempt < IdentifyAttempts && m_identification.isEmpty() && !m_c.cancelled(); ++attempt) {
        const bool sent = sendTold(ctx, QString::fromLatin1(FlymasterIdentifySentence));
        QByteArray reply;
        for (int poll = 0; sent && poll < IdentifyPolls && reply.isEmpty() && !m_c.cancelled(); ++poll) {
            m_c.pause(PollPauseMs);
            reply = m_c.readUpTo(ReplyChunk, FlymasterB1ReadMs);
        }
        if (m_c.cancelled())
            break;
        // A sleeping instrument is woken for the next attempt.
        if (reply.isEmpty())
            wakeUp();
        finishSentence();
        if (m_listener.identifyAttempt)
            m_listener.identifyAttempt(reply);
        last.Bytes = reply;
        // A reply spoiled on the way is asked for again.
        last.Whole = FlymasterReplyWhole(reply, FlymasterIdentifyReply);
        if (last.Whole)
            m_identification = FlymasterB1Identification(rtl::Decode(reply));
        m_c.pause(IdentifyPauseMs);
    }
    finishSentence();
    if (m_c.cancelled())
        return CancelledError();
    last.Lines = FlymasterReplyLines(last.Bytes);
    if (!m_identification.isEmpty()) {
        m_session.Device.DeviceName = FlymasterDeviceName(m_identification);
        last.Identified = true;
    }
    return last;
}

DeviceResult<FlymasterTextReply> FlymasterDriver::listFlights(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (m_line == FlymasterLine::Serial)
        return textCommand(ctx, FlymasterListSentence, FlymasterFlightListWhole);
    if (sendTold(ctx, QString::fromLatin1(FlymasterListSentence)))
        m_c.pause(ListPauseMs);
    // The list ends with 3 s of silence.
    FlymasterTextReply reply;
    reply.Bytes = readReply(ReplyChunk, FlymasterB1ListReadMs, MaxListBytes);
    reply.Whole = FlymasterFlightListWhole(reply.Bytes) && m_port.isOpen();
    finishSentence();
    if (m_c.cancelled())
        return CancelledError();
    reply.Lines = FlymasterReplyLines(reply.Bytes);
    return reply;
}

DeviceStatus FlymasterDriver::download(OperationContext &ctx, const QString &listLine)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    m_session.StartDownload();
    m_blocks = 0;
    m_packet.clear();
    const QString command = FlymasterDownloadCommand(listLine);
    if (m_line == FlymasterLine::Serial) {
        const DeviceStatus sent = sendOrFail(command);
        return sent ? downloadSd(ctx) : sent;
    }
    sendTold(ctx, command);
    const DeviceStatus end = downloadB1(ctx);
    // The download ends with the instrument closed, however it ended.
    finishSentence();
    return end;
}

void FlymasterDriver::countBlock(int payload)
{
    ++m_blocks;
    if (m_listener.block)
        m_listener.block(m_blocks, payload);
}

FlymasterPacketVerdict FlymasterDriver::judge(const QByteArray &packet)
{
    const FlymasterPacketVerdict verdict = CheckFlymasterPacket(packet);
    switch (verdict) {
    case FlymasterPacketVerdict::Accepted: {
        const FlymasterDecodeResult decoded = DecodeFlymasterPacket(m_session, packet);
        if (m_listener.decoded)
            m_listener.decoded(decoded);
        sendAnswer(FlymasterAccept);
        break;
    }
    case FlymasterPacketVerdict::Rejected:
        sendAnswer(FlymasterReject);
        break;
    case FlymasterPacketVerdict::EndOfFlight:
        break;
    }
    return verdict;
}

// The SD series: every packet is taken out of what comes and answered; a
// packet the line fell quiet in is asked for again; the download waits for
// the instrument's next packet until it has sent none that could be
// accepted for the answer watchdog (bytes of anything else on the line do
// not keep it waiting).
DeviceStatus FlymasterDriver::downloadSd(OperationContext &)
{
    DeviceClock &clock = m_c.clock();
    QByteArray buffer;
    // The first packet begins within its watchdog; once bytes came, the
    // answer watchdog runs from the last packet accepted.
    qint64 lastAnswer = clock.nowMs();
    bool heard = false;
    for (;;) {
        if (m_c.cancelled())
            return CancelledError();
        const bool inPacket = !buffer.isEmpty();
        const qint64 left = lastAnswer + (heard ? FlymasterSdAnswerWatchdogMs : FlymasterSdDownloadWatchdogMs) - clock.nowMs();
        const QByteArray got =
            left <= 0 ? QByteArray() : readSome(static_cast<int>(inPacket ? qMin<qint64>(FlymasterSdPacketQuietMs, left) : left));
        if (got.isEmpty()) {
            if (m_c.cancelled())
                return CancelledError();
            if (!inPacket || left <= 0)
                return endOfRead(m_blocks == 0 ? FlymasterNoDataText : FlymasterInterruptedText);
            // Silence inside a packet: it is asked for again.
            m_packet = buffer;
            buffer.clear();
            countBlock(-1);
            if (!m_port.isOpen())
                return endOfRead(FlymasterInterruptedText);
            sendAnswer(FlymasterReject);
            continue;
        }
        heard = true;
        buffer += got;
        for (int length; (length = FlymasterPacketLength(buffer)) > 0;) {
            m_packet = buffer.left(length);
            buffer.remove(0, length);
            countBlock(length >= HeaderBytes ? static_cast<quint8>(m_packet[2]) : 0);
            const FlymasterPacketVerdict verdict = judge(m_packet);
            // Nothing follows the end packet.
            if (verdict == FlymasterPacketVerdict::EndOfFlight)
                return {};
            if (verdict == FlymasterPacketVerdict::Accepted)
                lastAnswer = clock.nowMs();
        }
    }
}

// The B1 Nav: each packet read in its parts within the driver's time-out; a
// faulty one is answered with a resend and ends the download.
DeviceStatus FlymasterDriver::downloadB1(OperationContext &)
{
    for (;;) {
        if (m_c.cancelled())
            return CancelledError();
        m_packet = m_c.readUpTo(IdBytes, FlymasterB1ReadMs);
        if (m_packet.size() < IdBytes)
            return endOfRead(FlymasterInterruptedText);
        // The end packet is its two id bytes; ids that differ reject it, as
        // a faulty block of its own.
        if (static_cast<quint8>(m_packet[0]) == FlymasterEndOfFlightId) {
            if (judge(m_packet) == FlymasterPacketVerdict::EndOfFlight)
                return {};
            countBlock(0);
            return DeviceError{DeviceErrorKind::Corrupt, QString::fromUtf8(FlymasterRejectedText)};
        }
        m_packet += m_c.readUpTo(1, FlymasterB1ReadMs);
        if (m_packet.size() < HeaderBytes)
            return endOfRead(FlymasterInterruptedText);
        const int payload = static_cast<quint8>(m_packet[2]);
        m_packet += m_c.readUpTo(payload + 1, FlymasterB1ReadMs);
        if (m_packet.size() < payload + FlymasterPacketOverhead)
            return endOfRead(FlymasterInterruptedText);
        countBlock(payload);
        if (judge(m_packet) != FlymasterPacketVerdict::Accepted)
            return DeviceError{DeviceErrorKind::Corrupt, QString::fromUtf8(FlymasterRejectedText)};
    }
}

// ---- Uploads

void FlymasterDriver::uploadPause()
{
    // The window's timers and its stop run meanwhile: an instrument that
    // always answers at once never leaves a read to wait for.
    m_c.waitOut(FlymasterUploadPauseMs);
}

QByteArray FlymasterDriver::sdUploadAnswer(qint64 sentAtMs)
{
    DeviceClock &clock = m_c.clock();
    QByteArray pending;
    qint64 begun = -1;   // when the instrument's line began
    for (;;) {
        // Other talkers' sentences before the answer are no answer.
        for (qsizetype end; UnrelatedLineBegun(pending, SentenceHead) && (end = pending.indexOf('\n')) >= 0;)
            pending.remove(0, end + 1);
        if (!pending.isEmpty() && !UnrelatedLineBegun(pending, SentenceHead)) {
            if (begun < 0)
                begun = clock.nowMs();
            // The answer is whole with its line; what follows is dropped.
            if (const qsizetype end = pending.indexOf('\n'); end >= 0) {
                pending.truncate(end + 1);
                break;
            }
        }
        const qint64 deadline =
            begun < 0 ? sentAtMs + FlymasterSdUploadWatchdogMs : begun + FlymasterSdUploadAnswerMs;
        const qint64 left = deadline - clock.nowMs();
        if (left <= 0 || m_c.cancelled())
            break;
        const QByteArray more = readSome(static_cast<int>(left));
        if (more.isEmpty())
            break;
        pending += more;
    }
    m_port.read();
    return begun < 0 ? QByteArray() : pending;
}

DeviceResult<FlymasterUploadResult> FlymasterDriver::sendSdSentences(OperationContext &ctx, const QStringList &sentences,
                                                                     bool abortOnTimeout, bool pauseAfterFirst)
{
    FlymasterUploadResult result;
    result.Whole = true;
    m_sentencesSent = 0;
    qint64 pendingSince = -1;
    // Each sentence waits for the answer to the one before (or its
    // time-out); a waypoint send ends before the sentence after a time-out.
    const auto takeAnswer = [&] {
        if (pendingSince < 0)
            return;
        const QByteArray answer = sdUploadAnswer(pendingSince);
        pendingSince = -1;
        result.Answers << answer;
        if (answer.isEmpty())
            result.TimedOut = true;
        result.Whole = result.Whole && AnswerWhole(answer);
        if (m_listener.answer)
            m_listener.answer(answer);
    };
    for (int i = 0; i < sentences.size(); ++i) {
        ctx.progress(i + 1, sentences.size());
        if (abortOnTimeout && result.TimedOut) {
            result.Aborted = true;
            return result;
        }
        takeAnswer();
        if (m_c.cancelled())
            return CancelledError();
        const DeviceStatus sent = sendOrFail(sentences[i]);
        if (!sent)
            return sent.error();
        m_sentencesSent = ++result.Sent;
        pendingSince = m_c.clock().nowMs();
        uploadPause();
        if (abortOnTimeout || (pauseAfterFirst && i == 0))
            uploadPause();
    }
    takeAnswer();
    if (m_c.cancelled())
        return CancelledError();
    return result;
}

DeviceResult<FlymasterTextReply> FlymasterDriver::askIdentity(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (m_line == FlymasterLine::Serial) {
        const DeviceStatus sent = sendOrFail(QString::fromLatin1(FlymasterIdentifySentence));
        if (!sent)
            return sent.error();
        const qint64 sentAt = m_c.clock().nowMs();
        uploadPause();
        const QByteArray answer = sdUploadAnswer(sentAt);
        if (m_c.cancelled())
            return CancelledError();
        return TextReply(answer, AnswerWhole(answer));
    }
    if (sendTold(ctx, QString::fromLatin1(FlymasterIdentifySentence)))
        uploadPause();
    const QByteArray answer = m_c.readUpTo(ReplyChunk, FlymasterB1UploadReadMs);
    finishSentence();
    if (m_c.cancelled())
        return CancelledError();
    return TextReply(answer, FlymasterReplyWhole(answer));
}

DeviceResult<FlymasterTextReply> FlymasterDriver::identifyWaking(OperationContext &ctx, int tries)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    QByteArray answer;
    bool whole = false;
    // A reply spoiled on the way is asked for again; a silent instrument
    // is woken first.
    for (int attempt = 0; attempt < tries && !whole && !m_c.cancelled(); ++attempt) {
        sendTold(ctx, QString::fromLatin1(FlymasterIdentifySentence));
        uploadPause();
        answer = m_c.readUpTo(ReplyChunk, FlymasterB1UploadReadMs);
        whole = FlymasterReplyWhole(answer);
        if (m_listener.identifyAttempt)
            m_listener.identifyAttempt(answer);
        if (answer.isEmpty())
            wakeUp();
        finishSentence();
    }
    finishSentence();
    if (m_c.cancelled())
        return CancelledError();
    return TextReply(answer, whole);
}

DeviceResult<FlymasterUploadResult> FlymasterDriver::sendWaypoints(OperationContext &ctx, const QStringList &sentences)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (m_line == FlymasterLine::Serial)
        return sendSdSentences(ctx, sentences, true, false);
    FlymasterUploadResult result;
    result.Whole = true;
    for (int i = 0; i < sentences.size(); ++i) {
        ctx.progress(i + 1, sentences.size());
        if (m_c.cancelled())
            return CancelledError();
        // An instrument that cannot be opened or written ends the send.
        if (!openForSentence()) {
            finishSentence();
            return DeviceError{DeviceErrorKind::Port, m_openError};
        }
        if (!sendSentence(sentences[i])) {
            finishSentence();
            return DeviceError{DeviceErrorKind::Port, QString::fromLatin1(SendFailedText)};
        }
        ++result.Sent;
        result.Answers << m_c.readUpTo(FlymasterB1WaypointAnswerBytes, FlymasterB1WaypointReadMs);
        result.Whole = result.Whole && AnswerWhole(result.Answers.last());
        finishSentence();
    }
    if (m_c.cancelled())
        return CancelledError();
    return result;
}

DeviceResult<FlymasterTextReply> FlymasterDriver::readWaypoints(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    const QString sentence = QString::fromLatin1(FlymasterWaypointList);
    if (m_line == FlymasterLine::Serial) {
        const DeviceStatus sent = sendOrFail(sentence);
        if (!sent)
            return sent.error();
        uploadPause();
        const QByteArray list =
            collectReply(FlymasterSdUploadWatchdogMs - FlymasterUploadPauseMs, FlymasterSdListQuietMs);
        if (m_c.cancelled())
            return CancelledError();
        return TextReply(list, FlymasterReplyWhole(list, FlymasterWaypointListReply) && m_port.isOpen());
    }
    if (sendTold(ctx, sentence))
        uploadPause();
    // The list ends when the instrument has been silent for a read's time-out.
    const QByteArray list = readReply(ReplyChunk, FlymasterB1UploadReadMs, MaxListBytes);
    const bool whole = FlymasterReplyWhole(list, FlymasterWaypointListReply) && m_port.isOpen();
    finishSentence();
    if (m_c.cancelled())
        return CancelledError();
    return TextReply(list, whole);
}

DeviceResult<FlymasterUploadResult> FlymasterDriver::sendAirspace(OperationContext &ctx, const QStringList &sentences)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (m_line != FlymasterLine::Serial)
        return DeviceError{DeviceErrorKind::Refused, QString::fromUtf8(NoAirspaceText)};
    return sendSdSentences(ctx, sentences, false, true);
}
