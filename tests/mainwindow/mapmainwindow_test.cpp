// The map inside the main window: the sample flight read at start is drawn,
// the mouse zooms and pans it, the menu entries reach the map's commands and
// "Drucken" prints the window.

#include "mainwindowfixture.h"

#include "mainprogram/mainwindow/textlinelist.h"
#include "mainprogram/map/mapcommands.h"
#include "mainprogram/map/mapcontroller.h"
#include "mainprogram/map/mapinteraction.h"
#include "mainprogram/map/mapview.h"
#include "mainprogram/map/timage.h"
#include "mainprogram/map/windowprinting.h"

#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QTest>
#include <set>

namespace {

const QString SampleFlight = QStringLiteral(VTX_SOURCE_ROOT "/samples/sample.igc");

class MapInMainWindow : public MainWindowTest {
protected:
    MapView *karte() const { return dynamic_cast<MapView *>(form->Karte); }
    // The sample flight in a shown window large enough for the text list.
    TextLineList *showSampleTextList()
    {
        TMainForm &f = start({SampleFlight});
        f.resize(1400, 900);
        f.show();
        QCoreApplication::processEvents();
        return f.ListBox1;
    }
};

TEST_F(MapInMainWindow, SampleFlightDrawnZoomedAndPanned)
{
    TMainForm &f = start({SampleFlight});
    ASSERT_TRUE(karte());
    ASSERT_EQ(loadedFlight().TrackPointCount, 16163);
    EXPECT_TRUE(mapState().MapDrawn);
    EXPECT_EQ(MapWindowController()->Karte(), karte());

    const QImage &img = karte()->Picture();
    EXPECT_EQ(img.size(), karte()->size());
    std::set<QRgb> colours;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2)
            colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), 20u);
    EXPECT_EQ(img.pixelColor(15, img.height() - 20), QColor(255, 255, 0));   // the scale bar

    const QString shots = qEnvironmentVariable("VTX_MAP_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        f.grab().save(shots + QStringLiteral("/main-window.png"));
    }

    // No point marked yet: the point panel in the map's corner is shown but
    // covers nothing of the map.
    auto *info = dynamic_cast<TImage *>(f.Punktinfo);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isVisible());
    EXPECT_TRUE(info->Picture().isNull());
    const QPoint inWindow = info->mapTo(&f, info->rect().center());
    EXPECT_EQ(f.grab().toImage().pixelColor(inWindow), img.pixelColor(karte()->mapFrom(&f, inWindow)));

    // A drag with the zoom box, then with the pan mode.
    const MapExtent whole = mapState().Extent();
    const QPoint a(karte()->width() / 3, karte()->height() / 3);
    const QPoint b(2 * karte()->width() / 3, 2 * karte()->height() / 3);
    QTest::mouseMove(karte(), a);
    QTest::mousePress(karte(), Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(karte(), b);
    QTest::mouseRelease(karte(), Qt::LeftButton, Qt::NoModifier, b);
    const MapExtent zoomed = mapState().Extent();
    EXPECT_LT(zoomed.North - zoomed.South, 0.5 * (whole.North - whole.South));

    entry("MousePan1")->trigger();
    EXPECT_TRUE(entry("MousePan1")->isChecked());
    EXPECT_FALSE(entry("MouseZoom1")->isChecked());
    QTest::mouseMove(karte(), a);
    QTest::mousePress(karte(), Qt::LeftButton, Qt::NoModifier, a);
    QTest::mouseMove(karte(), a + QPoint(60, 0));
    QTest::mouseRelease(karte(), Qt::LeftButton, Qt::NoModifier, a + QPoint(60, 0));
    EXPECT_LT(mapState().MapWest, zoomed.West);

    // Over the track: the ring, the point information and the position text.
    entry("Zoomalles1")->trigger();
    const LoadedFlight &flight = loadedFlight();
    const QPoint fix = mapState().Projection().xy(flight.TrackLon[8000], flight.TrackLat[8000]);
    QTest::mouseMove(karte(), fix);
    EXPECT_NEAR(mapState().MarkedPoint, 8000, 5);   // within the fixes of that pixel
    EXPECT_EQ(mapState().RingedPoint, mapState().MarkedPoint);
    ASSERT_TRUE(karte()->Ring());
    EXPECT_FALSE(info->Picture().isNull());
    if (!shots.isEmpty())
        f.grab().save(shots + QStringLiteral("/main-window-marked.png"));

    // "Zoom ganzer Track" brings the whole flight back.
    entry("Zoomalles1")->trigger();
    EXPECT_EQ(mapState().Extent(), whole);

    // The reset takes the marks off and forgets the legs.
    f.Programmzurcksetzen1Click();
    EXPECT_FALSE(karte()->Ring());
    EXPECT_TRUE(info->Picture().isNull());
    EXPECT_EQ(mapState().Legs.LegPointCount, 0);
}

TEST_F(MapInMainWindow, ColourEntriesAndPrinting)
{
    TMainForm &f = start({SampleFlight});
    entry("Vario")->trigger();
    EXPECT_TRUE(entry("Vario")->isChecked());
    EXPECT_FALSE(entry("Hoehe")->isChecked());
    EXPECT_EQ(mapState().TrackColorModel, 2);
    EXPECT_EQ(mapState().TrackColorSetting, 3);

    QPrinter &printer = ProgramPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file(QStringLiteral("window.pdf")));
    const auto messagesBefore = prompt().messages.size();
    entry("Drucken1")->trigger();
    QFile pdf(dir.file(QStringLiteral("window.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
    EXPECT_EQ(prompt().messages.size(), messagesBefore);   // no printer error
    printer.setOutputFileName(QString());
    (void)f;
}

// The IGC text list and the map: a B record chosen in the list (click or
// arrow key) rings its fix; with "Zeige markierten Punkt in IGC-File" ticked
// a fix marked on the map selects its line.
TEST_F(MapInMainWindow, TextListAndMapMarkEachOther)
{
    TextLineList *list = showSampleTextList();
    const LoadedFlight &flight = loadedFlight();
    ASSERT_TRUE(list->isVisible());
    const int line = flight.BRecordLineNumbers[500];   // 1-based
    const QModelIndex item = list->model()->index(line - 1, 0);
    list->scrollTo(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(item).center());
    EXPECT_EQ(list->currentRow(), line - 1);
    EXPECT_EQ(mapState().RingedPoint, 500);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(mapState().RingedPoint, 501);
    // A header line marks nothing.
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(mapState().RingedPoint, 501);

    // The other way, switched by the menu entry (ticked at design time).
    QAction *follow = entry("ZeigemarkiertenPunktinIGCFile1");
    ASSERT_TRUE(follow->isChecked());
    follow->trigger();
    EXPECT_FALSE(follow->isChecked());
    const QPoint fix = mapState().Projection().xy(flight.TrackLon[8000], flight.TrackLat[8000]);
    QTest::mouseMove(karte(), fix);
    EXPECT_NEAR(mapState().RingedPoint, 8000, 5);
    EXPECT_EQ(list->currentRow(), 0);
    follow->trigger();
    EXPECT_TRUE(follow->isChecked());
    QTest::mouseMove(karte(), fix + QPoint(0, 40));
    QTest::mouseMove(karte(), fix);
    const int marked = mapState().RingedPoint;
    EXPECT_NEAR(marked, 8000, 5);
    EXPECT_EQ(list->currentRow(), flight.BRecordLineNumbers[marked] - 1);
}

// The position line lies over the top of the text list: the rows begin
// below it, so that the line a fix marked on the map selects is never under
// it, also when the list scrolls up to that line.
TEST_F(MapInMainWindow, PositionLineCoversNoRowOfTheTextList)
{
    TextLineList *list = showSampleTextList();
    const LoadedFlight &flight = loadedFlight();
    QLabel *line = MapWindowController()->PositionLabel();
    for (const int fix : {8000, 7000}) {
        SCOPED_TRACE(fix);
        // From elsewhere: a move to where the mouse already is moves nothing.
        const QPoint at = mapState().Projection().xy(flight.TrackLon[fix], flight.TrackLat[fix]);
        QTest::mouseMove(karte(), at + QPoint(0, 40));
        QTest::mouseMove(karte(), at);
        ASSERT_TRUE(line->isVisible());
        ASSERT_EQ(list->currentRow(), flight.BRecordLineNumbers[mapState().RingedPoint] - 1);
        for (const QModelIndex &row : {list->currentIndex(), list->indexAt(QPoint(0, 0))}) {
            QRect shown = list->visualRect(row);
            shown.moveTopLeft(list->viewport()->mapTo(line->parentWidget(), shown.topLeft()));
            EXPECT_FALSE(shown.intersects(line->geometry())) << row.row();
        }
    }
}

// The position line follows the mouse over the map, on top of the text list
// and the score panel that share its place. The mouse is read on the
// picture, also while the picture is stretched to a control of another size
// (after a resize, before the next drawing).
TEST_F(MapInMainWindow, PositionLineFollowsTheMouseAboveTheLists)
{
    TMainForm &f = start({SampleFlight});
    f.move(0, 0);   // on a real display the pointer stays on the screen
    f.resize(1600, 1000);
    f.show();
    // On a real display the window is shown and sized by the server.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f, testkit::WaitBoundMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return karte()->Picture().size() == karte()->size(); }, testkit::WaitBoundMs));
    const LoadedFlight &flight = loadedFlight();
    QLabel *line = MapWindowController()->PositionLabel();
    for (const bool stretched : {false, true}) {
        if (stretched)
            karte()->resize(karte()->width() - 150, karte()->height() - 60);
        const QSize picture = karte()->Picture().size();
        for (const int fix : {100, 8000, 16000}) {
            SCOPED_TRACE(testing::Message() << (stretched ? "stretched " : "") << fix);
            const QPoint at = mapState().Projection().xy(flight.TrackLon[fix], flight.TrackLat[fix]);
            const QPoint onControl((at.x() + 0.5) * karte()->width() / picture.width(),
                                   (at.y() + 0.5) * karte()->height() / picture.height());
            const QString before = line->text();
            QTest::mouseMove(karte(), onControl);
            // On a real display the move arrives from the server.
            EXPECT_TRUE(QTest::qWaitFor([&] { return line->text() != before; }, testkit::WaitBoundMs));
            // Within a pixel of the picture, and the line says where.
            const MapState &m = mapState();
            const MapExtent e = m.Extent();
            EXPECT_NEAR(m.MouseLat, flight.TrackLat[fix], 2 * (e.North - e.South) / picture.height());
            EXPECT_NEAR(m.MouseLon, flight.TrackLon[fix], 2 * (e.East - e.West) / picture.width());
            EXPECT_EQ(line->text(), MousePositionText(m.MouseLat, m.MouseLon, nullptr));
        }
    }
    ASSERT_TRUE(line->isVisible());
    EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(line->text().trimmed()));
    for (QWidget *under : {static_cast<QWidget *>(f.ListBox1), static_cast<QWidget *>(f.Wertung)}) {
        under->show();
        const QPoint mid = line->geometry().center();
        EXPECT_EQ(line->parentWidget()->childAt(mid), line) << qPrintable(under->objectName());
    }
    const QString shots = qEnvironmentVariable("VTX_MAP_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        f.grab().save(shots + QStringLiteral("/main-window-position.png"));
}

} // namespace
