#pragma once
// A user's way into a date or time field: a click on one of its characters,
// then digits typed on the keyboard.

#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTest>

// Clicks the character after `position` of the field's text and types.
inline void clickAndType(QDateTimeEdit *field, int position, const QString &digits)
{
    auto *editor = field->findChild<QLineEdit *>();
    const int y = editor->height() / 2;
    int x = 0;
    while (x < editor->width() && editor->cursorPositionAt(QPoint(x, y)) <= position)
        ++x;
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(x, y));
    QTest::keyClicks(field, digits);
}
