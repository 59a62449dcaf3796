// The Wintec block plan over the ring memory and the records decoded into
// points and tracks.

#include "mainprogram/instruments/wintec/wintecmemory.h"
#include "mainprogram/flight/geodesy.h"
#include "wintecsim.h"

#include <gtest/gtest.h>

namespace {

using namespace wintecsim;

TEST(WintecMemory, PackedTime)
{
    rtl::TDateTime t = 0;
    ASSERT_TRUE(WintecPackedTime(0x2C4A94C5, t));
    EXPECT_EQ(rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), t), QStringLiteral("2011-01-05 09:19:05"));
    EXPECT_EQ(Packed(2011, 1, 5, 9, 19, 5), 0x2C4A94C5u);
    t = 1;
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
        {"wrapped ring", {57344, 6000, 0, 65536}, 14192, 4, {57344, 61440, 0, 4096}, {4096, 4096, 4096, 1904}},
        {"empty log", {5000, 5000, 0, 65536}, 0, 0, {}, {}},
        {"total above the memory", {0, 70000, 0, 65536}, 70000, 0, {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.plan.Total(), c.total);
        ASSERT_EQ(c.plan.BlockCount(), c.blocks);
        for (int b = 1; b <= c.blocks; ++b) {
            EXPECT_EQ(c.plan.BlockAddress(b), c.addresses[size_t(b - 1)]) << b;
            EXPECT_EQ(c.plan.BlockSize(b), c.sizes[size_t(b - 1)]) << b;
        }
    }
    EXPECT_EQ(WintecLogPlan({1000, 5000, 0, 65536}).RecordCount(), 250);
    EXPECT_EQ(WintecBlockRequest(1000), QStringLiteral("@AL,05,03,1000"));
}

TEST(WintecMemory, ReplyTexts)
{
    int v = 0;
    EXPECT_TRUE(WintecReplyNumber(QStringLiteral("@AL,05,01,123456\r"), v));
    EXPECT_EQ(v, 123456);
    EXPECT_FALSE(WintecReplyNumber(QStringLiteral("@AL,05,01,12x4\r"), v));
    EXPECT_EQ(WintecChecksumText(QStringLiteral("@AL,CS,7,\r")), QStringLiteral("07"));
    EXPECT_EQ(WintecChecksumText(QStringLiteral("@AL,CS,A3\r")), QStringLiteral("A3"));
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
    const WintecDecodeResult r = WintecDecode(data, 6);
    ASSERT_EQ(r.Fixes.size(), 5u);
    const int tracks[] = {1, 1, 2, 2, 2};
    for (size_t i = 0; i < r.Fixes.size(); ++i)
        EXPECT_EQ(r.Fixes[i].Track, tracks[i]) << i;
    EXPECT_NEAR(r.Fixes[0].Lat / DegToRad, 47.5, 1e-9);
    EXPECT_EQ(r.Fixes[2].GnssAlt, -12);
    EXPECT_EQ(r.Fixes[3].Time, r.Fixes[2].Time);
    ASSERT_EQ(r.Reports.size(), 1);
    EXPECT_TRUE(r.Reports[0].endsWith(QStringLiteral("  2011-2-31  9:1:5"))) << r.Reports[0].toStdString();
    EXPECT_TRUE(r.Reports[0].startsWith(QString::fromLatin1(data.mid(64, 16).toHex(' ').toUpper() + ' ')));

    const auto entries = TrackEntries(r.Fixes, TrackEntryForm::WithoutEndDate);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Text, QStringLiteral("Track 1:   05.01.2011 09:00:00 - 09:00:01 UTC 2 Punkte"));
    EXPECT_TRUE(TrackEntries(std::vector<TrackedTime>{}, TrackEntryForm::WithoutEndDate).empty());
}

TEST(WintecMemory, EntryNumbersArePadded)
{
    for (const auto &[track, head] : {std::pair{5, "Track 5:   "}, {42, "Track 42:  "}, {123, "Track 123: "}}) {
        const auto entries = TrackEntries(std::vector<TrackedTime>{{track, 1.0}}, TrackEntryForm::WithoutEndDate);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_TRUE(entries[0].Text.startsWith(QLatin1String(head))) << entries[0].Text.toStdString();
        EXPECT_FALSE(entries[0].Enabled);
    }
}

} // namespace
