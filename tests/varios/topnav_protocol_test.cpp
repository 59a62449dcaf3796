// The TopNavigator / XC-Trainer transfer without a window: header, records,
// the faults that are reported and the limits.

#include "fakeclock.h"
#include "instrumentline.h"
#include "nmeatalker.h"
#include "mainprogram/instruments/aircotec/topnavdriver.h"
#include "mainprogram/instruments/aircotec/topnavprotocol.h"
#include "mainprogram/instruments/memoryport.h"
#include "tests/varios/sims/topnavsim.h"

#include <QDateTime>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

QDateTime Utc(rtl::TDateTime t)
{
    int y, mo, d, h, mi, s, ms;
    rtl::DecodeDateTime(t, y, mo, d, h, mi, s, ms);
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

std::vector<TopNavProblem> Problems(const TopNavTransfer &t)
{
    std::vector<TopNavProblem> p;
    for (const TopNavReport &r : t.Reports)
        p.push_back(r.Problem);
    return p;
}

} // namespace

TEST(TopNavHeader, ModelFirmwareStartAndFields)
{
    TopNavHeader h;
    ASSERT_TRUE(ParseTopNavHeader("@xc16041A2B001108030915300100030520068", h));
    EXPECT_TRUE(h.ChecksumOk);
    EXPECT_EQ(TopNavModelText(h), QStringLiteral("XC-Trainer FirmwareVersion: v1.6-04 SerNr. 6699"));
    EXPECT_EQ(Utc(h.Start), QDateTime(QDate(2011, 8, 3), QTime(9, 15, 30), Qt::UTC));
    EXPECT_EQ(h.Datum, 1);
    EXPECT_EQ(h.Announced, 3);
    EXPECT_EQ(h.Interval, 5);
    EXPECT_EQ(h.AltitudeKind, TopNavAltitudeKind::Both);

    TopNavHeader tn;
    ASSERT_TRUE(ParseTopNavHeader("@tn16041A2B001108030915300100030520069", tn));
    EXPECT_TRUE(tn.ChecksumOk);
    EXPECT_EQ(TopNavModelText(tn), QStringLiteral("TopNavigator FirmwareVersion: v1.604 SerNr. 6699"));
    // The same header with the XC-Trainer's checksum.
    ASSERT_TRUE(ParseTopNavHeader("@tn16041A2B001108030915300100030520068", tn));
    EXPECT_FALSE(tn.ChecksumOk);

    // Not a header of this mode: length, model, impossible date.
    for (const QByteArray &bad : {QByteArray("@xc16041A2B00110803091530010003052006"),
                                  QByteArray("@XC16041A2B001108030915300100030520068"),
                                  QByteArray("@xc16041A2B001113030915300100030520068")})
        EXPECT_FALSE(ParseTopNavHeader(bad, h)) << bad.constData();
    // Any altitude kind but 1 and 2 is barometric.
    ASSERT_TRUE(ParseTopNavHeader("@xc16041A2B001108030915300100030579068", h));
    EXPECT_EQ(h.AltitudeKind, TopNavAltitudeKind::Barometric);
}

TEST(TopNavFields, HexDigitsAndSignedDegrees)
{
    EXPECT_EQ(HexDigitValue('a'), 10);
    EXPECT_EQ(HexDigitValue('F'), 15);
    EXPECT_EQ(HexDigitValue('g'), 255);
    EXPECT_NEAR(TopNavDegrees("800000"), -349.525333, 1e-6);
    EXPECT_EQ(TopNavDegrees("000000"), 0.0);
    EXPECT_DOUBLE_EQ(TopNavDegrees("FFFFFF"), -1.0 / 24000);
    EXPECT_DOUBLE_EQ(TopNavDegrees("116520"), 47.5);
    EXPECT_DOUBLE_EQ(TopNavDegrees("fbe150"), -11.25);
}

TEST(TopNavTransfer, DecodesRecordsAfterNoise)
{
    const QByteArray transfer = "\x11garbage\r\n@xc16041A2B001108030915300100030520068\r\n"
                                "0001000003116520FBE15006B80A\r\n"
                                + topnavsim::RecordLine({2, 5, 0x82, 1140003, -270005, 1721, 0}, false)
                                + topnavsim::RecordLine({3, 10, 0x00, 1140006, -270010, 1722, 1799}, true) + "0001";
    const TopNavTransfer t = DecodeTopNavTransfer(transfer);
    ASSERT_EQ(t.Status, TopNavStatus::Decoded);
    EXPECT_TRUE(t.Reports.empty());
    EXPECT_EQ(t.Rest, "0001");
    ASSERT_EQ(t.Fixes.size(), 3u);
    const TDownloadedFix &f = t.Fixes[0];
    EXPECT_EQ(f.Number, 1);
    EXPECT_DOUBLE_EQ(f.Lat, 47.5);
    EXPECT_DOUBLE_EQ(f.Lon, -11.25);
    EXPECT_EQ(f.Alt, 1720);
    EXPECT_EQ(f.GpsAlt, 0);
    EXPECT_EQ(f.Flags, 0x03);
    EXPECT_EQ(Utc(t.Fixes[1].Time), QDateTime(QDate(2011, 8, 3), QTime(9, 15, 35), Qt::UTC));
    EXPECT_EQ(t.Fixes[1].Flags, 0x82);
    // The long form carries the GPS altitude.
    EXPECT_EQ(t.Fixes[2].Alt, 1722);
    EXPECT_EQ(t.Fixes[2].GpsAlt, 1799);

    // GPS altitudes only.
    topnavsim::Options gps;
    gps.AltitudeKind = '1';
    const TopNavTransfer g = DecodeTopNavTransfer(topnavsim::Transfer(gps, topnavsim::MakeTrack(2, 5)));
    ASSERT_EQ(g.Fixes.size(), 2u);
    EXPECT_EQ(g.Fixes[0].Alt, 0);
    EXPECT_EQ(g.Fixes[0].GpsAlt, 1720);
}

// A fix that no fix on the earth can be is left out and counted; the
// records around it keep their numbers and times, nothing is reported about
// them, and the transfer that brought it is whole.
TEST(TopNavTransfer, ImpossibleFixesAreLeftOutAndCounted)
{
    const rtl::TDateTime now = rtl::EncodeDate(2024, 6, 1);
    const struct {
        const char *what;
        int lat;
        int altitude;
        int gpsAltitude;
    } cases[] = {
        {"beyond the pole", 100 * 24000, 1720, 1750},
        {"30000 m up", 1140000, 30000, 1750},
        {"its GPS altitude 30000 m up", 1140000, 1720, 30000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        topnavsim::Options o;
        o.LongRecords = true;
        std::vector<topnavsim::Fix> track = topnavsim::MakeTrack(5, o.Interval);
        track[2].Lat = c.lat;
        track[2].Altitude = c.altitude;
        track[2].GpsAltitude = c.gpsAltitude;
        const TopNavTransfer t = DecodeTopNavTransfer(topnavsim::Transfer(o, track), now);
        EXPECT_TRUE(t.Reports.empty());
        EXPECT_EQ(t.Dropped, 1);
        ASSERT_EQ(t.Fixes.size(), 4u);
        EXPECT_EQ(t.Fixes[2].Number, 4);
        EXPECT_TRUE(t.Whole());
    }
    // A computer whose clock is two days behind the flight keeps its fixes:
    // the clock is no bound of a fix's time.
    topnavsim::Options o;
    const TopNavTransfer t = DecodeTopNavTransfer(topnavsim::Transfer(o, topnavsim::MakeTrack(3, o.Interval)),
                                                  rtl::EncodeDate(2011, 8, 1));
    EXPECT_EQ(t.Dropped, 0);
    EXPECT_EQ(t.Fixes.size(), 3u);
    EXPECT_TRUE(DecodeTopNavTransfer(topnavsim::Transfer(o, topnavsim::MakeTrack(3, o.Interval)), now).Whole());
}

TEST(TopNavTransfer, ReportsFaultsAndKeepsTheData)
{
    topnavsim::Options o;
    o.BadHeaderChecksum = true;
    o.SkipIntervalAt = 3;
    o.BadChecksumAt = 5;
    o.ShortRecordAt = 7;
    std::vector<topnavsim::Fix> track = topnavsim::MakeTrack(10, 5);
    track[8].Record = 42;
    const TopNavTransfer t = DecodeTopNavTransfer(topnavsim::Transfer(o, track));
    ASSERT_EQ(t.Status, TopNavStatus::Decoded);
    // The short record is left out; the fix numbers run on.
    ASSERT_EQ(t.Fixes.size(), 9u);
    std::vector<TopNavProblem> expected = {TopNavProblem::HeaderChecksum};
    for (int i = 3; i < 10; ++i) {
        if (i == 7) {
            expected.push_back(TopNavProblem::RecordLength);
            continue;
        }
        if (i == 5)
            expected.push_back(TopNavProblem::RecordChecksum);
        if (i >= 7)   // the count of fixes runs one behind the records
            expected.push_back(TopNavProblem::RecordNumber);
        expected.push_back(TopNavProblem::TimeStamp);
    }
    EXPECT_EQ(Problems(t), expected);
    // A skipped interval keeps its own time.
    EXPECT_EQ(Utc(t.Fixes[3].Time), QDateTime(QDate(2011, 8, 3), QTime(9, 15, 30 + 20), Qt::UTC));
    EXPECT_EQ(TopNavProblemText(TopNavProblem::RecordLength), QStringLiteral("Recordlänge im Position-Record"));
}

TEST(TopNavTransfer, RefusesWhatIsNoTransferAndKeepsToItsCapacity)
{
    EXPECT_EQ(DecodeTopNavTransfer("no header here\r\n").Status, TopNavStatus::NoData);
    const TopNavTransfer bad = DecodeTopNavTransfer("@xx\r\n0001\r\n");
    EXPECT_EQ(bad.Status, TopNavStatus::BadHeader);
    EXPECT_EQ(bad.Rest, "0001\r\n");

    // Four hex digits announce at most 0xFFFF; other characters count 255
    // each and announce more than the list holds.
    EXPECT_EQ(DecodeTopNavTransfer(TopNavWithChecksum("@xc16041A2B0011080309153001FFFF05200") + "\r\n").Header.Announced,
              0xFFFF);
    EXPECT_EQ(DecodeTopNavTransfer(TopNavWithChecksum("@xc16041A2B0011080309153001ZZZZ05200") + "\r\n").Status,
              TopNavStatus::TooManyAnnounced);

    // No points announced: the records still decode.
    topnavsim::Options none;
    none.AnnouncedOverride = 0;
    EXPECT_EQ(DecodeTopNavTransfer(topnavsim::Transfer(none, topnavsim::MakeTrack(4, 5))).Fixes.size(), 4u);

    // More records than the list holds: the rest is dropped and reported once.
    std::vector<topnavsim::Fix> big = topnavsim::MakeTrack(TopNavCapacity + 3, 1);
    for (topnavsim::Fix &f : big)
        f.Altitude = f.GpsAltitude = 1720;   // a long day, but on the ground
    const TopNavTransfer t = DecodeTopNavTransfer(topnavsim::Transfer(topnavsim::Options(), big));
    EXPECT_EQ(t.Fixes.size(), size_t(TopNavCapacity));
    const std::vector<TopNavProblem> p = Problems(t);
    EXPECT_EQ(std::count(p.begin(), p.end(), TopNavProblem::TooManyRecords), 1);
}

// The driver on an in-memory port in virtual time: a transfer taken until
// the line is quiet, nothing at all, a corrupt header, a pulled cable, a
// stop; what follows the last line end waits for the next transfer.
TEST(TopNavDriver, TakesTransfersUntilTheLineIsQuiet)
{
    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    pair.program.open();
    testkit::MemoryInstrumentLine line(pair.instrument);
    TopNavDriver driver(pair.program);
    OperationContext ctx;
    topnavsim::Options options;
    const QByteArray transfer = topnavsim::Transfer(options, topnavsim::MakeTrack(12, options.Interval));

    // Nothing comes: no transfer.
    const DeviceResult<TopNavReceived> none = driver.receive(ctx, {});
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().Kind, DeviceErrorKind::NoAnswer);

    // A transfer in pieces, with a cut record at its end.
    topnavsim::SendTransfer(line, transfer + "0001", 50, 20);
    qint64 buffered = 0;
    const qint64 t0 = clock.nowMs();
    const DeviceResult<TopNavReceived> r = driver.receive(ctx, [&](const QByteArray &, qint64 b) { buffered = b; });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->Transfer.Status, TopNavStatus::Decoded);
    EXPECT_EQ(r->Transfer.Fixes.size(), 12u);
    EXPECT_EQ(buffered, transfer.size() + 4);
    EXPECT_EQ(driver.buffer(), QByteArray("0001"));
    EXPECT_GE(clock.nowMs() - t0, TopNavQuietMs);

    // A corrupt header: no transfer of this mode.
    line.send("@zz1604" + QByteArray(31, '0') + "\r\n");
    const DeviceResult<TopNavReceived> bad = driver.receive(ctx, {});
    ASSERT_TRUE(bad.ok());
    EXPECT_EQ(bad->Transfer.Status, TopNavStatus::BadHeader);

    // Stopped half-way.
    topnavsim::SendTransfer(line, transfer, 20, 30);
    clock.callAt(clock.nowMs() + 200, nullptr, [&] { ctx.cancel(); });
    const DeviceResult<TopNavReceived> stopped = driver.receive(ctx, {});
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.error().Kind, DeviceErrorKind::Cancelled);
    EXPECT_TRUE(driver.buffer().isEmpty());
    ctx.reset();
    clock.runFor(2000);
    pair.program.read();   // the rest of the stopped one

    // The instrument's own sentences are no transfer: they neither hold the
    // reception nor stay for the next one.
    for (int i = 0; i < 50; ++i)
        line.send(testkit::nmea::Position, i * 170);
    const qint64 t1 = clock.nowMs();
    const DeviceResult<TopNavReceived> nmea = driver.receive(ctx, {});
    ASSERT_FALSE(nmea.ok());
    EXPECT_EQ(nmea.error().Kind, DeviceErrorKind::NoAnswer);
    EXPECT_LE(clock.nowMs() - t1, TopNavQuietMs + DeviceWaitSliceMs);
    EXPECT_TRUE(driver.buffer().isEmpty());
    // ... nor do they hold or join a transfer that comes amid them.
    const qint64 t2 = clock.nowMs();
    topnavsim::SendTransfer(line, transfer, int(transfer.size()), 2, 100);
    const DeviceResult<TopNavReceived> amid = driver.receive(ctx, {});
    ASSERT_TRUE(amid.ok());
    EXPECT_TRUE(amid->Whole());
    EXPECT_EQ(amid->Transfer.Fixes.size(), 12u);
    EXPECT_LE(clock.nowMs() - t2, 100 + TopNavQuietMs + DeviceWaitSliceMs);
    clock.runFor(10000);
    pair.program.read();

    // The cable pulled half-way: what came is decoded.
    topnavsim::SendTransfer(line, transfer, 40, 20);
    clock.callAt(clock.nowMs() + 100, nullptr, [&] { line.pullCable(); });
    const DeviceResult<TopNavReceived> gone = driver.receive(ctx, {});
    ASSERT_TRUE(gone.ok());
    EXPECT_TRUE(gone->CableGone);
    EXPECT_GT(gone->Transfer.Fixes.size(), 0u);
    EXPECT_LT(gone->Transfer.Fixes.size(), 12u);
}
