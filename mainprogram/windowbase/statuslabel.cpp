/*
 * Sets the text of a named main-window label and, only when given a valid colour, its background.
 */
#include "mainprogram/windowbase/statuslabel.h"

#include "mainprogram/windowbase/registry.h"

#include <QLabel>

void ShowOnMainLabel(const QString &name, const QString &text, const QColor &background)
{
    QLabel *label = MainControl<QLabel>(name);
    if (!label)
        return;
    label->setText(text);
    if (background.isValid()) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, background);
        label->setPalette(pal);
        // Without auto-fill a QLabel does not paint its Window colour, so the palette change would
        // not show.
        label->setAutoFillBackground(true);
    }
}
