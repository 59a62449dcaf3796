/*
 * Exercises the map drawing: scale bar, track colouring, fix dots and 3D points, the altitude
 * line, airspace outlines, layer step order, waypoint names, task circles, the Ostrawind settings,
 * colour model choice, the relief legend, canvas pixel rules and arrows. Most tests use the
 * MapTest fixture, which resets the shared map, flight, geodata, competition state and settings in
 * SetUp. A test then loads the five-fix flight, fits the extent and calls Draw. Draw returns the
 * recorded CanvasOps and keeps the painted picture for pixel checks. TearDown clears the layer
 * steps and the arrow drawer so installed lambdas do not leak into later tests.
 */
#include "mapfixture.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/settingskeys/ostrawindline.h"
#include "mainprogram/map/mapcanvas.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace mapfixture;

namespace {

// The pen colour these tests expect for track segments outside the flight limits or before the
// first task point opens.
constexpr int32_t Grey192 = RgbColor(192, 192, 192);

// Returns pointers into ops, so the result is only usable while that vector stays alive and
// unchanged.
std::vector<const CanvasOp *> OpsOf(const std::vector<CanvasOp> &ops, CanvasOpKind kind)
{
    std::vector<const CanvasOp *> found;
    for (const CanvasOp &op : ops)
        if (op.Kind == kind)
            found.push_back(&op);
    return found;
}

// The track's lines are the one-pixel lines after the dot of the first fix.
std::vector<const CanvasOp *> TrackLines(const std::vector<CanvasOp> &ops)
{
    // Width 1 separates track segments from wider pens such as the width-2 red task circles.
    std::vector<const CanvasOp *> lines;
    for (const CanvasOp &op : ops)
        if (op.Kind == CanvasOpKind::Line && op.Pen.Width == 1)
            lines.push_back(&op);
    return lines;
}

using MapDrawing = MapTest;

TEST_F(MapDrawing, ScaleBarFollowsTheLatitudeSpan)
{
    // The argument is in kilometres: values below 1 are printed in metres, so 0.5 gives " 500 m ".
    EXPECT_EQ(ScaleBarLabel(0.5), QStringLiteral(" 500 m "));
    EXPECT_EQ(ScaleBarLabel(1), QStringLiteral(" 1 km "));
    EXPECT_EQ(ScaleBarLabel(0.001), QStringLiteral(" 1 m "));
    EXPECT_EQ(ScaleBarLabel(50), QStringLiteral(" 50 km "));

    SetFiveFixFlight();
    MapState &s = mapState();
    s.PictureWidth = s.PictureHeight = 505;
    // Latitude spans just under and just over 0.001 rad, centred on the flight at 0.8205 rad,
    // choose the 500 m and the 1 km label respectively.
    for (const auto &[span, label] : {std::pair{0.0009, " 500 m "}, std::pair{0.0011, " 1 km "}}) {
        s.SetExtent({0.8205 + span / 2, 0.8205 - span / 2, 0.158, 0.156});
        const auto ops = Draw(MapOptions{});
        const auto texts = TextsStartingWith(ops, QStringLiteral(" "));
        bool found = false;
        for (const CanvasOp *t : texts)
            if (t->Text == QLatin1String(label)) {
                found = true;
                // Label position is x 15, y = 505 - 20 - 15 = 470.
                EXPECT_EQ(t->Points[0], QPoint(15, 505 - 20 - 15));
                EXPECT_TRUE(t->Font.Bold);
                EXPECT_EQ(t->Font.Color, MapColor::Fuchsia);
                EXPECT_EQ(t->Brush.Color, MapColor::White);
            }
        EXPECT_TRUE(found) << label;
    }
    // The bar itself: yellow on the upper row of the first fifth, black
    // below it, starting at x = 15, six rows from 20 above the bottom.
    EXPECT_EQ(picture->pixelColor(15, 485), QColor(255, 255, 0));
    // These pixels come from the picture of the last Draw, the 1 km pass, because Draw keeps its
    // image.
    EXPECT_EQ(picture->pixelColor(15, 488), QColor(0, 0, 0));
    // Row 491 is below the six bar rows 485 .. 490.
    EXPECT_EQ(picture->pixelColor(15, 491), QColor(255, 255, 255));
    // Column 14 lies just left of the bar, which starts at x 15.
    EXPECT_EQ(picture->pixelColor(14, 485), QColor(255, 255, 255));
}

TEST_F(MapDrawing, PointsOutsideTheFlightAreGrey)
{
    SetFiveFixFlight();
    LoadedFlight &f = loadedFlight();
    // Limits 2 .. 4 mark fix 1 and fix 5 as outside the flight.
    f.FlightFirstPoint = 2;
    f.FlightLastPoint = 4;
    FitExtent();
    auto ops = Draw(MapOptions{});
    auto lines = TrackLines(ops);
    // The line into fix 1 is absent because fix 1 only gets the starting dot.
    ASSERT_EQ(lines.size(), 4u);   // to fixes 2 .. 5
    EXPECT_NE(lines[0]->Pen.Color, Grey192);   // fix 2 is the flight's first
    EXPECT_NE(lines[1]->Pen.Color, Grey192);
    EXPECT_NE(lines[2]->Pen.Color, Grey192);
    EXPECT_EQ(lines[3]->Pen.Color, Grey192);   // fix 5 after its last
    // Inside the flight a segment takes the colour of its end fix under the altitude model.
    EXPECT_EQ(lines[1]->Pen.Color, TrackPointColor(3, ColorByAltitude));

    // Before the first task point opens, fixes are grey too.
    f.FlightFirstPoint = 1;
    // Restoring limits 1 .. 5 leaves the task opening time as the only reason for grey.
    f.FlightLastPoint = 5;
    competitionState().TaskActive = true;
    // The task date matches the day base 45000 that SetFlight adds to every fix time.
    competitionState().TaskDateUtc = 45000;
    // The map draws the task of the model.
    TTurnpoint takeOff;
    takeOff.Wpt.Lat = takeOff.TouchLat = 0.82;
    takeOff.Wpt.Lon = takeOff.TouchLon = 0.157;
    takeOff.Kind = KindTakeOff;
    takeOff.Radius = 400;
    // 36130 s is 10:02:10 as a fraction of a day, between fix 3 at 10:02:00 and fix 4 at 10:03:00.
    takeOff.OpenTime = 36130 / 86400.0;
    AppendTaskPoint(competitionState(), takeOff);
    ops = Draw(MapOptions{});
    lines = TrackLines(ops);
    std::vector<int32_t> colours;
    // Blue one-pixel lines are skipped, so the indices below count only the remaining segments.
    for (const CanvasOp *l : lines)
        if (l->Pen.Color != MapColor::Blue)
            colours.push_back(l->Pen.Color);
    ASSERT_GE(colours.size(), 4u);
    EXPECT_EQ(colours[0], Grey192);   // 10:01:00
    EXPECT_EQ(colours[1], Grey192);   // 10:02:00
    EXPECT_NE(colours[2], Grey192);   // 10:03:00 after the opening at 10:02:10
}

TEST_F(MapDrawing, TrackDotsAndThe3DTrack)
{
    SetFiveFixFlight();
    FitExtent(400, 300);
    const auto ops = Draw(MapOptions{});
    // Every ellipse is collected, including the three markers drawn before the fix dots.
    const auto dots = OpsOf(ops, CanvasOpKind::Ellipse);
    // A dot of radius 2 at every fix (the three markers come first).
    int small = 0;
    // A 4 x 4 bounding box is a radius-2 dot; the five fixes give five.
    for (const CanvasOp *d : dots)
        if (d->Points[1] - d->Points[0] == QPoint(4, 4))
            ++small;
    EXPECT_EQ(small, 5);
    const auto &pts = mapState().TrackPoints3D;
    // Six entries for five fixes, so index 3 belongs to fix 3 and the indices match the track's.
    ASSERT_EQ(pts.size(), 6u);
    const QPoint px = mapState().Projection().xy(loadedFlight().TrackLon[3], loadedFlight().TrackLat[3]);
    // X runs from 104 at the left edge down to 0 at the right; for px.x 200 on the 400-pixel
    // picture X is 52.
    EXPECT_DOUBLE_EQ(pts[3].X, 104 - 104.0 * px.x() / 400);
    EXPECT_DOUBLE_EQ(pts[3].Y, 1200);
    EXPECT_DOUBLE_EQ(pts[3].Z, 104.0 * px.y() / 300);
}

TEST_F(MapDrawing, AltitudeLineOnlyWithAltitudes)
{
    SetFiveFixFlight();
    FitExtent();
    auto ops = Draw(MapOptions{});
    auto lines = TextsStartingWith(ops, QStringLiteral("hmax"));
    ASSERT_EQ(lines.size(), 1u);
    // hmax and hmin come from TrackAltHigh 1400 and TrackAltLow 1000 set by SetFlight.
    EXPECT_EQ(lines[0]->Text, QStringLiteral("hmax: 1400 m    hmin: 1000 m "));
    EXPECT_EQ(lines[0]->Points[0], QPoint(0, 505 - 12));

    // 90 s as a day fraction is printed as + 00:01:30 after the altitudes.
    mapSources().BaroClockOffset = 90.0 / 86400;
    ops = Draw(MapOptions{});
    lines = TextsStartingWith(ops, QStringLiteral("hmax"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0]->Text.endsWith(QStringLiteral(" m     BaroOffset: + 00:01:30")));

    // 100000 is the value SetFlight keeps when no fix has a positive altitude, and then the line
    // is left out.
    loadedFlight().TrackAltLow = 100000;
    EXPECT_TRUE(TextsStartingWith(Draw(MapOptions{}), QStringLiteral("hmax")).empty());
}

TEST_F(MapDrawing, NothingWithoutTrackPoints)
{
    // With the fixture's empty flight, even a valid extent draws nothing.
    mapState().SetExtent({0.83, 0.82, 0.16, 0.15});
    EXPECT_TRUE(Draw(MapOptions{}).empty());
}

TEST_F(MapDrawing, AirspaceBordersAndLabels)
{
    SetFiveFixFlight();
    FitExtent();
    // Three corners only; the drawn outline adds the closing point.
    const std::vector<TLatLon> square{{0.8204, 0.1571}, {0.8206, 0.1571}, {0.8206, 0.1573}};
    struct Case {
        QChar Class;
        const char *Lower;
        int Width;
    };
    // Width 4 appears only for class D with a lower limit containing SFC, even "1000FT SFC"; class
    // C or any other lower limit gives 2.
    for (const Case &c : {Case{'D', "SFC", 4}, Case{'D', "1000FT SFC", 4}, Case{'C', "SFC", 2},
                          Case{'D', "GND", 2}, Case{'D', "FL65", 2}}) {
        std::vector<CanvasOp> ops;
        QImage img(505, 505, QImage::Format_RGB32);
        MapCanvas canvas(&img);
        canvas.SetRecorder(&ops);
        const MapOptions options;
        MapDrawContext ctx{canvas, mapState().Projection(), options, mapState(), loadedFlight(), mapSources(), {}};
        DrawAirspaceOutline(ctx, {QStringLiteral(" CTR "), QString::fromLatin1(c.Lower), QStringLiteral("FL100 "),
                                  c.Class, &square, 0.8205, 0.1572, RgbColor(0, 0, 255)});
        ASSERT_EQ(ops.size(), 2u);
        EXPECT_EQ(ops[0].Kind, CanvasOpKind::Polyline);
        EXPECT_EQ(ops[0].Pen.Width, c.Width) << c.Lower;
        // Three corners plus the repeated first point give four.
        ASSERT_EQ(ops[0].Points.size(), 4u);   // closed back to point 0
        EXPECT_EQ(ops[0].Points.front(), ops[0].Points.back());
        // The surrounding blanks of name and upper limit are trimmed, and the parts are joined by
        // single spaces.
        EXPECT_EQ(ops[1].Text, QStringLiteral("CTR ") + QString::fromLatin1(c.Lower) + QStringLiteral(" FL100"));
    }
    // No label position, no text.
    Recording r;
    // A label latitude of 101, impossible in radians, yields the outline only.
    DrawAirspaceOutline(r.ctx, {QStringLiteral("X"), QStringLiteral("GND"), QStringLiteral("FL100"), QChar('C'),
                                &square, 101, 0, 0});
    EXPECT_EQ(r.ops.size(), 1u);
}

TEST_F(MapDrawing, LayerStepsRunInTheirPlaces)
{
    SetFiveFixFlight();
    FitExtent();
    std::vector<QString> order;
    SetMapLayerStep(MapLayer::Relief, [&](MapDrawContext &) { order.push_back(QStringLiteral("relief")); });
    SetMapLayerStep(MapLayer::RasterMap, [&](MapDrawContext &) { order.push_back(QStringLiteral("map")); });
    // The hotspot step draws through the context it gets, so it also tests that steps can paint.
    SetMapLayerStep(MapLayer::Hotspots, [&](MapDrawContext &ctx) {
        order.push_back(QStringLiteral("hotspots"));
        DrawHotspotDot(ctx, {0.8205, 0.1572});
    });
    SetMapLayerStep(MapLayer::Airspaces, [&](MapDrawContext &) { order.push_back(QStringLiteral("airspaces")); });
    MapOptions options;
    options.Gelaende = true;
    options.Luftraeume1 = true;
    Draw(options);
    // RasterMap is left out while options.Map is false, and the hotspot step runs without any
    // option ticked.
    EXPECT_EQ(order, (std::vector<QString>{"relief", "hotspots", "airspaces"}));
    order.clear();
    options.Map = true;
    options.Luftraeume1 = false;
    Draw(options);
    // With Luftraeume1 off the airspace step is skipped, and map runs between relief and hotspots.
    EXPECT_EQ(order, (std::vector<QString>{"relief", "map", "hotspots"}));
}

TEST_F(MapDrawing, WaypointsWithNames)
{
    SetFiveFixFlight();
    FitExtent();
    AddWaypoint(0.8205, 0.1572, QStringLiteral("Gipfel"));
    MapOptions options;
    // Waypoint names are drawn only while Wegpunkte1 is ticked.
    EXPECT_TRUE(TextsStartingWith(Draw(options), QStringLiteral("Gipfel")).empty());
    options.Wegpunkte1 = true;
    const auto ops = Draw(options);
    const auto names = TextsStartingWith(ops, QStringLiteral("Gipfel"));
    ASSERT_EQ(names.size(), 1u);
    const QPoint px = mapState().Projection().xy(0.1572, 0.8205);
    // Projection().xy takes longitude first; the name sits 5 px right of and 5 px above the
    // waypoint.
    EXPECT_EQ(names[0]->Points[0], px + QPoint(5, -5));
    EXPECT_EQ(names[0]->Brush.Color, MapColor::Silver);
    EXPECT_EQ(names[0]->Font.Color, MapColor::Red);
}

TEST_F(MapDrawing, DeclaredTaskPointCirclesBecomeLinesWhenHuge)
{
    SetFiveFixFlight();
    LoadedFlight &f = loadedFlight();
    // The declared points are fixes 3 and 4, both inside the fitted picture.
    f.CRecordPoints = {{f.TrackLat[3], f.TrackLon[3]}, {f.TrackLat[4], f.TrackLon[4]}};
    FitExtent();
    auto ops = Draw(MapOptions{});
    int circles = 0;
    const QRect inside(0, 0, 505, 505);
    for (const CanvasOp &op : ops)
        if (op.Kind == CanvasOpKind::Ellipse && op.Pen.Color == MapColor::Red && op.Pen.Width == 2
            && inside.contains((op.Points[0] + op.Points[1]) / 2))
            ++circles;
    // Only circles centred inside the picture are counted, so an off-picture circle is excluded.
    EXPECT_EQ(circles, 2);   // the Ostrawind goal lies far outside

    // Zoomed in so far that 400 m take more than 1000 pixels.
    const double lat = f.TrackLat[3];
    const double lon = f.TrackLon[3];
    // The extent is 0.00002 rad tall, about 127 m over 505 pixels, so a 400 m radius is well over
    // 1000 pixels.
    mapState().SetExtent({lat + 0.00001, lat - 0.00001, lon + 0.00001, lon - 0.00001});
    ops = Draw(MapOptions{});
    int rings = 0;
    for (const CanvasOp &op : ops)
        if (op.Kind == CanvasOpKind::Polyline && op.Pen.Color == MapColor::Red) {
            ++rings;
            // A huge circle is replaced by a 2001-point polyline.
            EXPECT_EQ(op.Points.size(), 2001u);
        }
    EXPECT_EQ(rings, 2);
}

TEST_F(MapDrawing, OstrawindGoalFromTheSettings)
{
    using namespace SettingsKeys;
    SetFiveFixFlight();
    FitExtent();
    SettingsStore &store = settingsObjects().MainSettingsIni;
    store.WriteString(Ostrawindline::Section, Ostrawindline::Goal_Latitude, QStringLiteral("47.5"));
    // An unreadable longitude falls back to its default, as the checks below show.
    store.WriteString(Ostrawindline::Section, Ostrawindline::Goal_Longitude, QStringLiteral("nine"));
    Draw(MapOptions{});
    const CompetitionState &s = competitionState();
    EXPECT_DOUBLE_EQ(s.OstrawindGoalLat, 47.5 * DegToRad);
    EXPECT_DOUBLE_EQ(s.OstrawindGoalLon, 12.235277777777778 * DegToRad);
    EXPECT_DOUBLE_EQ(s.OstrawindStartLat, 47.76972222222222 * DegToRad);
    EXPECT_EQ(s.OstrawindMinFlyingPercent, 20);
    // Drawing writes the goal and start values back with seven decimals, including the defaults it
    // used.
    EXPECT_EQ(store.ReadString(Ostrawindline::Section, Ostrawindline::Goal_Latitude, {}), QStringLiteral("47.5000000"));
    EXPECT_EQ(store.ReadString(Ostrawindline::Section, Ostrawindline::Goal_Longitude, {}),
              QStringLiteral("12.2352778"));
    EXPECT_EQ(store.ReadString(Ostrawindline::Section, Ostrawindline::Start_Latitude, {}),
              QStringLiteral("47.7697222"));
}

TEST_F(MapDrawing, ColourModelOfTheTickedEntry)
{
    MapOptions o;
    o.Hoehe = false;
    // With no entry ticked, the model passed in is returned unchanged.
    EXPECT_EQ(TrackColorModelOf(o, 2), 2);   // none ticked keeps it
    o.Groundspeed = true;
    EXPECT_EQ(TrackColorModelOf(o, 0), 1);
    o.schwarz = true;
    // schwarz is checked after Groundspeed, so with both ticked the result is 3.
    EXPECT_EQ(TrackColorModelOf(o, 0), 3);   // a later entry wins
}

TEST(MapLegend, RightEndNeverShowsTheTopLevel)
{
    // Each of the 1003 levels gets its own colour, so a pixel identifies the level drawn.
    std::array<int32_t, 1003> relief{};
    for (int k = 0; k < 1003; ++k)
        relief[k] = RgbColor(k % 256, k / 256, 7);
    const QImage legend = DrawColourLegend(505, 10, relief);
    // x = 504: level Trunc(504 * 1000 / 505) = 998.
    EXPECT_EQ(legend.pixelColor(504, 0), ColorOf(relief[998]));
    EXPECT_EQ(legend.pixelColor(0, 4), ColorOf(relief[0]));
    EXPECT_EQ(legend.pixelColor(504, 5), ColorOf(TrackPointColor(998, ColorLegend)));
    // x 252 gives Trunc(252000 / 505) = 499.
    EXPECT_EQ(legend.pixelColor(252, 9), ColorOf(TrackPointColor(499, ColorLegend)));
}

TEST(MapCanvasRules, RightAndBottomEdgesAreOutside)
{
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The inner scope ends the canvas's lifetime before any pixel is read.
        MapCanvas c(&img);
        c.Pen = {MapColor::Black, 1, PenStyle::Solid};
        c.Brush = {MapColor::Red, false};
        c.Rectangle(2, 2, 10, 10);
        c.Ellipse(20, 20, 30, 30);
        c.FillRect(0, 30, 5, 35);
    }
    // Outline and fill stop at x2 - 1 and y2 - 1: the rectangle covers 2 .. 9, so 10 is outside.
    EXPECT_EQ(img.pixelColor(9, 9), QColor(Qt::black));   // outline up to x2 - 1
    EXPECT_EQ(img.pixelColor(10, 5), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(5, 10), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(25, 29), QColor(Qt::black));   // bottom of the ellipse
    EXPECT_EQ(img.pixelColor(25, 30), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(29, 25), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(30, 25), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(4, 34), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(5, 34), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(4, 35), QColor(Qt::white));
}

TEST(MapCanvasRules, DashedLinesHaveWhiteGaps)
{
    QImage img(100, 10, QImage::Format_RGB32);
    img.fill(Qt::red);
    {
        // Red background shows that the dash gaps are painted white, not left untouched.
        MapCanvas c(&img);
        c.Pen = {MapColor::Black, 1, PenStyle::Dash};
        c.MoveTo(0, 5);
        c.LineTo(99, 5);
    }
    int black = 0;
    int white = 0;
    for (int x = 0; x < 99; ++x) {
        const QColor p = img.pixelColor(x, 5);
        black += p == QColor(Qt::black);
        white += p == QColor(Qt::white);
    }
    EXPECT_GT(black, 50);
    EXPECT_GT(white, 15);
    // The one-pixel pen leaves the row above the line alone.
    EXPECT_EQ(img.pixelColor(50, 4), QColor(Qt::red));
}

TEST(MapCanvasRules, FarPointsAreClipped)
{
    QImage img(50, 50, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        MapCanvas c(&img);
        c.Pen = {MapColor::Black, 2, PenStyle::Solid};
        c.Brush = {MapColor::Blue, false};
        c.MoveTo(25, 25);
        // Each figure reaches MapPixelFar and must still draw inside the picture.
        c.LineTo(MapPixelFar, 25);
        c.LineTo(-MapPixelFar, -MapPixelFar);
        c.Ellipse(-MapPixelFar, -MapPixelFar, MapPixelFar, MapPixelFar);
        c.Polygon({{0, 0}, {MapPixelFar, 0}, {0, MapPixelFar}});
        c.TextOut(MapPixelFar, MapPixelFar, QStringLiteral("far"));
    }
    // (49, 10) lies inside both the huge ellipse and the triangle, so it takes the blue fill.
    EXPECT_EQ(img.pixelColor(49, 10), QColor(Qt::blue));   // inside the huge figures
}

} // namespace

namespace {

TEST(MapArrows, HeadOnTheCanvas)
{
    std::vector<CanvasOp> ops;
    // A canvas with no image, only a size, records figures without painting.
    MapCanvas canvas(nullptr, 505, 505);
    canvas.SetRecorder(&ops);
    DrawMapArrow(canvas, MapColor::Red, QPoint(0, 0), QPoint(100, 0));
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].Kind, CanvasOpKind::Line);
    EXPECT_EQ(ops[1].Kind, CanvasOpKind::Polygon);
    // The head is a triangle with its tip on the end point, 14 px back and 3 px to each side.
    EXPECT_EQ(ops[1].Points, (std::vector<QPoint>{{100, 0}, {86, -3}, {86, 3}}));
    EXPECT_EQ(ops[1].Brush.Color, MapColor::Red);
    EXPECT_EQ(canvas.Pen.Color, MapColor::Black);   // the pen is given back

    // A tail far away keeps the head's direction; a far tip has no head.
    ops.clear();
    DrawMapArrow(canvas, MapColor::Red, QPoint(-MapPixelFar, 0), QPoint(100, 0));
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[1].Points, (std::vector<QPoint>{{100, 0}, {86, -3}, {86, 3}}));
    ops.clear();
    // With a far tip only the shaft is recorded.
    DrawMapArrow(canvas, MapColor::Red, QPoint(100, 0), QPoint(MapPixelFar, MapPixelFar));
    EXPECT_EQ(ops.size(), 1u);
}

using MapGeodata = mapfixture::MapTest;

TEST_F(MapGeodata, ProgramListsAreDrawn)
{
    SetFiveFixFlight();
    FitExtent();
    TAirspace a;
    a.Name = QStringLiteral("CTR TEST");
    a.Lower = QStringLiteral("SFC");
    a.Upper = QStringLiteral("FL100");
    a.Class = QLatin1Char('D');
    a.Points = {{0.8204, 0.1571}, {0.8206, 0.1571}, {0.8206, 0.1573}};
    a.PointCount = 3;
    a.LabelLat = 0.8205;
    a.LabelLon = 0.1572;
    a.Color = RgbColor(0, 128, 255);
    airspaceData().AirspaceList.push_back(a);
    airspaceData().AirspaceCount = 1;
    // The hotspot list needs no option to be drawn, unlike airspaces.
    hotspotData().HotspotList.push_back({0.8205, 0.1572});
    hotspotData().HotspotCount = 1;

    MapOptions options;
    auto ops = Draw(options);
    int hotspots = 0;
    for (const CanvasOp &op : ops)
        hotspots += op.Kind == CanvasOpKind::Ellipse && op.Brush.Color == MapColor::Green && op.Pen.Color == MapColor::Red;
    EXPECT_EQ(hotspots, 1);
    EXPECT_TRUE(TextsStartingWith(ops, QStringLiteral("CTR TEST")).empty());

    options.Luftraeume1 = true;
    ops = Draw(options);
    const auto labels = TextsStartingWith(ops, QStringLiteral("CTR TEST"));
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->Text, QStringLiteral("CTR TEST SFC FL100"));
    // The label font takes the airspace's own colour.
    EXPECT_EQ(labels[0]->Font.Color, RgbColor(0, 128, 255));
}

} // namespace
