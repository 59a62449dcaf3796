#pragma once
// What the flight-view windows share: the application title in their
// captions, the modal run through the prompt seam, placing over the main
// window, and printing a picture of a window on one page.

#include <QRect>
#include <QString>

class QDialog;
class QIcon;
class QImage;
class QLabel;
class QPushButton;
class QWidget;

// The title every caption names ("Volantrix_Comp_" in the program).
QString ApplicationTitle();

// Runs a view modally through rtl::prompts() and returns its result code.
int RunModal(QDialog &dialog);

// Moves a window to the middle of the program's main window, when one is
// shown; otherwise the window manager places it.
void CentreOnMainWindow(QWidget &window);

// The printer glyph of the print buttons: the desktop theme's, else a
// small drawn one.
QIcon PrinterIcon();

// The print button "bnPrint" of a view: the printer glyph, "Drucken" as hint.
QPushButton *MakePrintButton(QWidget *parent);

// The caption line "Label1" of a chart view, bold 10 pt.
QLabel *MakeCaptionLabel(QWidget *parent);

// Prints what the window shows (its client area with every visible control)
// on the program's printer, the one "Drucker einrichten" chose
// (windowprinting.h); a printer error is reported in a message box.
void PrintWindow(QWidget &window);
