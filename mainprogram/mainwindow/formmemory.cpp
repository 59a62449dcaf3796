/*
 * Shows the memory figures of the running process in a read-only, unwrapped, fixed-pitch text box
 * above a close button. Each time the window is shown, showEvent calls FillFigures, which sets the
 * caption, translates the form, reads the process counters and writes them as lines using the
 * locale's digit-group separator. A double-click in the text clears it until the next show.
 * ShowMemory creates the window on the stack, centres it on the main window and runs it modally.
 */
#include "mainprogram/mainwindow/formmemory.h"

#include "mainprogram/flight/translation.h"
#include "mainprogram/mainwindow/processmemory.h"
#include "mainprogram/views/viewwindows.h"

#include <QEvent>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using Translate::T;

} // namespace

TFormMemory::TFormMemory(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormMemory"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::TypeWriter);
    Memo1->setFont(mono);
    Memo1->setMinimumSize(565, 209);
    // QPlainTextEdit receives its mouse events on its viewport rather than on itself, so the
    // filter goes on the viewport to see double-clicks.
    Memo1->viewport()->installEventFilter(this);
    BitBtn1 = new QPushButton(QStringLiteral("Schließen"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addWidget(BitBtn1, 0, Qt::AlignHCenter);
}

void TFormMemory::FillFigures()
{
    setWindowTitle(T(QStringLiteral("Speicher-Info")) + QStringLiteral("    ") + ApplicationTitle());
    // Clearing comes before the read, so a failed read of the counters leaves the box empty
    // instead of showing figures from an earlier show.
    Memo1->clear();
    TranslateForm(translation().LanguageSection, this);
    ProcessMemoryCounters c;
    if (!ReadProcessMemoryCounters(c))
        return;
    const QString group = QLocale::system().groupSeparator();
    // Some locales have no group separator; a space is used then, and otherwise only the
    // separator's first character is passed to MemoryLines.
    const QChar separator = group.isEmpty() ? QLatin1Char(' ') : group.at(0);
    Memo1->setPlainText(MemoryLines(c, separator).join(QLatin1Char('\n')));
}

void TFormMemory::Memo1DblClick()
{
    Memo1->clear();
}

void TFormMemory::showEvent(QShowEvent *event)
{
    // Refilled on every show, not just the first, so reopening the same window shows current
    // figures.
    FillFigures();
    QDialog::showEvent(event);
}

bool TFormMemory::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        Memo1DblClick();
        // Returning true consumes the double-click, so the text edit does not also select a word.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowMemory()
{
    TFormMemory form;
    CentreOnMainWindow(form);
    RunModal(form);
}
