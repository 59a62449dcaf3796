/*
 * Tests that LoadedFlight keeps its per-fix arrays in step. Removing a range of fixes or
 * compacting with a keep mask must shift every array together, and ResetLoadedFlight must empty
 * counts, lists and scales. The arrays themselves keep their full capacity after a reset.
 */
#include "mainprogram/flight/loadedflight.h"

#include <gtest/gtest.h>

namespace {

// Gives fix i a distinct value in each of several arrays, so a shift that misses one array shows
// up as a wrong value.
void fill(LoadedFlight &lf, int n)
{
    lf.TrackPointCount = n;
    for (int i = 1; i <= n; ++i) {
        lf.TrackLat[i] = i;
        lf.TrackTime[i] = i * 10;
        lf.TrackExt[5][i] = i * 100;
        lf.TrackUsed[i] = i % 2;
        lf.BRecordLines.set(i, QStringLiteral("B%1").arg(i));
        lf.BRecordLineNumbers[i] = i + 7;
        lf.TrackAirspaceHit[i] = i == 4;
    }
}

} // namespace

TEST(LoadedFlight, RemovingFixesMovesEveryArrayTogether)
{
    LoadedFlight lf;
    fill(lf, 6);
    // Removes fixes 2 to 3: six fixes become four, and old fix 4 moves to index 2.
    lf.RemoveFixes(2, 3);
    ASSERT_EQ(lf.TrackPointCount, 4);
    // Index 0 is a filler so that expected[i] lines up with the 1-based fix index.
    const int expected[] = {0, 1, 4, 5, 6};
    for (int i = 1; i <= 4; ++i) {
        const int f = expected[i];
        EXPECT_EQ(lf.TrackLat[i], f);
        EXPECT_EQ(lf.TrackTime[i], f * 10);
        EXPECT_EQ(lf.TrackExt[5][i], f * 100);
        EXPECT_EQ(lf.TrackUsed[i], f % 2);
        EXPECT_EQ(lf.BRecordLines[i], QStringLiteral("B%1").arg(f));
        EXPECT_EQ(lf.BRecordLineNumbers[i], f + 7);
        EXPECT_EQ(lf.TrackAirspaceHit[i], f == 4);
    }

    // The keep mask is indexed by fix number; zeros at 1 and 3 drop current fixes 1 and 3, old
    // fixes 1 and 5, leaving 4 and 6.
    std::vector<uint8_t> keep(TrackCapacity + 1, 1);
    keep[1] = keep[3] = 0;
    lf.Compact(keep);
    ASSERT_EQ(lf.TrackPointCount, 2);
    EXPECT_EQ(lf.TrackLat[1], 4);
    EXPECT_EQ(lf.TrackLat[2], 6);
}

TEST(LoadedFlight, ResetEmptiesCountsListsAndScales)
{
    LoadedFlight &lf = loadedFlight();
    fill(lf, 3);
    lf.TrackAltLow = 100;
    lf.TrackAltHigh = 2000;
    lf.PressureAltMax = 1500;
    lf.HeaderLines << QStringLiteral("AXVT");
    lf.FRecords.push_back({});
    lf.IExtCount = 2;
    lf.LadIndex = 1;
    ResetLoadedFlight();
    EXPECT_EQ(lf.TrackPointCount, 0);
    EXPECT_EQ(lf.TrackAltLow, 0);
    EXPECT_EQ(lf.TrackAltHigh, 0);
    EXPECT_EQ(lf.PressureAltMax, 0);
    EXPECT_EQ(lf.HeaderLineCount(), 0);
    EXPECT_EQ(lf.FRecordCount(), 0);
    EXPECT_EQ(lf.IExtCount, 0);
    EXPECT_EQ(lf.LadIndex, 0);
    // A reset empties the contents but keeps each array at TrackCapacity + 1 entries.
    EXPECT_EQ(static_cast<int>(lf.TrackLat.size()), TrackCapacity + 1);
}
