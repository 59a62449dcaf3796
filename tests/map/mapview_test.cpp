// The sample flight on the map, drawn through the map's window part as the
// main window uses it.

#include "mapfixture.h"

#include "mainprogram/flight/trackchecks.h"
#include "mainprogram/flight/trackreader.h"
#include "mainprogram/map/mapcontroller.h"
#include "testkit.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <set>

using namespace mapfixture;

namespace {

class SampleMap : public MapTest {
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        form = std::make_unique<QWidget>();
        form->resize(1000, 1040);
        karte = new MapView(form.get());
        karte->setGeometry(0, 0, 1000, 1000);
        legend = new QLabel(form.get());
        legend->setObjectName(QStringLiteral("Farbkeil"));
        legend->setGeometry(0, 1010, 1000, 10);
        legend->hide();
        auto *colours = new QMenu(form.get());
        for (const char *name : {"Hoehe", "Groundspeed", "Vario", "schwarz", "Drehrichtung", "TrLr", "Gelaende"}) {
            auto *a = new QAction(QString::fromLatin1(name), colours);
            a->setObjectName(QString::fromLatin1(name));
            a->setCheckable(true);
            colours->addAction(a);
        }
        controller = std::make_unique<MapController>(form.get(), karte);
        controller->ConnectCommands();
        form->show();
    }
    void TearDown() override
    {
        controller.reset();
        form.reset();
        MapTest::TearDown();
    }

    std::unique_ptr<QWidget> form;
    MapView *karte = nullptr;
    QLabel *legend = nullptr;
    std::unique_ptr<MapController> controller;
};

TEST_F(SampleMap, LongFlightInItsColours)
{
    VTX_REQUIRE_TESTDATA(igc, "igc/2023-10-28-XNA-150420-01.igc");
    const TrackReadResult read = ReadTrackFile(igc, loadedFlight());
    ASSERT_EQ(read.Outcome, TrackReadOutcome::Read);
    RunTrackChecks(loadedFlight(), read);
    ASSERT_EQ(loadedFlight().TrackPointCount, 41703);

    form->findChild<QAction *>(QStringLiteral("Hoehe"))->trigger();
    form->findChild<QAction *>(QStringLiteral("Gelaende"))->setChecked(true);
    mapState().ZoomAllPending = true;
    controller->KarteZeichnen();
    EXPECT_TRUE(mapState().MapDrawn);
    EXPECT_TRUE(legend->isVisible());

    // Every fix inside the picture, the colours of the altitude ramp on it.
    const MapProjection p = mapState().Projection();
    const LoadedFlight &f = loadedFlight();
    for (int i : {1, 20000, 41703}) {
        const QPoint px = p.xy(f.TrackLon[i], f.TrackLat[i]);
        EXPECT_TRUE(QRect(0, 0, 1000, 1000).contains(px)) << i;
    }
    const QImage &img = karte->Picture();
    std::set<QRgb> colours;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), 50u);
    // The scale bar at the lower left, the legend under the map.
    EXPECT_EQ(img.pixelColor(15, 1000 - 20), QColor(255, 255, 0));
    EXPECT_GT(mapState().ScaleBarKm, 0.9);

    const QString shots = qEnvironmentVariable("VTX_MAP_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        form->grab().save(shots + QStringLiteral("/sample-flight.png"));
    }

    // Zoom by box and wheel, pan by drag: the extent follows the mouse.
    const MapExtent whole = mapState().Extent();
    QTest::mouseMove(karte, QPoint(400, 400));
    QTest::mousePress(karte, Qt::LeftButton, Qt::NoModifier, QPoint(400, 400));
    QTest::mouseMove(karte, QPoint(600, 600));
    QTest::mouseRelease(karte, Qt::LeftButton, Qt::NoModifier, QPoint(600, 600));
    const MapExtent zoomed = mapState().Extent();
    // A box of a fifth of the picture; the refit to the ground's proportions
    // changes that a little, as the whole view carried margins.
    EXPECT_NEAR((zoomed.North - zoomed.South) / (whole.North - whole.South), 0.2, 0.03);
    const MapExtent beforeWheel = zoomed;
    QWheelEvent up(QPointF(500, 500), karte->mapToGlobal(QPointF(500, 500)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(karte, &up);
    EXPECT_NEAR((mapState().MapEast - mapState().MapWest) / (beforeWheel.East - beforeWheel.West), 0.8, 1e-9);
    if (!shots.isEmpty())
        form->grab().save(shots + QStringLiteral("/sample-flight-zoomed.png"));
}

} // namespace
