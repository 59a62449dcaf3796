/*
 * Keeps the track choice of the logger windows: it fills a list with one tick box per track entry,
 * shows the save button only while something is ticked, and in the WithSpan form sets four date
 * and time pickers to the earliest start and latest end of the ticked entries. TrackStart and
 * TrackEnd run parallel to the list rows by index, and m_entries maps rows back to track numbers.
 * On save, Writes combines the ticked, enabled track with the picked span, comparing times as
 * whole milliseconds so that both ends are included.
 */
#include "mainprogram/devices/trackchoice.h"

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/windowbase/handlerguard.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Later than any fix, before the ticked entries are looked at.
constexpr rtl::TDateTime NoStart = 1000000;
// Times are rtl::TDateTime day counts, so NoStart is a million days, and one day is this many
// milliseconds.
constexpr qint64 MsPerDay = 86400000;

// Rounds to the nearest millisecond so that a picker time and a fix time that differ only by
// floating-point error compare equal; for example 0.5 days gives 43200000.
qint64 WholeMs(rtl::TDateTime t) { return qint64(std::llround(t * double(MsPerDay))); }

QDate DateOfMs(qint64 ms)
{
    // Integer division truncates toward zero, so a negative time with a remainder is moved one day
    // back to get the floor: ms = -1 gives day -1, not day 0.
    qint64 days = ms / MsPerDay;
    if (ms < 0 && ms % MsPerDay != 0)
        --days;
    int y = 0, m = 0, d = 0;
    rtl::DecodeDate(double(days), y, m, d);
    return QDate(y, m, d);
}

QTime TimeOfMs(qint64 ms)
{
    // The remainder is made non-negative to match the floored day: ms = -1 gives 86399999, that is
    // 23:59:59.999 of the day before.
    qint64 rest = ms % MsPerDay;
    if (rest < 0)
        rest += MsPerDay;
    return QTime::fromMSecsSinceStartOfDay(int(rest));
}

rtl::TDateTime FromPickers(const QDateEdit *date, const QTimeEdit *time)
{
    const QDate d = date->date();
    // The day number of the date plus the time of day as a fraction of a day, the inverse of
    // DateOfMs and TimeOfMs.
    return rtl::EncodeDate(d.year(), d.month(), d.day()) + double(time->time().msecsSinceStartOfDay()) / MsPerDay;
}

} // namespace

void FillTrackList(QListWidget *list, const std::vector<TrackEntry> &entries)
{
    // setCheckState below would raise itemChanged for each new item; the blocker keeps the tick
    // handler from running while the list is filled.
    const QSignalBlocker block(list);
    list->clear();
    for (const TrackEntry &e : entries) {
        auto *item = new QListWidgetItem(e.Text, list);
        // Without ItemIsEnabled the user cannot tick the entry, but a tick set in code still takes
        // effect, as in bnAlleClick.
        Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
        if (e.Enabled)
            flags |= Qt::ItemIsEnabled;
        item->setFlags(flags);
        item->setCheckState(Qt::Unchecked);
    }
}

bool AnyTicked(const QListWidget *list)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            return true;
    return false;
}

void UntickTrackList(QListWidget *list)
{
    const QSignalBlocker block(list);
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
}

TTrackChoice::TTrackChoice(TDeviceWindow *window, TrackChoiceForm form)
    : QWidget(window)
    , m_form(form)
{
    setObjectName(QStringLiteral("TrackChoice"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *head = new QHBoxLayout;
    Label2 = new QLabel(
        QStringLiteral("Bitte einen oder mehrere Tracks auswählen und auf <IGC Datei speichern> klicken."), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    head->addWidget(Label2, 1);
    // The span widgets and "Alle auswählen" exist only in the WithSpan form; in TicksOnly they
    // stay null, and every later use checks for that or asks withSpan first.
    if (withSpan()) {
        bnAlle = new QPushButton(QStringLiteral("Alle auswählen"), this);
        bnAlle->setObjectName(QStringLiteral("bnAlle"));
        head->addWidget(bnAlle);
        connectGuarded(bnAlle, &QPushButton::clicked, this, &TTrackChoice::bnAlleClick);
    }
    layout->addLayout(head);

    CheckListBoxTrack = new QListWidget(this);
    CheckListBoxTrack->setObjectName(QStringLiteral("CheckListBoxTrack"));
    layout->addWidget(CheckListBoxTrack, 1);

    auto *span = new QHBoxLayout;
    bnFertig = new QPushButton(QStringLiteral("IGC Datei speichern"), this);
    bnFertig->setObjectName(withSpan() ? QStringLiteral("bnFertig") : QStringLiteral("ButtonFertig"));
    if (withSpan()) {
        Label3 = new QLabel(QStringLiteral("Daten speichern von / bis"), this);
        Label3->setObjectName(QStringLiteral("Label3"));
        auto dateEdit = [this](const char *name) {
            auto *e = new QDateEdit(this);
            e->setObjectName(QLatin1String(name));
            e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
            return e;
        };
        auto timeEdit = [this](const char *name) {
            auto *e = new QTimeEdit(this);
            e->setObjectName(QLatin1String(name));
            e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
            return e;
        };
        DateTimePickerStartdatum = dateEdit("DateTimePickerStartdatum");
        DateTimePickerStartzeit = timeEdit("DateTimePickerStartzeit");
        DateTimePickerEndDatum = dateEdit("DateTimePickerEndDatum");
        DateTimePickerEndzeit = timeEdit("DateTimePickerEndzeit");
        span->addWidget(Label3);
        span->addWidget(DateTimePickerStartdatum);
        span->addWidget(DateTimePickerStartzeit);
        span->addWidget(DateTimePickerEndDatum);
        span->addWidget(DateTimePickerEndzeit);
    }
    span->addStretch();
    span->addWidget(bnFertig);
    layout->addLayout(span);

    connectGuarded(CheckListBoxTrack, &QListWidget::itemChanged, this,
                   [this](QListWidgetItem *) { CheckListBoxTrackClickCheck(); });

    window->Content->addWidget(this, 1);
    // The choice starts hidden and empty until SetEntries and ShowList.
    HideAll();
}

void TTrackChoice::SetEntries(const std::vector<TrackEntry> &entries)
{
    // m_entries is kept for TrackTicked, which maps a track number back to its row.
    m_entries = entries;
    TrackStart.clear();
    TrackEnd.clear();
    FillTrackList(CheckListBoxTrack, entries);
    for (const TrackEntry &e : entries) {
        TrackStart.push_back(e.Start);
        TrackEnd.push_back(e.End);
    }
}

void TTrackChoice::ShowList()
{
    show();
    CheckListBoxTrack->show();
    Label2->show();
    if (bnAlle)
        bnAlle->show();
}

void TTrackChoice::HideAll()
{
    setSaveVisible(false);
    {
        // Clearing without the tick handler, which would otherwise read the span of entries being
        // removed.
        const QSignalBlocker block(CheckListBoxTrack);
        CheckListBoxTrack->clear();
    }
    m_entries.clear();
    TrackStart.clear();
    TrackEnd.clear();
    CheckListBoxTrack->hide();
    Label2->hide();
    if (bnAlle)
        bnAlle->hide();
}

void TTrackChoice::HideSave() { setSaveVisible(false); }

void TTrackChoice::setSaveVisible(bool on)
{
    // Null members, the span widgets of the TicksOnly form, are skipped.
    for (QWidget *w : std::initializer_list<QWidget *>{bnFertig, Label3, DateTimePickerStartdatum,
                                                       DateTimePickerStartzeit, DateTimePickerEndDatum,
                                                       DateTimePickerEndzeit})
        if (w)
            w->setVisible(on);
}

void TTrackChoice::UntickAll() { UntickTrackList(CheckListBoxTrack); }

int TTrackChoice::EntryCount() const { return CheckListBoxTrack->count(); }

bool TTrackChoice::EntryTicked(int index) const
{
    const QListWidgetItem *item = CheckListBoxTrack->item(index);
    // An index outside the list counts as unticked.
    return item && item->checkState() == Qt::Checked;
}

void TTrackChoice::SetEntryTicked(int index, bool ticked)
{
    if (QListWidgetItem *item = CheckListBoxTrack->item(index))
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);   // raises the tick handler
}

void TTrackChoice::CheckListBoxTrackClickCheck()
{
    // The save button is visible exactly while at least one entry is ticked.
    bnFertig->setVisible(AnyTicked(CheckListBoxTrack));
    SetDateTimePicker();
}

void TTrackChoice::bnAlleClick()
{
    {
        // Blocked so the tick handler does not run once per item; the save button and span are
        // updated once afterwards. Disabled entries are ticked as well, and TrackTicked later
        // ignores them.
        const QSignalBlocker block(CheckListBoxTrack);
        for (int i = 0; i < EntryCount(); ++i)
            CheckListBoxTrack->item(i)->setCheckState(Qt::Checked);
    }
    bnFertig->show();
    SetDateTimePicker();
}

void TTrackChoice::SetDateTimePicker()
{
    if (!withSpan()) {
        // Only the save button exists here, so the rest of the save group just follows its
        // visibility.
        setSaveVisible(bnFertig->isVisibleTo(this));
        return;
    }
    rtl::TDateTime start = NoStart, end = 0;
    // The loop stops at the shorter of the list and TrackStart, so a list longer than the stored
    // times is not read past their end.
    for (int i = 0; i < EntryCount() && size_t(i) < TrackStart.size(); ++i) {
        if (!EntryTicked(i))
            continue;
        start = std::min(start, TrackStart[size_t(i)]);
        end = std::max(end, TrackEnd[size_t(i)]);
    }
    // With nothing ticked start stays NoStart and the pickers keep their last values. Example:
    // ticked entries with starts 10.25 and 10.5 and ends 10.3 and 10.75 give 06:00 of day 10 to
    // 18:00 of day 10.
    if (start < NoStart) {
        const qint64 s = WholeMs(start), e = WholeMs(end);
        DateTimePickerStartdatum->setDate(DateOfMs(s));
        DateTimePickerStartzeit->setTime(TimeOfMs(s));
        DateTimePickerEndDatum->setDate(DateOfMs(e));
        DateTimePickerEndzeit->setTime(TimeOfMs(e));
    }
    // isVisibleTo asks about visibility inside this widget, so the result does not depend on
    // whether the window itself is shown yet.
    setSaveVisible(bnFertig->isVisibleTo(this));
}

rtl::TDateTime TTrackChoice::SpanStart() const
{
    // In the TicksOnly form the span runs from -NoStart to NoStart, so every fix time falls inside
    // it.
    return withSpan() ? FromPickers(DateTimePickerStartdatum, DateTimePickerStartzeit) : -NoStart;
}

rtl::TDateTime TTrackChoice::SpanEnd() const
{
    return withSpan() ? FromPickers(DateTimePickerEndDatum, DateTimePickerEndzeit) : NoStart;
}

bool TTrackChoice::TrackTicked(int track) const
{
    // The first row with this track number decides; a track not in the list is never written.
    for (int i = 0; i < EntryCount() && size_t(i) < m_entries.size(); ++i)
        if (m_entries[size_t(i)].Track == track)
            return m_entries[size_t(i)].Enabled && EntryTicked(i);
    return false;
}

bool TTrackChoice::Writes(int track, rtl::TDateTime time) const
{
    if (!TrackTicked(track))
        return false;
    const qint64 t = WholeMs(time);
    // Both ends are compared in whole milliseconds and included.
    return t >= WholeMs(SpanStart()) && t <= WholeMs(SpanEnd());
}
