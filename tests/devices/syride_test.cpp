// The Syride units without a window: reports and checksums, device kinds,
// flight addresses and sizes, the expansion of the stored flight, its
// decoding and the IGC records.

#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/instruments/hidport.h"
#include "mainprogram/instruments/syride/syrideflight.h"
#include "mainprogram/instruments/syride/syrideprotocol.h"
#include "mainprogram/flight/igcheader.h"
#include "syridesim.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(SyrideProtocol, RequestsAndChecksums)
{
    // The select request is report number 1, command 4 and flight 5, then zeros. Byte 63 sums
    // bytes 1 .. 62 only, so 0x04 + 0x05 gives 0x09 and the report number is left out.
    const QByteArray select = SyrideRequest(SyrideCommand::Select, 5);
    ASSERT_EQ(select.size(), 64);
    EXPECT_EQ(select.left(3), QByteArray("\x01\x04\x05", 3));
    EXPECT_EQ(select.mid(3, 60), QByteArray(60, '\0'));
    EXPECT_EQ(quint8(select[63]), 0x09);

    // Bytes 1 .. 62 summing to 0x1234: checksum 0x34.
    QByteArray reply(64, '\0');
    for (int i = 1; i <= 18; ++i)
        reply[i] = char(0xFF);
    // 18 × 0xFF is 4590, so byte 19 gets 4660 − 4590 = 70 and the bytes add up to 0x1234; a
    // one-byte sum keeps only its low byte, 0x34.
    reply[19] = char(0x1234 - 18 * 0xFF);
    SyrideSetChecksum(reply);
    EXPECT_EQ(quint8(reply[63]), 0x34);
    EXPECT_TRUE(SyrideChecksumOk(reply));
    // Byte 5 changes from 0xFF to 1 after the checksum was set, so the check must fail.
    reply[5] = 1;
    EXPECT_FALSE(SyrideChecksumOk(reply));

    // A memory read is command 6, then the address least significant byte first (0x0110C800
    // becomes 00 C8 10 01), then the count 61 (0x3D); this address is FlightAddress(0).
    const QByteArray memory = SyrideMemoryRequest(0x0110C800, 61);
    EXPECT_EQ(memory.left(7), QByteArray("\x01\x06\x00\xC8\x10\x01\x3D", 7));
    EXPECT_TRUE(SyrideChecksumOk(memory));
    // The write log shows the report number, two spaces, then each byte in hex.
    EXPECT_EQ(SyrideWriteLogLine(select).left(16), QStringLiteral("WR 01  04 05 00 "));
    // Byte 62 carries the acknowledgement: 0 gives NAK, while 23 with a recomputed checksum gives
    // ACK and a good checksum.
    EXPECT_EQ(SyrideAckLogLine(reply), QStringLiteral("NAK"));
    reply[62] = 23;
    SyrideSetChecksum(reply);
    EXPECT_EQ(SyrideAckLogLine(reply), QStringLiteral("ACK --- CheckSum OK"));
}

TEST(SyrideProtocol, KindsVersionsAndNames)
{
    const struct { quint16 pid; int kind; } kinds[] = {
        {0x5751, 1}, {0x5752, 2}, {0x5753, 3}, {0x5754, 4}, {0x5755, 1}, {0x5756, 2}, {0x5757, 0}, {0xc52b, 0}};
    // Ids 0x5751 .. 0x5754 give kinds 1 .. 4, and 0x5755 and 0x5756 repeat kinds 1 and 2; any
    // other id gives 0.
    for (const auto &k : kinds)
        EXPECT_EQ(SyrideDeviceKind(k.pid), k.kind) << std::hex << k.pid;

    // The firmware counts as major × 100 + minor against the kind's threshold: 316 for kind 4, 121
    // for kind 3 (2.5 gives 205, 1.20 gives 120) and 302 for kind 1; kinds 2 and 0 never qualify.
    EXPECT_TRUE(QneRecorded(4, 3, 16));
    EXPECT_FALSE(QneRecorded(4, 3, 15));
    EXPECT_TRUE(QneRecorded(3, 2, 5));    // 205
    EXPECT_FALSE(QneRecorded(3, 1, 20));
    EXPECT_TRUE(QneRecorded(1, 3, 2));
    EXPECT_FALSE(QneRecorded(2, 9, 99));
    EXPECT_FALSE(QneRecorded(0, 9, 99));

    HidDeviceEntry d;
    d.VendorId = 0x0483;
    d.ProductId = 0x5754;
    // Without a product name, the name falls back to the ids as four hex digits. With one, the
    // name is kept untrimmed and the serial is appended, while the item text trims it and joins
    // the ids with slashes.
    EXPECT_EQ(HidDeviceName(d), QStringLiteral("Device VID=0483 PID=5754"));
    d.SerialNumber = QStringLiteral("A1");
    d.ProductName = QStringLiteral("  SYS Nav  ");
    EXPECT_EQ(HidDeviceName(d), QStringLiteral("  SYS Nav   (Serial=A1)"));
    EXPECT_EQ(SyrideDeviceItemText(d), QStringLiteral("SYS Nav/0483/5754"));
}

TEST(SyrideProtocol, FlightAddressSizeAndHeader)
{
    // A block's flight lies at (block × 2432 + 34916) × 512, so block 0 is at 17876992 and each
    // next block is 1245184 bytes further on.
    EXPECT_EQ(FlightAddress(0), 17876992u);
    EXPECT_EQ(FlightAddress(1), 19122176u);
    // One minute without pressure is 59 deltas × 5 + 60 × 9 common bytes + one full record's 10 +
    // 9 (header and trailing byte) = 854. With pressure, deltas add 6 and full records 12, giving
    // 915.
    EXPECT_EQ(FlightSize(60, false), 854u);
    EXPECT_EQ(FlightSize(60, true), 915u);
    EXPECT_EQ(FlightSize(3600, false), 50709u);
    EXPECT_EQ(FlightSize(3600, true), 54369u);
    // The count of reads rounds the size up to whole blocks, so a partial last block is still
    // read.
    EXPECT_EQ((FlightSize(3600, true) + SyrideBlockBytes - 1) / SyrideBlockBytes, 892u);
    // Dates count days since 30 December 1899, where the Unix epoch is day 25569; one and a half
    // days later is 25570.5.
    EXPECT_DOUBLE_EQ(UnixSecondsToDateTime(0), 25569.0);
    EXPECT_DOUBLE_EQ(UnixSecondsToDateTime(86400 + 43200), 25570.5);

    QByteArray reply(64, '\0');
    const char header[20] = {'\x10', '\x20', '\x30', '\x40', 0, 0, 7, 0, '\x10', '\x0E', '\x60', '\x09',
                             '\x80', '\x96', '\x1E', '\x1B', '\xC0', '\xCF', '\xA2', '\xFF'};
    // The header fills reply bytes 1 .. 20, little-endian: start at 1 .. 4, block at 7, duration
    // at 9 .. 10 (0x0E10 = 3600 s), top altitude at 11 .. 12 (0x0960 = 2400 m), latitude at 13 ..
    // 16 and longitude at 17 .. 20.
    reply.replace(1, 20, QByteArray(header, 20));
    const SyrideFlightHeader h = DecodeSyrideFlightHeader(reply);
    EXPECT_EQ(h.StartTime, 0x40302010u);
    EXPECT_EQ(h.Block, 7);
    EXPECT_EQ(h.Duration, 3600);
    EXPECT_EQ(h.TopAltitude, 2400);
    EXPECT_EQ(h.Latitude, 0x1B1E9680);
    // The longitude is read as signed, so 0xFFA2CFC0 comes out negative.
    EXPECT_EQ(h.Longitude, qint32(0xFFA2CFC0));
}

// Stored flight -> expanded -> fixes: full and delta records, wrapping
// subtraction, the record that the file cannot hold.
TEST(SyrideFlight, ExpandsAndDecodes)
{
    for (const bool qne : {false, true}) {
        SCOPED_TRACE(qne);
        // 125 records hold full records at k = 0, 60 and 120, with deltas in between; the indexes
        // checked below lie on both sides of these edges.
        QList<syridesim::Record> records = syridesim::Track(125);
        // A delta is stored as previous minus current, so decoding must subtract it to restore a
        // rise.
        records[1].Lat = records[0].Lat + 1;           // change 0xFFFF: +1e-7 degree
        records[1].GpsAlt = uint16_t(records[0].GpsAlt + 3);   // change -3: +3 m
        // On a kind-4 device, 3.16 records pressure and 3.15 does not, so Qne must come from the
        // file's version bytes.
        const QByteArray srd = syridesim::Srd(3, qne ? 16 : 15, 1700000000, records, qne);
        const SyrideExpansion e = ExpandSyrideFlight(srd, 4, 1700000000);
        EXPECT_EQ(e.Qne, qne);
        ASSERT_EQ(e.Records, 125);
        EXPECT_EQ(e.Lines.size(), 126);
        // Each record, deltas included, comes out in the full form after the 8-byte header.
        EXPECT_EQ(e.Expanded.size(), 8 + 125 * SyrideFullRecordBytes(qne));

        const SyrideDecoded d = DecodeSyrideFlight(e.Expanded, qne);
        EXPECT_EQ(d.Version, qne ? QStringLiteral("3.16") : QStringLiteral("3.15"));
        // HeaderRest is the pair of bytes that Srd writes after the start time.
        EXPECT_EQ(d.HeaderRest, 0x0102);
        ASSERT_EQ(d.Fixes.size(), 125u);
        for (const int k : {0, 1, 59, 60, 61, 119, 120, 124}) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(d.Fixes[k].Lat, records[k].Lat * 1e-7, 1e-12);
            EXPECT_NEAR(d.Fixes[k].Lon, records[k].Lon * 1e-7, 1e-12);
            EXPECT_EQ(d.Fixes[k].GpsAlt, records[k].GpsAlt);
            // Without pressure in the records, the decoded pressure altitude is 0.
            EXPECT_EQ(d.Fixes[k].PressureAlt, qne ? records[k].PressureAlt : 0);
            EXPECT_EQ(d.Fixes[k].Speed, records[k].Speed);
            // Record k is dated start + k seconds.
            EXPECT_NEAR(d.Fixes[k].Time, UnixSecondsToDateTime(1700000000 + k), 1e-9);
        }
        EXPECT_EQ(d.Fixes[1].GpsAlt, d.Fixes[0].GpsAlt + 3);
    }

    // Header and one full record: exactly one fix; a header alone or a
    // broken record: nothing read beyond the file.
    const QByteArray one = syridesim::Srd(3, 16, 1700000000, syridesim::Track(1), true);
    EXPECT_EQ(ExpandSyrideFlight(one, 4, 1).Records, 1);
    // The one-record file is 8 header bytes, a 21-byte full record and a trailing byte. Its first
    // 8 bytes hold no record and its first 20 a record cut short, so both give 0.
    EXPECT_EQ(ExpandSyrideFlight(one.left(8), 4, 1).Records, 0);
    EXPECT_EQ(ExpandSyrideFlight(one.left(20), 4, 1).Records, 0);
    // Fewer than 8 bytes form no header, so nothing is expanded.
    EXPECT_EQ(ExpandSyrideFlight(one.left(5), 4, 1).Expanded.size(), 0);
    EXPECT_EQ(DecodeSyrideFlight(ExpandSyrideFlight(one, 4, 1).Expanded, true).Fixes.size(), 1u);
    // A delta record that the file cannot hold whole is not read.
    const QByteArray two = syridesim::Srd(3, 15, 1, syridesim::Track(2), false);
    // Without pressure, two records make 8 + 19 + 14 + 1 = 42 bytes; dropping 2 leaves the delta
    // record one byte short.
    EXPECT_EQ(ExpandSyrideFlight(two, 4, 1).Records, 2);
    EXPECT_EQ(ExpandSyrideFlight(two.chopped(2), 4, 1).Records, 1);
}

// Fixes off the earth are not kept: each range at its edge, the pressure
// altitude only where the records carry one.
TEST(SyrideFlight, PlausibleFixes)
{
    const rtl::TDateTime now = rtl::EncodeDate(2026, 7, 10) + 0.5;
    TSyrideFix good;
    good.Lat = 45.5;
    good.Lon = 6.1;
    good.GpsAlt = 1000;
    good.PressureAlt = 990;
    good.Time = rtl::EncodeDate(2026, 7, 4);
    const struct {
        const char *name;
        std::function<void(TSyrideFix &)> change;
        bool qne;
        bool plausible;
    } cases[] = {
        {"a fix on the earth", [](TSyrideFix &) {}, true, true},
        {"latitude 90", [](TSyrideFix &f) { f.Lat = -90; }, true, true},
        {"latitude beyond 90", [](TSyrideFix &f) { f.Lat = 90.0000001; }, true, false},
        {"longitude 180", [](TSyrideFix &f) { f.Lon = 180; }, true, true},
        {"longitude beyond 180", [](TSyrideFix &f) { f.Lon = -180.0000001; }, true, false},
        {"GPS altitude 20000 m", [](TSyrideFix &f) { f.GpsAlt = 20000; }, true, true},
        {"GPS altitude 20001 m", [](TSyrideFix &f) { f.GpsAlt = 20001; }, true, false},
        {"pressure altitude -1000 m", [](TSyrideFix &f) { f.PressureAlt = -1000; }, true, true},
        {"pressure altitude -1001 m", [](TSyrideFix &f) { f.PressureAlt = -1001; }, true, false},
        {"pressure altitude not recorded", [](TSyrideFix &f) { f.PressureAlt = -5000; }, false, true},
        {"1 January 1990", [](TSyrideFix &f) { f.Time = rtl::EncodeDate(1990, 1, 1); }, true, true},
        {"before 1990", [](TSyrideFix &f) { f.Time = rtl::EncodeDate(1989, 12, 31) + 0.999; }, true, false},
        {"one day ahead", [now](TSyrideFix &f) { f.Time = now + 1; }, true, true},
        {"in 2039", [](TSyrideFix &f) { f.Time = rtl::EncodeDate(2039, 1, 1); }, true, false},
    };
    // The bounds are inclusive: latitude ±90, longitude ±180, GPS altitude up to 20000 m, and
    // pressure altitude down to -1000 m, checked only with qne. Times run from 1 January 1990 to
    // at least a day past now.
    for (const auto &c : cases) {
        TSyrideFix f = good;
        // Each case changes one field of a copy of the good fix, so that field alone decides.
        c.change(f);
        EXPECT_EQ(SyrideFixPlausible(f, c.qne, now), c.plausible) << c.name;
    }
}

// Garbage in the flight memory decodes to no fix off the earth: random
// bytes once gave hundreds of thousands of them, erased memory (0xFF)
// fixes dated 2106. Every record is either a fix or counted as dropped.
TEST(SyrideFlight, GarbageGivesNoFixOffTheEarth)
{
    const rtl::TDateTime now = rtl::EncodeDate(2026, 7, 10);
    QByteArray random(2 * 1024 * 1024, '\0');
    quint32 x = 12345;
    for (char &c : random) {
        // The multiplier and increment of the classic C rand generator; each byte is the top 8
        // bits of the state.
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    for (const QByteArray &memory : {random, QByteArray(64 * 1024, '\xFF')}) {
        const SyrideExpansion e = ExpandSyrideFlight(memory, 4, 1700000000, false);
        const SyrideDecoded d = DecodeSyrideFlight(e.Expanded, e.Qne, false, now);
        // Garbage still parses as records, so the test requires each record to be a kept fix or
        // counted in Dropped, most of them dropped, and every kept fix plausible.
        ASSERT_GT(e.Records, 1000);
        EXPECT_EQ(int(d.Fixes.size()) + d.Dropped, e.Records);
        EXPECT_GT(d.Dropped, e.Records / 2);
        if (memory.startsWith('\xFF')) {
            EXPECT_TRUE(d.Fixes.empty());   // all of them dated 2106
        }
        for (const TSyrideFix &f : d.Fixes)
            ASSERT_TRUE(SyrideFixPlausible(f, e.Qne, now)) << f.Lat << " " << f.Lon << " " << f.GpsAlt;
    }
}

// Gives the pilot and the site that the HOPLT and HOSIT lines show.
TIgcHeader Header()
{
    TIgcHeader h;
    h.IgcPilot = QStringLiteral("Anna Pilot");
    h.IgcSite = QStringLiteral("Annecy");
    return h;
}

TEST(SyrideFlight, IgcRecords)
{
    TSyrideFix f;
    // In 1e-7 degree units: 33.5° is 33°30.000' south, and 45.1234568° is 45°07.407' east.
    f.Lat = -335000000 * 1e-7;
    f.Lon = 451234568 * 1e-7;
    // Noon on 4 July 2026 gives the B time 120000 and HFDTE040726.
    f.Time = rtl::EncodeDate(2026, 7, 4) + 0.5;
    f.GpsAlt = 1234;
    f.Speed = 7;
    f.Satellites = 9;
    TSyrideFix g = f;
    g.Lat = 451234568 * 1e-7;
    g.Speed = 200;
    g.Satellites = 12;
    g.PressureAlt = 1200;

    for (const bool prec : {false, true}) {
        const QStringList lines =
            IgcFromFixesLines(SyrideIgcLayout(4, 4711, QStringLiteral("3.16"), prec), {SyrideIgcFix(f), SyrideIgcFix(g)},
                              Header(), f.Time);
        ASSERT_GE(lines.size(), 20);
        EXPECT_EQ(lines[0], QStringLiteral("AXVT syride SNr:4711"));
        EXPECT_EQ(lines[1], QStringLiteral("HFDTE040726"));
        EXPECT_EQ(lines[2], QStringLiteral("HOPLTPILOT: Anna Pilot"));
        EXPECT_EQ(lines[3], QStringLiteral("HFFXA035"));
        EXPECT_EQ(lines[7], QStringLiteral("HODTM100GPSDATUM: WGS-84"));
        EXPECT_EQ(lines[9], QStringLiteral("HOSITSite: Annecy"));
        EXPECT_EQ(lines.mid(10, 6),
                  (QStringList{QStringLiteral("HFDTM100GPSDATUM: WGS-1984"), QStringLiteral("HFRFWFIRMWAREVERSION: 3.16"),
                               QStringLiteral("HFRHWHARDWAREVERSION: 1.0"), QStringLiteral("HFFTYFRTYPE: Syride, SYS'Nav"),
                               QStringLiteral("HFGPS: UBlox,MAX7Q,56ch,10000m"),
                               QStringLiteral("HFPRSPRESSALTSENSOR: ST,LPS331AP,11000m")}));
        if (!prec) {
            EXPECT_EQ(lines[16], QStringLiteral("I023638TAS3940SIU"));
            // After A come the pressure altitude (00000 when there is none, 01200) and the GPS
            // altitude 01234, then the speed in three digits and the satellites in two.
            EXPECT_EQ(lines[17], QStringLiteral("B1200003330000S04507407EA000000123400709"));
            EXPECT_EQ(lines[18], QStringLiteral("B1200004507407N04507407EA012000123420012"));
        } else {
            EXPECT_EQ(lines[16], QStringLiteral("I043638TAS3940SIU4142LAD4344LOD"));
            EXPECT_EQ(lines[17], QStringLiteral("B1200003330000S04507407EA00000012340070900" "41"));
            EXPECT_EQ(lines[18], QStringLiteral("B1200004507407N04507407EA01200012342001241" "41"));
        }
    }
    // Kind 2 has no recorder name, and its receiver line differs from kind 0's only in the channel
    // count.
    const struct { int kind; const char *type; const char *gps; } kinds[] = {
        {0, "HFFTYFRTYPE: Syride, SYS'Ky", "HFGPS: UBlox,NEO6Q,50ch,10000m"},
        {1, "HFFTYFRTYPE: Syride, SYS'GPS", "HFGPS: UBlox,MAX7Q,56ch,10000m"},
        {3, "HFFTYFRTYPE: Syride, SYS'Nav", "HFGPS: UBlox,MAX7Q,56ch,10000m"},
        {2, "HFFTYFRTYPE: Syride, unknown", "HFGPS: UBlox,NEO6Q,12ch,10000m"}};
    for (const auto &k : kinds) {
        EXPECT_EQ(SyrideRecorderTypeLine(k.kind), QLatin1String(k.type));
        EXPECT_EQ(SyrideReceiverLine(k.kind), QLatin1String(k.gps));
    }
}

} // namespace
