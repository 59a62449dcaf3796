/*
 * Builds the F-record dialog, which shows the loaded flight's satellite data either as a text list
 * or as a chart in the same area. Showing the window translates it, fills the list, and then lays
 * out and draws. Resizes and the two radio buttons only repeat the layout and drawing. The chart
 * is redrawn on each of these calls, even while the list is the visible view.
 */
#include "mainprogram/views/formfrecord.h"

#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/views/chartimage.h"
#include "mainprogram/views/viewwindows.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

namespace {

// This window translates from LanguageSection2, unlike the other chart windows, which use
// Translate::T.
QString T(const QString &text)
{
    return TranslateText(translation().LanguageSection2, text);
}

} // namespace

TFormFRecord::TFormFRecord(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormFRecord"));
    setWindowTitle(T(QStringLiteral("Analyse der F-Records für")) + QLatin1Char(' ') + ApplicationTitle());
    resize(772, 520);

    Label1 = MakeCaptionLabel(this);
    Image1 = new ChartImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    QFont mono(QStringLiteral("Courier New"), 8);
    mono.setStyleHint(QFont::TypeWriter);
    ListBox1->setFont(mono);

    RadioButtonText = new QRadioButton(QStringLiteral("Zeige als Text"), this);
    RadioButtonText->setObjectName(QStringLiteral("RadioButtonText"));
    RadioButtonBild = new QRadioButton(QStringLiteral("Zeige als Bild"), this);
    RadioButtonBild->setObjectName(QStringLiteral("RadioButtonBild"));
    RadioButtonBild->setChecked(true);
    connect(RadioButtonText, &QRadioButton::clicked, this, &TFormFRecord::Redraw);
    connect(RadioButtonBild, &QRadioButton::clicked, this, &TFormFRecord::Redraw);

    BitBtnClose = new QPushButton(QStringLiteral("Schließen"), this);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    connect(BitBtnClose, &QPushButton::clicked, this, &QDialog::reject);
    bnPrint = MakePrintButton(this);
    connect(bnPrint, &QPushButton::clicked, this, &TFormFRecord::bnPrintClick);
}

void TFormFRecord::FillList()
{
    // Clearing first keeps a second showing from appending the lines twice.
    ListBox1->clear();
    // The times are taken before the text lines are read, so the list is built from freshly taken
    // times.
    TakeFRecordTimes();
    ListBox1->addItems(FRecordTextLines());
}

void TFormFRecord::Redraw()
{
    const int cw = width();
    const int ch = height();
    const QSize closeSize = BitBtnClose->sizeHint();
    // Close sits 20 pixels in from the bottom right corner. The 28-pixel print button sits 4
    // pixels to its left, at the same height.
    BitBtnClose->setGeometry(cw - closeSize.width() - 20, ch - closeSize.height() - 20, closeSize.width(),
                             closeSize.height());
    bnPrint->setGeometry(BitBtnClose->x() - 32, BitBtnClose->y(), 28, closeSize.height());
    // The caption reports when the file has no F records, so an empty chart is explained.
    Label1->setText(loadedFlight().FRecordCount() > 0 ? T(QStringLiteral("Zur Positionsbestimmung verwendete Satelliten"))
                                                      : T(QStringLiteral("Keine F-Records in dieser Datei")));
    Label1->setGeometry(20, 10, std::max(cw / 2, 10), 20);
    // The list and the chart share one area; only the checked view is visible.
    ListBox1->setVisible(RadioButtonText->isChecked());
    Image1->setVisible(RadioButtonBild->isChecked());
    const QSize bildSize = RadioButtonBild->sizeHint();
    const QSize textSize = RadioButtonText->sizeHint();
    RadioButtonBild->setGeometry(cw - bildSize.width() - 20, 10, bildSize.width(), bildSize.height());
    RadioButtonText->setGeometry(RadioButtonBild->x() - textSize.width() - 20, 10, textSize.width(),
                                 textSize.height());
    // Leaves 40 pixels above for the caption and radio buttons, and 60 below for the close and
    // print buttons.
    const QRect area(20, 40, std::max(cw - 40, 10), std::max(ch - 100, 10));
    Image1->setGeometry(area);
    ListBox1->setGeometry(area);

    // Drawn on each call, whichever view is checked.
    QImage image(Image1->size(), QImage::Format_RGB32);
    DrawFRecordChart(image);
    Image1->Picture = image;
    Image1->update();
}

void TFormFRecord::bnPrintClick()
{
    PrintWindow(*this);
}

void TFormFRecord::showEvent(QShowEvent *event)
{
    TranslateForm(translation().LanguageSection2, this);
    FillList();
    QDialog::showEvent(event);
    // The layout and drawing run after the base show, once the list is filled.
    Redraw();
}

void TFormFRecord::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Resizes before the window is shown skip the drawing; showEvent does it.
    if (isVisible())
        Redraw();
}

void ShowFRecord()
{
    TFormFRecord form;
    CentreOnMainWindow(form);
    RunModal(form);
}
