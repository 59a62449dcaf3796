#include "mainprogram/views/viewwindows.h"

#include "platform/prompt.h"
#include "platform/rtl.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QMainWindow>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

namespace {
constexpr double PrintMargin = 0.07;
}

QString ApplicationTitle()
{
    return QGuiApplication::applicationDisplayName();
}

int RunModal(QDialog &dialog)
{
    return rtl::prompts().execDialog(dialog);
}

void CentreOnMainWindow(QWidget &window)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(w) && w->isVisible()) {
            const QRect main = w->frameGeometry();
            window.move(main.center() - QPoint(window.width() / 2, window.height() / 2));
            return;
        }
    }
}

QIcon PrinterIcon()
{
    const QIcon themed = QIcon::fromTheme(QStringLiteral("document-print"));
    if (!themed.isNull())
        return themed;
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 8, 5);          // paper going in
    p.setBrush(QColor(160, 160, 160));
    p.drawRect(1, 6, 14, 6);         // the printer
    p.setBrush(Qt::white);
    p.drawRect(4, 10, 8, 5);         // paper coming out
    p.end();
    return QIcon(pm);
}

QPushButton *MakePrintButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("bnPrint"));
    button->setIcon(PrinterIcon());
    button->setToolTip(QStringLiteral("Drucken"));
    return button;
}

QLabel *MakeCaptionLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("Label1"));
    QFont f = label->font();
    f.setBold(true);
    f.setPointSize(10);
    label->setFont(f);
    return label;
}

QPrinter &ViewPrinter()
{
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

QRect PrintPlacement(int pageWidth, int pageHeight, int imageWidth, int imageHeight)
{
    if (imageWidth <= 0 || imageHeight <= 0)
        return {};
    const double s = std::min(double(pageWidth) / imageWidth, double(pageHeight) / imageHeight);
    const double f = (1 - 2 * PrintMargin) * s;
    const int left = static_cast<int>(rtl::Trunc(pageWidth * PrintMargin));
    const int top = static_cast<int>(rtl::Trunc(pageHeight * PrintMargin));
    const int right = static_cast<int>(rtl::Trunc(imageWidth * f)) + left;
    const int bottom = static_cast<int>(rtl::Trunc(imageHeight * f)) + top;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

bool PrintImageOnePage(const QImage &image, QPrinter &printer, QString *error)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = printer.printerName().isEmpty() && printer.outputFileName().isEmpty()
                         ? QStringLiteral("Kein Drucker installiert")
                         : QStringLiteral("Der Druckauftrag konnte nicht gestartet werden: %1")
                               .arg(printer.printerName().isEmpty() ? printer.outputFileName()
                                                                     : printer.printerName());
        return false;
    }
    painter.drawImage(PrintPlacement(printer.width(), printer.height(), image.width(), image.height()), image);
    painter.end();
    return true;
}

void PrintWindow(QWidget &window)
{
    const QImage image = window.grab().toImage();
    QString error;
    if (!PrintImageOnePage(image, ViewPrinter(), &error))
        rtl::ErrorMessage(error);
}
