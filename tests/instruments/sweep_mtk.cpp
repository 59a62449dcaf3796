// The MTK logger's operations in the drivers' fault sweep.

#include "sweep.h"

#include "devices/mtksim.h"
#include "mainprogram/instruments/mtk/mtkdriver.h"
#include "mainprogram/instruments/mtk/mtklog.h"

namespace {

using namespace mtksim;

// The rate the driver sets when it takes the port, and keeps.
constexpr int LineBaud = 57600;

// One sector: a few fixes, the rest erased.
QByteArray Flash()
{
    QByteArray sector = SectorHeader(0x0000001F);
    const uint32_t t0 = Utc(2024, 6, 1, 10, 0, 0);
    for (int i = 0; i < 6; ++i)
        sector += FixRecord(t0 + uint32_t(i), 47.5 + i * 1e-4, 11.25, 800.0f + float(i));
    return Erased(sector);
}

struct MtkRun : sweep::Run {
    MtkRun(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line, Flash())
        , mtk(port)
    {
    }
    std::optional<sweep::Holdings> instrument() const override { return sim.holdings(); }
    // The chip as it is now with `changes` applied.
    sweep::Expected expect(const QByteArray &digest, const sweep::Holdings &changes = {}) const
    {
        sweep::Holdings after = sim.holdings();
        after.insert(changes);
        return {digest, after};
    }
    MtkSim sim;
    MtkDriver mtk;
};

struct Download : MtkRun {
    using MtkRun::MtkRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(mtk.download(ctx), [](const MtkDownload &d) { return d.RawLog; });
    }
    // The whole flash: its one sector is in use.
    std::optional<sweep::Expected> expected() const override { return expect(sim.flash()); }
};

struct Configure : MtkRun {
    using MtkRun::MtkRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(mtk.configure(ctx, 0x0000301F, QStringLiteral("5")));
    }
    std::optional<sweep::Expected> expected() const override
    {
        return expect({}, {{"format", "0000301F"}, {"interval", "50"}});
    }
};

struct Erase : MtkRun {
    using MtkRun::MtkRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(mtk.erase(ctx)); }
    std::optional<sweep::Expected> expected() const override { return expect({}, {{"log", "empty"}}); }
};

// The goodbye: the chip had its NMEA output switched off by a download.
struct RestoreOutput : MtkRun {
    RestoreOutput(testkit::InstrumentLine &line, DevicePort &port)
        : MtkRun(line, port)
    {
        sim.Output = "off";
    }
    sweep::Outcome run(OperationContext &) override { return sweep::Of(mtk.restoreOutput()); }
    std::optional<sweep::Holdings> instrument() const override
    {
        sweep::Holdings h = sim.holdings();
        h.insert("output", sim.Output);
        return h;
    }
    std::optional<sweep::Expected> expected() const override { return expect({}, {{"output", "default"}}); }
};

// One sentence, here the interval the chip acknowledges.
struct Send : MtkRun {
    using MtkRun::MtkRun;
    sweep::Outcome run(OperationContext &) override { return sweep::Of(mtk.send(QStringLiteral("$PMTK182,1,3,70"))); }
    std::optional<sweep::Expected> expected() const override { return expect({}, {{"interval", "70"}}); }
};

// A command without an answer has failed 3 s after the last byte; the erase
// is given 40 s.
const sweep::Registrar registrar({
    sweep::Make<Download>("MtkDriver", "download", sweep::Limits(MtkDriver::IdleMs).idleBaud(LineBaud)),
    sweep::Make<Configure>("MtkDriver", "configure", sweep::Limits(MtkDriver::IdleMs).idleBaud(LineBaud)),
    sweep::Make<Erase>("MtkDriver", "erase", sweep::Limits(MtkDriver::EraseIdleMs).idleBaud(LineBaud)),
    sweep::Make<RestoreOutput>("MtkDriver", "restoreOutput",
                               sweep::Limits(MtkDriver::IdleMs)
                                   .idleBaud(LineBaud)
                                   .sendsOnly("the goodbye before the port closes: the chip does not answer it")),
    sweep::Make<Send>("MtkDriver", "send",
                      sweep::Limits(MtkDriver::IdleMs)
                          .idleBaud(LineBaud)
                          .sendsOnly("one sentence written: its acknowledgement is the caller's to read")),
});

} // namespace
