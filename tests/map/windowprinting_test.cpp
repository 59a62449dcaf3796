/*
 * Checks printing of a window's client area: the rectangle the picture takes on the page, the
 * captured image of the window, and a whole print to a PDF file. The rectangle keeps the window's
 * proportions inside a margin of 7 % on each side. The captured image shows only visible child
 * widgets. A print to PDF yields a single page.
 */
#include "mainprogram/map/windowprinting.h"

#include "testkit.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(WindowPrinting, TargetKeepsTheProportionsWithinMargins)
{
    // Wider than high on a portrait page: limited by the width, 7 % to 93 %.
    const QRect wide = PrintTargetRect(4960, 7016, 800, 600);
    EXPECT_EQ(wide.left(), 347);   // Trunc(4960 * 0.07)
    EXPECT_EQ(wide.top(), 491);    // Trunc(7016 * 0.07)
    // The scale is 4960 / 800 = 6.2 page pixels per window pixel within 86 % of the width. The
    // height uses the same scale: 600 * 0.86 * 6.2 = 3199.2, truncated.
    EXPECT_EQ(wide.width(), 4265);   // Trunc(800 * 0.86 * 6.2)
    EXPECT_EQ(wide.height(), 3199);
    EXPECT_NEAR((wide.left() + wide.width()) / 4960.0, 0.93, 0.001);

    // Higher than the page's proportion: limited by the height.
    const QRect tall = PrintTargetRect(4960, 7016, 300, 1000);
    EXPECT_EQ(tall.top(), 491);
    EXPECT_NEAR((tall.top() + tall.height()) / 7016.0, 0.93, 0.001);
    EXPECT_LT(tall.left() + tall.width(), 4960 / 2);   // the right-hand part stays blank

    // A window of zero width gives an empty rectangle.
    EXPECT_TRUE(PrintTargetRect(4960, 7016, 0, 100).isEmpty());
}

TEST(WindowPrinting, PictureShowsOnlyVisibleControls)
{
    QWidget window;
    window.resize(200, 100);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, Qt::white);
    window.setPalette(pal);
    window.setAutoFillBackground(true);
    auto *shown = new QLabel(&window);
    shown->setGeometry(10, 10, 50, 50);
    shown->setAutoFillBackground(true);
    QPalette green = shown->palette();
    green.setColor(QPalette::Window, Qt::green);
    shown->setPalette(green);
    auto *hidden = new QLabel(&window);
    hidden->setGeometry(100, 10, 50, 50);
    hidden->setAutoFillBackground(true);
    QPalette red = hidden->palette();
    red.setColor(QPalette::Window, Qt::red);
    hidden->setPalette(red);
    hidden->hide();
    window.show();

    const QImage image = WindowClientImage(&window);
    ASSERT_EQ(image.size(), QSize(200, 100) * image.devicePixelRatio());
    EXPECT_EQ(image.pixelColor(30, 30), QColor(Qt::green));
    // The hidden red label leaves the white window background showing at its place.
    EXPECT_EQ(image.pixelColor(120, 30), QColor(Qt::white));
}

TEST(WindowPrinting, OnePageToPdf)
{
    testkit::TempDir dir;
    QWidget window;
    window.resize(300, 200);
    window.show();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file(QStringLiteral("window.pdf")));
    ASSERT_TRUE(PrintWindowClientImage(&window, printer));
    QFile pdf(dir.file(QStringLiteral("window.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // Page objects are counted with each of the three characters that may follow the type name, so
    // exactly one page is found whatever whitespace the PDF writer puts there.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
}

} // namespace
