// The SkyTraq Venus logger's operations (NAVIN miniHomer, SkyTraq Venus
// 5/6) in the drivers' fault sweep.

#include "sweep.h"

#include "devices/skytraqsim.h"
#include "mainprogram/instruments/skytraq/skytraqdriver.h"
#include "mainprogram/instruments/skytraq/skytraqlog.h"
#include "mainprogram/instruments/skytraq/skytraqprotocol.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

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

// ---- The log's table

using skytraqsim::Ecef;
using skytraqsim::Geodetic;

// A log entry: a full fix (its week, time of week and position) or a
// compact one (steps of time and of the three coordinates), with a speed.
struct Entry {
    bool Full;
    int Week, TimeOfWeek;   // full: as logged; compact: seconds added
    Geodetic At;            // full
    int Dx, Dy, Dz;         // compact, metres
    int Speed;
};
// GPS week 268 of the chip's 10-bit count is the week from 26 May 2024 (a
// roll-over after the one of 1999); GPS time was 18 s ahead of UTC then.
// Beside the north pole and the date line, at the speed field's largest
// value, the steps at their limits (511 up, 512 down: up to near the
// highest height a fix may have); in the south-west below the ellipsoid, over midnight
// UTC and the GPS week's end (the compact fixes add to the time of week
// beyond it); beside the south pole on the date line's other side, near
// the lowest height, and in the north-east.
constexpr int Week = 268;
constexpr int WeekSeconds = 7 * 86400;
const QList<Entry> Table = {
    {true, Week, WeekSeconds - 20, {89.99, 179.99, 19400}, 0, 0, 0, 1023},
    {false, 0, 1, {}, 511, -512, 511, 0},
    {false, 0, 1, {}, -512, 511, -512, 1},
    {true, Week, WeekSeconds - 10, {-33.9123, -70.6234, -35}, 0, 0, 0, 12},
    {false, 0, 30, {}, -3, 2, -1, 15},
    {false, 0, 1, {}, 1, 1, 1, 16},
    {true, Week + 1, 30, {-89.99, -179.99, -999}, 0, 0, 0, 0},
    {true, Week + 1, 40, {47.5, 11.25, 800}, 0, 0, 0, 40},
};

// Two sectors: the table's entries, the rest erased.
QByteArray Flash()
{
    QByteArray log;
    for (const Entry &e : Table) {
        if (e.Full) {
            const Ecef c = skytraqsim::EcefOf(e.At);
            log += fullFix(e.Week, e.TimeOfWeek, c.X, c.Y, c.Z, e.Speed);
        } else {
            log += compactFix(e.TimeOfWeek, e.Dx, e.Dy, e.Dz, e.Speed);
        }
    }
    log.append(QByteArray(2 * SectorBytes - log.size(), char(0xFF)));
    return log;
}

// The present moment of the decoding, so that the digest does not depend on
// the day the test runs.
const rtl::TDateTime Now = rtl::EncodeDate(2024, 6, 3);

// Fixes in the fields the file carries: the height above the ellipsoid in
// whole metres (the window takes the geoid off), the speed, one track.
QByteArray FixesDigest(const QByteArray &log)
{
    std::vector<sweep::FileFix> fixes;
    for (const NavinFix &f : SkytraqDecodeLog(log, Now).Fixes)
        fixes.push_back({sweep::TimeMsOf(f.Time), sweep::E7OfRadians(f.Lat), sweep::E7OfRadians(f.Lon), true, 0,
                         int(std::lround(f.EllipsoidHeight)),
                         "track " + QByteArray::number(f.Track) + " speed " + QByteArray::number(f.Speed)});
    return sweep::FileFixesDigest(fixes);
}
// The same from the table.
QByteArray TableFixesDigest()
{
    const qint64 weekStart = QDateTime(QDate(2024, 5, 26), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    constexpr qint64 GpsAheadMs = 18000;
    std::vector<sweep::FileFix> fixes;
    Ecef at{};
    int week = 0, timeOfWeek = 0;
    for (const Entry &e : Table) {
        if (e.Full) {
            at = skytraqsim::EcefOf(e.At);
            week = e.Week;
            timeOfWeek = e.TimeOfWeek;
        } else {
            at = {at.X + e.Dx, at.Y + e.Dy, at.Z + e.Dz};
            timeOfWeek += e.TimeOfWeek;
        }
        const Geodetic g = skytraqsim::GeodeticOf(at);
        fixes.push_back({weekStart + (week - Week) * WeekSeconds * 1000LL + timeOfWeek * 1000LL - GpsAheadMs,
                         sweep::E7OfDegrees(g.LatDeg), sweep::E7OfDegrees(g.LonDeg), true, 0,
                         int(std::lround(g.Height)), "track 1 speed " + QByteArray::number(e.Speed)});
    }
    return sweep::FileFixesDigest(fixes);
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
// its firmware line and its fixes (the decoded fixes after them).
QByteArray DownloadDigest(const QByteArray &firmware, const QByteArray &id, const QByteArray &log,
                          const QByteArray &fixes)
{
    return firmware + '|' + id + '|' + log + '|' + fixes;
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
                                      d.Read.RawLog, FixesDigest(d.Read.RawLog));
            },
            [](const SkytraqDownload &d) { return d.Read.ReadError || !d.Read.ChecksumOk; });
    }
    // The two sectors in use, and the table's fixes.
    std::optional<sweep::Expected> expected() const override
    {
        return expect(DownloadDigest(SkytraqSim::versionText(), MiniHomer ? sim.Id : QByteArray(),
                                     sim.Flash.left(2 * SectorBytes), TableFixesDigest()));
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
