/*
 * Builds the fixed-size result window of the G-record checks. It has a borderless, read-only,
 * fixed-pitch text area drawn on the window's own background, a verdict label below it and a close
 * button to the right. FormShow fills the caption, the translated button text, the text split into
 * lines, the scroll-bar rule, and the verdict's wording and colour. ShowMyMessage calls FormShow
 * before centring the window on the main window and running it modally, and returns when the
 * window is closed.
 */
#include "mainprogram/mainwindow/formmymessage.h"

#include "mainprogram/flight/translation.h"
#include "mainprogram/views/viewwindows.h"
#include "platform/codepage.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int ClientWidth = 469;
constexpr int ClientHeight = 247;
const QRect MemoGeometry(23, 8, 434, 193);
constexpr int LabelLeft = 16;
constexpr int LabelTop = 214;
const QColor ValidColour(0, 128, 0);     // clGreen
const QColor InvalidColour(255, 0, 0);   // clRed

using Translate::T;

} // namespace

TFormMyMessage::TFormMyMessage(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormMyMessage"));
    // A top-level window of its own kind, so that it gets its own task-bar
    // entry; only the close button in its frame.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameStyle(QFrame::NoFrame);
    // Together with the viewport not filling its background, this makes the text sit on the
    // window's surface like a label rather than in an edit box.
    Memo1->setBackgroundRole(QPalette::Window);
    Memo1->viewport()->setAutoFillBackground(false);
    QFont courier(QStringLiteral("Courier New"), 8);
    // The result lines are laid out in columns.
    courier.setStyleHint(QFont::Monospace);
    courier.setFixedPitch(true);
    Memo1->setFont(courier);
    Memo1->setGeometry(MemoGeometry);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(QFont(QStringLiteral("Tahoma"), 10));
    Label1->move(LabelLeft, LabelTop);

    BitBtn1 = new QPushButton(QStringLiteral("&Schließen"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn1->resize(75, 25);
    // The button is placed 16 px from the right edge and 4 px above the label's top: x = 469 − 75
    // − 16 = 378, y = 214 − 4 = 210.
    BitBtn1->move(ClientWidth - BitBtn1->width() - 16, LabelTop - 4);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormMyMessage::FormShow(const QString &text, bool valid)
{
    setWindowTitle(ApplicationTitle());
    BitBtn1->setText(T(QStringLiteral("&Schließen")));
    // Splitting with rtl::SplitLines and rejoining with '\n' gives the memo one kind of line
    // break, and the number of pieces also drives the scroll-bar decision below.
    const QStringList lines = rtl::SplitLines(text);
    Memo1->setPlainText(lines.join(u'\n'));
    // The rule counts lines, not pixels. With 11 or more lines the bar is always on; with 10 or
    // fewer it is always off, even if long lines overflow the visible area.
    Memo1->setVerticalScrollBarPolicy(lines.size() >= MyMessageScrollLines ? Qt::ScrollBarAlwaysOn
                                                                           : Qt::ScrollBarAlwaysOff);
    Label1->setText(T(QString::fromUtf8(valid ? MyMessageValidText : MyMessageInvalidText)));
    QPalette pal = Label1->palette();
    pal.setColor(QPalette::WindowText, valid ? ValidColour : InvalidColour);
    Label1->setPalette(pal);
    // The constructor only moves the label, so it must be resized to the verdict text after the
    // text and colour are set, or the text would be clipped.
    Label1->adjustSize();
}

void ShowMyMessage(const QString &text, bool valid)
{
    TFormMyMessage box;
    box.FormShow(text, valid);
    CentreOnMainWindow(box);
    RunModal(box);
}
