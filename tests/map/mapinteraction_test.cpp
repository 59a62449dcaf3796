/*
 * Tests the map's mouse handling at two levels. Free functions are checked first: border zones and
 * cursors, measuring texts, zoom and pan arithmetic on extents, the mouse-position read-out with
 * ground height, and the nearest track point with its info lines. The MapMouse fixture then drives
 * a MapController over a real MapView inside a form. The form holds the menus, checkable entries
 * and labels the controller looks up by object name. Each test starts from a five-fix flight drawn
 * with ZoomAllPending set, and the fitted extent is kept for comparison.
 */
#include "mapfixture.h"

#include "mainprogram/map/mapcontroller.h"
#include "mainprogram/geodata/elevationgrid.h"
#include "mainprogram/map/mapinteraction.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace mapfixture;

namespace {

// The cases show the layout: zone 0 is the north edge, then clockwise through 7 at the north-west,
// and 8 is the interior. Each cursor is 210 plus the zone, and the interior gets the 218 passed
// in. The border band is 40 px deep, and a corner reaches 80 px along each edge.
TEST(MapZones, BorderZonesAndCursors)
{
    struct Case {
        int X, Y, Zone, Cursor;
    };
    const int w = 505;
    const int h = 505;
    for (const Case &c : {Case{10, 10, 7, 217}, Case{39, 79, 7, 217}, Case{39, 80, 6, 216}, Case{0, 425, 6, 216},
                          Case{0, 426, 5, 215}, Case{466, 10, 1, 211}, Case{470, 200, 2, 212},
                          Case{470, 500, 3, 213}, Case{79, 39, 7, 217}, Case{80, 39, 0, 210}, Case{425, 0, 0, 210},
                          Case{426, 0, 1, 211}, Case{60, 470, 5, 215}, Case{200, 470, 4, 214},
                          Case{440, 470, 3, 213}, Case{40, 40, 8, 218}, Case{465, 465, 8, 218}})
    {
        // Example: (426, 0) lies 79 px from the east side, inside the corner's 80 px, so it is
        // zone 1 (north-east) rather than 0.
        const MapZone z = MapZoneAt(c.X, c.Y, w, h, 218);
        EXPECT_EQ(z.Zone, c.Zone) << c.X << "," << c.Y;
        EXPECT_EQ(z.Cursor, c.Cursor) << c.X << "," << c.Y;
    }
}

// Below 2000 m the text is whole metres, below 20 km two decimals, below 200 km one decimal, then
// whole km. 19999 shows as "20.00km" because the branch is picked on the metres before rounding.
TEST(MapMeasuring, DistanceTexts)
{
    EXPECT_EQ(MeasureDistanceText(1999), QStringLiteral("1999m"));
    EXPECT_EQ(MeasureDistanceText(2000), QStringLiteral("2.00km"));
    EXPECT_EQ(MeasureDistanceText(19999), QStringLiteral("20.00km"));
    EXPECT_EQ(MeasureDistanceText(20000), QStringLiteral("20.0km"));
    EXPECT_EQ(MeasureDistanceText(199999), QStringLiteral("200.0km"));
    EXPECT_EQ(MeasureDistanceText(200000), QStringLiteral("200km"));
    // Due north, one minute of latitude: 1853 m at the program's earth radius.
    EXPECT_EQ(MeasureLabelText(0.8, 0.2, 0.8 + DegToRad / 60, 0.2), QStringLiteral("1853m 0°"));
    // Arguments are latitude and longitude of start, then of end. 0.001 rad west at latitude 0.8
    // is about 0.000697 rad of arc, 4.44 km, bearing 270°.
    EXPECT_EQ(MeasureLabelText(0.8, 0.2, 0.8, 0.2 - 0.001), QStringLiteral("4.44km 270°"));
}

TEST(MapPanAndZoom, ExtentArithmetic)
{
    // The fields run North, South, East, West: a latitude span of 0.01 and a longitude span of
    // 0.02 radians.
    const MapExtent e{0.81, 0.80, 0.22, 0.20};
    // A wheel step scales both spans about the same centre: by 0.8 to zoom in, 1.2 to zoom out.
    // ZoomOut2x doubles them.
    const MapExtent in = WheelZoom(e, false);
    EXPECT_NEAR(in.North - in.South, 0.008, 1e-12);
    EXPECT_NEAR(in.East - in.West, 0.016, 1e-12);
    EXPECT_NEAR(in.North + in.South, 1.61, 1e-12);
    const MapExtent out = WheelZoom(e, true);
    EXPECT_NEAR(out.North - out.South, 0.012, 1e-12);
    EXPECT_NEAR(out.East + out.West, 0.42, 1e-12);
    const MapExtent twice = ZoomOut2x(e);
    EXPECT_NEAR(twice.North - twice.South, 0.02, 1e-12);
    EXPECT_NEAR(twice.East - twice.West, 0.04, 1e-12);

    // Panning moves by a quarter of the span towards the zone. North adds 0.0025 to both
    // latitudes, and zone 1 also adds 0.005 of longitude. Zone 5 moves south and west.
    const MapExtent north = PanToZone(e, 0);
    EXPECT_NEAR(north.North, 0.8125, 1e-12);
    EXPECT_NEAR(north.South, 0.8025, 1e-12);
    EXPECT_DOUBLE_EQ(north.East, 0.22);
    const MapExtent ne = PanToZone(e, 1);
    EXPECT_NEAR(ne.North, 0.8125, 1e-12);
    EXPECT_NEAR(ne.East, 0.225, 1e-12);
    const MapExtent sw = PanToZone(e, 5);
    EXPECT_NEAR(sw.South, 0.7975, 1e-12);
    EXPECT_NEAR(sw.West, 0.195, 1e-12);

    // Dragging moves the content with the mouse: 50 px to the right and
    // down shows what lay west and north.
    const MapProjection p{e, 500, 500};
    // 50 px of 500 is a tenth of each span. The west edge goes from 0.200 to 0.198 and the north
    // edge from 0.810 to 0.811.
    const auto pan = DragExtent(MapMouseMode::Pan, p, QPoint(100, 100), QPoint(150, 150));
    ASSERT_TRUE(pan);
    EXPECT_NEAR(pan->West, 0.198, 1e-12);
    EXPECT_NEAR(pan->North, 0.811, 1e-12);
    // Only pan and zoom modes give a new extent. Measuring leaves the view as it is.
    EXPECT_FALSE(DragExtent(MapMouseMode::Measure, p, QPoint(100, 100), QPoint(150, 150)));
    // A zoom box keeps its centre and gets the picture's proportions.
    const auto box = DragExtent(MapMouseMode::Zoom, p, QPoint(300, 100), QPoint(100, 200));
    ASSERT_TRUE(box);
    EXPECT_NEAR((box->East + box->West) / 2, 0.208, 1e-12);
    EXPECT_NEAR((box->North - box->South) / ((box->East - box->West) * std::cos((box->North + box->South) / 2)),
                1.0, 1e-12);

    // 20 px on both axes is still too short, while 21 px on one axis is enough.
    EXPECT_FALSE(DragLargeEnough(QPoint(100, 100), QPoint(120, 80)));
    EXPECT_TRUE(DragLargeEnough(QPoint(100, 100), QPoint(100, 121)));
}

TEST(MapMousePosition, TextWithTheGroundHeight)
{
    // Without a grid, no height is shown. 0.8 rad prints as 45°50.197'. A negative latitude gives
    // S and a negative longitude gives W.
    EXPECT_EQ(MousePositionText(0.8, -0.1, nullptr), QStringLiteral("Maus:   N 45°50.197'   W 5°43.775'  "));
    EXPECT_TRUE(MousePositionText(-0.8, 0, nullptr).startsWith(QStringLiteral("Maus:   S 45°50.197'   E 0°")));

    // The sample [r][c] lies at DemNorth - r * step and DemWest + c * step. (0.79, 0.11) is
    // therefore row 1, column 1, the 567.
    DemData dem;
    dem.DemRowCount = 3;
    dem.DemColCount = 3;
    dem.DemNorth = 0.8;
    dem.DemWest = 0.1;
    dem.DemLatStep = 0.01;
    dem.DemLonStep = 0.01;
    dem.DemGrid = {{1, 2, 3}, {4, 567, 6}, {7, 8, 9}};
    EXPECT_TRUE(MousePositionText(0.79, 0.11, &dem).endsWith(QStringLiteral("  567 m     ")));
    // Row and column 0 and the last ones are outside the read-out.
    EXPECT_TRUE(MousePositionText(0.80, 0.11, &dem).endsWith(QStringLiteral("  ") + QString(10, QLatin1Char(' '))));
    // Column 2 is the last one, so the whole 12-character height field stays blank.
    EXPECT_TRUE(MousePositionText(0.79, 0.13, &dem).endsWith(QString(12, QLatin1Char(' '))));
}

using MapPoints = MapTest;

TEST_F(MapPoints, NearestPointAndInfoLines)
{
    // Each fix is latitude and longitude in degrees, altitude in metres and seconds of the day.
    // 36000 s prints as 10:00:00, and fixes count from 1.
    SetFlight({{47.0, 9.0, 1000, 36000}, {47.1, 9.0, 1100, 36000}, {47.0, 9.0, 1200, 36010}, {47.2, 9.0, 1300, 36020}});
    // Fixes 1 and 3 coincide: the lower number wins.
    EXPECT_EQ(NearestTrackPoint(loadedFlight(), 47.0 * DegToRad, 9.0 * DegToRad), 1);
    // 47.19° is closest to fix 4 at 47.2°.
    EXPECT_EQ(NearestTrackPoint(loadedFlight(), 47.19 * DegToRad, 9.0 * DegToRad), 4);

    auto lines = PointInfoLines(loadedFlight(), 1, false);
    ASSERT_EQ(lines.size(), 3u);   // no vario or speed at the first fix
    EXPECT_EQ(lines[0].Text, QStringLiteral("Nr. 1  UTC: 10:00:00     "));
    EXPECT_EQ(lines[1].Text, QStringLiteral("N 47°00.000'  E 9°00.000'   "));
    // 1000 m is shown with its equivalent of 3281 ft.
    EXPECT_EQ(lines[2].Text, QStringLiteral("Höhe:  1000 m  3281 ft     "));
    EXPECT_EQ(PointInfoLines(loadedFlight(), 4, false).size(), 3u);   // the last fix
    // Neighbours 1 and 3 ten seconds apart.
    lines = PointInfoLines(loadedFlight(), 2, true);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[3].Y, 50);   // ground first, the others move down
    EXPECT_EQ(lines[4].Y, 64);
    EXPECT_EQ(lines[4].Text, QStringLiteral("Vario: 20.0 m/s   "));
    EXPECT_EQ(lines[5].Text, QStringLiteral("Groundspeed: 0.0 km/h   "));
    // Neighbours with equal times show neither.
    loadedFlight().TrackTime[3] = loadedFlight().TrackTime[1];
    EXPECT_EQ(PointInfoLines(loadedFlight(), 2, false).size(), 3u);
}

// A window with the controls the map looks for.
class MapMouse : public MapTest {
protected:
    // Every named control must exist before ConnectCommands. ResultEntriesFillTheLabels calls it a
    // second time after adding entries. The 505 x 505 map matches the zone test's picture size.
    void SetUp() override
    {
        MapTest::SetUp();
        form = std::make_unique<QWidget>();
        form->resize(800, 600);
        karte = new MapView(form.get());
        karte->setGeometry(295, 0, 505, 505);
        auto *calc = new QMenu(form.get());
        calc->setObjectName(QStringLiteral("BerechnenMenu"));
        auto *popup = new QMenu(form.get());
        popup->setObjectName(QStringLiteral("PopupMenu1"));
        for (const char *name : {"MouseZoom1", "MousePan1", "Entfernungmessen1", "Hoehe"}) {
            auto *a = new QAction(QString::fromLatin1(name), popup);
            a->setObjectName(QString::fromLatin1(name));
            a->setCheckable(true);
            popup->addAction(a);
        }
        auto *measure = new QLabel(form.get());
        measure->setObjectName(QStringLiteral("lbEntf"));
        controller = std::make_unique<MapController>(form.get(), karte);
        controller->ConnectCommands();
        form->show();

        // Requests a fit to the whole flight and draws. The resulting extent becomes the baseline
        // the tests compare against.
        SetFiveFixFlight();
        mapState().ZoomAllPending = true;
        controller->KarteZeichnen();
        extent = mapState().Extent();
    }
    // The controller is released first, while the widgets it was given still exist.
    void TearDown() override
    {
        controller.reset();
        form.reset();
        MapTest::TearDown();
    }
    // Replays the order a real drag produces: a move to the start, then press, move and release.
    void Drag(QPoint from, QPoint to)
    {
        controller->KarteMouseMove(from.x(), from.y());
        controller->KarteMouseDown(from.x(), from.y());
        controller->KarteMouseMove(to.x(), to.y());
        controller->KarteMouseUp(to.x(), to.y());
    }
    // Searches the whole form, so entries of any menu are found.
    QAction *Entry(const char *name) { return form->findChild<QAction *>(QString::fromLatin1(name)); }

    std::unique_ptr<QWidget> form;
    MapView *karte = nullptr;
    std::unique_ptr<MapController> controller;
    MapExtent extent;
};

// Filling the picture red shows whether a redraw happened, since a redraw would turn it white
// again.
TEST_F(MapMouse, ShortDragsDoNothing)
{
    EXPECT_TRUE(mapState().MapDrawn);
    karte->Picture().fill(Qt::red);   // a redraw would paint it white again
    Drag(QPoint(200, 200), QPoint(220, 180));
    EXPECT_EQ(mapState().Extent(), extent);
    EXPECT_EQ(karte->Picture().pixelColor(250, 100), QColor(Qt::red));
    // A drag from column 0 is ignored, too.
    Drag(QPoint(0, 200), QPoint(100, 300));
    EXPECT_EQ(mapState().Extent(), extent);
}

TEST_F(MapMouse, ZoomBoxPanAndMeasure)
{
    // Zoom box is the mode in effect before any entry is picked.
    Drag(QPoint(100, 100), QPoint(300, 300));
    const MapExtent zoomed = mapState().Extent();
    EXPECT_LT(zoomed.North - zoomed.South, extent.North - extent.South);

    // The mode entries exclude each other. In pan mode the cursor is 218, the value the interior
    // zone uses.
    Entry("MousePan1")->trigger();
    EXPECT_TRUE(Entry("MousePan1")->isChecked());
    EXPECT_FALSE(Entry("MouseZoom1")->isChecked());
    EXPECT_EQ(mapState().MapCursor, 218);
    // A drag to the right brings western ground into view. The drag is horizontal, so the north
    // edge does not move.
    Drag(QPoint(200, 200), QPoint(250, 200));
    EXPECT_LT(mapState().MapWest, zoomed.West);
    EXPECT_DOUBLE_EQ(mapState().MapNorth, zoomed.North);

    // Measuring shows the label on press and keeps it updated. A move straight up reads a 0°
    // bearing over a line rubber band. Release hides the label and does not change the extent.
    Entry("Entfernungmessen1")->trigger();
    const MapExtent before = mapState().Extent();
    auto *measure = form->findChild<QLabel *>(QStringLiteral("lbEntf"));
    controller->KarteMouseMove(100, 300);
    controller->KarteMouseDown(100, 300);
    EXPECT_TRUE(measure->isVisible());
    controller->KarteMouseMove(100, 200);
    EXPECT_TRUE(measure->text().endsWith(QStringLiteral(" 0°")));
    EXPECT_EQ(karte->RubberBand(), MapView::Band::Line);
    controller->KarteMouseUp(100, 200);
    EXPECT_FALSE(measure->isVisible());
    EXPECT_EQ(mapState().Extent(), before);
}

TEST_F(MapMouse, BorderClicksAndWheel)
{
    // A click 10 px from the top at mid-width is in zone 0, so it pans north by a quarter of the
    // span.
    controller->KarteMouseMove(250, 10);
    controller->KarteMouseDown(250, 10);
    controller->KarteMouseUp(250, 10);
    const double span = extent.North - extent.South;
    EXPECT_NEAR(mapState().MapNorth, extent.North + span / 4, 1e-12);
    EXPECT_DOUBLE_EQ(mapState().MapWest, extent.West);

    const MapExtent e = mapState().Extent();
    // A delta of -120 is one notch and zooms out by 1.2, the same as WheelZoom(e, true).
    QWheelEvent down(QPointF(250, 250), karte->mapToGlobal(QPointF(250, 250)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(karte, &down);
    EXPECT_NEAR(mapState().MapNorth - mapState().MapSouth, 1.2 * (e.North - e.South), 1e-12);
}

// A mouse 2 px off fix 3 marks and rings it. The ring exists only in ComposedPicture, and a full
// content redraw drops it and resets RingedPoint to 0.
TEST_F(MapMouse, MarkingRingsTheNearestPoint)
{
    const LoadedFlight &f = loadedFlight();
    const QPoint p3 = mapState().Projection().xy(f.TrackLon[3], f.TrackLat[3]);
    controller->KarteMouseMove(p3.x() + 2, p3.y() + 1);
    EXPECT_EQ(mapState().MarkedPoint, 3);
    EXPECT_EQ(mapState().RingedPoint, 3);
    ASSERT_TRUE(karte->Ring());
    EXPECT_EQ(*karte->Ring(), p3);
    // The ring is a mark over the picture, not part of it.
    EXPECT_EQ(karte->Picture().pixelColor(p3 + QPoint(8, 0)), QColor(Qt::white));
    EXPECT_NE(karte->ComposedPicture().pixelColor(p3 + QPoint(8, 0)), QColor(Qt::white));
    // A redraw removes it.
    controller->KarteInhaltZeichnen();
    EXPECT_FALSE(karte->Ring());
    EXPECT_EQ(mapState().RingedPoint, 0);
}

TEST_F(MapMouse, PositionTextFollowsTheMouse)
{
    // (252, 252) is near the centre of the map. The label sits at (8, 170) in the form.
    controller->KarteMouseMove(252, 252);
    QLabel *text = controller->PositionLabel();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->pos(), QPoint(8, 170));
    EXPECT_TRUE(text->text().startsWith(QStringLiteral("Maus:   N 47°")));
    // (100, 300) is in the form but left of the map, which starts at x 295. The read-out switches
    // to the outside text, padded with 18 spaces.
    QMouseEvent outside(QEvent::MouseMove, QPointF(100, 300), form->mapToGlobal(QPointF(100, 300)), Qt::NoButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &outside);
    EXPECT_EQ(text->text(), QStringLiteral("Maus außerhalb des Kartenbereichs") + QString(18, QLatin1Char(' ')));
}

TEST_F(MapMouse, ResultEntriesFillTheLabels)
{
    // Labels are numbered 1 to 7, so index 0 stays empty. Neuzeichnen1 is the only entry that
    // cannot be checked.
    std::vector<QLabel *> labels(8);
    for (int k = 1; k <= 7; ++k) {
        labels[k] = new QLabel(form.get());
        labels[k]->setObjectName(QStringLiteral("Label%1").arg(k));
        labels[k]->setText(QStringLiteral("old"));
    }
    auto *draw = new QMenu(form.get());
    for (const char *name : {"Dreieck1", "FAIDreieck1", "freieStrecke1", "Neuzeichnen1"}) {
        auto *a = new QAction(QString::fromLatin1(name), draw);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(qstrcmp(name, "Neuzeichnen1") != 0);
        draw->addAction(a);
    }
    controller->ConnectCommands();
    // Points 1, 2, 3, 5 and back to 1 form the closed triangle. Ticking it clears the
    // free-distance tick, fills the labels and gives 5 leg points.
    mapSources().Triangle = {1, 2, 3, 5, 1};
    Entry("freieStrecke1")->setChecked(true);
    Entry("Dreieck1")->trigger();
    EXPECT_TRUE(Entry("Dreieck1")->isChecked());
    EXPECT_FALSE(Entry("freieStrecke1")->isChecked());
    EXPECT_TRUE(labels[6]->text().endsWith(QStringLiteral(" - 0.000 km")));
    EXPECT_TRUE(labels[7]->text().endsWith(QStringLiteral("% - 0.00%")));
    EXPECT_TRUE(labels[1]->text().startsWith(QStringLiteral("StartP:  N 47")));
    EXPECT_EQ(mapState().Legs.LegPointCount, 5);

    // The free distance was not found: no legs, empty labels.
    Entry("freieStrecke1")->trigger();
    EXPECT_TRUE(labels[1]->text().isEmpty());
    EXPECT_TRUE(labels[7]->text().isEmpty());
    // A full redraw shows the ticked entry again and leaves the legs at 0.
    controller->KarteInhaltZeichnen();
    EXPECT_EQ(mapState().Legs.LegPointCount, 0);

    Entry("Neuzeichnen1")->trigger();
    EXPECT_FALSE(Entry("freieStrecke1")->isChecked());
    EXPECT_TRUE(labels[6]->text().isEmpty());
}

TEST_F(MapMouse, ResizeRefitsTheMap)
{
    // The view is resized before MapResized is called. The picture takes the new size, and the
    // zoom refits so every fix lands inside it.
    karte->setGeometry(400, 0, 600, 700);
    controller->MapResized();
    EXPECT_EQ(mapState().PictureWidth, 600);
    EXPECT_EQ(mapState().PictureHeight, 700);
    EXPECT_EQ(karte->Picture().size(), QSize(600, 700));
    // The whole track in view again, in the new proportions.
    const LoadedFlight &f = loadedFlight();
    for (int i = 1; i <= f.TrackPointCount; ++i)
        EXPECT_TRUE(QRect(0, 0, 600, 700).contains(mapState().Projection().xy(f.TrackLon[i], f.TrackLat[i])));
}

// A double click near the waypoint on fix 3 edits it once, with index 1. IgnoreNextMapMouseDown
// stays false, so the next press still starts a drag.
TEST_F(MapMouse, DoubleClickDoesNotSwallowTheNextClick)
{
    const LoadedFlight &f = loadedFlight();
    AddWaypoint(f.TrackLat[3], f.TrackLon[3], QStringLiteral("WP"));
    int edits = 0;
    mapSources().EditWaypoint = [&](int index) {
        EXPECT_EQ(index, 1);
        ++edits;
        return true;
    };
    const QPoint p3 = mapState().Projection().xy(f.TrackLon[3], f.TrackLat[3]);
    QTest::mouseMove(karte, p3);
    QTest::mouseDClick(karte, Qt::LeftButton, Qt::NoModifier, p3);
    EXPECT_EQ(edits, 1);
    EXPECT_FALSE(mapState().IgnoreNextMapMouseDown);
    // The user's next press starts a drag as any press does.
    QTest::mousePress(karte, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_TRUE(mapState().MapDragging);
    QTest::mouseRelease(karte, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));

    // Far from every waypoint a double click does nothing.
    QTest::mouseMove(karte, QPoint(20, 20));
    QTest::mouseDClick(karte, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(edits, 1);
}

} // namespace
