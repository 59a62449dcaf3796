/*
 * Tests of the F-record satellite view: addRecord appends a record to the loaded flight,
 * TakeFRecordTimes takes the time range from the records, and DrawFRecordChart paints the chart.
 * The pixel checks rely on the chart's layout: 33 rows of height (H - 50) / 33 above a 50-pixel
 * base, record satellites drawn in blue and the count line in red.
 */
#include "flightfixture.h"
#include "scriptedprompt.h"
#include "testkit.h"
#include "viewtestkit.h"

#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/views/chartimage.h"
#include "mainprogram/views/formfrecord.h"
#include "mainprogram/views/frecordchart.h"
#include "platform/datetime.h"

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

class FRecordTest : public ::testing::Test {
protected:
    void SetUp() override { ResetViews(); }
    void TearDown() override { ResetViews(); }
};

void addRecord(double seconds, std::initializer_list<int> sats)
{
    TFRecordEntry e;
    // The date gives the day, 0.5 is noon, and the seconds are added as a fraction of a day.
    e.Time = rtl::EncodeDate(2023, 7, 1) + 0.5 + seconds / rtl::SecsPerDay;
    for (int s : sats)
        e.Sats[++e.SatCount] = static_cast<uint8_t>(s);
    loadedFlight().FRecords.push_back(e);
}

int countColour(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

bool rowHasBlue(const QImage &image, int row)
{
    const int H = image.height();
    const int h = (H - 50) / 33;
    // Row r lies r row heights above the base; with H = 500, h is 13 and row 3 sits at y = 411.
    const int y = H - (row * h + 50);
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) == qRgb(0, 0, 255))
            return true;
    return false;
}

} // namespace

TEST_F(FRecordTest, TextLinesListEverySatelliteAboveZero)
{
    addRecord(0, {5, 12, 33, 0, 7, 7});
    const QStringList lines = FRecordTextLines();
    ASSERT_EQ(lines.size(), 1);
    // The 0 is left out, the repeated 7 stays, and each number takes two columns.
    EXPECT_EQ(lines.at(0), "12:00:00  5 12 33  7  7");
}

TEST_F(FRecordTest, ChartDrawsEachRecordUntilTheNextOne)
{
    addRecord(0, {3, 33});
    addRecord(600, {3, 9});
    addRecord(1200, {17});   // the last record: not drawn
    TakeFRecordTimes();
    QImage image(700, 500, QImage::Format_RGB32);
    DrawFRecordChart(image);
    EXPECT_TRUE(rowHasBlue(image, 3));
    EXPECT_TRUE(rowHasBlue(image, 9));
    EXPECT_FALSE(rowHasBlue(image, 17));
    // 33 has no row: the blue of records 1 and 2 is rows 3 (twice) and 9 only.
    const int h = (500 - 50) / 33;
    // Row 32's line, less 2 pixels, is the highest place any satellite may reach; blue above it
    // would mean 33 was drawn.
    const int top = 500 - (32 * h + 50) - 2;
    for (int y = 0; y < top; ++y)
        for (int x = 0; x < 700; ++x)
            ASSERT_NE(image.pixel(x, y), qRgb(0, 0, 255)) << x << "," << y;
    EXPECT_GT(countColour(image, qRgb(255, 0, 0)), 0);   // the count line
}

TEST_F(FRecordTest, HourLinesStartAfterTheFirstFullHour)
{
    FRecordState &st = fRecordState();
    addRecord(0, {1});
    addRecord(7200, {1});
    TakeFRecordTimes();
    // In a 700-pixel picture the first time maps to x = 40 and the last to 680.
    EXPECT_EQ(FRecordX(st.FRecordFirstTime, 700), 40);
    EXPECT_EQ(FRecordX(st.FRecordLastTime, 700), 680);
    QImage image(700, 500, QImage::Format_RGB32);
    DrawFRecordChart(image);
    // 12:00 is the first record itself: the first line stands at 13:00.
    const int h = (500 - 50) / 33;
    const int yMid = 500 - (16 * h + 50) + h / 2;
    const QRgb grey = qRgb(128, 128, 128);
    // 13:00 lies halfway between 12:00 and 14:00, so its line falls at x = 360, checked in the
    // middle of row 16.
    EXPECT_TRUE(image.pixel(359, yMid) == grey || image.pixel(360, yMid) == grey);
    EXPECT_NE(image.pixel(42, yMid), grey);
}

TEST_F(FRecordTest, OneTimeOrNoRecordsDrawNoData)
{
    // No records, one record, or three records with the same time give no range to draw.
    for (int records : {0, 1, 3}) {
        ResetViews();
        for (int i = 0; i < records; ++i)
            addRecord(60, {4, 5});
        TakeFRecordTimes();
        QImage image(700, 500, QImage::Format_RGB32);
        DrawFRecordChart(image);
        EXPECT_EQ(countColour(image, qRgb(0, 0, 255)), 0) << records;
        EXPECT_EQ(countColour(image, qRgb(255, 0, 0)), 0) << records;
    }
}

TEST_F(FRecordTest, OpensOnARealFlightAndOnAnEmptyOne)
{
    VTX_REQUIRE_TESTDATA(igc, "igc/0237.igc");
    ASSERT_TRUE(LoadIgcForTest(igc));
    QImage shot;
    OnDialogGrab("FormFRecord", &shot, [](QDialog &d) {
        auto &f = static_cast<TFormFRecord &>(d);
        EXPECT_EQ(f.ListBox1->count(), loadedFlight().FRecordCount());
        // The first record of the real file, listed as the text lines do it.
        EXPECT_EQ(f.ListBox1->item(0)->text(), "14:30:07  5  7  9 13 14 20");
        EXPECT_EQ(f.Label1->text(), "Zur Positionsbestimmung verwendete Satelliten");
        EXPECT_FALSE(f.Image1->isHidden());
        f.RadioButtonText->click();
        EXPECT_FALSE(f.ListBox1->isHidden());
        EXPECT_TRUE(f.Image1->isHidden());
        f.RadioButtonBild->click();
    });
    ShowFRecord();
    ASSERT_FALSE(shot.isNull());
    KeepScreenshot(shot, "frecord");

    ResetViews();
    QString label;
    // A flight with no F-records shows only the notice in Label1.
    OnDialogGrab("FormFRecord", &shot, [&label](QDialog &d) { label = d.findChild<QLabel *>("Label1")->text(); });
    ShowFRecord();
    EXPECT_EQ(label, "Keine F-Records in dieser Datei");
}
