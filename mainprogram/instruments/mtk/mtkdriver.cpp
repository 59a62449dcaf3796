#include "mainprogram/instruments/mtk/mtkdriver.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/mtk/mtklog.h"
#include "mainprogram/instruments/unrelatedsentences.h"

namespace {

constexpr int AnswerRetries = 3;
// An unended line longer than this is no answer of the logger.
constexpr int LongestLine = 8192;
// The configuration's two sentences are acknowledged one by one.
constexpr int ConfigurationSentences = 2;
constexpr char ConfigurationAck[] = "$PMTK001,182,1,";
constexpr char NmeaOff[] = "$PMTK314,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
constexpr char ReleaseQuery[] = "$PMTK605";
// Every answer of the logger's begins so.
constexpr char AnswerHead[] = "$PMTK";
constexpr char AddressQuery[] = "$PMTK182,2,8";
constexpr char BadDataText[] = "Error: bad data, download stopped";
constexpr char WrongSectorText[] = "Error: Wrong sector";
constexpr char TimeoutText[] = "Datenübertragung Timeout";

// The acknowledgements and what they say.
struct Acknowledgement {
    const char *Ack;
    const char *Text;
};
constexpr Acknowledgement Acknowledgements[] = {
    {"$PMTK001,182,1,2", "Setup log control failed"}, {"$PMTK001,182,1,3", "Setup log control OK"},
    {"$PMTK001,182,4,2", "Log on failed"},            {"$PMTK001,182,4,3", "Log on OK"},
    {"$PMTK001,182,5,2", "Log off failed"},           {"$PMTK001,182,6,3", "Flash erase OK"}};

DeviceError NoAnswerError() { return {DeviceErrorKind::NoAnswer, QString::fromUtf8(TimeoutText)}; }

DeviceError WaitError(AnswerEnd end, const DevicePort &port)
{
    switch (end) {
    case AnswerEnd::Cancelled:
        return CancelledError();
    case AnswerEnd::Closed:
        return {DeviceErrorKind::CableGone, port.errorText()};
    default:
        return NoAnswerError();
    }
}

} // namespace

QString MtkAcknowledgementText(const QByteArray &line)
{
    for (const Acknowledgement &a : Acknowledgements)
        if (line.startsWith(a.Ack))
            return QLatin1String(a.Text);
    return {};
}

MtkDriver::MtkDriver(DevicePort &port)
    : m_port(port)
    , m_conversation(port)
{
    m_port.setBaudRate(StartBaudRate);
    m_port.setFlowControl(DeviceFlowControl::None);
    m_port.setDtr(false);
    m_port.setRts(false);
}

void MtkDriver::useBaudRate(int baud)
{
    m_baud = baud;
    m_port.setBaudRate(baud);
}

bool MtkDriver::send(const QString &body)
{
    return m_conversation.sendText(body + MtkChecksum(body) + QStringLiteral("\r\n"));
}

bool MtkDriver::restoreOutput()
{
    return m_port.isOpen() && send(QStringLiteral("$PMTK314,-1"));
}

qint64 MtkDriver::deadline(int idleMs) const
{
    return m_conversation.clock().nowMs() + idleMs;
}

DeviceResult<QByteArray> MtkDriver::nextAnswer(OperationContext &ctx, qint64 &until, int idleMs)
{
    for (;;) {
        QByteArray line;
        if (!TakeLine(m_in, DeviceLineEnd::Lf, line)) {
            const AnswerEnd end = m_conversation.collectAnswer(
                [&](const QByteArray &chunk) {
                    m_in += chunk;
                    // An answer on its way (a long line at a low rate) keeps
                    // the wait going; another talker's line does not.
                    const QByteArray tail = m_in.mid(m_in.lastIndexOf('\n') + 1);
                    if (!tail.isEmpty() && LineBegunAs(tail, AnswerHead))
                        until = qMax(until, deadline(idleMs));
                    if (m_in.contains('\n'))
                        return AnswerPart::Whole;
                    if (m_in.size() > LongestLine)
                        m_in.clear();
                    return AnswerPart::None;
                },
                [&until] { return until; }, NoCollectLimit);
            if (end != AnswerEnd::Done)
                return WaitError(end, m_port);
            continue;
        }
        if (line.startsWith("$GP")) {
            // The logger talks NMEA instead of answering: switch that off
            // and wait for the answers.
            send(QString::fromLatin1(NmeaOff));
            continue;
        }
        // Every other line is another talker's (a receiver for several
        // satellite systems, noise): no answer, and no reason to wait longer.
        if (!line.startsWith(AnswerHead))
            continue;
        if (line.startsWith("$PMTK001") && MtkSentenceOk(line)) {
            const QString text = MtkAcknowledgementText(line);
            if (!text.isEmpty())
                ctx.message(text);
        }
        return line;
    }
}

DeviceResult<MtkDownload> MtkDriver::download(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    m_in.clear();
    MtkDownload out;
    if (!send(QString::fromLatin1(ReleaseQuery)) || !send(QString::fromLatin1(AddressQuery)))
        return DeviceError{DeviceErrorKind::Port, m_port.errorText()};

    // The wait runs from the last answer that moved the download on: lines
    // of other talkers and answers to nothing asked do not lengthen it.
    qint64 until = deadline(IdleMs);
    bool releaseCame = false;
    int chunkCount = -1;
    int chunkIndex = 0;
    int retries = 0;
    // A bad answer is asked for again, a few times.
    auto askAgain = [&](const QString &request) {
        if (++retries > AnswerRetries)
            return false;
        send(request);
        until = deadline(IdleMs);
        return true;
    };
    for (;;) {
        const DeviceResult<QByteArray> next = nextAnswer(ctx, until, IdleMs);
        if (!next)
            return next.error();
        const QByteArray &line = *next;
        if (line.startsWith("$PMTK705,")) {
            // A release text that came damaged is no name for the file: it
            // is asked again.
            if (!MtkSentenceOk(line)) {
                if (!askAgain(QString::fromLatin1(ReleaseQuery)))
                    return DeviceError{DeviceErrorKind::Corrupt, QString::fromLatin1(BadDataText)};
                continue;
            }
            releaseCame = true;
            out.FirmwareRelease = QString::fromLatin1(line.mid(9, 40)).section(QLatin1Char('*'), 0, 0);
            until = deadline(IdleMs);
        } else if (line.startsWith("$PMTK182,3,8,") && chunkCount < 0) {
            bool ok = false;
            const uint32_t address = line.mid(13, 8).toUInt(&ok, 16);
            // A damaged address would size the download wrongly.
            if (!ok || !MtkSentenceOk(line)) {
                if (!askAgain(QString::fromLatin1(AddressQuery)))
                    return DeviceError{DeviceErrorKind::Corrupt, QString::fromLatin1(BadDataText)};
                continue;
            }
            retries = 0;
            until = deadline(IdleMs);
            // The release comes first; one damaged beyond telling is asked
            // once more.
            if (!releaseCame)
                send(QString::fromLatin1(ReleaseQuery));
            out.SectorCount = MtkSectorCount(address);
            ctx.message(QStringLiteral("Total number of sectors to read: ") + QString::number(out.SectorCount));
            chunkCount = out.SectorCount * MtkChunksPerSector;
            out.RawLog = QByteArray(qsizetype(chunkCount) * MtkChunkSize, '\0');
            if (chunkCount == 0)
                return out;   // an empty log: nothing to ask for
            ctx.progress(0, chunkCount);
            send(MtkChunkRequest(0));
        } else if (line.startsWith("$PMTK182,8,0") && chunkCount > 0) {
            uint32_t address = 0;
            QByteArray data;
            const bool parsed = MtkParseChunk(line, address, data);
            // A chunk for another address than the one asked is no answer
            // to the request: the asked one would stay empty in a log that
            // counts as read. It is asked for again, as a damaged one is.
            const bool asked = parsed && address == uint32_t(chunkIndex) * MtkChunkSize;
            if (parsed && !asked)
                ctx.status(QString::fromLatin1(WrongSectorText));
            if (!asked) {
                if (!askAgain(MtkChunkRequest(chunkIndex)))
                    return DeviceError{DeviceErrorKind::Corrupt, QString::fromLatin1(BadDataText)};
                continue;
            }
            retries = 0;
            until = deadline(IdleMs);
            ctx.progress(chunkIndex, chunkCount);
            out.RawLog.replace(qsizetype(address), MtkChunkSize, data);
            if (++chunkIndex == chunkCount)
                return out;
            send(MtkChunkRequest(chunkIndex));
        }
    }
}

DeviceStatus MtkDriver::configure(OperationContext &ctx, uint32_t format, const QString &intervalSeconds)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    m_in.clear();
    const bool sent = send(QStringLiteral("$PMTK182,1,2,")
                           + QString::number(format, 16).toUpper().rightJustified(8, QLatin1Char('0')))
        && send(QStringLiteral("$PMTK182,1,3,") + intervalSeconds.trimmed() + QLatin1Char('0'));
    if (!sent)
        return DeviceError{DeviceErrorKind::Port, m_port.errorText()};
    // Each sentence is acknowledged with its result: 3 done, anything else
    // (2: failed) refused. The memo has shown the logger's words already. An
    // acknowledgement that came damaged says nothing: it is waited for as if
    // it had not come.
    bool refused = false;
    qint64 until = deadline(IdleMs);
    for (int acknowledged = 0; acknowledged < ConfigurationSentences;) {
        const DeviceResult<QByteArray> next = nextAnswer(ctx, until, IdleMs);
        if (!next)
            return next.error();
        if (next->startsWith(ConfigurationAck) && MtkSentenceOk(*next)) {
            ++acknowledged;
            until = deadline(IdleMs);
            if (next->mid(qsizetype(sizeof ConfigurationAck) - 1, 1) != "3")
                refused = true;
        }
    }
    if (refused)
        return DeviceError{DeviceErrorKind::Refused, QStringLiteral("Setup log control failed")};
    return {};
}

DeviceStatus MtkDriver::erase(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    m_in.clear();
    if (!send(QStringLiteral("$PMTK182,6,1")))
        return DeviceError{DeviceErrorKind::Port, m_port.errorText()};
    qint64 until = deadline(EraseIdleMs);
    for (;;) {
        const DeviceResult<QByteArray> next = nextAnswer(ctx, until, EraseIdleMs);
        if (!next)
            return next.error();
        if (next->startsWith("$PMTK001,182,6,3") && MtkSentenceOk(*next))
            return {};
    }
}
