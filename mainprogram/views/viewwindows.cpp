/*
 * Small helpers the flight-view windows share: the caption title from the application's display
 * name, a modal run handed to the prompt seam, placing a window over the visible main window, a
 * printer glyph, the print button and caption label with fixed object names, and printing through
 * DruckenClick.
 */
#include "mainprogram/views/viewwindows.h"

#include "mainprogram/map/windowprinting.h"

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
#include <QPushButton>
#include <QWidget>
#include <algorithm>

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
    // The first visible QMainWindow among the top-level widgets is used; when none is shown, the
    // loop ends and the window keeps its position.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow *>(w) && w->isVisible()) {
            const QRect main = w->frameGeometry();
            // Subtracting half the window's size puts its centre on the main frame's centre. For
            // example, a main centre of (800, 500) and a 400×300 window give (600, 350).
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
    // Painting ends before the pixmap is handed to QIcon.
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

void PrintWindow(QWidget &window)
{
    DruckenClick(&window);
}
