#include "mainprogram/instruments/flymaster/flymasterupload.h"

#include "mainprogram/flight/translation.h"
#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/flymaster/flymasterb1link.h"
#include "mainprogram/instruments/flymaster/flymasterconversation.h"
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

} // namespace

// ---- SD: waypoints

FlymasterSdWaypointUpload::FlymasterSdWaypointUpload(DevicePort &port, UploadListener listener, QString section)
    : WaypointUpload(std::move(section), std::move(listener))
    , m_port(port)
    , m_c(port)
    , m_pacer(m_c, WatchdogMs, AnswerLength, AnswerMs)
{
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
    ++m_answers;
}

bool FlymasterSdWaypointUpload::settle(OperationContext &ctx, DeviceError &error)
{
    QByteArray answer;
    bool timedOut = false;
    if (!m_pacer.settle(answer, timedOut, error))
        return false;
    if (timedOut) {
        m_timedOut = true;
        m_out.panel(1, device() + QStringLiteral(" Timeout"));
    } else if (!answer.isEmpty()) {
        evaluate(ctx, answer);
    }
    return true;
}

bool FlymasterSdWaypointUpload::sendSentence(OperationContext &ctx, const QString &sentence, DeviceError &error)
{
    m_port.setBaudRate(FlymasterBaudRate);
    m_out.panel(0, QString());
    if (!settle(ctx, error))
        return false;
    const QByteArray line = NmeaLine(sentence);
    if (!m_c.send(line)) {
        error = UploadFailure(m_c, true);
        return false;
    }
    m_txBytes += line.size();
    m_pacer.sent();
    UploadPause(m_c, PauseMs);
    if (m_c.cancelled()) {
        error = CancelledError();
        return false;
    }
    return true;
}

DeviceStatus FlymasterSdWaypointUpload::send(OperationContext &ctx, const std::vector<TWpt> &list)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    m_timedOut = false;
    if (list.empty())
        return {};
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    m_port.read();
    m_pacer.answered();
    const int count = int(list.size());
    DeviceError error;
    for (int i = 1; i <= count; ++i) {
        announce(ctx, i, count);
        if (m_timedOut)
            return DeviceError{DeviceErrorKind::NoAnswer, QStringLiteral("***Abbruch wegen Timeout***")};
        if (!sendSentence(ctx, PfmwprSentence(list[size_t(i - 1)]), error))
            return error;
        UploadPause(m_c, PauseMs);
    }
    // The last waypoint's answer too: a send nobody heard is no success.
    if (!settle(ctx, error))
        return error;
    if (m_timedOut)
        return DeviceError{DeviceErrorKind::NoAnswer, UploadTimeoutText()};
    return {};
}

DeviceStatus FlymasterSdWaypointUpload::identify(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    m_timedOut = false;
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    m_port.read();
    m_pacer.answered();
    DeviceError error;
    if (!sendSentence(ctx, QString::fromLatin1(FlymasterIdentify), error))
        return error;
    UploadPause(m_c, PauseMs);
    if (!settle(ctx, error))
        return error;
    if (m_timedOut)
        return noAnswer();
    return {};
}

DeviceResult<ReadBackTally> FlymasterSdWaypointUpload::readBack(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    m_timedOut = false;
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    m_port.read();
    m_pacer.answered();
    m_tally = ReadBackTally();
    m_rxBytes = 0;
    DeviceError error;
    const qint64 start = deviceClock().nowMs();
    if (!sendSentence(ctx, QString::fromLatin1(FlymasterWaypointList), error))
        return error;
    UploadPause(m_c, PauseMs);
    m_pacer.answered();
    // Every line of the list, until the instrument has been quiet.
    const int left = int(std::max<qint64>(0, start + WatchdogMs - deviceClock().nowMs()));
    m_c.waitUntil([&] { return m_port.bytesWaiting() > 0 || !m_port.isOpen(); }, left);
    QByteArray text;
    UploadCollectUntilQuiet(m_c, ListQuietMs, [&] {
        const QByteArray bytes = m_port.read();
        text += bytes;
        return qint64(bytes.size());
    });
    if (m_c.cancelled())
        return CancelledError();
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
    return m_tally;
}

// ---- B1 Nav

FlymasterB1WaypointUpload::FlymasterB1WaypointUpload(DevicePort &port, UploadListener listener, FlymasterB1Link *link,
                                                     QString device)
    : WaypointUpload(std::move(device), std::move(listener))
    , m_port(port)
    , m_c(port)
    , m_link(link)
{
}

void FlymasterB1WaypointUpload::close()
{
    m_port.close();
}

bool FlymasterB1WaypointUpload::openAndSend(const QString &sentence, QString &failure)
{
    m_out.panel(0, QString());
    bool opened = false;
    if (m_link) {
        opened = m_link->openForSentence(WriteTimeoutMs);
    } else {
        m_port.close();
        opened = m_port.open();
        if (opened) {
            m_port.setBaudRate(FlymasterBaudRate);
            m_port.purge();
        }
    }
    if (!opened) {
        failure = QStringLiteral("Error: ") + m_port.errorText() + QStringLiteral(" @SendFlymaster");
        m_out.panel(2, failure);
        return false;
    }
    if (!FlymasterConversation(m_c).sendSentence(sentence)) {
        failure = QStringLiteral("Write error");
        m_out.panel(2, failure);
        return false;
    }
    m_txBytes += sentence.size();
    return true;
}

QByteArray FlymasterB1WaypointUpload::readAnswer(OperationContext &ctx, int bytes, int timeoutMs)
{
    const QByteArray answer = m_c.readUpTo(bytes, timeoutMs);
    m_rxBytes += answer.size();
    if (!answer.isEmpty())
        ctx.message(AnswerText(answer));
    return answer;
}

DeviceStatus FlymasterB1WaypointUpload::prepare(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    m_found = false;
    bool several = false;
    if (m_link) {
        if (!FTD2XXLibraryPresent())
            return DeviceError{DeviceErrorKind::Refused, FlymasterB1DriverMissingText()};
        LoadFTD2XXLibrary();
        FtdiState &ft = ftdi();
        // The driver's own error boxes stay silent while the bus is searched.
        ft.FtReportErrors = false;
        const FlymasterB1Search found = SearchFlymasterB1(QStringLiteral(" | "), QStringLiteral(" | "));
        bool located = false;
        if (found.FailedStep == 0 && found.Matches > 0) {
            int step = 0;
            located = m_link->takeDevice(found.MatchIndex, step) == FT_OK;
            if (located) {
                m_port.purge();
                close();
            }
        }
        // A failing query ends the search without a word.
        if (found.FailedStep != 0 || (found.Matches > 0 && !located)) {
            ft.FtReportErrors = true;
            return DeviceError{DeviceErrorKind::NoAnswer, QString()};
        }
        if (!located) {
            ft.FtReportErrors = true;
            m_out.panel(2, T(QStringLiteral("Flymaster nicht gefunden")));
            return DeviceError{DeviceErrorKind::NoAnswer, QString()};
        }
        ctx.message(found.MatchText + QStringLiteral(": ") + T(QStringLiteral("Flymaster gefunden")));
        several = found.Matches > 1;
        if (several)
            m_out.panel(2, T(QStringLiteral("mehr als ein Gerät angeschlossen")));
        ft.FtReportErrors = true;
    }
    // A sleeping instrument is woken and asked again.
    QByteArray answer;
    for (int attempt = 0; attempt < IdentifyTries && answer.isEmpty() && !m_c.cancelled(); ++attempt) {
        QString failure;
        if (openAndSend(QString::fromLatin1(FlymasterIdentify), failure))
            UploadPause(m_c, AnswerPauseMs);
        answer = m_c.readUpTo(ReadChunk, ReadTimeoutMs);
        m_out.panel(0, QString());
        m_out.panel(1, UploadReceivedText(answer.size()));
        if (answer.isEmpty()) {
            if (m_port.isOpen())
                FlymasterConversation(m_c).wakeUp();
            close();
        }
    }
    ctx.message(AnswerText(answer));
    close();
    if (m_c.cancelled())
        return CancelledError();
    if (answer.isEmpty()) {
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
    DeviceConversation::OperationScope scope(m_c, ctx);
    const int count = int(list.size());
    for (int i = 1; i <= count; ++i) {
        announce(ctx, i, count);
        QString failure;
        // An instrument that cannot be opened or written ends the send.
        if (!openAndSend(PfmwprSentence(list[size_t(i - 1)]), failure)) {
            close();
            return DeviceError{DeviceErrorKind::Failed, failure};
        }
        const QByteArray answer = readAnswer(ctx, WaypointAnswerBytes, WaypointReadTimeoutMs);
        close();
        if (m_c.cancelled())
            return CancelledError();
        if (answer.isEmpty())
            return noAnswer();
    }
    return {};
}

DeviceStatus FlymasterB1WaypointUpload::identify(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    QString failure;
    if (!openAndSend(QString::fromLatin1(FlymasterIdentify), failure)) {
        close();
        return DeviceError{DeviceErrorKind::Failed, failure};
    }
    UploadPause(m_c, AnswerPauseMs);
    m_rxBytes = 0;
    const QByteArray answer = readAnswer(ctx, ReadChunk, ReadTimeoutMs);
    m_out.panel(0, QString());
    m_out.panel(1, UploadReceivedText(answer.size()));
    close();
    if (m_c.cancelled())
        return CancelledError();
    return answer.isEmpty() ? DeviceStatus(noAnswer()) : DeviceStatus();
}

DeviceResult<ReadBackTally> FlymasterB1WaypointUpload::readBack(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    m_rxBytes = 0;
    QString failure;
    if (!openAndSend(QString::fromLatin1(FlymasterWaypointList), failure)) {
        close();
        return DeviceError{DeviceErrorKind::Failed, failure};
    }
    UploadPause(m_c, AnswerPauseMs);
    // The list ends when the instrument has been silent for a read's time-out.
    qint64 before = 0;
    const QByteArray text =
        FlymasterConversation(m_c).readReply(ReadChunk, ReadTimeoutMs, MaxListBytes, [&](qint64 total) {
            m_rxBytes += total - before;
            m_out.panel(0, UploadBufferText(total - before));
            m_out.panel(1, UploadReceivedText(m_rxBytes));
            before = total;
        });
    close();
    m_out.panel(0, QString());
    if (m_c.cancelled())
        return CancelledError();
    if (text.isEmpty())
        return noAnswer();
    ctx.message(AnswerText(text));
    ReadBackTally tally;
    QStringList memo;
    EvaluatePfmwplText(text, tally, memo);
    for (const QString &l : memo)
        ctx.message(l);
    return tally;
}

// ---- SD: airspaces

FlymasterSdAirspaceUpload::FlymasterSdAirspaceUpload(DevicePort &port, UploadListener listener)
    : m_port(port)
    , m_c(port)
    , m_out(std::move(listener))
    , m_pacer(m_c, WatchdogMs, FlymasterSdWaypointUpload::AnswerLength, FlymasterSdWaypointUpload::AnswerMs)
{
}

bool FlymasterSdAirspaceUpload::settle(DeviceError &error)
{
    QByteArray answer;
    bool timedOut = false;
    if (!m_pacer.settle(answer, timedOut, error))
        return false;
    if (timedOut) {
        m_out.panel(1, QStringLiteral("Flymaster SD Timeout"));
    } else if (!answer.isEmpty()) {
        m_out.panel(3, QStringLiteral("rcv"));
        m_out.panel(0, rtl::Decode(answer, rtl::CodePage::Cp1252));
        m_out.panel(1, UploadReceivedText(answer.size()));
        m_out.deviceMemo(rtl::Decode(FirstLine(answer), rtl::CodePage::Cp1252));
        ++m_answers;
    }
    return true;
}

DeviceStatus FlymasterSdAirspaceUpload::send(OperationContext &ctx, const QStringList &sentences)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    m_port.read();
    m_pacer.answered();
    m_answers = 0;
    DeviceError error;
    for (int i = 0; i < sentences.size(); ++i) {
        m_port.setBaudRate(FlymasterBaudRate);
        m_out.panel(0, QString());
        ctx.message(NmeaText(sentences[i]));
        if (!settle(error))
            return error;
        if (!m_c.send(NmeaLine(sentences[i])))
            return UploadFailure(m_c, true);
        m_pacer.sent();
        UploadPause(m_c, PauseMs);
        // The erase of the first sentence takes the instrument a moment more.
        if (i == 0)
            UploadPause(m_c, PauseMs);
        if (m_c.cancelled())
            return CancelledError();
    }
    if (!settle(error))
        return error;
    // The sequence always goes out whole; none of it answered is no success.
    if (m_answers == 0 && !sentences.isEmpty())
        return DeviceError{DeviceErrorKind::NoAnswer, UploadNoAnswerText(QStringLiteral("Flymaster SD"))};
    return {};
}
