/*
 * Builds and drives the fix list that a device window shows after a download. The constructor
 * creates the check list, two read-only notes, the date and time pickers and two buttons, puts the
 * panel into the window's content area and hides all of them. ButtonIGCClick lists the window's
 * fixes, one checked entry each. ButtonTimeClick reveals the pickers, and DateTimePickerChange
 * re-checks the entries against their date and time window. ButtonFertigClick turns every listed
 * fix into an IGC fix that carries its check state, writes them through WriteIgcFromFixes, and
 * then endState gives the window back its own views. m_entries, capped by the size of the fix
 * vector, bounds every loop over the list.
 */
#include "mainprogram/devices/fixlistpanel.h"
#include "mainprogram/windowbase/handlerguard.h"

#include "mainprogram/devices/devicewindow.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

constexpr char UsageText[] = "Punkte, die nicht in die IGC-Datei sollen, bitte abwählen.";
constexpr char WindowNoticeText[] =
    "Datum und Zeitfenster wählen: nur Punkte dieses Tages zwischen Start- und Endzeit bleiben ausgewählt.";

rtl::TDateTime TimeOfDay(const QTime &t)
{
    return t.msecsSinceStartOfDay() / rtl::MSecsPerDay;
}

QTime ToQTime(rtl::TDateTime timeOfDay)
{
    // Adding 0.5 before the cast to int rounds to the nearest millisecond. A day fraction that
    // lands just under a whole millisecond would otherwise lose one.
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(timeOfDay * rtl::MSecsPerDay + 0.5));
}

} // namespace

// The fixes are held by reference, not copied, so the window's vector must outlive the panel.
// Whatever it holds at the next ButtonIGCClick is what gets listed.
TFixListPanel::TFixListPanel(TDeviceWindow *window, DownloadedFixWindow kind, std::vector<TDownloadedFix> &fixes,
                             QList<QWidget *> hideWhenListing)
    : QWidget(window)
    , m_window(window)
    , m_kind(kind)
    , m_fixes(fixes)
    , m_hideWhenListing(std::move(hideWhenListing))
{
    setObjectName(QStringLiteral("FixListPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    CheckListBoxPunkte = new QListWidget(this);
    CheckListBoxPunkte->setObjectName(QStringLiteral("CheckListBoxPunkte"));
    layout->addWidget(CheckListBoxPunkte, 1);

    Memo2 = new QPlainTextEdit(QString::fromUtf8(UsageText), this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    Memo2->setMaximumHeight(60);
    layout->addWidget(Memo2);

    Memo3 = new QPlainTextEdit(QString::fromUtf8(WindowNoticeText), this);
    Memo3->setObjectName(QStringLiteral("Memo3"));
    Memo3->setReadOnly(true);
    Memo3->setStyleSheet(QStringLiteral("color: red"));
    Memo3->setMaximumHeight(60);
    layout->addWidget(Memo3);

    auto *grid = new QGridLayout;
    Label5 = new QLabel(QStringLiteral("Datum"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label3 = new QLabel(QStringLiteral("Startzeit"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4 = new QLabel(QStringLiteral("Endzeit"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    DateTimePicker3 = new QDateEdit(this);
    DateTimePicker3->setObjectName(QStringLiteral("DateTimePicker3"));
    DateTimePicker3->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DateTimePicker1 = new QTimeEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    DateTimePicker2 = new QTimeEdit(this);
    DateTimePicker2->setObjectName(QStringLiteral("DateTimePicker2"));
    DateTimePicker2->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    grid->addWidget(Label5, 0, 0);
    grid->addWidget(DateTimePicker3, 0, 1);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(DateTimePicker1, 1, 1);
    grid->addWidget(Label4, 2, 0);
    grid->addWidget(DateTimePicker2, 2, 1);
    layout->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    ButtonTime = new QPushButton(QStringLiteral("Ausw. Datum/Zeit"), this);
    ButtonTime->setObjectName(QStringLiteral("ButtonTime"));
    ButtonFertig = new QPushButton(QStringLiteral("Fertig"), this);
    ButtonFertig->setObjectName(QStringLiteral("ButtonFertig"));
    buttons->addWidget(ButtonTime);
    buttons->addStretch();
    buttons->addWidget(ButtonFertig);
    layout->addLayout(buttons);

    connect(ButtonTime, &QPushButton::clicked, this, guarded(this, &TFixListPanel::ButtonTimeClick));
    // A lambda is used here because ButtonFertigClick returns a FlightSaveResult. The click
    // handler drops that result.
    connect(ButtonFertig, &QPushButton::clicked, this, guarded([this] { ButtonFertigClick(); }));
    // Every change of a picker applies the window, however it was made
    // (arrows, typing, the wheel).
    connect(DateTimePicker1, &QTimeEdit::timeChanged, this, guarded([this] { DateTimePickerChange(); }));
    connect(DateTimePicker2, &QTimeEdit::timeChanged, this, guarded([this] { DateTimePickerChange(); }));
    connect(DateTimePicker3, &QDateEdit::dateChanged, this, guarded([this] { DateTimePickerChange(); }));

    // Every child starts hidden. ButtonIGCClick reveals the list and its buttons, and
    // ButtonTimeClick reveals the date, time and notice widgets.
    m_window->Content->addWidget(this);
    for (QWidget *w : {static_cast<QWidget *>(CheckListBoxPunkte), static_cast<QWidget *>(Memo2),
                       static_cast<QWidget *>(Memo3), static_cast<QWidget *>(ButtonFertig),
                       static_cast<QWidget *>(ButtonTime), static_cast<QWidget *>(Label3),
                       static_cast<QWidget *>(Label4), static_cast<QWidget *>(Label5),
                       static_cast<QWidget *>(DateTimePicker1), static_cast<QWidget *>(DateTimePicker2),
                       static_cast<QWidget *>(DateTimePicker3)})
        w->hide();
}

// An index outside the list has no item and reads as unchecked.
bool TFixListPanel::EntryChecked(int index) const
{
    const QListWidgetItem *item = CheckListBoxPunkte->item(index);
    return item && item->checkState() == Qt::Checked;
}

// An index outside the list is ignored.
void TFixListPanel::SetEntryChecked(int index, bool checked)
{
    if (QListWidgetItem *item = CheckListBoxPunkte->item(index))
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// The list is cleared and refilled, so each click starts again with every fix checked and
// m_entries reset. The window's controls from hideWhenListing, ShowRx and Memo1 give way to the
// list.
void TFixListPanel::ButtonIGCClick()
{
    m_window->ProgressBar1->show();
    m_window->ShowRx->hide();
    for (QWidget *w : std::as_const(m_hideWhenListing))
        w->hide();
    m_window->Memo1->hide();
    if (m_kind == DownloadedFixWindow::TopNav)
        m_window->SetPanelText(2, QString());
    CheckListBoxPunkte->clear();
    CheckListBoxPunkte->show();
    Memo2->show();
    m_entries = 0;
    const int n = static_cast<int>(m_fixes.size());
    for (int i = 0; i < n; ++i) {
        // Progress is counted from 1, so the last fix shows 100. For example, 4 fixes give 25, 50,
        // 75 and 100. With no fixes the loop does not run, so there is no division by zero.
        m_window->ProgressBar1->setValue((i + 1) * 100 / n);
        auto *item = new QListWidgetItem(DownloadedFixEntryText(m_kind, m_fixes, i), CheckListBoxPunkte);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        ++m_entries;
    }
    ButtonFertig->show();
    ButtonTime->show();
    m_window->ProgressBar1->hide();
}

void TFixListPanel::ButtonTimeClick()
{
    Label5->show();
    Label3->show();
    Label4->show();
    // Setting the pickers may already fire their change signals. The explicit DateTimePickerChange
    // call at the end still applies the window when no value actually changed.
    DateTimePicker1->setTime(ToQTime(DefaultWindowStart()));
    DateTimePicker2->setTime(ToQTime(DefaultWindowEnd()));
    DateTimePicker3->setDate(QDate::currentDate());
    DateTimePicker1->show();
    DateTimePicker2->show();
    DateTimePicker3->show();
    Memo3->show();
    // Only the TopNav kind hides the button. For the other kinds another click resets the pickers
    // to their defaults and today's date.
    if (m_kind == DownloadedFixWindow::TopNav)
        ButtonTime->hide();
    DateTimePickerChange();
}

// Every check mark is overwritten, so any box the user ticked or unticked by hand is lost when a
// picker changes. The loop stops at whichever is shorter, the listed entries or the fixes.
void TFixListPanel::DateTimePickerChange()
{
    const rtl::TDateTime start = TimeOfDay(DateTimePicker1->time());
    const rtl::TDateTime end = TimeOfDay(DateTimePicker2->time());
    const QDate d = DateTimePicker3->date();
    // The picked day and the two times of day are passed separately to FixInTimeWindow, which
    // decides for each fix whether it is inside.
    const rtl::TDateTime day = rtl::EncodeDate(d.year(), d.month(), d.day());
    for (int j = 0; j < m_entries && j < static_cast<int>(m_fixes.size()); ++j)
        SetEntryChecked(j, FixInTimeWindow(m_fixes[j].Time, start, end, day));
}

// Every listed fix is passed on, not only the checked ones. Each carries its check state into
// IgcFixFromDownloaded.
FlightSaveResult TFixListPanel::ButtonFertigClick()
{
    Memo3->hide();
    m_window->ProgressBar1->show();
    std::vector<TIgcFix> fixes;
    // With an empty list n is 0, the loop never divides, and an empty vector reaches the writer.
    const int n = qMin(m_entries, static_cast<int>(m_fixes.size()));
    fixes.reserve(n);
    for (int i = 0; i < n; ++i) {
        m_window->ProgressBar1->setValue((i + 1) * 100 / n);
        fixes.push_back(IgcFixFromDownloaded(m_fixes[i], m_kind, EntryChecked(i)));
    }
    // ARecord and DatumCode shape the file's layout for this kind of window. Verdict decides
    // whether the file may be signed.
    const FlightSaveResult result = WriteIgcFromFixes(DownloadedFixLayout(m_kind, ARecord, DatumCode), fixes, Verdict);
    switch (result.Status) {
    // These two statuses return before endState. The list, the pickers and the check marks stay on
    // screen for another try.
    case FlightSaveStatus::NoFreeName:
    case FlightSaveStatus::NothingSelected:
        // The list stays as it is, so the user can change the choice.
        m_window->ProgressBar1->hide();
        return result;
    case FlightSaveStatus::Written:
        m_window->Label1->setStyleSheet(QStringLiteral("color: red"));
        m_window->Label1->setText(
            WrittenFileWords(result.Signed, m_window->T(QStringLiteral("igc-Datei geschrieben (signiert)")))
            + QLatin1Char(' ') + result.FileName);
        break;
    // A cancelled dialog also ends the listing, but Label1 keeps its previous text.
    case FlightSaveStatus::Cancelled:
        break;
    }
    endState();
    return result;
}

// Shows the window's Memo1 and Label1 again and hides every panel widget together with the
// progress bar.
void TFixListPanel::endState()
{
    m_window->Memo1->show();
    m_window->Label1->show();
    for (QWidget *w : {static_cast<QWidget *>(Memo2), static_cast<QWidget *>(ButtonFertig),
                       static_cast<QWidget *>(ButtonTime), static_cast<QWidget *>(CheckListBoxPunkte),
                       static_cast<QWidget *>(Label3), static_cast<QWidget *>(Label4),
                       static_cast<QWidget *>(Label5), static_cast<QWidget *>(DateTimePicker1),
                       static_cast<QWidget *>(DateTimePicker2), static_cast<QWidget *>(DateTimePicker3),
                       static_cast<QWidget *>(m_window->ProgressBar1)})
        w->hide();
}
