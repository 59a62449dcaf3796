#include "platform/desktop/desktopprompt.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QTextDocument>

namespace rtl {

namespace {

QWidget *parentWindow()
{
    return QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
}

QString captionOr(const QString &caption)
{
    return caption.isEmpty() ? QApplication::applicationName() : caption;
}

// Qt's message box wraps its text at blanks only: a long run without one
// (the excerpt of a file's line, a deep path) ran past the box's right edge
// and was cut, its closing "…" with it. Inside such a run a zero-width space
// after every character lets the box wrap it where its width ends.
// Text the box takes for rich text keeps its tags whole.
QString wrappableText(const QString &text)
{
    if (Qt::mightBeRichText(text))
        return text;
    constexpr qsizetype LongestWord = 40;
    constexpr QChar WrapHere(0x200B);
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        if (end - i > LongestWord) {
            for (qsizetype k = i; k < end; ++k) {
                out += text[k];
                // A character outside the basic plane stays in one piece.
                if (k + 1 < end && !text[k].isHighSurrogate())
                    out += WrapHere;
            }
        } else {
            out += QStringView(text).sliced(i, end - i);
        }
        while (end < text.size() && text[end].isSpace())
            out += text[end++];
        i = end;
    }
    return out;
}

} // namespace

Button QtPrompt::ask(const PromptMessage &m)
{
    QMessageBox box(parentWindow());
    box.setWindowTitle(captionOr(m.caption));
    box.setText(wrappableText(m.text));
    switch (m.kind) {
    case MessageKind::Information: box.setIcon(QMessageBox::Information); break;
    case MessageKind::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageKind::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageKind::Confirmation: box.setIcon(QMessageBox::Question); break;
    case MessageKind::Plain: break;
    }
    struct Map { Button b; QMessageBox::StandardButton q; };
    const Map map[] = {{Yes, QMessageBox::Yes}, {No, QMessageBox::No}, {Ok, QMessageBox::Ok},
                       {Cancel, QMessageBox::Cancel}, {Abort, QMessageBox::Abort},
                       {Retry, QMessageBox::Retry}, {Ignore, QMessageBox::Ignore}};
    QMessageBox::StandardButtons set;
    for (const Map &e : map)
        if (m.buttons & e.b)
            set |= e.q;
    box.setStandardButtons(set ? set : QMessageBox::Ok);
    for (const Map &e : map)
        if (m.defaultButton == e.b)
            box.setDefaultButton(e.q);
    const int r = box.exec();
    for (const Map &e : map)
        if (r == e.q)
            return e.b;
    return (m.buttons & Cancel) ? Cancel : ((m.buttons & No) ? No : Ok);
}

namespace {

FileDialogResult runFileDialog(const FileDialogRequest &r, bool save)
{
    QFileDialog dlg(parentWindow(), r.title, r.initialDir, QtFilterFromOriginal(r.filter));
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : (r.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
    if (!r.defaultExt.isEmpty())
        dlg.setDefaultSuffix(r.defaultExt);
    if (!r.overwritePrompt)
        dlg.setOption(QFileDialog::DontConfirmOverwrite);
    // Each type reads as its description; the masks in either case that
    // follow it are for matching (see QtFilterFromOriginal).
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = dlg.nameFilters();
    if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
        dlg.selectNameFilter(filters[r.filterIndex - 1]);
    if (!r.fileName.isEmpty())
        dlg.selectFile(r.fileName);
    FileDialogResult res;
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return res;
    res.accepted = true;
    res.fileNames = dlg.selectedFiles();
    res.fileName = res.fileNames.first();
    res.filterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
    return res;
}

} // namespace

FileDialogResult QtPrompt::openFile(const FileDialogRequest &request)
{
    return runFileDialog(request, false);
}

FileDialogResult QtPrompt::saveFile(const FileDialogRequest &request)
{
    return runFileDialog(request, true);
}

bool QtPrompt::selectFolder(const QString &caption, QString &folder)
{
    const QString r = QFileDialog::getExistingDirectory(parentWindow(), caption, folder);
    if (r.isEmpty())
        return false;
    folder = r;
    return true;
}

bool QtPrompt::inputText(const QString &caption, const QString &label, QString &value)
{
    bool ok = false;
    const QString r = QInputDialog::getText(parentWindow(), caption, label, QLineEdit::Normal, value, &ok);
    if (ok)
        value = r;
    return ok;
}

int QtPrompt::execDialog(QDialog &dialog)
{
    return dialog.exec();
}

} // namespace rtl
