// The MTK logger's operations in the drivers' fault sweep.

#include "sweep.h"

#include "devices/mtksim.h"
#include "mainprogram/instruments/mtk/mtkdriver.h"
#include "mainprogram/instruments/mtk/mtklog.h"

#include <cmath>

namespace {

using namespace mtksim;

// The rate the driver sets when it takes the port, and keeps.
constexpr int LineBaud = 57600;

// The log's fixes: both hemispheres, the poles' and the date line's
// neighbours, heights below the sea (a GNSS height under the geoid at the
// coast) up to the highest and lowest a fix may have, and midnight UTC
// passed. The record's fields are doubles and a float: they hold any of
// these.
struct Point {
    uint32_t Utc;
    double Lat, Lon;
    float Height;
};
const QList<Point> Table = {
    {mtksim::Utc(2024, 6, 1, 23, 59, 57), 47.5, 11.25, 800.25f},
    {mtksim::Utc(2024, 6, 1, 23, 59, 58), -33.9123457, -70.6234568, -35.75f},
    {mtksim::Utc(2024, 6, 1, 23, 59, 59), 89.9999999, 179.9999999, 20000.0f},
    {mtksim::Utc(2024, 6, 2, 0, 0, 0), -89.9999999, -179.9999999, -1000.0f},
    {mtksim::Utc(2024, 6, 2, 0, 0, 1), 0.0000123, -0.0000456, -0.25f},
    {mtksim::Utc(2024, 6, 2, 0, 0, 2), -0.5, 0.75, 12.0f},
};

// One sector: the table's fixes, the rest erased.
QByteArray Flash()
{
    QByteArray sector = SectorHeader(0x0000001F);
    for (const Point &p : Table)
        sector += FixRecord(p.Utc, p.Lat, p.Lon, p.Height);
    return Erased(sector);
}

// The present moment of the decoding, so that the digest does not depend on
// the day the test runs.
const rtl::TDateTime Now = rtl::EncodeDate(2024, 6, 3);

// The flash as read, then its fixes as the read-out decodes them, in the
// fields the file carries (a GNSS height alone, in whole metres; every fix
// valid) and the track each belongs to.
QByteArray DownloadDigest(const QByteArray &raw)
{
    std::vector<sweep::FileFix> fixes;
    for (const TMtkFix &f : MtkDecodeLog(raw, Now).Fixes)
        fixes.push_back({sweep::TimeMsOf(f.Time), sweep::E7OfRadians(f.Lat), sweep::E7OfRadians(f.Lon), true, 0, f.Alt,
                         "track " + QByteArray::number(f.Track)});
    return raw + '\n' + sweep::FileFixesDigest(fixes);
}

// The same from the table: seconds since 1970, degrees, the height rounded
// to the metre, one track.
QByteArray TableDigest(const QByteArray &flash)
{
    std::vector<sweep::FileFix> fixes;
    for (const Point &p : Table)
        fixes.push_back({1000 * qint64(p.Utc), qRound64(p.Lat * 1e7), qRound64(p.Lon * 1e7), true, 0,
                         int(std::lround(p.Height)), "track 1"});
    return flash + '\n' + sweep::FileFixesDigest(fixes);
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
        return sweep::Of(mtk.download(ctx), [](const MtkDownload &d) { return DownloadDigest(d.RawLog); });
    }
    // The whole flash (its one sector is in use) and the table's fixes.
    std::optional<sweep::Expected> expected() const override { return expect(TableDigest(sim.flash())); }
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
