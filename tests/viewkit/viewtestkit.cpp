/*
 * Runs the window tests' dialogs offscreen. ShowAndGrab shows a dialog, pumps events before and
 * after the check so layout and any changes are painted, then grabs and closes it. OnDialogGrab
 * hands that routine to the scripted prompt, so a dialog opened by a show routine is grabbed and
 * accepted.
 */
#include "viewtestkit.h"

#include "scriptedprompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

QImage ShowAndGrab(QDialog &dialog, const std::function<void(QDialog &)> &check)
{
    dialog.show();
    // The dialog must lay out and paint once before `check` reads sizes or texts.
    QCoreApplication::processEvents();
    if (check)
        check(dialog);
    QCoreApplication::processEvents();
    const QImage image = dialog.grab().toImage();
    dialog.close();
    return image;
}

void OnDialogGrab(const QString &name, QImage *grabbed, const std::function<void(QDialog &)> &check)
{
    testkit::prompt().onDialog(name, [grabbed, check](QDialog &d) {
        const QImage image = ShowAndGrab(d, check);
        if (grabbed)
            *grabbed = image;
        return int(QDialog::Accepted);
    });
}

void KeepScreenshot(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("VTX_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

int PdfPageCount(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString text = QString::fromLatin1(f.readAll());
    // The lookahead leaves out the /Type /Pages tree node, so only page objects count; -1 means
    // the file could not be opened.
    return int(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![s])"))));
}
