/*
 * Tests ReadHotspots, which reads lines of a name, a latitude and a longitude in degrees and
 * minutes into a list filled from index 1 and stops at the first faulty line. It also tests the
 * arrow drawing with ArrowHeadPoints and DrawArrow.
 */
#include "mainprogram/geodata/hotspotreader.h"

#include "qtprint.h"
#include "testkit.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {
constexpr double kDeg = 3.14159265358979323846 / 180.0;
}

TEST(HotspotReader, ReadsPositionsAndSkipsBlankLines)
{
    // Text after the hemisphere letter and a fourth field are ignored; the blank line is skipped
    // without being counted.
    const HotspotResult r = ReadHotspots("Kirchberg,47:12.345N x,8:05.500E,rest\r\n"
                                         "\r\n"
                                         "Coarse,46:10.5N,7:01.250E\r\n",
                                         QStringLiteral("h.txt"));
    ASSERT_TRUE(r.Messages.empty());
    ASSERT_EQ(r.Count, 2);
    // Count 2 with three entries: the hotspots start at index 1.
    ASSERT_EQ(r.List.size(), 3u);
    EXPECT_NEAR(r.List[1].Lat, (47 + 12.345 / 60) * kDeg, 1e-12);
    EXPECT_NEAR(r.List[1].Lon, (8 + 5.5 / 60) * kDeg, 1e-12);
    // The digits after the point are always thousandths of a minute.
    EXPECT_NEAR(r.List[2].Lat, (46 + 10.005 / 60) * kDeg, 1e-12);

    EXPECT_EQ(ReadHotspots(QByteArray(), {}).Count, 0);
}

TEST(HotspotReader, FaultyLineStopsAndIsNotKept)
{
    // The second line is refused; reading stops there, so the third line is never read and the
    // faulty one is not listed.
    const HotspotResult r = ReadHotspots("A,47:12.345N,8:05.500E\n"
                                         "South,33:52.000S,151:12.000E\n"
                                         "C,47:00.000N,8:00.000E\n",
                                         QStringLiteral("h.txt"));
    EXPECT_EQ(r.Count, 1);
    EXPECT_EQ(r.List.size(), 2u);
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_EQ(r.Messages[0].LineNumber, 2);
    EXPECT_TRUE(r.Messages[0].Sentence.isEmpty());
    // Details holds the faulty line's text at index 2.
    EXPECT_EQ(r.Messages[0].Details.value(2), QStringLiteral("South,33:52.000S,151:12.000E"));
}

TEST(DrawArrow, HeadCorners)
{
    // The tip is at (100, 0); the corners lie 14 pixels back along the line and 3 to either side.
    ArrowHead h = ArrowHeadPoints({0, 0}, {100, 0}, 14, 22);
    EXPECT_EQ(h.P1, QPoint(86, -3));
    EXPECT_EQ(h.P2, QPoint(86, 3));
    // Pointing up the screen (north): the corners lie below the tip.
    h = ArrowHeadPoints({50, 100}, {50, 0}, 14, 22);
    EXPECT_EQ(h.P1, QPoint(47, 14));
    EXPECT_EQ(h.P2, QPoint(53, 14));
    // A zero-length line gets a head pointing to the right.
    h = ArrowHeadPoints({10, 10}, {10, 10}, 14, 22);
    EXPECT_EQ(h.P1, QPoint(-4, 7));
    EXPECT_EQ(h.P2, QPoint(-4, 13));

    QImage img(120, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // 0x0000FF is drawn as red, so the low byte holds red.
    DrawArrow(p, 0x0000FF, 14, 22, true, {0, 10}, {110, 10});
    p.end();
    EXPECT_EQ(img.pixelColor(100, 10), QColor(255, 0, 0));   // red, filled head
    EXPECT_EQ(img.pixelColor(100, 2), QColor(Qt::white));
}
