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
constexpr char ErasingText[] = "Erasing flash, please wait...";

// The operation of a driver call, for the link's waits to watch.
class Bound {
public:
    Bound(SkytraqLink &link, const OperationContext &ctx)
        : m_link(link)
        , m_outer(link.operation())
    {
        link.bind(&ctx);
    }
    ~Bound() { m_link.bind(m_outer); }
    Bound(const Bound &) = delete;
    Bound &operator=(const Bound &) = delete;

private:
    SkytraqLink &m_link;
    const OperationContext *m_outer;
};

// What the link has for the window: message lines and the panel's text.
void Pass(SkytraqLink &link, OperationContext &ctx)
{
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
}

bool SkytraqDriver::waitFor(const OperationContext &ctx, int ms)
{
    WaitUntil(ctx.clock(), [&ctx] { return ctx.cancelled(); }, ms);
    return ctx.cancelled();
}

DeviceStatus SkytraqDriver::command(OperationContext &ctx, const QByteArray &payload, bool query)
{
    Bound bound(m_link, ctx);
    ctx.status(QString());
    if (!m_link.send(payload))
        return DeviceError{DeviceErrorKind::Port, m_port.errorText()};
    for (int i = 0; i < (query ? 3 : 2); ++i) {
        if (i == 2 && waitFor(ctx, QueryPauseMs))
            break;
        m_link.receive();
        Pass(m_link, ctx);
    }
    if (ctx.cancelled())
        return CancelledError();
    return {};
}

DeviceStatus SkytraqDriver::erase(OperationContext &ctx)
{
    Bound bound(m_link, ctx);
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
    return {};
}

DeviceResult<SkytraqDownload> SkytraqDriver::download(OperationContext &ctx, bool miniHomer,
                                                      const std::function<void()> &commandStarts)
{
    Bound bound(m_link, ctx);
    auto run = [&](const QByteArray &payload) {
        if (commandStarts)
            commandStarts();
        return command(ctx, payload, true);
    };

    for (int attempt = 0; m_link.FirmwareInfo.size() < MinFirmwareText; ++attempt) {
        if (attempt == Attempts)
            return DeviceError{DeviceErrorKind::NoAnswer, QString::fromUtf8(FirmwareMissingText)};
        if (const DeviceStatus sent = run(SkytraqVersionQuery()); !sent)
            return sent.error();
        if (waitFor(ctx, AttemptPauseMs))
            return CancelledError();
    }
    if (miniHomer) {
        if (const DeviceStatus sent = run(SkytraqQuery76()); !sent)
            return sent.error();
        if (waitFor(ctx, IdPauseMs))
            return CancelledError();
        m_link.IdString.clear();
        for (int attempt = 0; m_link.IdString.size() < MinIdText; ++attempt) {
            if (attempt == Attempts) {
                ctx.status(QString::fromUtf8(IdMissingText));
                m_link.IdString = QLatin1String(NoIdText);
                break;
            }
            if (const DeviceStatus sent = run(SkytraqIdQuery()); !sent)
                return sent.error();
        }
        if (waitFor(ctx, AttemptPauseMs))
            return CancelledError();
    }
    for (int attempt = 0; m_link.LogStatus.SectorsLeft < 0; ++attempt) {
        if (attempt == Attempts)
            return DeviceError{DeviceErrorKind::NoAnswer, QString::fromUtf8(LogStatusMissingText)};
        if (const DeviceStatus sent = run(SkytraqLogStatusQuery()); !sent)
            return sent.error();
        if (waitFor(ctx, AttemptPauseMs))
            return CancelledError();
    }

    SkytraqDownload out;
    out.SectorCount = SkytraqSectorCount(m_link.LogStatus);
    m_link.BytesReceived = 0;
    ctx.status(QString());
    ctx.progress(0, out.SectorCount);
    out.Read = m_link.readLog(out.SectorCount, [&](int sector) {
        Pass(m_link, ctx);
        ctx.progress(sector, out.SectorCount);
    });
    Pass(m_link, ctx);
    if (ctx.cancelled())
        return CancelledError();
    return out;
}
