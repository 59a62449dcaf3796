#pragma once
// Printing a window as it is shown: one page with a picture of the window's
// client area (every visible control, nothing hidden), stretched to 86 % of
// the printable page in the limiting direction, keeping its proportions, and
// placed 7 % of the printable width and height from the upper left corner.

#include <QImage>
#include <QRect>
#include <QString>

class QPrinter;
class QWidget;

// Share of the printable page left blank to the left and above the picture.
constexpr double PrintMargin = 0.07;

// Where an image of ImageWidth x ImageHeight goes on a printable area of
// PageWidth x PageHeight pixels.
QRect PrintTargetRect(int PageWidth, int PageHeight, int ImageWidth, int ImageHeight);

// The client area of a window (below its menu bar) with everything visible
// in it.
QImage WindowClientImage(QWidget *Window);

// Prints the client image of Window on Printer as one page; false when the
// print job could not be started.
bool PrintWindowClientImage(QWidget *Window, QPrinter &Printer);

// The printer later print jobs use; the printer set-up chooses it.
QPrinter &ProgramPrinter();
// The platform's printer set-up dialog on ProgramPrinter(); its result is not
// needed by the callers.
void RunPrinterSetup(QWidget *Parent);

// Why no print job could be started on Printer, as the message box says it.
QString PrintJobErrorText(const QPrinter &Printer);

// The two commands of the window menu "Datei": "Drucker einrichten" and
// "Drucken". A failed print job is reported in a message box. The print
// buttons of the chart views print their window the same way, on the same
// printer.
void DruckereinrichtenClick(QWidget *Window);
void DruckenClick(QWidget *Window);
