#pragma once
// The main window's status labels ("Label1" ...): a command's outcome as
// text, with a background colour that tells good from bad.

#include <QColor>
#include <QString>

// Sets the text of the main window's label of that name and, when the
// colour is valid, its background; nothing without a main window.
void ShowOnMainLabel(const QString &name, const QString &text, const QColor &background = {});
