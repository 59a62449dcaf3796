// The MTK logger's operations in the drivers' fault sweep.

#include "sweep.h"

#include "devices/mtksim.h"
#include "mainprogram/instruments/mtk/mtkdriver.h"
#include "mainprogram/instruments/mtk/mtklog.h"

namespace {

using namespace mtksim;

// One sector: a few fixes, the rest erased.
QByteArray Flash()
{
    QByteArray sector = SectorHeader(MtkFormatBasic);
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
    MtkSim sim;
    MtkDriver mtk;
};

struct Download : MtkRun {
    using MtkRun::MtkRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(mtk.download(ctx), [](const MtkDownload &d) { return d.RawLog; });
    }
};

struct Configure : MtkRun {
    using MtkRun::MtkRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(mtk.configure(ctx, MtkFormatBasic, QStringLiteral("5")));
    }
};

struct Erase : MtkRun {
    using MtkRun::MtkRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(mtk.erase(ctx)); }
};

// A command without an answer has failed 3 s after the last byte; the erase
// is given 40 s.
const sweep::Registrar registrar({
    sweep::Make<Download>("MtkDriver", "download", sweep::Limits(3000)),
    sweep::Make<Configure>("MtkDriver", "configure", sweep::Limits(3000)),
    sweep::Make<Erase>("MtkDriver", "erase", sweep::Limits(40000)),
});

} // namespace
