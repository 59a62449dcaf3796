#pragma once
// The track choice of the GPS-logger windows that decode whole logs (NAVIN
// and SkyTraq Venus, MTK): the list of tracks with a tick box each, "Alle
// auswählen", the save button and the time span to save.
//
//   Tracks = new TTrackChoice(this);              // into the window's content
//   connect(Tracks->bnFertig, &QPushButton::clicked, ..., bnFertigClick);
//   Tracks->SetEntries(TrackEntries(fixes));      // trackentries.h
//   Tracks->ShowList();
//   ... on save: for each fix, Tracks->Writes(fix.Track, fix.Time)
//
// Ticking shows the save button, the span caption and its four pickers
// (start date and time, end date and time), set to the earliest start and
// the latest end of the ticked entries. The user may narrow them; both ends
// are included. A disabled entry (fewer than 2 fixes) can be ticked by "Alle
// auswählen" but its track is never written.
//
// The Wintec form (TrackChoiceForm::TicksOnly) has the hint, the list and
// its save button "ButtonFertig" only: every fix of a ticked track is
// written.

#include "mainprogram/instruments/trackentries.h"

#include <QWidget>
#include <vector>

class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTimeEdit;
class TDeviceWindow;

// The entries in a list with tick boxes, none ticked; an entry that cannot
// be chosen is disabled. No change signal is raised.
void FillTrackList(QListWidget *list, const std::vector<TrackEntry> &entries);
bool AnyTicked(const QListWidget *list);
// Every entry unticked, without raising the change signal.
void UntickTrackList(QListWidget *list);

enum class TrackChoiceForm {
    WithSpan,     // "Alle auswählen", bnFertig and the time span
    TicksOnly,    // ButtonFertig; no span, no "Alle auswählen" (null)
};

class TTrackChoice : public QWidget {
    Q_OBJECT
public:
    explicit TTrackChoice(TDeviceWindow *window, TrackChoiceForm form = TrackChoiceForm::WithSpan);

    QLabel *Label2 = nullptr;                  // the hint above the list
    QPushButton *bnAlle = nullptr;             // "Alle auswählen"
    QListWidget *CheckListBoxTrack = nullptr;
    QPushButton *bnFertig = nullptr;           // "IGC Datei speichern" (ButtonFertig of the Wintec form)
    // The time span; null in the Wintec form.
    QLabel *Label3 = nullptr;                  // "Daten speichern von / bis"
    QDateEdit *DateTimePickerStartdatum = nullptr;
    QTimeEdit *DateTimePickerStartzeit = nullptr;
    QDateEdit *DateTimePickerEndDatum = nullptr;
    QTimeEdit *DateTimePickerEndzeit = nullptr;

    // First and last fix time of each entry (index 0 = first entry).
    std::vector<rtl::TDateTime> TrackStart;
    std::vector<rtl::TDateTime> TrackEnd;

    // Fills the list (nothing ticked) without showing it.
    void SetEntries(const std::vector<TrackEntry> &entries);
    // List, hint and "Alle auswählen" shown.
    void ShowList();
    // Before a download: list cleared, everything of the choice hidden.
    void HideAll();
    // The save button, the span caption and the pickers hidden.
    void HideSave();
    void UntickAll();

    int EntryCount() const;
    bool EntryTicked(int index) const;
    void SetEntryTicked(int index, bool ticked);

    void CheckListBoxTrackClickCheck();
    void bnAlleClick();
    void SetDateTimePicker();

    // The span the pickers show (the Wintec form: every time).
    rtl::TDateTime SpanStart() const;
    rtl::TDateTime SpanEnd() const;
    // The track of an enabled, ticked entry.
    bool TrackTicked(int track) const;
    // A fix of this track and time goes into the file.
    bool Writes(int track, rtl::TDateTime time) const;

private:
    void setSaveVisible(bool on);
    bool withSpan() const { return m_form == TrackChoiceForm::WithSpan; }

    TrackChoiceForm m_form;
    std::vector<TrackEntry> m_entries;
};
