#include "mainprogram/instruments/flymaster/flymasterupload.h"

#include "mainprogram/flight/translation.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/flymaster/flymasterb1link.h"
#include "mainprogram/instruments/upload/uploadsentences.h"
#include "platform/codepage.h"

using Translate::T;

namespace {

QString AnswerText(const QByteArray &bytes)
{
    QString text = rtl::Decode(bytes, rtl::CodePage::Cp1252);
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

// The first line of an answer (empty when it has no CR LF).
QByteArray FirstLine(const QByteArray &answer)
{
    const qsizetype end = answer.indexOf("\r\n");
    return end < 0 ? QByteArray() : answer.left(end);
}

// A driver's failure on an SD port the window opened: a port that is gone
// now went away during the operation.
DeviceError SdFailure(const DevicePort &port, const DeviceError &error)
{
    if (error.Kind == DeviceErrorKind::Port && !port.isOpen())
        return UploadPortError(port, true);
    return error;
}

// An answer that came cut short or spoiled: the instrument may have acted,
// but the send is no success. On the SD's port a port that is gone now went
// away during the operation.
DeviceError TransferError(const DevicePort *sdPort = nullptr)
{
    if (sdPort && !sdPort->isOpen())
        return UploadPortError(*sdPort, true);
    return {DeviceErrorKind::Corrupt, UploadTransferErrorText()};
}

// A waypoint list that did not come whole gives no verdict on the pilot
// ID: what came is shown, the read-back is interrupted.
DeviceResult<ReadBackTally> wholeList(bool whole, const ReadBackTally &tally)
{
    if (!whole)
        return DeviceError{DeviceErrorKind::Corrupt, T(QString::fromUtf8(FlymasterInterruptedText))};
    return tally;
}

// One waypoint through the driver; its progress of the one sentence stays
// out of the window's count of the waypoints.
DeviceResult<FlymasterUploadResult> sendOne(FlymasterDriver &fm, OperationContext &ctx, const TWpt &w)
{
    UploadMute mute(ctx);
    return fm.sendWaypoints(ctx, {PfmwprSentence(w)});
}

} // namespace

// ---- SD: waypoints

FlymasterSdWaypointUpload::FlymasterSdWaypointUpload(DevicePort &port, UploadListener listener, QString section)
    : WaypointUpload(std::move(section), std::move(listener))
    , m_port(port)
    , m_fm(port, FlymasterLine::Serial)
{
    m_heard.sent = [this](const QString &text) { m_txBytes += text.size() + 2; };
    m_fm.setListener(m_heard);
}

DeviceError FlymasterSdWaypointUpload::failure(const DeviceError &error) const
{
    return SdFailure(m_port, error);
}

void FlymasterSdWaypointUpload::evaluate(OperationContext &ctx, const QByteArray &answer)
{
    m_out.panel(3, QStringLiteral("rcv"));
    m_rxBytes += answer.size();
    m_out.panel(0, rtl::Decode(answer, rtl::CodePage::Cp1252));
    m_out.panel(1, UploadReceivedText(answer.size()));
    // The line without its "*" and checksum; text after it is dropped.
    const QByteArray first = FirstLine(answer);
    const QString line = rtl::Decode(first.left(std::max<qsizetype>(0, first.size() - 3)), rtl::CodePage::Cp1252);
    const QString id = PfmsnpMemoLine(line);
    if (!id.isEmpty())
        ctx.message(id);
    QStringList memo;
    EvaluatePfmwplLine(line, m_tally, memo);
    for (const QString &l : memo)
        ctx.message(l);
}

DeviceStatus FlymasterSdWaypointUpload::send(OperationContext &ctx, const std::vector<TWpt> &list)
{
    if (list.empty())
        return {};
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    m_port.read();
    QStringList sentences;
    for (const TWpt &w : list)
        sentences << PfmwprSentence(w);
    // Each waypoint announced as the driver takes it up, each answer shown
    // as it comes.
    const auto progress = ctx.onProgress;
    ctx.onProgress = [&](qint64 i, qint64 count) {
        m_out.clearMemo();
        ctx.message(announceLine(i, count));
        m_out.panel(0, QString());
        if (progress)
            progress(i, count);
    };
    FlymasterListener heard = m_heard;
    heard.answer = [&](const QByteArray &answer) {
        if (answer.isEmpty())
            m_out.panel(1, device() + QStringLiteral(" Timeout"));
        else
            evaluate(ctx, answer);
    };
    m_fm.setListener(heard);
    const DeviceResult<FlymasterUploadResult> sent = m_fm.sendWaypoints(ctx, sentences);
    m_fm.setListener(m_heard);
    ctx.onProgress = progress;
    if (!sent)
        return failure(sent.error());
    // A waypoint nobody heard stops the send after the next one; the last
    // one's silence is no success either.
    if (sent->TimedOut)
        return DeviceError{DeviceErrorKind::NoAnswer, UploadTimeoutText()};
    if (!sent->Whole)
        return TransferError(&m_port);
    return {};
}

DeviceStatus FlymasterSdWaypointUpload::identify(OperationContext &ctx)
{
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    m_port.read();
    m_out.panel(0, QString());
    const DeviceResult<FlymasterTextReply> answer = m_fm.askIdentity(ctx);
    if (!answer)
        return failure(answer.error());
    if (answer->Bytes.isEmpty()) {
        m_out.panel(1, device() + QStringLiteral(" Timeout"));
        return noAnswer();
    }
    evaluate(ctx, answer->Bytes);
    if (!answer->Whole)
        return TransferError(&m_port);
    return {};
}

DeviceResult<ReadBackTally> FlymasterSdWaypointUpload::readBack(OperationContext &ctx)
{
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    m_port.read();
    m_tally = ReadBackTally();
    m_rxBytes = 0;
    m_out.panel(0, QString());
    // Every line of the list, until the instrument has been quiet.
    const DeviceResult<FlymasterTextReply> list = m_fm.readWaypoints(ctx);
    if (!list)
        return failure(list.error());
    const QByteArray &text = list->Bytes;
    if (text.isEmpty()) {
        if (!m_port.isOpen())
            return UploadPortError(m_port, true);
        m_out.panel(1, device() + QStringLiteral(" Timeout"));
        return noAnswer();
    }
    m_rxBytes = text.size();
    m_out.panel(0, rtl::Decode(text.left(text.indexOf('\n') + 1), rtl::CodePage::Cp1252));
    m_out.panel(1, UploadReceivedText(m_rxBytes));
    QStringList memo;
    EvaluatePfmwplText(text, m_tally, memo);
    for (const QString &l : memo)
        ctx.message(l);
    if (!list->Whole && !m_port.isOpen())
        return UploadPortError(m_port, true);
    return wholeList(list->Whole, m_tally);
}

// ---- B1 Nav

FlymasterB1WaypointUpload::FlymasterB1WaypointUpload(DevicePort &port, UploadListener listener, FlymasterB1Link *link,
                                                     QString device)
    : WaypointUpload(std::move(device), std::move(listener))
    , m_port(port)
    , m_link(link)
    , m_own(link ? nullptr : std::make_unique<FlymasterDriver>(port, FlymasterLine::D2xx))
    , m_fm(link ? link->driver() : *m_own)
{
    if (m_link)
        m_link->setWriteTimeout(FlymasterB1WriteTimeoutMs);
    FlymasterListener heard;
    heard.sent = [this](const QString &text) { m_txBytes += text.size(); };
    heard.identifyAttempt = [this](const QByteArray &reply) {
        m_out.panel(0, QString());
        m_out.panel(1, UploadReceivedText(reply.size()));
    };
    m_fm.setListener(std::move(heard));
}

FlymasterB1WaypointUpload::~FlymasterB1WaypointUpload()
{
    m_fm.setListener({});
}

bool FlymasterB1WaypointUpload::openAndSend(const QString &sentence, QString &failure)
{
    m_out.panel(0, QString());
    if (!m_fm.openForSentence()) {
        failure = m_fm.openError();
        m_out.panel(2, failure);
        return false;
    }
    if (!m_fm.sendSentence(sentence)) {
        failure = QStringLiteral("Write error");
        m_out.panel(2, failure);
        return false;
    }
    return true;
}

DeviceStatus FlymasterB1WaypointUpload::search(OperationContext &ctx, bool &several)
{
    const DeviceResult<FlymasterB1Search> discovered = m_link->discover(ctx, {QStringLiteral(" | "), QStringLiteral(" | ")});
    if (!discovered)
        return discovered.error();
    m_link->setReportErrors(true);
    const FlymasterB1Search &found = *discovered;
    // A failing query ends the search without a word.
    if (found.FailedStep != 0)
        return DeviceError{DeviceErrorKind::NoAnswer, QString()};
    if (!found.Found) {
        m_out.panel(2, T(QStringLiteral("Flymaster nicht gefunden")));
        return DeviceError{DeviceErrorKind::NoAnswer, QString()};
    }
    ctx.message(found.MatchText + QStringLiteral(": ") + T(QStringLiteral("Flymaster gefunden")));
    several = found.Matches > 1;
    if (several)
        m_out.panel(2, T(QStringLiteral("mehr als ein Gerät angeschlossen")));
    return {};
}

DeviceStatus FlymasterB1WaypointUpload::prepare(OperationContext &ctx)
{
    m_found = false;
    bool several = false;
    if (m_link)
        if (const DeviceStatus searched = search(ctx, several); !searched)
            return searched;
    // A sleeping instrument is woken and asked again.
    const DeviceResult<FlymasterTextReply> answer = m_fm.identifyWaking(ctx, IdentifyTries);
    if (!answer)
        return answer.error();
    ctx.message(AnswerText(answer->Bytes));
    // Only spoiled answers came, or none.
    if (!answer->Whole) {
        m_out.panel(2, T(QStringLiteral("Communication error")));
        return DeviceError{DeviceErrorKind::NoAnswer, QString()};
    }
    if (several)
        return DeviceError{DeviceErrorKind::Refused, QString()};
    m_found = true;
    return {};
}

DeviceStatus FlymasterB1WaypointUpload::send(OperationContext &ctx, const std::vector<TWpt> &list)
{
    const int count = int(list.size());
    bool spoiled = false;
    for (int i = 1; i <= count; ++i) {
        announce(ctx, i, count);
        m_out.panel(0, QString());
        const DeviceResult<FlymasterUploadResult> sent = sendOne(m_fm, ctx, list[size_t(i - 1)]);
        // An instrument that cannot be opened or written ends the send.
        if (!sent) {
            if (sent.error().Kind == DeviceErrorKind::Port) {
                m_out.panel(2, sent.error().Text);
                return DeviceError{DeviceErrorKind::Failed, sent.error().Text};
            }
            return sent.error();
        }
        const QByteArray answer = sent->Answers.value(0);
        if (answer.isEmpty())
            return noAnswer();
        m_rxBytes += answer.size();
        ctx.message(AnswerText(answer));
        spoiled = spoiled || !sent->Whole;
    }
    // The waypoints after a spoiled answer went out; the send still says it.
    if (spoiled)
        return TransferError();
    return {};
}

DeviceStatus FlymasterB1WaypointUpload::identify(OperationContext &ctx)
{
    DeviceConversation &c = m_fm.conversation();
    DeviceConversation::OperationScope scope(c, ctx);
    QString failure;
    if (!openAndSend(QString::fromLatin1(FlymasterIdentify), failure)) {
        m_fm.finishSentence();
        return DeviceError{DeviceErrorKind::Failed, failure};
    }
    c.waitOut(FlymasterUploadPauseMs);
    const QByteArray answer = c.readUpTo(ReadChunk, ReadTimeoutMs);
    m_fm.finishSentence();
    m_rxBytes = answer.size();
    if (!answer.isEmpty())
        ctx.message(AnswerText(answer));
    m_out.panel(0, QString());
    m_out.panel(1, UploadReceivedText(answer.size()));
    if (c.cancelled())
        return CancelledError();
    if (answer.isEmpty())
        return noAnswer();
    if (!FlymasterReplyWhole(answer))
        return TransferError();
    return {};
}

DeviceResult<ReadBackTally> FlymasterB1WaypointUpload::readBack(OperationContext &ctx)
{
    DeviceConversation &c = m_fm.conversation();
    DeviceConversation::OperationScope scope(c, ctx);
    m_rxBytes = 0;
    QString failure;
    if (!openAndSend(QString::fromLatin1(FlymasterWaypointList), failure)) {
        m_fm.finishSentence();
        return DeviceError{DeviceErrorKind::Failed, failure};
    }
    c.waitOut(FlymasterUploadPauseMs);
    // The list ends when the instrument has been silent for a read's time-out.
    qint64 before = 0;
    const QByteArray text = m_fm.readReply(ReadChunk, ReadTimeoutMs, MaxListBytes, [&](qint64 total) {
        m_rxBytes += total - before;
        m_out.panel(0, UploadBufferText(total - before));
        m_out.panel(1, UploadReceivedText(m_rxBytes));
        before = total;
    });
    // A list whose line went away may have lost its last waypoints.
    const bool whole = FlymasterReplyWhole(text, FlymasterWaypointListReply) && m_port.isOpen();
    m_fm.finishSentence();
    m_out.panel(0, QString());
    if (c.cancelled())
        return CancelledError();
    if (text.isEmpty())
        return noAnswer();
    ctx.message(AnswerText(text));
    ReadBackTally tally;
    QStringList memo;
    EvaluatePfmwplText(text, tally, memo);
    for (const QString &l : memo)
        ctx.message(l);
    return wholeList(whole, tally);
}

// ---- SD: airspaces

FlymasterSdAirspaceUpload::FlymasterSdAirspaceUpload(DevicePort &port, UploadListener listener)
    : m_port(port)
    , m_fm(port, FlymasterLine::Serial)
    , m_out(std::move(listener))
{
}

DeviceStatus FlymasterSdAirspaceUpload::send(OperationContext &ctx, const QStringList &sentences)
{
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    m_port.read();
    m_answers = 0;
    m_leftErased = false;
    FlymasterListener heard;
    heard.sent = [&](const QString &text) {
        m_out.panel(0, QString());
        ctx.message(text);
    };
    // Each answer as it comes: the first line of it in the device memo.
    heard.answer = [this](const QByteArray &answer) {
        if (answer.isEmpty()) {
            m_out.panel(1, QStringLiteral("Flymaster SD Timeout"));
            return;
        }
        m_out.panel(3, QStringLiteral("rcv"));
        m_out.panel(0, rtl::Decode(answer, rtl::CodePage::Cp1252));
        m_out.panel(1, UploadReceivedText(answer.size()));
        m_out.deviceMemo(rtl::Decode(FirstLine(answer), rtl::CodePage::Cp1252));
        ++m_answers;
    };
    m_fm.setListener(std::move(heard));
    const DeviceResult<FlymasterUploadResult> sent = m_fm.sendAirspace(ctx, sentences);
    m_fm.setListener({});
    if (!sent) {
        // The first sentence erased what the instrument held; a sequence
        // that stopped after it leaves the instrument without airspaces.
        const int through = m_fm.sentencesSent();
        m_leftErased = through >= 1 && through < sentences.size()
                       && sentences.first().startsWith(QLatin1String(FlymasterAirspaceErase));
        if (m_leftErased)
            ctx.message(T(QString::fromUtf8(FlymasterAirspacesErasedText)));
        return SdFailure(m_port, sent.error());
    }
    // The sequence always goes out whole; none of it answered is no success,
    // and neither is an answer that stayed out or came spoiled.
    if (m_answers == 0 && !sentences.isEmpty())
        return DeviceError{DeviceErrorKind::NoAnswer, UploadNoAnswerText(QStringLiteral("Flymaster SD"))};
    if (sent->TimedOut || !sent->Whole)
        return TransferError(&m_port);
    return {};
}
