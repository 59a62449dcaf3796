// The SkyTraq Venus logger's operations (NAVIN miniHomer, SkyTraq Venus
// 5/6) in the drivers' fault sweep.

#include "sweep.h"

#include "devices/skytraqsim.h"
#include "mainprogram/instruments/skytraq/skytraqdriver.h"
#include "mainprogram/instruments/skytraq/skytraqprotocol.h"

#include <algorithm>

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
// The rate the chip of the search talks at.
constexpr int ChipBaud = 57600;

constexpr int SectorBytes = 4096;

// Two sectors: a few fixes, the rest erased.
QByteArray Flash()
{
    QByteArray log = fullFix(252, 36000, 4251842, 725215, 4683404, 7);
    for (int i = 1; i < 6; ++i)
        log += compactFix(5, 3, -2, 1, 20 + i);
    log.append(QByteArray(2 * SectorBytes - log.size(), char(0xFF)));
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
    std::optional<sweep::Holdings> instrument() const override { return sim.holdings(); }
    // The chip as it is now with `changes` applied.
    sweep::Expected expect(const QByteArray &digest, const sweep::Holdings &changes = {}) const
    {
        sweep::Holdings after = sim.holdings();
        after.insert(changes);
        return {digest, after};
    }
    SkytraqSim sim;
    SkytraqDriver chip;
};

struct VersionQuery : SkytraqRun {
    using SkytraqRun::SkytraqRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        sweep::Outcome o = sweep::Of(chip.command(ctx, SkytraqVersionQuery(), true));
        if (o.Ok)
            o.Digest = chip.link().FirmwareInfo.toLatin1();
        return o;
    }
    std::optional<sweep::Expected> expected() const override { return expect(SkytraqSim::versionText()); }
};

// "115200": the chip moves to that rate after its acknowledgement; the
// open port keeps its own until it is opened again.
struct SpeedChange : SkytraqRun {
    SpeedChange(testkit::InstrumentLine &line, DevicePort &port)
        : SkytraqRun(line, port)
    {
        sim.Baud = SkytraqDriver::StartBaudRate;
    }
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(chip.command(ctx, SkytraqSet115200(), false)); }
    std::optional<sweep::Expected> expected() const override { return expect({}, {{"baud", "115200"}}); }
};

// "Logger einstellen": every 7 s, logging off.
struct LogSettings : SkytraqRun {
    using SkytraqRun::SkytraqRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(chip.command(ctx, SkytraqLogConfig(7, false), false));
    }
    std::optional<sweep::Expected> expected() const override
    {
        return expect({}, {{"log interval", "7"}, {"logging", "off"}});
    }
};

struct Erase : SkytraqRun {
    using SkytraqRun::SkytraqRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(chip.erase(ctx)); }
    std::optional<sweep::Expected> expected() const override { return expect({}, {{"log", "empty"}}); }
};

// The firmware text, the ID and the log as read: the IGC file's A record,
// its firmware line and its fixes.
QByteArray DownloadDigest(const QByteArray &firmware, const QByteArray &id, const QByteArray &log)
{
    return firmware + '|' + id + '|' + log;
}

template <bool MiniHomer>
struct Download : SkytraqRun {
    using SkytraqRun::SkytraqRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        // A short sector or a log whose checksum does not match is what the
        // window reports instead of decoding it.
        return sweep::Of(
            chip.download(ctx, MiniHomer),
            [this](const SkytraqDownload &d) {
                return DownloadDigest(chip.link().FirmwareInfo.toLatin1(), chip.link().IdString.toLatin1(),
                                      d.Read.RawLog);
            },
            [](const SkytraqDownload &d) { return d.Read.ReadError || !d.Read.ChecksumOk; });
    }
    // The two sectors in use.
    std::optional<sweep::Expected> expected() const override
    {
        return expect(DownloadDigest(SkytraqSim::versionText(), MiniHomer ? sim.Id : QByteArray(),
                                     sim.Flash.left(2 * SectorBytes)));
    }
};

struct Search : SkytraqRun {
    Search(testkit::InstrumentLine &line, DevicePort &port)
        : SkytraqRun(line, port)
    {
        sim.Baud = ChipBaud;   // the chip talks at this rate only
        port.close();          // the search opens it
    }
    static QByteArray digest(int port, int rateIndex)
    {
        return QByteArray::number(port) + ' ' + QByteArray::number(rateIndex);
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(chip.search(ctx, {1}, [](int) { return true; }),
                         [](const SkytraqFound &f) { return digest(f.Port, f.RateIndex); });
    }
    std::optional<sweep::Expected> expected() const override
    {
        return expect(digest(1, int(std::find(Rates.begin(), Rates.end(), ChipBaud) - Rates.begin())));
    }
};

// Once the chip falls silent, what the download still asks: the rest of the
// attempt under way (its receives and the pause after it) and four more (of
// the log status, the longest run of them).
constexpr int DownloadQuietMs = (Attempts + 1) * (QueryQuietMs + AttemptPauseMs);
constexpr int DownloadStreamMs = (Attempts + 1) * (QueryStreamMs + AttemptPauseMs);
// The miniHomer's 76, then its four ID queries and the log status.
constexpr int MiniHomerQuietMs = QueryQuietMs + IdPauseMs + Attempts * QueryQuietMs + AttemptPauseMs + DownloadQuietMs;
constexpr int MiniHomerStreamMs =
    QueryStreamMs + IdPauseMs + Attempts * QueryStreamMs + AttemptPauseMs + DownloadStreamMs;
// Every rate, when the chip never answers.
const int SearchQuietMs = int(Rates.size()) * (2 * SearchPauseMs + SearchClosePauseMs + QueryQuietMs);
const int SearchStreamMs = int(Rates.size()) * (2 * SearchPauseMs + SearchClosePauseMs + QueryStreamMs);

// What a query's result is made of is its reply, and a log's its sectors
// and their checksum: the acknowledgements before them carry nothing, and
// the miniHomer's 76 is answered with a text nobody uses.
bool QueryAck(const QByteArray &answer)
{
    return answer.startsWith("ack ") || answer == "reply 76";
}
constexpr char QueryAckReason[] = "a query's result is its reply, a log's its sectors and their checksum; the "
                                  "acknowledgements carry nothing, and the answer to the miniHomer's 76 is not used";

const sweep::Registrar registrar({
    sweep::Make<VersionQuery>("SkytraqDriver", "command",
                              sweep::Limits(QueryQuietMs, QueryStreamMs)
                                  .idleBaud(SkytraqDriver::StartBaudRate)
                                  .mayGoWithout(QueryAckReason, QueryAck),
                              "version query"),
    sweep::Make<SpeedChange>("SkytraqDriver", "command",
                             sweep::Limits(2 * MessageMs, 2 * SkipMs).idleBaud(SkytraqDriver::StartBaudRate),
                             "115200"),
    sweep::Make<LogSettings>("SkytraqDriver", "command",
                             sweep::Limits(2 * MessageMs, 2 * SkipMs).idleBaud(SkytraqDriver::StartBaudRate),
                             "log settings"),
    sweep::Make<Erase>("SkytraqDriver", "erase",
                       sweep::Limits(2 * MessageMs, 2 * SkipMs).idleBaud(SkytraqDriver::StartBaudRate)),
    sweep::Make<Download<false>>("SkytraqDriver", "download",
                                 sweep::Limits(DownloadQuietMs, DownloadStreamMs)
                                     .idleBaud(SkytraqDriver::StartBaudRate)
                                     .mayGoWithout(QueryAckReason, QueryAck),
                                 "Venus"),
    sweep::Make<Download<true>>("SkytraqDriver", "download",
                                sweep::Limits(MiniHomerQuietMs, MiniHomerStreamMs)
                                    .idleBaud(SkytraqDriver::StartBaudRate)
                                    .mayGoWithout(QueryAckReason, QueryAck),
                                "miniHomer"),
    // Found, the port stays open at the chip's rate; otherwise the search
    // leaves it closed.
    sweep::Make<Search>("SkytraqDriver", "search",
                        sweep::Limits(SearchQuietMs, SearchStreamMs)
                            .idleBaud(ChipBaud)
                            .mayGoWithout(QueryAckReason, QueryAck)),
});

} // namespace
