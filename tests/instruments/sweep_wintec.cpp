// The Wintec logger's operations in the drivers' fault sweep.

#include "sweep.h"

#include "devices/wintecsim.h"
#include "mainprogram/instruments/wintec/wintecdriver.h"

namespace {

using namespace wintecsim;

constexpr int MemoryStart = 0;
constexpr int MemoryEnd = 65536;
// A command whose answer has not come for 3 s has failed: the window's idle
// timer.
constexpr int IdleMs = 3000;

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

struct WintecRun : sweep::Run {
    // A WBT202 whose log runs over a block's end, or a WBT201 with one
    // short block.
    WintecRun(testkit::InstrumentLine &line, DevicePort &port, bool wbt201)
        : sim(line, Log(wbt201 ? 12 : 260), 1000, MemoryStart, MemoryEnd, wbt201)
        , wintec(port)
    {
    }
    WintecSim sim;
    WintecDriver wintec;
};

struct Download : WintecRun {
    Download(testkit::InstrumentLine &line, DevicePort &port) : WintecRun(line, port, false) {}
    sweep::Outcome run(OperationContext &ctx) override { return Digest(wintec.download(ctx)); }
};

struct DownloadWbt201 : WintecRun {
    DownloadWbt201(testkit::InstrumentLine &line, DevicePort &port) : WintecRun(line, port, true) {}
    sweep::Outcome run(OperationContext &ctx) override { return Digest(wintec.download(ctx)); }
};

struct Configure : WintecRun {
    Configure(testkit::InstrumentLine &line, DevicePort &port) : WintecRun(line, port, false) {}
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(wintec.configure(ctx, 5)); }
};

struct Erase : WintecRun {
    Erase(testkit::InstrumentLine &line, DevicePort &port) : WintecRun(line, port, false) {}
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(wintec.erase(ctx)); }
};

// The model texts carry no checksum: a changed letter goes unnoticed, but
// the log's blocks have one.
QByteArray Records(const QByteArray &digest)
{
    return digest.mid(digest.indexOf('|', digest.indexOf('|') + 1) + 1);
}

const sweep::Registrar registrar({
    sweep::Make<Download>("WintecDriver", "download", sweep::Limits(IdleMs).valuesUnchecked(Records),
                          "WBT202, two blocks"),
    sweep::Make<DownloadWbt201>("WintecDriver", "download", sweep::Limits(IdleMs).valuesUnchecked(Records),
                                "WBT201, one block"),
    sweep::Make<Configure>("WintecDriver", "configure", sweep::Limits(IdleMs)),
    sweep::Make<Erase>("WintecDriver", "erase", sweep::Limits(IdleMs)),
});

} // namespace
