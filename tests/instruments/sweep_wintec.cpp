// The Wintec logger's operations in the drivers' fault sweep.

#include "sweep.h"

#include "devices/wintecsim.h"
#include "mainprogram/instruments/wintec/wintecdriver.h"
#include "mainprogram/instruments/wintec/wintecmemory.h"

#include <QDateTime>

namespace {

using namespace wintecsim;

constexpr int MemoryStart = 0;
constexpr int MemoryEnd = 65536;
constexpr int LogStart = 1000;
// A command whose answer has not come for 3 s has failed: the window's idle
// timer.
constexpr int IdleMs = 3000;
// The line's speed, set by the driver and kept.
constexpr int LineBaud = 57600;

// The log's table: `records` points a second apart from 23:59:50 UTC on
// 31 December 2023 (over midnight and into the new year), the first half
// a track in the south-west sinking below the sea, the second half a
// track of its own in the north-east; the second and third points beside
// the poles and the date line, at the highest and the lowest height a fix
// may have. The record's fields (signed, 1e-7 degree and whole metres of
// 16 bits) hold all of these.
struct Point {
    bool NewTrack;
    QDateTime Time;
    double Lat, Lon;
    int Alt;
};
std::vector<Point> Table(int records)
{
    const QDateTime start(QDate(2023, 12, 31), QTime(23, 59, 50), Qt::UTC);
    std::vector<Point> points;
    for (int i = 0; i < records; ++i) {
        const bool south = i < records / 2;
        Point p{i == 0 || i == records / 2, start.addSecs(i), south ? -33.5 - i * 1e-5 : 47.5 + i * 1e-5,
                south ? -70.25 - i * 1e-6 : 11.25 + i * 1e-6, south ? -3 * i : 800 + 3 * i};
        if (i == 1)
            p = {false, p.Time, 89.9999999, 179.9999999, 20000};
        else if (i == 2)
            p = {false, p.Time, -89.9999999, -179.9999999, -1000};
        points.push_back(p);
    }
    return points;
}
QByteArray Log(int records)
{
    QByteArray log;
    for (const Point &p : Table(records)) {
        const QDate d = p.Time.date();
        const QTime t = p.Time.time();
        log += Record(p.NewTrack ? 1 : 0, Packed(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()), p.Lat,
                      p.Lon, p.Alt);
    }
    return log;
}

// The present moment of the decoding, so that the digest does not depend on
// the day the test runs.
const rtl::TDateTime Now = rtl::EncodeDate(2024, 6, 2);

// The fixes as the file carries them, after the points left out and the
// impossible dates reported.
QByteArray FixesDigest(int dropped, int reported, const std::vector<sweep::FileFix> &fixes)
{
    return "dropped " + QByteArray::number(dropped) + ", reported " + QByteArray::number(reported) + '\n'
           + sweep::FileFixesDigest(fixes);
}

// The texts and the decoded fixes, comparable between runs; a block whose
// checksum did not match makes the log incomplete. The texts go as hex, so
// that the fixes begin after the second bar.
sweep::Outcome Digest(const DeviceResult<WintecDownload> &got)
{
    return sweep::Of(
        got,
        [](const WintecDownload &d) {
            const WintecDecodeResult r = WintecDecode(d.Data, d.Plan.RecordCount(), Now);
            std::vector<sweep::FileFix> fixes;
            for (const TWintecFix &f : r.Fixes)
                fixes.push_back({sweep::TimeMsOf(f.Time), sweep::E7OfRadians(f.Lat), sweep::E7OfRadians(f.Lon), true,
                                 f.PressureAlt, f.GnssAlt, "track " + QByteArray::number(f.Track)});
            return d.Model.toLatin1().toHex() + '|' + d.SecondText.toLatin1().toHex() + '|'
                   + FixesDigest(r.Dropped, int(r.Reports.size()), fixes);
        },
        [](const WintecDownload &d) { return d.BadBlocks > 0; });
}

// The same from the table: positions in the record's 1e-7 degree, no
// pressure altitude (the loggers measure none), a track counted at each
// point that starts one.
QByteArray TableDigest(int records)
{
    std::vector<sweep::FileFix> fixes;
    int track = 0;
    for (const Point &p : Table(records)) {
        track += p.NewTrack;
        fixes.push_back({p.Time.toMSecsSinceEpoch(), qRound64(p.Lat * 1e7), qRound64(p.Lon * 1e7), true, 0, p.Alt,
                         "track " + QByteArray::number(track)});
    }
    return FixesDigest(0, 0, fixes);
}

// A WBT202 whose log runs over a block's end, or a WBT201 with one short
// block.
template <bool Wbt201>
struct WintecRun : sweep::Run {
    static constexpr int Records = Wbt201 ? 12 : 260;
    WintecRun(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line, Log(Records), LogStart, MemoryStart, MemoryEnd, Wbt201)
        , wintec(port)
    {
    }
    std::optional<sweep::Holdings> instrument() const override { return sim.holdings(); }
    // The logger as it is now with `changes` applied.
    sweep::Expected expect(const QByteArray &digest, const sweep::Holdings &changes = {}) const
    {
        sweep::Holdings after = sim.holdings();
        after.insert(changes);
        return {digest, after};
    }
    WintecSim sim;
    WintecDriver wintec;
};

template <bool Wbt201>
struct Download : WintecRun<Wbt201> {
    using WintecRun<Wbt201>::WintecRun;
    sweep::Outcome run(OperationContext &ctx) override { return Digest(this->wintec.download(ctx)); }
    // The model texts and the log's points as the logger holds them.
    std::optional<sweep::Expected> expected() const override
    {
        return this->expect(this->sim.model().toHex() + '|' + WintecSim::secondText().toHex() + '|'
                            + TableDigest(this->Records));
    }
};

struct Configure : WintecRun<false> {
    using WintecRun::WintecRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(wintec.configure(ctx, 5)); }
    std::optional<sweep::Expected> expected() const override
    {
        return expect({}, {{"setting 01", "3"}, {"setting 13", "5"}, {"setting 02", "0"}});
    }
};

struct Erase : WintecRun<false> {
    using WintecRun::WintecRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(wintec.erase(ctx)); }
    std::optional<sweep::Expected> expected() const override { return expect({}, {{"log", "empty"}}); }
};

// One command line, here the interval.
struct Send : WintecRun<false> {
    using WintecRun::WintecRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(wintec.send(ctx, QStringLiteral("@AL,06,13,7")));
    }
    std::optional<sweep::Expected> expected() const override { return expect({}, {{"setting 13", "7"}}); }
};

// The model texts carry no checksum: a changed letter goes unnoticed, but
// the log's blocks have one: the fixes must stay.
QByteArray Fixes(const QByteArray &digest)
{
    return digest.mid(digest.indexOf('|', digest.indexOf('|') + 1) + 1);
}

// A block not whole by its time at the line's speed plus the idle time
// after its request is none: other talkers' noise, which no filter can tell
// from a block's bytes, keeps the line busy at most so long.
constexpr int BlockMs = IdleMs + 4096 * 10 * 1000 / LineBaud;

sweep::Limits DownloadLimits()
{
    return sweep::Limits(IdleMs, BlockMs)
        .idleBaud(LineBaud)
        .valuesUnchecked("the model texts and the addresses carry no checksum; the blocks do", Fixes)
        .mayGoWithout("a model other than the WBT201 ends its log with the last block's bytes: its checksum line, "
                      "when it comes, is checked, and the log is whole without it",
                      [](const QByteArray &answer) { return answer.endsWith(" checksum"); });
}

const sweep::Registrar registrar({
    sweep::Make<Download<false>>("WintecDriver", "download", DownloadLimits(), "WBT202, two blocks"),
    sweep::Make<Download<true>>("WintecDriver", "download", DownloadLimits(), "WBT201, one block"),
    sweep::Make<Configure>("WintecDriver", "configure",
                           sweep::Limits(IdleMs).idleBaud(LineBaud).sendsOnly(
                               "the logger does not answer the interval lines")),
    sweep::Make<Erase>("WintecDriver", "erase", sweep::Limits(IdleMs).idleBaud(LineBaud)),
    sweep::Make<Send>("WintecDriver", "send",
                      sweep::Limits(IdleMs).idleBaud(LineBaud).sendsOnly(
                          "one line written: its answer is the caller's to read")),
});

} // namespace
