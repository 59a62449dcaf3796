// The barograph memories of the Flytec 40xx and IQ one+ and the IQ/AV memo
// dump, decoded without a window from images the simulators build.

#include "qtprint.h"
#include "mainprogram/instruments/flytec/barographmemory.h"
#include "mainprogram/instruments/flytec/memodump.h"
#include "tests/varios/sims/flytecsim.h"

#include <gtest/gtest.h>

using flytecsim::Flight;

TEST(BaroMemory, SizeCodesModelsAndBcd)
{
    // Size code 0 means no memory, and code 8 already gives -1.
    EXPECT_EQ(FlytecMemorySize(0), 0);
    EXPECT_EQ(FlytecMemorySize(1), 8191);
    EXPECT_EQ(FlytecMemorySize(6), 49151);
    EXPECT_EQ(FlytecMemorySize(7), 61439);
    EXPECT_EQ(FlytecMemorySize(8), -1);
    EXPECT_EQ(FlytecModelText(0x15, 47021), QStringLiteral("4030 RACE"));
    EXPECT_EQ(FlytecModelText(0x15, 47020), QStringLiteral("4030"));
    EXPECT_EQ(FlytecModelText(0x11, 39981), QStringLiteral("4030"));
    EXPECT_EQ(FlytecModelText(0x11, 39982), QStringLiteral("4020"));
    EXPECT_EQ(FlytecModelText(0x13, 0), QStringLiteral("4020/16"));
    EXPECT_EQ(FlytecModelText(0x10, 0), QStringLiteral("4010"));
    EXPECT_EQ(FlytecModelText(0x08, 0), QStringLiteral("4005"));
    EXPECT_EQ(FlytecModelText(0x01, 0), QStringLiteral("????"));
    // Each nibble must be a decimal digit: 0x59 reads as 59, while 0x5A has A in its low nibble
    // and gives -1.
    EXPECT_EQ(BcdValue(0x59), 59);
    EXPECT_EQ(BcdValue(0x5A), -1);
}

// Which flags make a flight choosable, in each layout.
TEST(BaroMemory, FlagsOfBothLayouts)
{
    struct Case {
        bool iqOne;
        int flags;
        bool choosable;
        int sensor, interval;
        const char *speedSensor;
    } cases[] = {
        {false, 0x84, true, 1, 0, "IAS"},   {false, 0x88, false, 2, 0, ""},  {false, 0x83, false, 0, 3, ""},
        {false, 0x8E, true, 3, 2, "SUP"},   {false, 0x04, false, 1, 0, "IAS"},
        {true, 0x81, true, 0, 0, ""},       {true, 0x80, false, 0, 3, ""},   {true, 0x8D, false, 3, 0, ""},
        {true, 0x8A, true, 2, 1, "SUP"},    {true, 0x87, true, 1, 2, "IAS"},
    };
    for (const Case &c : cases) {
        // Both layouts decode the same flag bytes differently, so each case picks its layout
        // together with the matching header builder and memory size.
        const BaroMemoryLayout &l = c.iqOne ? IqOneLayout() : Flytec40xxLayout();
        Flight f;
        f.Flags = c.flags;
        f.StartAddress = 1300;
        f.EndAddress = 1400;
        // Size code 7 is the 61439-byte memory that is also passed to the decoder.
        const QByteArray header = c.iqOne ? flytecsim::IqOneHeaderAnswer({f}) : flytecsim::FlytecHeader({f}, 7);
        const auto entries = DecodeBaroDirectory(header, l, c.iqOne ? IqOneMemorySize : 61439);
        ASSERT_EQ(entries.size(), 1u);
        const BaroDirectoryEntry &e = entries[0];
        SCOPED_TRACE(c.flags);
        // In the 40xx cases the low two bits give the interval code and the next two the sensor:
        // 0x8E is 1000 1110, so sensor 3 and interval 2. 0x04 decodes the same sensor as 0x84 but
        // is not choosable.
        EXPECT_EQ(e.Choosable, c.choosable);
        EXPECT_EQ(e.SensorCode, c.sensor);
        EXPECT_EQ(e.IntervalCode, c.interval);
        EXPECT_EQ(BaroSpeedSensorText(e, l), QLatin1String(c.speedSensor));
        // Start time and list text come from the simulator's default flight fields, which are the
        // same in every case, so they must not depend on the flags.
        EXPECT_EQ(e.Start, rtl::EncodeDate(2010, 7, 4) + rtl::EncodeTime(11, 25, 0, 0));
        EXPECT_EQ(BaroListItem(1, e), QStringLiteral("Flug Nr: 1 ") + rtl::DateTimeToStr(e.Start)
                                          + QStringLiteral(":   max alt1: 1850m   Flugzeit: 01:02:03"));
    }
    // Interval codes are stored as fractions of a day; multiplied by 86400 they give 1, 5 and 15
    // seconds.
    EXPECT_DOUBLE_EQ(BaroIntervalDays(0) * 86400, 1);
    EXPECT_DOUBLE_EQ(BaroIntervalDays(1) * 86400, 5);
    EXPECT_DOUBLE_EQ(BaroIntervalDays(2) * 86400, 15);
}

// Entries that cannot be read are listed but never choosable, and nothing
// beyond the header is read.
TEST(BaroMemory, BrokenEntriesAreListedNotChoosable)
{
    Flight good;
    good.EndAddress = 200;
    Flight badDate = good;
    // Day 30 of month 2 does not exist, so this entry cannot be chosen.
    badDate.Date = QDate(2010, 2, 30);
    Flight beyond = good;
    // An end address of 62000 lies past the 61439-byte memory.
    beyond.EndAddress = 62000;
    QByteArray header = flytecsim::FlytecHeader({good, badDate, beyond, good}, 7);
    // The seconds field's offset plus three entry sizes reaches the fourth entry; 0x7A has A as
    // its low digit.
    header[flytecsim::flytec40xx::EntrySeconds + 3 * flytecsim::flytec40xx::EntrySize] = char(0x7A);   // seconds no BCD
    auto entries = DecodeBaroDirectory(header, Flytec40xxLayout(), 61439);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_TRUE(entries[0].Choosable);
    EXPECT_FALSE(entries[1].Choosable);
    EXPECT_FALSE(entries[2].Choosable);
    EXPECT_FALSE(entries[3].Choosable);
    EXPECT_TRUE(BaroListItem(2, entries[1]).startsWith(QStringLiteral("Flug Nr: 2 ??:")));
    // Memory size 0: nothing choosable.
    entries = DecodeBaroDirectory(header, Flytec40xxLayout(), 0);
    EXPECT_FALSE(entries[0].Choosable);
    // A count beyond the header: at most 19 and 48 entries.
    header[362] = char(200);
    EXPECT_EQ(DecodeBaroDirectory(header, Flytec40xxLayout(), 61439).size(), 19u);
    QByteArray iq = flytecsim::IqOneHeaderAnswer({good});
    iq[241] = char(255);
    EXPECT_EQ(DecodeBaroDirectory(iq, IqOneLayout(), IqOneMemorySize).size(), 48u);
    // A block of only 100 bytes decodes to no entries.
    EXPECT_TRUE(DecodeBaroDirectory(QByteArray(100, '\1'), Flytec40xxLayout(), 61439).empty());
}

TEST(BaroMemory, RingWrapsAndTakesTheWholeFlight)
{
    Flight f;
    f.Flags = 0x80;   // 40xx: no sensor, 1 s
    f.StartAddress = 60000;
    // The end address lies below the start, so the flight wraps past the end of the ring.
    f.EndAddress = 100;
    QByteArray memory(61439, '\0');
    std::vector<int> alts;
    for (int i = 0; i < 770; ++i)
        alts.push_back(1000 + i);
    flytecsim::PutSamples(memory, 60000, alts);
    const auto e = DecodeBaroDirectory(flytecsim::FlytecHeader({f}, 7), Flytec40xxLayout(), 61439);
    const BaroSamples s = RingSamples(memory, 61439, e[0]);
    // 1439 bytes from 60000 to the ring's end plus 101 bytes from 0 through 100 make 1540 bytes,
    // or 770 two-byte samples. The end address therefore counts as included.
    ASSERT_EQ(s.Altitude.size(), 770u);
    EXPECT_FALSE(s.HasSpeed);
    EXPECT_EQ(s.Altitude.front(), 1000);
    EXPECT_EQ(s.Altitude.back(), 1769);
    EXPECT_EQ(s.Highest(), 1769);
    // The same flight twice gives the same samples.
    EXPECT_EQ(RingSamples(memory, 61439, e[0]).Altitude, s.Altitude);

    // A whole ring of 2-byte samples: more than the 22000 of the hand-over's first capacity.
    Flight full;
    full.Flags = 0x80;
    full.StartAddress = 0;
    full.EndAddress = 61438;
    const auto fe = DecodeBaroDirectory(flytecsim::FlytecHeader({full}, 7), Flytec40xxLayout(), 61439);
    // Addresses 0 to 61438 hold 61439 bytes. The odd last byte makes no sample, leaving 30719.
    EXPECT_EQ(RingSamples(memory, 61439, fe[0]).Altitude.size(), 30719u);
    // The high byte keeps 7 bits; the speed is the third byte.
    Flight ias;
    ias.Flags = 0x84;
    ias.StartAddress = 10;
    ias.EndAddress = 15;
    memory[10] = char(0x34);
    memory[11] = char(0x92);
    memory[12] = char(57);
    const auto ie = DecodeBaroDirectory(flytecsim::FlytecHeader({ias}, 7), Flytec40xxLayout(), 61439);
    const BaroSamples is = RingSamples(memory, 61439, ie[0]);
    ASSERT_EQ(is.Altitude.size(), 2u);
    // Six bytes, from 10 to 15, hold two 3-byte samples. The altitude is low byte first with bit 7
    // of the high byte dropped: 0x92 & 0x7F = 0x12, giving 0x1234.
    EXPECT_EQ(is.Altitude[0], 0x1234);
    EXPECT_EQ(is.Speed[0], 57);
}

TEST(BaroMemory, HeaderFcmFileAndIqOneDump)
{
    const QByteArray header = flytecsim::FlytecHeader({Flight()}, 7, 4711, 0x15, 47021);
    const FlytecHeaderInfo info = DecodeFlytecHeader(header);
    EXPECT_EQ(info.MemorySize, 61439);   // the dump answer is 61441 bytes
    EXPECT_EQ(info.SerialNumber, 4711);
    EXPECT_EQ(info.Model, QStringLiteral("4030 RACE"));
    // Size code 9 names no size and sets SizeUndefined.
    EXPECT_TRUE(DecodeFlytecHeader(flytecsim::FlytecHeader({}, 9)).SizeUndefined);

    const QByteArray memory(61439, '\x11');
    FcmFile f = ReadFcmBytes(flytecsim::FcmFile(header, memory));
    EXPECT_EQ(f.Missing, 0);
    EXPECT_EQ(f.Memory, memory);
    f = ReadFcmBytes(flytecsim::FcmFile(header, memory.left(61000)));
    // A file whose memory part stops 439 bytes short of 61439 reports those bytes as missing.
    EXPECT_EQ(f.Missing, 439);
    f = ReadFcmBytes(header.left(300));
    EXPECT_EQ(f.Missing, 212);

    // The dump is 64255 bytes plus two trailing zero bytes. The image is 65535 bytes: the first
    // 1280 are zero and the 64255 dump bytes follow. Since 1280 + 64255 = 65535, the trailing two
    // bytes stay out.
    const QByteArray dump = QByteArray(64255, '\x22') + QByteArray(2, '\0');
    const QByteArray image = IqOneMemoryFromDump(dump);
    ASSERT_EQ(image.size(), 65535);
    EXPECT_EQ(image[1279], '\0');
    EXPECT_EQ(image[1280], '\x22');
    EXPECT_EQ(image[65534], '\x22');
}

TEST(MemoDump, LengthCheckAndDecoding)
{
    flytecsim::MemoFlightData d;
    d.Pilot = "Hans Hubertz";
    for (int i = 0; i < 15; ++i) {
        d.Altitudes.push_back(1500 + i);
        d.Speeds.push_back(30 + i);
    }
    const QByteArray dump = flytecsim::MemoDump(d);
    ASSERT_EQ(dump.size(), 90);
    // The expected length follows from the length byte at offset 8; here 83 gives 90.
    EXPECT_EQ(MemoExpectedLength(dump), 90);   // L = 83
    EXPECT_EQ(static_cast<uint8_t>(dump[8]), 83);
    MemoFlight f;
    ASSERT_EQ(DecodeMemoDump(dump, true, f), MemoDecode::Ok);
    EXPECT_EQ(DecodeMemoDump(dump.left(89), true, f), MemoDecode::LengthMismatch);
    // Decoded again so that the fields checked below come from a successful run, whatever the
    // rejected call left in f.
    ASSERT_EQ(DecodeMemoDump(dump, true, f), MemoDecode::Ok);
    EXPECT_EQ(f.Pilot, QStringLiteral("Hans Hubertz"));   // three 0xFF after the name
    EXPECT_EQ(f.SerialNumber, 1234);
    EXPECT_EQ(f.FlightNumber, 7);
    EXPECT_EQ(f.Date, rtl::EncodeDate(2004, 6, 12));
    EXPECT_EQ(f.Altitude.size(), 15u);
    EXPECT_EQ(f.Speed[14], 44);
    EXPECT_TRUE(f.HasLandingSite);
    EXPECT_EQ(f.LandingSiteAltitude, 612);
    const QStringList lines = MemoFlightLines(f, MemoWords());
    // Sample 7 lies six 2 s intervals after the first sample, with altitude 1500 + 6 and speed 30
    // + 6 as built above.
    EXPECT_TRUE(lines.contains(QStringLiteral("  7: 09:15:12 1506m   36km/h")));   // sample 7, 2 s
    EXPECT_EQ(lines.last(), QStringLiteral("Landeplatzhöhe: 612 m"));

    // Unchecked and cut inside the record, or with impossible fields: broken.
    EXPECT_EQ(DecodeMemoDump(dump.left(30), false, f), MemoDecode::Broken);
    flytecsim::MemoFlightData bad = d;
    bad.ScanRate = 0;
    EXPECT_EQ(DecodeMemoDump(flytecsim::MemoDump(bad), true, f), MemoDecode::Broken);
    bad.ScanRate = 60;
    EXPECT_EQ(DecodeMemoDump(flytecsim::MemoDump(bad), true, f), MemoDecode::Broken);
    bad = d;
    // 975 read as hhmm has 75 minutes.
    bad.StartHhmm = 975;
    EXPECT_EQ(DecodeMemoDump(flytecsim::MemoDump(bad), true, f), MemoDecode::Broken);
    QByteArray wrongDate = dump;
    const int dateAt = 11 + int(d.Pilot.size()) + d.Padding;
    wrongDate[dateAt] = char(0);
    wrongDate[dateAt + 1] = char(113);   // day 1, month 13
    EXPECT_EQ(DecodeMemoDump(wrongDate, true, f), MemoDecode::Broken);
    // Unchecked and one byte short: no landing-site line without its bytes.
    flytecsim::MemoFlightData none = d;
    none.Altitudes.clear();
    QByteArray shortDump = flytecsim::MemoDump(none);
    // With no samples, the last two bytes are the landing site. Chopping one leaves half of it,
    // which the unchecked decode accepts without a landing site.
    shortDump.chop(1);
    ASSERT_EQ(DecodeMemoDump(shortDump, false, f), MemoDecode::Ok);
    EXPECT_FALSE(f.HasLandingSite);
}

// Every altitude of the dump is signed: a flight at a coastal site under
// high pressure may stay below the sea, its highest altitudes too.
TEST(MemoDump, AltitudesBelowTheSeaKeepTheirSign)
{
    flytecsim::MemoFlightData d;
    d.MaxAltitude1 = -12;
    d.MaxAltitude2 = -20;
    d.MaxClimb10 = -5;
    // Both ends of the signed 16-bit range, -32768 and 32767, must come back unchanged.
    d.Altitudes = {-35, -32768, 32767};
    d.Speeds = {0, 255, 1};
    d.LandingSite = -40;
    MemoFlight f;
    ASSERT_EQ(DecodeMemoDump(flytecsim::MemoDump(d), true, f), MemoDecode::Ok);
    EXPECT_EQ(f.MaxAltitude1, -12);
    EXPECT_EQ(f.MaxAltitude2, -20);
    EXPECT_EQ(f.MaxClimb10, -5);
    EXPECT_EQ(f.Altitude, (std::vector<int16_t>{-35, -32768, 32767}));
    EXPECT_EQ(f.LandingSiteAltitude, -40);
    EXPECT_TRUE(MemoFlightLines(f, MemoWords()).contains(QStringLiteral("MaxHöhe1: -12 m  MaxHöhe2: -20 m")));
}

// The landing site's two bytes follow the last whole sample: a dump that
// ends on a sample, or one byte after it, has no landing-site line.
TEST(MemoDump, LandingSiteOnlyFromTheBytesAfterTheSamples)
{
    flytecsim::MemoFlightData d;
    for (int i = 0; i < 15; ++i) {
        d.Altitudes.push_back(1500 + i);
        d.Speeds.push_back(30 + i);
    }
    const QByteArray whole = flytecsim::MemoDump(d);
    const struct {
        int cut;
        bool landing;
    } cases[] = {{0, true}, {1, false}, {2, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cut);
        MemoFlight f;
        // The decodes are unchecked because a chopped dump no longer matches its length byte. All
        // 15 samples survive every cut, since only the trailing landing bytes are lost.
        ASSERT_EQ(DecodeMemoDump(whole.chopped(c.cut), false, f), MemoDecode::Ok);
        EXPECT_EQ(f.Altitude.size(), 15u);
        EXPECT_EQ(f.Altitude.back(), 1514);
        EXPECT_EQ(f.HasLandingSite, c.landing);
        EXPECT_EQ(MemoFlightLines(f, MemoWords()).last().startsWith(QStringLiteral("Landeplatzhöhe")), c.landing);
    }
}

TEST(MemoDump, DecimationListsEveryNthAndTheLast)
{
    // Here 500 samples give a step of 1, 501 a step of 2, and 1200 a step of 3.
    EXPECT_EQ(MemoDecimation(500), 1);
    EXPECT_EQ(MemoDecimation(501), 2);
    EXPECT_EQ(MemoDecimation(1200), 3);
    MemoFlight f;
    f.Date = rtl::EncodeDate(2004, 6, 12);
    f.StartTime = rtl::EncodeTime(9, 15, 0, 0);
    f.ScanRate = 2;
    f.Altitude.assign(1200, 1000);
    f.Speed.assign(1200, 0);
    const QStringList lines = MemoFlightLines(f, MemoWords());
    const QStringList samples = lines.filter(QStringLiteral("km/h"));
    // With a step of 3, samples 1, 4, …, 1198 give 400 lines, and the last sample, 1200, is added,
    // making 401.
    ASSERT_EQ(samples.size(), 401);
    // The second listed sample is 4, three 2 s steps after 09:15:00.
    EXPECT_TRUE(samples[1].startsWith(QStringLiteral("  4: 09:15:06")));
    EXPECT_TRUE(samples.last().startsWith(QStringLiteral("1200: ")));
}
