#pragma once
// Helpers of the window tests: run a show routine with a handler that
// shows the window offscreen, and keep screenshots when asked to.

#include <QDialog>
#include <QImage>
#include <QString>
#include <functional>

// Shows the dialog, lets it lay out and paint, runs `check` on it and
// closes it. Returns the grabbed picture of the window.
QImage ShowAndGrab(QDialog &dialog, const std::function<void(QDialog &)> &check = {});

// Installs a handler for the dialog `name` that does the same when the show
// routine runs it; `grabbed` receives the picture.
void OnDialogGrab(const QString &name, QImage *grabbed, const std::function<void(QDialog &)> &check = {});

// Saves the picture as <VTX_SCREENSHOT_DIR>/<name>.png when that variable
// is set.
void KeepScreenshot(const QImage &image, const QString &name);

// Number of pages in a PDF file.
int PdfPageCount(const QString &path);
