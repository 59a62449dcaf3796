// The Wintec block plan over the ring memory and the records decoded into
// points and tracks.

#include "mainprogram/instruments/fixplausibility.h"
#include "mainprogram/instruments/wintec/wintecmemory.h"
#include "mainprogram/flight/geodesy.h"
#include "wintecsim.h"

#include <gtest/gtest.h>

namespace {

using namespace wintecsim;

const rtl::TDateTime Now = rtl::EncodeDate(2026, 5, 1);

// The packed form and the calendar time are checked both ways: the decoder turns the word into the
// date shown, and the helper packs that date back into the same word.
TEST(WintecMemory, PackedTime)
{
    rtl::TDateTime t = 0;
    ASSERT_TRUE(WintecPackedTime(0x2C4A94C5, t));
    EXPECT_EQ(rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), t), QStringLiteral("2011-01-05 09:19:05"));
    EXPECT_EQ(Packed(2011, 1, 5, 9, 19, 5), 0x2C4A94C5u);
    t = 1;
    // The thirtieth of February is not a date, so the decode fails and leaves the output untouched
    // at 1.
    EXPECT_FALSE(WintecPackedTime(Packed(2011, 2, 30, 9, 19, 5), t));
    EXPECT_EQ(t, 1);
}

TEST(WintecMemory, BlockPlan)
{
    const struct {
        const char *name;
        WintecLogPlan plan;
        int total, blocks;
        std::vector<int> addresses, sizes;
    } cases[] = {
        {"one short block", {1000, 5000, 0, 65536}, 4000, 1, {1000}, {4000}},
        {"exactly one block", {0, 4096, 0, 65536}, 4096, 1, {0}, {4096}},
        {"two blocks", {4096, 12288, 0, 65536}, 8192, 2, {4096, 8192}, {4096, 4096}},
        // Each block 4096 bytes after the one before; only an address above
        // memory end starts again at memory start.
        {"wrapped ring", {57344, 6000, 0, 65536}, 14192, 4, {57344, 61440, 65536, 0}, {4096, 4096, 4096, 1904}},
        {"wrapped past the end", {63040, 6000, 0, 65536}, 8496, 3, {63040, 0, 4096}, {4096, 4096, 304}},
        {"wrapped to a memory start", {63040, 14000, 8192, 65536}, 8304, 3, {63040, 8192, 12288}, {4096, 4096, 112}},
        {"empty log", {5000, 5000, 0, 65536}, 0, 0, {}, {}},
        {"total above the memory", {0, 70000, 0, 65536}, 70000, 0, {}, {}},
    };
    // Worked ring example: from 57344 to the memory end of 65536 is 8192 bytes, plus 6000 from
    // memory start gives 14192. The blocks start at 57344, 61440 and 65536, which is not above the
    // end. The next, 69632, is above it and wraps to 0, taking the remaining 1904 bytes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.plan.Total(), c.total);
        ASSERT_EQ(c.plan.BlockCount(), c.blocks);
        for (int b = 1; b <= c.blocks; ++b) {
            EXPECT_EQ(c.plan.BlockAddress(b), c.addresses[size_t(b - 1)]) << b;
            EXPECT_EQ(c.plan.BlockSize(b), c.sizes[size_t(b - 1)]) << b;
        }
    }
    // 4000 bytes in 250 records puts a record at 16 bytes, the same stride the report check below
    // relies on.
    EXPECT_EQ(WintecLogPlan({1000, 5000, 0, 65536}).RecordCount(), 250);
    EXPECT_EQ(WintecBlockRequest(1000), QStringLiteral("@AL,05,03,1000"));
}

TEST(WintecMemory, ReplyTexts)
{
    int v = 0;
    EXPECT_TRUE(WintecReplyNumber(QStringLiteral("@AL,05,01,123456\r"), v));
    EXPECT_EQ(v, 123456);
    EXPECT_FALSE(WintecReplyNumber(QStringLiteral("@AL,05,01,12x4\r"), v));
    // A one-digit checksum comes back padded to two hex digits, and a two-digit one stays as it
    // is.
    EXPECT_EQ(WintecChecksumText(QStringLiteral("@AL,CS,7,\r")), QStringLiteral("07"));
    EXPECT_EQ(WintecChecksumText(QStringLiteral("@AL,CS,A3\r")), QStringLiteral("A3"));
    // Summing or XOR-ing 01, 02 and F0 both give F3, so this case fixes the result but not which
    // of the two is used.
    EXPECT_EQ(WintecBlockChecksum(QByteArray::fromHex("0102F0")), QStringLiteral("F3"));
}

TEST(WintecMemory, RecordsTracksAndReports)
{
    const uint32_t t = Packed(2011, 1, 5, 9, 0, 0);
    QByteArray data;
    data += Record(0x0000, t, 47.5, 11.25, 1200);          // no bit 0: track 1 all the same
    data += Record(0x0000, t + 1, 47.5001, 11.2501, 1201);
    data += Record(0x0000, 0xFFFFFFFF, 0, 0, 0);            // empty: skipped, nothing lost after it
    data += Record(0x0001, Packed(2011, 1, 5, 9, 1, 0), 47.6, 11.3, -12);         // track 2
    data += Record(0x0000, Packed(2011, 2, 31, 9, 1, 5), 47.6, 11.3, 0);   // keeps the time before
    data += Record(0xFFFF, Packed(2011, 1, 5, 9, 1, 2), 47.6, 11.3, 0);           // FFFF starts nothing
    // Six records give five fixes because the all-FF record is skipped. A set bit 0 opens a new
    // track, while 0xFFFF does not. The record with an impossible date keeps the time before it
    // and is reported once.
    const WintecDecodeResult r = WintecDecode(data, 6, Now);
    ASSERT_EQ(r.Fixes.size(), 5u);
    const int tracks[] = {1, 1, 2, 2, 2};
    for (size_t i = 0; i < r.Fixes.size(); ++i)
        EXPECT_EQ(r.Fixes[i].Track, tracks[i]) << i;
    EXPECT_NEAR(r.Fixes[0].Lat / DegToRad, 47.5, 1e-9);
    EXPECT_EQ(r.Fixes[2].GnssAlt, -12);
    EXPECT_EQ(r.Fixes[3].Time, r.Fixes[2].Time);
    ASSERT_EQ(r.Reports.size(), 1);
    EXPECT_TRUE(r.Reports[0].endsWith(QStringLiteral("  2011-2-31  9:1:5"))) << r.Reports[0].toStdString();
    // The report opens with the faulty record's own 16 bytes in upper-case hex. Offset 64 is the
    // fifth record.
    EXPECT_TRUE(r.Reports[0].startsWith(QString::fromLatin1(data.mid(64, 16).toHex(' ').toUpper() + ' ')));

    const auto entries = TrackEntries(r.Fixes, TrackEntryForm::WithoutEndDate);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Text, QStringLiteral("Track 1:   05.01.2011 09:00:00 - 09:00:01 UTC 2 Punkte"));
    // With no fixes there are no track entries, so an empty memory lists nothing.
    EXPECT_TRUE(TrackEntries(std::vector<TrackedTime>{}, TrackEntryForm::WithoutEndDate).empty());
}

// Random bytes give no fix outside the earth's ranges: those are dropped
// and counted.
TEST(WintecMemory, GarbageGivesNoImpossibleFix)
{
    QByteArray data;
    quint32 x = 12345;
    for (int i = 0; i < 64 * 1024; ++i) {
        // A fixed linear congruential generator makes the "random" bytes repeat on every run. Each
        // step keeps bits 16 to 23 as the next byte.
        x = x * 1103515245u + 12345u;
        data.append(char(x >> 16));
    }
    const int records = int(data.size() / WintecRecordSize);
    const WintecDecodeResult r = WintecDecode(data, records, Now);
    EXPECT_GT(r.Dropped, records / 2);
    // Fixes and drops together never exceed the record count, since skipped empty records are
    // counted in neither.
    EXPECT_LE(int(r.Fixes.size()) + r.Dropped, records);
    for (const TWintecFix &f : r.Fixes)
        ASSERT_TRUE(IsPlausibleFixRadians(f.Lat, f.Lon, f.GnssAlt, f.Time, Now)) << WintecDumpLine(f).toStdString();

    // A decoded point that cannot be: one of each kind.
    QByteArray bad;
    bad += Record(1, Packed(2011, 1, 5, 9, 0, 0), 47.5, 11.25, 1000);
    bad += Record(0, Packed(2011, 1, 5, 9, 0, 1), -90.5, 11.25, 1000);
    bad += Record(0, Packed(2011, 1, 5, 9, 0, 2), 47.5, 180.5, 1000);
    bad += Record(0, Packed(2011, 1, 5, 9, 0, 3), 47.5, 11.25, -1001);
    bad += Record(0, Packed(2039, 1, 1, 0, 0, 1), 47.5, 11.25, 1000);
    bad += Record(0, Packed(2011, 1, 5, 9, 0, 5), 47.5, 11.25, 20000);
    const WintecDecodeResult some = WintecDecode(bad, 6, Now);
    // Of the six, the latitude below -90, the longitude past 180, the altitude of -1001 and the
    // year 2039 are dropped. An altitude of exactly 20000 m is kept, so that bound is inclusive.
    EXPECT_EQ(some.Dropped, 4);
    ASSERT_EQ(some.Fixes.size(), 2u);
    EXPECT_EQ(some.Fixes[1].GnssAlt, 20000);
}

TEST(WintecMemory, EntryNumbersArePadded)
{
    // The track number and its colon are padded so the text after them lines up: "5:" with three
    // spaces, "42:" with two and "123:" with one.
    for (const auto &[track, head] : {std::pair{5, "Track 5:   "}, {42, "Track 42:  "}, {123, "Track 123: "}}) {
        const auto entries = TrackEntries(std::vector<TrackedTime>{{track, 1.0}}, TrackEntryForm::WithoutEndDate);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_TRUE(entries[0].Text.startsWith(QLatin1String(head))) << entries[0].Text.toStdString();
        EXPECT_FALSE(entries[0].Enabled);
    }
}

} // namespace
