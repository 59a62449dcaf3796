// The MTK log flash decoded into fixes and tracks, and the sentences of the
// MTK window.

#include "mainprogram/devices/mtk/formmtk.h"
#include "mainprogram/instruments/mtk/mtklog.h"
#include "mainprogram/flight/geodesy.h"
#include "mtksim.h"
#include "testkit.h"

#include <QFile>
#include <QTextStream>
#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace mtksim;

// The moment of the read-out: fixes up to a day after it can be real.
const rtl::TDateTime Now = rtl::EncodeDate(2025, 3, 1);

TEST(MtkSentences, ChecksumsSectorsAndChunks)
{
    EXPECT_EQ(MtkChecksum(QStringLiteral("$PMTK605")), QStringLiteral("*31"));
    EXPECT_EQ(MtkChecksum(QStringLiteral("$PMTK182,2,8")), QStringLiteral("*33"));
    const struct {
        uint32_t address;
        int sectors;
    } cases[] = {{0x00010000, 1}, {0x00010001, 2}, {0, 0}, {0x0001FFFF, 2}};
    for (const auto &c : cases)
        EXPECT_EQ(MtkSectorCount(c.address), c.sectors) << c.address;
    EXPECT_EQ(MtkChunkRequest(33), QStringLiteral("$PMTK182,7,00010800,00000800"));
    EXPECT_EQ(MtkFixedRecordSize(MtkFormatBasic), 28);
    EXPECT_EQ(HexDigitValue('f'), 15);
    EXPECT_EQ(HexDigitValue('g'), 255);
}

TEST(MtkSentences, ChunkAnswersAreCheckedWhole)
{
    QByteArray data(MtkChunkSize, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 13);
    const QByteArray good = MtkSim::withChecksum(QStringLiteral("$PMTK182,8,00000800,")
                                                 + QString::fromLatin1(data.toHex().toUpper()))
                                .toLatin1()
                                .chopped(2);
    uint32_t address = 0;
    QByteArray out;
    ASSERT_TRUE(MtkParseChunk(good + '\r', address, out));
    EXPECT_EQ(address, 0x800u);
    EXPECT_EQ(out, data);

    QByteArray digit = good;
    digit[100] = 'x';
    QByteArray sum = good;
    sum[sum.size() - 1] = sum.back() == '0' ? '1' : '0';
    for (const QByteArray &bad : {good.left(good.size() - 10), digit, sum, QByteArray("$PMTK182,8,0000")})
        EXPECT_FALSE(MtkParseChunk(bad, address, out));
}

// Two sectors: the first ends at a UTC of FFFFFFFF (what follows it is not
// read), the second decodes from its own header (another format). Track
// marks, early dates and zero positions as the decoder treats them.
TEST(MtkLog, SectorsRecordsAndTracks)
{
    const uint32_t t0 = Utc(2015, 7, 15, 10, 0, 0);
    QByteArray s1 = SectorHeader(MtkFormatBasic);
    s1 += Special(7, 0x0002);                                   // before any fix: no new track
    s1 += FixRecord(t0, 52.5, 1.25, 100.4f);
    s1 += FixRecord(t0 + 5, 52.5, 0.0, 100.0f);                 // longitude 0: not listed
    s1 += FixRecord(Utc(2009, 12, 31, 23, 59, 59), 52.5, 1.25, 1.0f);   // before 2010
    s1 += FixRecord(t0 + 10, 52.6, 1.26, 101.6f);
    s1 += Special(7, 0x0002);                                   // a new track
    s1 += FixRecord(t0 + 600, 52.7, 1.27, -5.5f);
    s1 += FixRecord(0xFFFFFFFF, 0, 0, 0);
    s1 += FixRecord(t0 + 700, 52.7, 1.27, 0);                   // behind the end mark
    QByteArray s2 = SectorHeader(MtkFormatWithSatellites);
    s2 += FixRecordWithSatellites(t0 + 900, 52.8, 1.28, 10.0f, {31, 6, 14}, 2);
    s2 += Special(2, MtkFormatBasic);
    s2 += FixRecord(t0 + 905, 52.8, 1.28, 11.0f);

    const MtkDecodeResult r = MtkDecodeLog(Erased(s1) + Erased(s2), Now);
    ASSERT_FALSE(r.InvalidPattern);
    ASSERT_EQ(r.Fixes.size(), 5u);
    EXPECT_NEAR(r.Fixes[0].Lat / DegToRad, 52.5, 1e-12);
    EXPECT_EQ(r.Fixes[0].Alt, 100);
    EXPECT_EQ(r.Fixes[1].Alt, 102);
    EXPECT_EQ(r.Fixes[2].Alt, -6);   // rounded half to even
    const int tracks[] = {1, 1, 2, 2, 2};
    const int inTrack[] = {1, 2, 1, 2, 3};
    for (size_t i = 0; i < r.Fixes.size(); ++i) {
        EXPECT_EQ(r.Fixes[i].Track, tracks[i]) << i;
        EXPECT_EQ(r.Fixes[i].FixInTrack, inTrack[i]) << i;
    }
    EXPECT_EQ(r.Fixes[3].Satellites, 3);
    EXPECT_EQ(r.Fixes[3].SatelliteIds, QStringLiteral("061431"));
    EXPECT_EQ(r.Fixes[4].Satellites, 0);
    EXPECT_EQ(r.Fixes[4].SatelliteIds, QString());

    // A sector without its mark stops everything.
    QByteArray broken = Erased(s2);
    broken[508] = 0;
    EXPECT_TRUE(MtkDecodeLog(Erased(s1) + broken, Now).InvalidPattern);
}

// Besides the logger's own rule (no position at 0, nothing before 2010,
// silently), a fix that cannot lie on the earth is left out and counted.
TEST(MtkLog, FixesOutsideTheEarthsRangesAreDroppedAndCounted)
{
    const uint32_t t0 = Utc(2024, 6, 1, 10, 0, 0);
    QByteArray s = SectorHeader(MtkFormatBasic);
    s += FixRecord(t0, 47.5, 11.25, 800.0f);
    s += FixRecord(t0 + 1, 95.0, 11.25, 800.0f);                        // beyond the pole
    s += FixRecord(t0 + 2, 47.5, -181.0, 800.0f);                       // beyond the date line
    s += FixRecord(t0 + 3, 47.5, 11.25, 25000.0f);                      // too high
    s += FixRecord(t0 + 4, 47.5, 11.25, std::numeric_limits<float>::quiet_NaN());
    s += FixRecord(Utc(2063, 12, 31, 9, 0, 0), 47.5, 11.25, 800.0f);   // decades ahead
    s += FixRecord(t0 + 6, 0.0, 11.25, 800.0f);                         // the logger's own rule
    s += FixRecord(Utc(2009, 1, 1, 0, 0, 0), 47.5, 11.25, 800.0f);     // ... and again
    s += FixRecord(t0 + 8, 47.5, 11.25, 801.0f);
    const MtkDecodeResult r = MtkDecodeLog(Erased(s), Now);
    ASSERT_EQ(r.Fixes.size(), 2u);
    EXPECT_EQ(r.Fixes[1].FixInTrack, 2);
    EXPECT_EQ(r.Dropped, 5);
}

// Records that would pass the sector's end are not read beyond it: a
// format change to very long records near the end, and a flash cut short.
TEST(MtkLog, RecordsNeverPassTheSectorEnd)
{
    QByteArray s = SectorHeader(MtkFormatBasic);
    const uint32_t t0 = Utc(2016, 1, 1, 0, 0, 0);
    int written = 0;
    while (s.size() + 28 + 16 + 28 <= MtkSectorSize) {
        s += FixRecord(t0 + uint32_t(written), 50, 8, 0);
        ++written;
    }
    s += Special(2, 0x000FFFFF);   // every field: one record no longer fits
    s += QByteArray(MtkSectorSize - s.size(), '\x11');
    const MtkDecodeResult r = MtkDecodeLog(s + s.left(1000), Now);
    EXPECT_EQ(r.Fixes.size(), size_t(written));
}

struct CsvRow {
    QString Time;
    double Lat = 0, Lon = 0, Height = 0;
    int Used = 0;
};

std::vector<CsvRow> ReadCsv(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QTextStream in(&f);
    in.readLine();
    std::vector<CsvRow> rows;
    while (!in.atEnd()) {
        const QStringList c = in.readLine().split(QLatin1Char(','));
        if (c.size() < 15)
            continue;
        CsvRow r;
        r.Time = QString(c[2]).replace(QLatin1Char('/'), QLatin1Char('-')) + QLatin1Char('T') + c[3].left(8) + QLatin1Char('Z');
        r.Lat = c[5].toDouble() * (c[6] == QLatin1String("S") ? -1 : 1);
        r.Lon = c[7].toDouble() * (c[8] == QLatin1String("W") ? -1 : 1);
        r.Height = c[9].section(QLatin1Char(' '), 0, 0).toDouble();
        r.Used = c[14].section(QLatin1Char('('), 0, 0).toInt();
        rows.push_back(r);
    }
    return rows;
}

TEST(MtkLog, SharedDumpMatchesItsTable)
{
    VTX_REQUIRE_TESTDATA(bin, "devices/mtk_logger_bt-qt1000xt.bin");
    VTX_REQUIRE_TESTDATA(csv, "devices/mtk_logger_bt-qt1000xt.csv");
    const MtkDecodeResult r = MtkDecodeLog(testkit::readFile(bin), rtl::NowUtc());
    const std::vector<CsvRow> rows = ReadCsv(csv);
    ASSERT_EQ(rows.size(), 585u);
    ASSERT_EQ(r.Fixes.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const TMtkFix &f = r.Fixes[i];
        EXPECT_EQ(MtkDumpLine(f).left(20), rows[i].Time);
        EXPECT_NEAR(f.Lat / DegToRad, rows[i].Lat, 1e-6);
        EXPECT_NEAR(f.Lon / DegToRad, rows[i].Lon, 1e-6);
        EXPECT_NEAR(f.Height, rows[i].Height, 1e-3);
        EXPECT_EQ(f.Satellites, rows[i].Used);
    }
    EXPECT_EQ(MtkDumpLine(r.Fixes[0]), QStringLiteral("2015-07-15T10:53:26Z 52.634804 1.263404 -64.2"));

    const auto entries = TrackEntries(r.Fixes);
    ASSERT_EQ(entries.size(), 12u);
    int disabled = 0;
    for (const TrackEntry &e : entries)
        disabled += e.Enabled ? 0 : 1;
    EXPECT_EQ(disabled, 5);
    EXPECT_EQ(entries[5].Text, QStringLiteral("Track 6:   16.07.2015 09:31:03 - 16.07.2015 11:03:43 UTC 557 Punkte"));

    // Track 1 as the file holds it: the satellites in use before the fix.
    const auto fixes = MtkIgcFixes(r.Fixes, [](const TMtkFix &f) { return f.Track == 1; }, true);
    ASSERT_FALSE(fixes.empty());
    EXPECT_EQ(fixes[0].LinesBefore, QStringList{QStringLiteral("F105326061431")});
    EXPECT_EQ(IgcFixBRecord(fixes[0]), QStringLiteral("B1053265238088N00115804EA00000-006403"));
}

} // namespace
