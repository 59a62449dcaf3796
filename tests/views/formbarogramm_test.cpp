/*
 * Window tests of the barogram form, and of the print button it shares with the polar and F-record
 * views. Some tests open the form through ShowBarogramm with an OnDialogGrab handler, as the
 * program does. Others build TFormBarogramm directly and drive its actions and mouse handlers
 * inside ShowAndGrab's check, while the form is shown. ResetViews runs before and after each
 * fixture test.
 */
#include "flightfixture.h"
#include "scriptedprompt.h"
#include "testkit.h"
#include "viewtestkit.h"

#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/views/barogramchart.h"
#include "mainprogram/views/chartimage.h"
#include "mainprogram/map/windowprinting.h"
#include "mainprogram/views/formbarogramm.h"
#include "mainprogram/views/formfrecord.h"
#include "mainprogram/views/formpolar.h"
#include "mainprogram/views/viewwindows.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

class FormBarogrammTest : public ::testing::Test {
protected:
    void SetUp() override { ResetViews(); }
    void TearDown() override { ResetViews(); }
};

// Fixes are 4 s apart and climb 13 m each, so every series has a spread.
void loadLine(int n)
{
    LoadSyntheticFlight(n, [](int i) {
        SyntheticFix f;
        f.seconds = (i - 1) * 4;
        f.alt = f.gnssAlt = 1000 + 13 * i;
        return f;
    });
}

} // namespace

TEST_F(FormBarogrammTest, OpensOnARealFlightAndOnAnEmptyOne)
{
    VTX_REQUIRE_TESTDATA(igc, "igc/0237.igc");
    ASSERT_TRUE(LoadIgcForTest(igc));
    QImage shot;
    QString title;
    // The handler runs while ShowBarogramm has the window open, so the caption is read after the
    // resize has been processed.
    OnDialogGrab("FormBarogramm", &shot, [&title](QDialog &d) {
        d.resize(1000, 600);
        QCoreApplication::processEvents();
        title = d.findChild<QLabel *>("Label1")->text();
    });
    ShowBarogramm();
    ASSERT_FALSE(shot.isNull());
    KeepScreenshot(shot, "barogramm");
    EXPECT_TRUE(title.startsWith("Barogramm   Farbe: Höhe")) << qPrintable(title);
    // The ext buttons carry the I-record codes of the file.
    EXPECT_TRUE(loadedFlight().BaroReplot);

    ResetViews();
    // On the emptied flight the show routine must open without any message to the user.
    ShowBarogramm();
    EXPECT_TRUE(testkit::prompt().texts().isEmpty());
}

TEST_F(FormBarogrammTest, EmptyFlightSaysNoData)
{
    TFormBarogramm form;
    // On an empty flight each action and mouse handler must run; the test passes as long as none
    // of them fails.
    ShowAndGrab(form, [](QDialog &d) {
        auto &f = static_cast<TFormBarogramm &>(d);
        EXPECT_TRUE(f.Label1->text().contains("*** keine Daten vorhanden ***")) << qPrintable(f.Label1->text());
        f.Zoomin2x1->trigger();
        f.GrafikMouseDown(10);
        f.GrafikMouseUp(400);
        f.GrafikWheel(-2);
        f.GrafikMouseMove(50);
    });
}

TEST_F(FormBarogrammTest, ZoomInOnThreePointsAndShortDrags)
{
    loadLine(3);
    TFormBarogramm form;
    ShowAndGrab(form, [](QDialog &d) {
        auto &f = static_cast<TFormBarogramm &>(d);
        const LoadedFlight &lf = loadedFlight();
        // Three fixes zoom in to fixes 1 and 2; with two left, a further zoom keeps both.
        f.Zoomin2x1->trigger();
        EXPECT_EQ(lf.BaroViewFirst, 1);
        EXPECT_EQ(lf.BaroViewLast, 2);
        f.Zoomin2x1->trigger();   // two points stay
        EXPECT_EQ(lf.BaroViewLast, 2);
        f.Zoomalles1->trigger();
        f.GrafikMouseDown(200);
        // A drag of 15 pixels counts as a click, so the view stays at all three fixes.
        f.GrafikMouseUp(215);   // 15 pixels: no zoom
        EXPECT_EQ(lf.BaroViewFirst, 1);
        EXPECT_EQ(lf.BaroViewLast, 3);
    });
}

TEST_F(FormBarogrammTest, DragZoomsAndPans)
{
    loadLine(201);
    TFormBarogramm form;
    ShowAndGrab(form, [](QDialog &d) {
        auto &f = static_cast<TFormBarogramm &>(d);
        const LoadedFlight &lf = loadedFlight();
        const BaroGeometry g = BaroGeometryFor(f.Grafik->width(), f.Grafik->height());
        // A quarter and three quarters across the area lie near fixes 51 and 151 of 201.
        const int x50 = g.LeftMargin + g.AreaWidth / 4;
        const int x150 = g.LeftMargin + g.AreaWidth * 3 / 4;
        f.GrafikMouseDown(x150);
        f.GrafikMouseUp(x50);   // either direction
        EXPECT_NEAR(lf.BaroViewFirst, 51, 1);
        EXPECT_NEAR(lf.BaroViewLast, 151, 1);
        f.MausPan1->trigger();
        const int before = lf.BaroViewFirst;
        f.GrafikMouseDown(x150);
        // In pan mode a drag over half the area moves the view by half its span, 50 fixes, and
        // keeps the span of 100.
        f.GrafikMouseUp(x50);   // dragging left goes towards earlier fixes
        EXPECT_NEAR(lf.BaroViewFirst, before - 50, 1);
        EXPECT_EQ(lf.BaroViewLast - lf.BaroViewFirst, 100);
        f.GrafikMouseDown(x50);
        // A drag four areas wide would pass the start, so the view stops at fix 1.
        f.GrafikMouseUp(x50 - 4 * g.AreaWidth);   // stops at the first fix
        EXPECT_EQ(lf.BaroViewFirst, 1);
    });
}

TEST_F(FormBarogrammTest, HeadingGraphShowsTheTurnColourButton)
{
    LoadCirclingFlight(200, 20, true);
    TFormBarogramm form;
    ShowAndGrab(form, [](QDialog &d) {
        auto &f = static_cast<TFormBarogramm &>(d);
        // The turn colour button stays hidden until the heading graph has analysed circles.
        EXPECT_TRUE(f.ButtonFarbwechsel->isHidden());
        f.Heading->click();
        EXPECT_FALSE(f.ButtonFarbwechsel->isHidden());
        EXPECT_EQ(f.ButtonFarbwechsel->text(), "Farbe normal");
        EXPECT_TRUE(f.Label1->text().startsWith("Heading  R: ")) << qPrintable(f.Label1->text());
        f.ButtonFarbwechsel->click();
        EXPECT_EQ(f.ButtonFarbwechsel->text(), "Farbe Drehrichtung");
        EXPECT_FALSE(barogrammState().TurnColouring);
        f.Vario->click();   // the button stays for this window
        EXPECT_FALSE(f.ButtonFarbwechsel->isHidden());
        f.GrafikMouseMove(300);
        EXPECT_TRUE(f.PointInfo->text().startsWith("Trackpunkt Nr. ")) << qPrintable(f.PointInfo->text());
        EXPECT_GE(f.Grafik->CursorLine(), 0);
    });
}

// The print buttons of the chart views print on the printer the main
// window's "Drucker einrichten" chose, one page each.
TEST_F(FormBarogrammTest, PrintButtonsUseTheProgramPrinter)
{
    loadLine(50);
    testkit::TempDir dir;
    QPrinter &printer = ProgramPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Each form prints to its own PDF through the program printer, and exactly one page is
    // expected.
    const auto printOn = [&](QDialog &form, const char *file) {
        const QString pdf = dir.file(QLatin1String(file));
        printer.setOutputFileName(pdf);
        ShowAndGrab(form, [](QDialog &d) { d.findChild<QPushButton *>(QStringLiteral("bnPrint"))->click(); });
        EXPECT_EQ(PdfPageCount(pdf), 1) << file;
    };
    TFormBarogramm baro;
    printOn(baro, "baro.pdf");
    TFormPolar polar;
    printOn(polar, "polar.pdf");
    TFormFRecord frecord;
    printOn(frecord, "frecord.pdf");
    // Clearing the output name keeps later tests from printing into the temporary folder.
    printer.setOutputFileName(QString());
    EXPECT_TRUE(testkit::prompt().texts().isEmpty()) << qPrintable(testkit::prompt().texts().join('|'));
}

// On a 1000 x 1400 page the 7 % margins are 70 and 98, leaving 860 x 1204. An 800 x 400 picture
// fills the width, 860 x 430, giving 70..929 and 98..527. A 200 x 700 picture fills the height,
// 344 x 1204, giving 70..413 and 98..1301.
TEST(ViewPrinting, PictureKeepsItsAspectWithSevenPercentMargins)
{
    // Wider than the page: limited by the width.
    EXPECT_EQ(PrintTargetRect(1000, 1400, 800, 400), QRect(QPoint(70, 98), QPoint(929, 527)));
    // Higher than the page's proportion: limited by the height.
    EXPECT_EQ(PrintTargetRect(1000, 1400, 200, 700), QRect(QPoint(70, 98), QPoint(413, 1301)));
}

TEST_F(FormBarogrammTest, CirclesOfARealThermalFlight)
{
    VTX_REQUIRE_TESTDATA(igc, "igc/2023-10-28-XNA-150420-01.igc");
    ASSERT_TRUE(LoadIgcForTest(igc));
    QImage shot;
    OnDialogGrab("FormBarogramm", &shot, [](QDialog &d) {
        auto &f = static_cast<TFormBarogramm &>(d);
        d.resize(1000, 600);
        f.Heading->click();
        EXPECT_FALSE(f.ButtonFarbwechsel->isHidden());
        const BarogrammState &st = barogrammState();
        // A real flight has far more circles than the synthetic tests need.
        EXPECT_GT(st.RightCircleCount + st.LeftCircleCount, 20);
        // A paraglider's thermal circles last between 10 and 40 seconds.
        const CircleAnalysis a = AnalyseCircles();
        if (a.RightCount > 0) {
            EXPECT_TRUE(a.MeanRight() > 10 && a.MeanRight() < 40) << a.MeanRight();
        }
        if (a.LeftCount > 0) {
            EXPECT_TRUE(a.MeanLeft() > 10 && a.MeanLeft() < 40) << a.MeanLeft();
        }
        // Zooming three times while the heading graph is shown must keep working on real data.
        f.Zoomin2x1->trigger();
        f.Zoomin2x1->trigger();
        f.Zoomin2x1->trigger();
    });
    ShowBarogramm();
    KeepScreenshot(shot, "barogramm-heading");
    // A second handler reopens the window on the vario graph for its own screenshot.
    OnDialogGrab("FormBarogramm", &shot, [](QDialog &d) {
        d.resize(1000, 600);
        static_cast<TFormBarogramm &>(d).Vario->click();
    });
    ShowBarogramm();
    KeepScreenshot(shot, "barogramm-vario");
}
