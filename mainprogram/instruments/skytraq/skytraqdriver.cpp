/*
 * Drives the SkyTraq logger through a SkytraqLink on a DevicePort. A command sends a framed
 * payload, runs a fixed number of receives, passes the link's message lines and panel text to the
 * operation context, then judges success from the reply ids the receives collected. download
 * chains the version, optional ID and log-status queries, each retried, before reading the log
 * sectors; search steps through ports and baud rates until a version reply with a good checksum
 * sets DeviceFound. Each public operation holds an OperationScope on the link's conversation, and
 * every pause goes through waitFor, which a cancellation ends early.
 */
#include "mainprogram/instruments/skytraq/skytraqdriver.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/devicewait.h"

namespace {

constexpr int IdPauseMs = 100;
constexpr int MinFirmwareText = 5;
constexpr int MinIdText = 2;
constexpr char FirmwareMissingText[] = "Fehler: Kann Firmware-Info nicht lesen";
constexpr char IdMissingText[] = "Fehler: Kann ID-String nicht lesen";
constexpr char LogStatusMissingText[] = "Fehler: Kann Log-Status nicht lesen";
constexpr char NoIdText[] = "no ID-String";
constexpr char SessionIdText[] = "NAVIN";
constexpr char ErasingText[] = "Erasing flash, please wait...";

// What a command waits for: the query's answer, else the acknowledgement.
uint8_t ExpectedReply(const QByteArray &payload, bool query)
{
    constexpr uint8_t Acknowledged = 0x83;
    // Non-queries, empty payloads and queries whose first byte is not one of the four known ones
    // all wait for the acknowledgement; a query starting 0x17, for example, waits for
    // SkytraqLogStatusReplyId.
    if (!query || payload.isEmpty())
        return Acknowledged;
    switch (uint8_t(payload.at(0))) {
    case 0x02: return SkytraqVersionReplyId;
    case 0x17: return SkytraqLogStatusReplyId;
    case 0x76: return SkytraqTextReplyId;
    case 0x77: return SkytraqIdReplyId;
    default: return Acknowledged;
    }
}

// Whether the replies of a command came, and came whole.
DeviceStatus Replied(const SkytraqLink &link, const QByteArray &payload, bool query)
{
    // ReplyIds holds the first payload byte of each whole frame since the last send, so other
    // frames arriving do not count as the answer.
    if (!link.ReplyIds.contains(char(ExpectedReply(payload, query))))
        return DeviceError{DeviceErrorKind::NoAnswer, QString()};
    // Checked only once the expected id is there; the reply was still handled, so its values may
    // already be stored.
    if (link.ChecksumFailed)
        return DeviceError{DeviceErrorKind::Corrupt, QLatin1String(SkytraqChecksumErrorText)};
    return {};
}

// Only a port that failed or a stop ends a download's questions; a missing
// or damaged answer is asked for again.
bool Ends(const DeviceStatus &status)
{
    // False for success, NoAnswer and Corrupt, which the download's loops retry; true only for
    // Port or Cancelled.
    return !status && (status.error().Kind == DeviceErrorKind::Port || status.error().Kind == DeviceErrorKind::Cancelled);
}

// What the link has for the window: message lines and the panel's text.
void Pass(SkytraqLink &link, OperationContext &ctx)
{
    // takeLines empties the link's list, so each line reaches the messages once.
    for (const QString &line : link.takeLines())
        ctx.message(line);
    if (!link.PanelText.isEmpty())
        ctx.status(link.PanelText);
}

} // namespace

SkytraqDriver::SkytraqDriver(DevicePort &port)
    : m_port(port)
    , m_link(port)
{
    m_port.setBaudRate(StartBaudRate);
    m_port.setFlowControl(DeviceFlowControl::None);
    m_port.setDtr(false);
    m_port.setRts(false);
    m_port.setReceiveBufferSize(ReceiveBufferBytes);
}

void SkytraqDriver::startSession()
{
    m_link.FirmwareInfo.clear();
    // "NAVIN" stands as the ID until a checksum-good ID reply replaces it.
    m_link.IdString = QLatin1String(SessionIdText);
    m_link.LogStatus = SkytraqLogStatus();
    m_link.BytesReceived = 0;
}

void SkytraqDriver::setBytesShown(std::function<void(qint64 waiting, qint64 received)> shown)
{
    m_link.setBytesShown(std::move(shown));
}

void SkytraqDriver::useBaudRate(int baud)
{
    // The rate is remembered even if the port refuses it.
    m_baud = baud;
    m_port.setBaudRate(baud);
}

bool SkytraqDriver::waitFor(const OperationContext &ctx, int ms)
{
    // Returns whether the operation was cancelled, not whether the pause ran out, so a full pause
    // gives false.
    WaitUntil(ctx.clock(), [&ctx] { return ctx.cancelled(); }, ms);
    return ctx.cancelled();
}

DeviceStatus SkytraqDriver::command(OperationContext &ctx, const QByteArray &payload, bool query)
{
    DeviceConversation::OperationScope scope(m_link.conversation(), ctx);
    ctx.status(QString());
    if (!m_link.send(payload))
        return DeviceError{DeviceErrorKind::Port, m_port.errorText()};
    // A query receives at i = 0 and 1 at once, then at i = 2 after QueryPauseMs; a cancel during
    // that pause skips the third receive.
    for (int i = 0; i < (query ? 3 : 2); ++i) {
        if (i == 2 && waitFor(ctx, QueryPauseMs))
            break;
        m_link.receive();
        Pass(m_link, ctx);
    }
    // A cancel outweighs whatever replies came.
    if (ctx.cancelled())
        return CancelledError();
    return Replied(m_link, payload, query);
}

DeviceStatus SkytraqDriver::erase(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_link.conversation(), ctx);
    ctx.status(QString());
    if (!m_link.send(SkytraqClearLog()))
        return DeviceError{DeviceErrorKind::Port, m_port.errorText()};
    ctx.message(QLatin1String(ErasingText));
    for (int i = 0; i < 2; ++i) {
        m_link.receive();
        Pass(m_link, ctx);
    }
    if (ctx.cancelled())
        return CancelledError();
    return Replied(m_link, SkytraqClearLog(), false);
}

DeviceResult<SkytraqDownload> SkytraqDriver::download(OperationContext &ctx, bool miniHomer,
                                                      const std::function<void()> &commandStarts)
{
    DeviceConversation::OperationScope scope(m_link.conversation(), ctx);
    auto run = [&](const QByteArray &payload) {
        if (commandStarts)
            commandStarts();
        return command(ctx, payload, true);
    };

    // Success is judged by FirmwareInfo, not by run's status; only a checksum-good version reply
    // sets it. With Attempts = 4, attempts 0 to 3 each send and pause, and attempt 4 returns
    // NoAnswer.
    for (int attempt = 0; m_link.FirmwareInfo.size() < MinFirmwareText; ++attempt) {
        if (attempt == Attempts)
            return DeviceError{DeviceErrorKind::NoAnswer, QString::fromUtf8(FirmwareMissingText)};
        if (const DeviceStatus sent = run(SkytraqVersionQuery()); Ends(sent))
            return sent.error();
        if (waitFor(ctx, AttemptPauseMs))
            return CancelledError();
    }
    if (miniHomer) {
        if (const DeviceStatus sent = run(SkytraqQuery76()); Ends(sent))
            return sent.error();
        if (waitFor(ctx, IdPauseMs))
            return CancelledError();
        // Without clearing, the five-letter session default would already satisfy MinIdText and
        // skip the loop.
        m_link.IdString.clear();
        // Unlike the other two loops there is no pause between ID attempts, and running out only
        // marks the ID missing; the download goes on.
        for (int attempt = 0; m_link.IdString.size() < MinIdText; ++attempt) {
            if (attempt == Attempts) {
                ctx.status(QString::fromUtf8(IdMissingText));
                m_link.IdString = QLatin1String(NoIdText);
                break;
            }
            if (const DeviceStatus sent = run(SkytraqIdQuery()); Ends(sent))
                return sent.error();
        }
        if (waitFor(ctx, AttemptPauseMs))
            return CancelledError();
    }
    // Runs while SectorsLeft is negative; only a checksum-good status that parses is stored.
    for (int attempt = 0; m_link.LogStatus.SectorsLeft < 0; ++attempt) {
        if (attempt == Attempts)
            return DeviceError{DeviceErrorKind::NoAnswer, QString::fromUtf8(LogStatusMissingText)};
        if (const DeviceStatus sent = run(SkytraqLogStatusQuery()); Ends(sent))
            return sent.error();
        if (waitFor(ctx, AttemptPauseMs))
            return CancelledError();
    }

    SkytraqDownload out;
    out.SectorCount = SkytraqSectorCount(m_link.LogStatus);
    // Restarted so the shown count covers only the log bytes.
    m_link.BytesReceived = 0;
    ctx.status(QString());
    ctx.progress(0, out.SectorCount);
    // The callback runs before each sector, s counting from 1, so progress names the sector about
    // to be read.
    out.Read = m_link.readLog(out.SectorCount, [&](int sector) {
        Pass(m_link, ctx);
        ctx.progress(sector, out.SectorCount);
    });
    Pass(m_link, ctx);
    if (ctx.cancelled())
        return CancelledError();
    // A read error or a log checksum mismatch is not an error here; callers check Read.ReadError
    // and Read.ChecksumOk.
    return out;
}

DeviceResult<SkytraqFound> SkytraqDriver::search(OperationContext &ctx, const QList<int> &ports,
                                                 const std::function<bool(int port)> &selectPort,
                                                 const SkytraqSearchSteps &steps)
{
    DeviceConversation::OperationScope scope(m_link.conversation(), ctx);
    const DeviceResult<SkytraqFound> found = searchPorts(ctx, ports, selectPort, steps);
    // The port the search opened last is of no use without the chip.
    if (!found)
        m_port.close();
    return found;
}

DeviceResult<SkytraqFound> SkytraqDriver::searchPorts(OperationContext &ctx, const QList<int> &ports,
                                                      const std::function<bool(int port)> &selectPort,
                                                      const SkytraqSearchSteps &steps)
{
    // Reset so a find from an earlier search does not end this one.
    m_link.DeviceFound = false;
    for (const int port : ports) {
        // Closed before selectPort, so the port number can be changed.
        m_port.close();
        if (ctx.cancelled())
            return CancelledError();
        if (selectPort && !selectPort(port))
            continue;
        for (size_t r = 0; r < Rates.size(); ++r) {
            if (steps.trying)
                steps.trying(port, int(r));
            if (m_port.isOpen())
                m_port.purge();
            if (waitFor(ctx, SearchPauseMs))
                return CancelledError();
            // The rate is set before the close and reopen, so the new open uses it; m_baud keeps
            // the last rate tried.
            useBaudRate(Rates[r]);
            m_port.close();
            if (waitFor(ctx, SearchClosePauseMs))
                return CancelledError();
            if (!m_port.open())
                break;   // this port cannot be opened: the next one
            // The command's status is ignored: only DeviceFound, set by a checksum-good version
            // reply, decides, so a corrupt reply at a wrong rate is no find.
            command(ctx, SkytraqVersionQuery(), true);
            if (ctx.cancelled())
                return CancelledError();
            // Leaves the port open at this rate; RateIndex is r's position in Rates.
            if (m_link.DeviceFound)
                return SkytraqFound{port, int(r)};
            if (steps.missed)
                steps.missed();
            if (waitFor(ctx, SearchPauseMs))
                return CancelledError();
        }
    }
    return DeviceError{DeviceErrorKind::NoAnswer, QLatin1String(SkytraqNotFoundText)};
}
