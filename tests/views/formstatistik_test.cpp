/*
 * Tests the time-interval statistics. IntervalBucket maps the step between two fix times to a
 * whole-second bucket, and CountIntervals fills an IntervalHistogram from the loaded flight.
 * DrawIntervalChart then paints that histogram with given axis titles. Synthetic flights set only
 * fix times, and pixel scans of the drawn image check that numbers and bars stay clear of the
 * right edge. Like the polar tests, each test resets the views before and after.
 */
#include "flightfixture.h"
#include "scriptedprompt.h"
#include "testkit.h"
#include "viewtestkit.h"

#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/views/formstatistik.h"
#include "mainprogram/views/intervalstatistics.h"
#include "platform/datetime.h"

#include <gtest/gtest.h>

namespace {

class StatistikTest : public ::testing::Test {
protected:
    void SetUp() override { ResetViews(); }
    void TearDown() override { ResetViews(); }
};

void loadTimes(const std::vector<double> &seconds)
{
    // Synthetic fixes are numbered from 1, hence the index i - 1.
    LoadSyntheticFlight(int(seconds.size()), [&](int i) {
        SyntheticFix f;
        f.seconds = seconds[i - 1];
        return f;
    });
}

// A fix every second.
void loadOneHertz(int fixes)
{
    std::vector<double> t;
    for (int i = 0; i < fixes; ++i)
        t.push_back(i);
    loadTimes(t);
}

} // namespace

TEST_F(StatistikTest, StepsAreRoundedToWholeSecondsHalvesToEven)
{
    // Times are day numbers, so noon of a date plus step / SecsPerDay is a time step seconds
    // later.
    const double day = rtl::EncodeDate(2023, 7, 1) + 0.5;
    const struct {
        double step;
        int bucket;
    } cases[] = {{1.4, 1}, {1.6, 2}, {2.5, 2}, {3.5, 4}, {0.5, 0}, {0, 0}, {-3, 0}, {64.4, 64}, {65, 65}, {600, 65}};
    for (const auto &c : cases)
        EXPECT_EQ(IntervalBucket(day, day + c.step / rtl::SecsPerDay), c.bucket) << c.step;
}

TEST_F(StatistikTest, OneHertzTrackGivesOneBarAtOneSecond)
{
    loadOneHertz(100);
    const IntervalHistogram h = CountIntervals();
    // A hundred fixes give 99 steps, all of them 1 s long.
    EXPECT_EQ(h.IntervalCounts[1], 99);
    int others = 0;
    for (int k = 0; k <= IntervalLastBucket; ++k)
        if (k != 1)
            others += h.IntervalCounts[k];
    EXPECT_EQ(others, 0);
    // Here the chart ends at bucket 3, two past the only filled one. A top count of 99 gives a y
    // axis ending at 100.
    EXPECT_EQ(h.LastBucket, 3);
    EXPECT_EQ(h.YScale.Upper * h.YScale.Decade(), 100);
}

TEST_F(StatistikTest, GapsAndBackwardSteps)
{
    std::vector<double> t;
    for (int i = 0; i < 20; ++i)
        t.push_back(2 * i);
    t.push_back(t.back() + 600);   // ten minutes without a fix
    t.push_back(t.back() - 5);     // the clock runs back
    t.push_back(t.back());         // two fixes with one time
    loadTimes(t);
    const IntervalHistogram h = CountIntervals();
    EXPECT_EQ(h.IntervalCounts[2], 19);
    EXPECT_EQ(h.IntervalCounts[65], 1);
    // Bucket 0 gets both the -5 s step and the zero step of the repeated time. Bucket 65 gets the
    // 600 s gap, which stretches the chart to its last bucket.
    EXPECT_EQ(h.IntervalCounts[0], 2);
    EXPECT_EQ(h.LastBucket, 65);
}

TEST_F(StatistikTest, EmptyFlightGivesAnEmptyChart)
{
    const IntervalHistogram h = CountIntervals();
    // Even with no fixes the chart spans 32 buckets and has a valid y scale, so drawing it must
    // not fail.
    EXPECT_EQ(h.LastBucket, 32);
    EXPECT_TRUE(h.YScale.Valid);
    QImage image(400, 300, QImage::Format_RGB32);
    DrawIntervalChart(image, h, "Anzahl", "Abstand Timestamp [s]");
}

// The last number of the axis and its title (also a longer translation) are
// not cut at the picture's right edge: below the frame nothing touches it.
TEST_F(StatistikTest, AxisTextsEndInsideThePicture)
{
    loadOneHertz(100);
    const IntervalHistogram h = CountIntervals();
    ASSERT_EQ(h.LastBucket, 3);
    for (const char *axis : {"Abstand Timestamp [s]", "Time between two consecutive fixes [s]"}) {
        SCOPED_TRACE(axis);
        QImage image(713, 473, QImage::Format_RGB32);
        DrawIntervalChart(image, h, "Anzahl", QString::fromLatin1(axis));
        // The numbers start 10 pixels below the frame and the bars' outline.
        const int numbersTop = static_cast<int>(0.9 * image.height()) + 10;
        for (int y = numbersTop; y < image.height(); ++y)
            ASSERT_EQ(image.pixelColor(image.width() - 1, y), QColor(Qt::white)) << y;
    }
}

// The last bucket's number stands under its bar and clear of the picture's
// right edge, and a filled last bucket (a gap of 65 s and more) shows its
// whole bar inside the frame.
TEST_F(StatistikTest, TheLastBucketStandsInsideTheFrame)
{
    const struct {
        const char *what;
        int gap;   // seconds of one gap in a track logged every 2 s
        int lastBucket;
    } cases[] = {{"no gap", 2, 4}, {"ten minutes without a fix", 600, 65}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> t;
        for (int i = 0; i < 20; ++i)
            t.push_back(2 * i);
        t.push_back(t.back() + c.gap);
        loadTimes(t);
        const IntervalHistogram h = CountIntervals();
        ASSERT_EQ(h.LastBucket, c.lastBucket);
        QImage image(713, 473, QImage::Format_RGB32);
        DrawIntervalChart(image, h, "Anzahl", "Abstand Timestamp [s]");
        const int plotHeight = static_cast<int>(0.9 * image.height());
        // This returns the largest x of any pixel in rows [top, bottom) that matches, or -1 if
        // none does.
        auto rightmost = [&](int top, int bottom, auto matches) {
            int found = -1;
            for (int y = top; y < bottom; ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (matches(image.pixelColor(x, y)))
                        found = std::max(found, x);
            return found;
        };
        // Dark pixels in the band 10 to 24 px below the frame are the axis numbers, and they must
        // end at least 6 px before the right edge.
        const int numbersEnd = rightmost(plotHeight + 10, plotHeight + 24, [](QColor px) { return px.lightness() < 128; });
        EXPECT_LE(numbersEnd, image.width() - 1 - 6);
        if (h.IntervalCounts[h.LastBucket] > 0) {
            // The row 3 px above the frame cuts through the bars. The last blue pixel must lie in
            // the final 30 columns but leave the outermost two free.
            const int barEnd = rightmost(plotHeight - 3, plotHeight - 2, [](QColor px) { return px == QColor(Qt::blue); });
            EXPECT_GT(barEnd, image.width() - 30);
            EXPECT_LT(barEnd, image.width() - 2);
        }
    }
}

TEST_F(StatistikTest, OpensOnARealFlightAndOnAnEmptyOne)
{
    VTX_REQUIRE_TESTDATA(igc, "igc/0237.igc");
    ASSERT_TRUE(LoadIgcForTest(igc));
    QImage shot;
    int last = 0;
    OnDialogGrab("FormStatistik", &shot, [&last](QDialog &d) {
        // The histogram is read from the dialog while it is open. A real track has steps above 1
        // s, so its chart ends after bucket 3.
        last = static_cast<TFormStatistik &>(d).Histogram().LastBucket;
        EXPECT_TRUE(d.windowTitle().startsWith("Statistik Zeitintervalle     "));
    });
    ShowStatistik();
    ASSERT_FALSE(shot.isNull());
    KeepScreenshot(shot, "statistik");
    EXPECT_GT(last, 3);

    ResetViews();
    ShowStatistik();
    // With no flight loaded, showing the statistics must not raise any prompt.
    EXPECT_TRUE(testkit::prompt().texts().isEmpty());
}
