// The SkyTraq Venus logger's operations (NAVIN miniHomer, SkyTraq Venus
// 5/6) in the drivers' fault sweep.

#include "sweep.h"

#include "devices/skytraqsim.h"
#include "mainprogram/instruments/skytraq/skytraqdriver.h"
#include "mainprogram/instruments/skytraq/skytraqprotocol.h"

namespace {

using namespace skytraqsim;

// The chip is polled: each receive gives up 432 ms after it started when
// its message is not complete (864 ms for a line it skips), a query is
// received twice, then after 50 ms once more. The download asks for the
// firmware and the log status four times each, 600 ms apart (the
// miniHomer's ID four times, after its 76 and 100 ms); a log sector ends
// 100 ms after its last byte.
constexpr int MessageMs = 432;
constexpr int SkipMs = 864;
constexpr int QueryPauseMs = 50;
constexpr int AttemptPauseMs = 600;
constexpr int Attempts = 4;
constexpr int IdPauseMs = 100;
constexpr int QueryQuietMs = 3 * MessageMs + QueryPauseMs;
constexpr int QueryStreamMs = 3 * SkipMs + QueryPauseMs;
// The auto search: 100 ms, the rate, 50 ms, the version query, and 100 ms
// after a rate without an answer.
constexpr int SearchPauseMs = 100;
constexpr int SearchClosePauseMs = 50;
const std::vector<int> Rates = {4800, 9600, 19200, 38400, 57600, 115200};

// Two sectors: a few fixes, the rest erased.
QByteArray Flash()
{
    QByteArray log = fullFix(252, 36000, 4251842, 725215, 4683404, 7);
    for (int i = 1; i < 6; ++i)
        log += compactFix(5, 3, -2, 1, 20 + i);
    log.append(QByteArray(2 * 4096 - log.size(), char(0xFF)));
    return log;
}

struct SkytraqRun : sweep::Run {
    SkytraqRun(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line)
        , chip(port)
    {
        sim.Flash = Flash();
        sim.SectorsLeft = 254;   // two sectors to read
        sim.TotalSectors = 255;
        sim.SectorSpacingMs = 5;
    }
    SkytraqSim sim;
    SkytraqDriver chip;
};

struct Command : SkytraqRun {
    using SkytraqRun::SkytraqRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        const DeviceStatus done = chip.command(ctx, SkytraqVersionQuery(), true);
        sweep::Outcome o = sweep::Of(done);
        if (o.Ok)
            o.Digest = chip.link().FirmwareInfo.toLatin1();
        return o;
    }
};

struct Erase : SkytraqRun {
    using SkytraqRun::SkytraqRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(chip.erase(ctx)); }
};

template <bool MiniHomer>
struct Download : SkytraqRun {
    using SkytraqRun::SkytraqRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        // A short sector or a log whose checksum does not match is what the
        // window reports instead of decoding it.
        return sweep::Of(
            chip.download(ctx, MiniHomer), [](const SkytraqDownload &d) { return d.Read.RawLog; },
            [](const SkytraqDownload &d) { return d.Read.ReadError || !d.Read.ChecksumOk; });
    }
};

struct Search : SkytraqRun {
    Search(testkit::InstrumentLine &line, DevicePort &port)
        : SkytraqRun(line, port)
    {
        sim.Baud = 57600;   // the chip talks at this rate only
        port.close();       // the search opens it
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(chip.search(ctx, {1}, [](int) { return true; }),
                         [](const SkytraqFound &f) { return QByteArray::number(f.Port) + ' ' + QByteArray::number(f.RateIndex); });
    }
};

// Once the chip falls silent, what the download still asks: the rest of one
// attempt and three more (of the log status, the longest run of them).
constexpr int DownloadQuietMs = Attempts * (QueryQuietMs + AttemptPauseMs);
constexpr int DownloadStreamMs = Attempts * (QueryStreamMs + AttemptPauseMs);
// The miniHomer's 76, then its four ID queries and the log status.
constexpr int MiniHomerQuietMs = QueryQuietMs + IdPauseMs + Attempts * QueryQuietMs + AttemptPauseMs + DownloadQuietMs;
constexpr int MiniHomerStreamMs =
    QueryStreamMs + IdPauseMs + Attempts * QueryStreamMs + AttemptPauseMs + DownloadStreamMs;
// Every rate, when the chip never answers.
const int SearchQuietMs = int(Rates.size()) * (2 * SearchPauseMs + SearchClosePauseMs + QueryQuietMs);
const int SearchStreamMs = int(Rates.size()) * (2 * SearchPauseMs + SearchClosePauseMs + QueryStreamMs);

const sweep::Registrar registrar({
    sweep::Make<Command>("SkytraqDriver", "command", sweep::Limits(QueryQuietMs, QueryStreamMs), "version query"),
    sweep::Make<Erase>("SkytraqDriver", "erase", sweep::Limits(2 * MessageMs, 2 * SkipMs)),
    sweep::Make<Download<false>>("SkytraqDriver", "download", sweep::Limits(DownloadQuietMs, DownloadStreamMs),
                                 "Venus"),
    sweep::Make<Download<true>>("SkytraqDriver", "download", sweep::Limits(MiniHomerQuietMs, MiniHomerStreamMs),
                                "miniHomer"),
    sweep::Make<Search>("SkytraqDriver", "search", sweep::Limits(SearchQuietMs, SearchStreamMs)),
});

} // namespace
