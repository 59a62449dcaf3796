// The Wintec logger's operations in the drivers' fault sweep.

#include "sweep.h"

#include "devices/wintecsim.h"
#include "mainprogram/instruments/wintec/wintecdriver.h"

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

// `records` points of one track, a second apart.
QByteArray Log(int records)
{
    QByteArray log;
    for (int i = 0; i < records; ++i)
        log += Record(i == 0 ? 1 : 0, Packed(2024, 6, 1, 10, 0, i), 47.5 + i * 1e-5, 11.25, 800 + i);
    return log;
}

// The texts and the records, comparable between runs; a block whose
// checksum did not match makes the log incomplete. The texts go as hex, so
// that the records begin after the second bar.
sweep::Outcome Digest(const DeviceResult<WintecDownload> &got)
{
    return sweep::Of(
        got,
        [](const WintecDownload &d) {
            return d.Model.toLatin1().toHex() + '|' + d.SecondText.toLatin1().toHex() + '|' + d.Data;
        },
        [](const WintecDownload &d) { return d.BadBlocks > 0; });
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
    // The model texts and the log as the logger holds them.
    std::optional<sweep::Expected> expected() const override
    {
        return this->expect(this->sim.model().toHex() + '|' + WintecSim::secondText().toHex() + '|'
                            + Log(this->Records));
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
// the log's blocks have one.
QByteArray Records(const QByteArray &digest)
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
        .valuesUnchecked("the model texts and the addresses carry no checksum; the blocks do", Records)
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
