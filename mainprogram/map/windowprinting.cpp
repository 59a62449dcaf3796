/*
 * Prints a window: the area below a visible menu bar is grabbed as an image, fitted to the
 * printable page by PrintTargetRect and drawn with a QPainter on the one program-wide printer that
 * the set-up dialog configures. When the job cannot start, a message names the printer or output
 * file.
 */
#include "mainprogram/map/windowprinting.h"

#include "mainprogram/map/mapprojection.h"   // TruncPixel
#include "platform/prompt.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>

QRect PrintTargetRect(int PageWidth, int PageHeight, int ImageWidth, int ImageHeight)
{
    // Any size of zero or less gives an empty rect, so nothing is drawn.
    if (ImageWidth <= 0 || ImageHeight <= 0 || PageWidth <= 0 || PageHeight <= 0)
        return {};
    const double s = std::min(static_cast<double>(PageWidth) / ImageWidth,
                              static_cast<double>(PageHeight) / ImageHeight);
    // s fits the image in the limiting direction and f takes both margins off it: page 1000 x 1400
    // and image 500 x 500 give s = 2, f = 1.72 and the rect (70, 98, 860, 860).
    const double f = (1 - 2 * PrintMargin) * s;
    const int left = TruncPixel(PageWidth * PrintMargin).value_or(0);
    const int top = TruncPixel(PageHeight * PrintMargin).value_or(0);
    const int width = TruncPixel(ImageWidth * f).value_or(0);
    const int height = TruncPixel(ImageHeight * f).value_or(0);
    return QRect(left, top, width, height);
}

QImage WindowClientImage(QWidget *Window)
{
    QRect client = Window->rect();
    if (auto *main = qobject_cast<QMainWindow *>(Window)) {
        // Only a visible menu bar moves the top edge below it.
        if (QWidget *menu = main->menuWidget(); menu && menu->isVisible())
            client.setTop(menu->geometry().bottom() + 1);
    }
    return Window->grab(client).toImage();
}

bool PrintWindowClientImage(QWidget *Window, QPrinter &Printer)
{
    const QImage image = WindowClientImage(Window);
    QPainter painter;
    if (!painter.begin(&Printer))
        return false;
    const QRect page = Printer.pageLayout().paintRectPixels(Printer.resolution());
    const QRect target = PrintTargetRect(page.width(), page.height(), image.width(), image.height());
    painter.drawImage(target, image);
    return painter.end();
}

QPrinter &ProgramPrinter()
{
    // Static, so the printer chosen in the set-up stays for every later print job.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

void RunPrinterSetup(QWidget *Parent)
{
    QPrintDialog dialog(&ProgramPrinter(), Parent);
    rtl::prompts().execDialog(dialog);
}

void DruckereinrichtenClick(QWidget *Window)
{
    RunPrinterSetup(Window);
}

QString PrintJobErrorText(const QPrinter &Printer)
{
    if (Printer.printerName().isEmpty() && Printer.outputFileName().isEmpty())
        return QStringLiteral("Kein Drucker installiert");
    return QStringLiteral("Der Druckauftrag konnte nicht gestartet werden: %1")
        .arg(Printer.printerName().isEmpty() ? Printer.outputFileName() : Printer.printerName());
}

void DruckenClick(QWidget *Window)
{
    if (!PrintWindowClientImage(Window, ProgramPrinter()))
        rtl::ErrorMessage(PrintJobErrorText(ProgramPrinter()));
}
