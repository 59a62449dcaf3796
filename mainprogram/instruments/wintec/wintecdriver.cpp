#include "mainprogram/instruments/wintec/wintecdriver.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/unrelatedsentences.h"

#include <iterator>
#include <utility>

namespace {

// An unended line longer than this is no answer of the logger.
constexpr int LongestLine = 256;
// A byte on the line: start bit, eight bits, stop bit.
constexpr int BitsPerByte = 10;
constexpr char Wbt201[] = "WBT201";
constexpr char TimeoutText[] = "Datenübertragung Timeout";

bool Starts(const QByteArray &line, const char *text) { return line.startsWith(text); }

// The logger's lines: its answers begin "@AL", its login holds "LoginOK".
// Everything else on the line (another talker's sentences, noise) answers
// nothing.
constexpr char AnswerHead[] = "@AL";
constexpr char LoginReply[] = "LoginOK";

bool LoggerLine(const QByteArray &line) { return Starts(line, AnswerHead) || line.contains(LoginReply); }
// Part of a line that may still become one of the logger's.
bool LoggerLineBegun(const QByteArray &rest)
{
    return LineBegunAs(rest, AnswerHead) || LineBegunAs(rest, LoginReply);
}

// The questions before the log: what is asked, how its answer begins
// (the login's holds it), and where the answer goes.
struct Question {
    const char *Ask;
    const char *Reply;
    QString WintecDownload::*Text;
    int WintecLogPlan::*Address;
};
const Question Questions[] = {
    {"@AL", LoginReply, nullptr, nullptr},
    {"@AL,07,01", "@AL,07,01", &WintecDownload::Model, nullptr},
    {"@AL,07,02", "@AL,07,02", &WintecDownload::SecondText, nullptr},
    {"@AL,05,01", "@AL,05,01", nullptr, &WintecLogPlan::LogStart},
    {"@AL,05,02", "@AL,05,02", nullptr, &WintecLogPlan::LogEnd},
    {"@AL,05,09", "@AL,05,09", nullptr, &WintecLogPlan::MemoryStart},
    {"@AL,05,10", "@AL,05,10", nullptr, &WintecLogPlan::MemoryEnd},
};
static_assert(std::size(Questions) * WintecDriver::IdleMs == WintecDriver::LoginAndSizeMs);

} // namespace

bool WintecIsWbt201(const QString &model) { return model == QLatin1String(Wbt201); }

WintecDriver::WintecDriver(DevicePort &port)
    : m_port(port)
    , m_conversation(port)
{
    m_port.setBaudRate(BaudRate);
    m_port.setFlowControl(DeviceFlowControl::None);
    m_port.setDtr(false);
    m_port.setRts(false);
}

bool WintecDriver::send(OperationContext &ctx, const QString &line)
{
    ctx.status(QString());
    // The wait for the answer starts.
    heard();
    return m_conversation.sendText(line + QStringLiteral("\r\n"));
}

void WintecDriver::heard()
{
    m_lastAnswer = m_conversation.clock().nowMs();
}

AnswerEnd WintecDriver::collect(const std::function<AnswerPart(const QByteArray &)> &take, qint64 latest)
{
    return m_conversation.collectAnswer(
        take, [this, latest] { return qMin(m_lastAnswer + IdleMs, latest); }, NoCollectLimit);
}

DeviceError WintecDriver::waitError(AnswerEnd end) const
{
    switch (end) {
    case AnswerEnd::Cancelled:
        return CancelledError();
    case AnswerEnd::Closed:
        return {DeviceErrorKind::CableGone, m_port.errorText()};
    default:
        return {DeviceErrorKind::NoAnswer, QString::fromUtf8(TimeoutText)};
    }
}

DeviceResult<QByteArray> WintecDriver::nextLine(qint64 latest)
{
    QByteArray line;
    const auto lineCame = [&] {
        if (TakeLine(m_in, DeviceLineEnd::Lf, line)) {
            if (LoggerLine(line))
                heard();
            return true;
        }
        if (m_in.size() > LongestLine)
            m_in.clear();
        return false;
    };
    if (lineCame())
        return line;
    const AnswerEnd end = collect(
        [&](const QByteArray &chunk) {
            m_in += chunk;
            // Part of a line that may become the logger's: an answer is coming.
            const QByteArray tail = m_in.mid(m_in.lastIndexOf('\n') + 1);
            if (!tail.isEmpty() && LoggerLineBegun(tail))
                heard();
            return lineCame() ? AnswerPart::Whole : AnswerPart::None;
        },
        latest);
    if (end == AnswerEnd::Done)
        return line;
    return waitError(end);
}

DeviceResult<QByteArray> WintecDriver::readBlock(int size)
{
    // The logger sends a block at the line's speed once asked: what has not
    // made it whole by its time after the request (the last send) plus the
    // idle time is no block, however busy other talkers' noise, which no
    // filter can tell from the block's bytes, keeps the line.
    const qint64 latest = m_lastAnswer + IdleMs + qint64(size) * BitsPerByte * 1000 / BaudRate;
    UnrelatedSentences sentences;
    QByteArray block;
    const auto take = [&](const QByteArray &bytes) {
        const QByteArray got = sentences.take(bytes);
        if (!got.isEmpty()) {
            block += got;
            heard();
        }
        return block.size() >= size ? AnswerPart::Whole : AnswerPart::None;
    };
    const AnswerEnd end =
        take(std::exchange(m_in, {})) == AnswerPart::Whole ? AnswerEnd::Done : collect(take, latest);
    // What was held back and what follows the block belong to the lines
    // after it.
    block += sentences.release();
    if (block.size() < size)
        return waitError(end);
    m_in = block.mid(size) + m_in;
    block.truncate(size);
    return block;
}

DeviceResult<WintecDownload> WintecDriver::download(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    m_in.clear();
    m_port.purge();
    auto failed = [this] { return DeviceError{DeviceErrorKind::Port, m_port.errorText()}; };

    WintecDownload out;
    if (!send(ctx, QStringLiteral("@AL")))
        return failed();

    // The login and the questions, each asked once the answer before it
    // came; the logger's other lines (a second "LoginOK") are passed over.
    // An NMEA sentence means the logger streams: it is asked "@AL" again,
    // and the questions go on where they stand. However busy the line, the
    // whole of it ends by its time.
    const qint64 latest = m_lastAnswer + LoginAndSizeMs;
    for (size_t step = 0; step < std::size(Questions);) {
        if (m_conversation.clock().nowMs() >= latest)
            return waitError(AnswerEnd::Quiet);
        const DeviceResult<QByteArray> next = nextLine(latest);
        if (!next)
            return next.error();
        const QByteArray &line = *next;
        const QString text = QString::fromLatin1(line);
        if (Starts(line, "$GP")) {
            // Chatter answers nothing: the wait still runs from the
            // logger's last answer.
            const qint64 waiting = m_lastAnswer;
            if (!send(ctx, QStringLiteral("@AL")))
                return failed();
            m_lastAnswer = waiting;
            continue;
        }
        const Question &q = Questions[step];
        if (step == 0 ? !line.contains(q.Reply) : !Starts(line, q.Reply))
            continue;
        if (q.Text)
            out.*q.Text = text.mid(10);
        if (q.Address) {
            int address = 0;
            if (!WintecReplyNumber(text, address))
                return DeviceError{DeviceErrorKind::Corrupt,
                                   QStringLiteral("'%1' is not a valid integer value").arg(text.mid(10))};
            out.Plan.*q.Address = address;
        }
        if (++step < std::size(Questions) && !send(ctx, QLatin1String(Questions[step].Ask)))
            return failed();
    }

    const WintecLogPlan &plan = out.Plan;
    if (!plan.HasData())
        return out;
    const int total = int(plan.Total());
    const int blocks = plan.BlockCount();
    const bool wbt201 = WintecIsWbt201(out.Model);
    out.Data = QByteArray(total, '\0');
    ctx.message(QStringLiteral("TotalLogPoint: ") + QString::number(plan.RecordCount()));
    ctx.progress(0, blocks);
    if (total < WintecBlockSize)
        ctx.message(QStringLiteral("nur ein Block"));

    for (int block = 1; block <= blocks; ++block) {
        if (block > 1 && block == blocks)
            ctx.message(QStringLiteral("jetzt kommt der letzte Block"));
        if (!send(ctx, WintecBlockRequest(plan.BlockAddress(block))))
            return failed();
        const DeviceResult<QByteArray> read = readBlock(plan.BlockSize(block));
        if (!read)
            return read.error();
        const QByteArray &bytes = *read;
        out.Data.replace(qsizetype(block - 1) * WintecBlockSize, bytes.size(), bytes);
        const QString checksum = WintecBlockChecksum(bytes);
        ctx.message(QStringLiteral("Block %1 gelesen. cs = %2").arg(block).arg(checksum));
        ctx.progress(block, blocks);

        // The block's checksum line; after the last block of a model other
        // than the WBT201 the log is complete without it.
        const bool last = block == blocks;
        for (;;) {
            const DeviceResult<QByteArray> next = nextLine();
            if (!next) {
                if (last && !wbt201 && next.error().Kind == DeviceErrorKind::NoAnswer)
                    return out;
                return next.error();
            }
            if (!Starts(*next, "@AL,CS,"))
                continue;
            const QString received = WintecChecksumText(QString::fromLatin1(*next));
            if (received != checksum) {
                ctx.message(QStringLiteral("Checksum Error") + checksum + QLatin1Char(' ') + received);
                ctx.status(QLatin1String(WintecChecksumErrorText));
                ++out.BadBlocks;
                if (wbt201)
                    return DeviceError{DeviceErrorKind::Corrupt, QLatin1String(WintecChecksumErrorText)};
            }
            break;
        }
        // A WBT201 says when it is ready for the next block (and that the
        // last one has gone).
        while (wbt201) {
            const DeviceResult<QByteArray> next = nextLine();
            if (!next)
                return next.error();
            if (Starts(*next, "@AL,05,03"))
                break;
        }
    }
    return out;
}

DeviceStatus WintecDriver::configure(OperationContext &ctx, int intervalSec)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    m_in.clear();
    const QString lines[] = {QStringLiteral("@AL,06,01,3"), QStringLiteral("@AL,06,13,") + QString::number(intervalSec),
                             QStringLiteral("@AL,06,02,0")};
    for (const QString &line : lines) {
        if (&line != &lines[0])
            m_conversation.waitOut(ConfigPauseMs);
        if (m_conversation.cancelled())
            return CancelledError();
        if (!send(ctx, line))
            return DeviceError{DeviceErrorKind::Port, m_port.errorText()};
    }
    return {};
}

DeviceStatus WintecDriver::erase(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    m_in.clear();
    m_port.purge();
    if (!send(ctx, QStringLiteral("@AL,05,06")))
        return DeviceError{DeviceErrorKind::Port, m_port.errorText()};
    for (;;) {
        const DeviceResult<QByteArray> next = nextLine();
        if (!next)
            return next.error();
        if (Starts(*next, "@AL,05,06"))
            return {};
    }
}
