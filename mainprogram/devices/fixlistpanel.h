#pragma once
// The listing of downloaded fixes: the common second half of the windows
// that decode their instrument's memory into a TDownloadedFix list (MLR and
// Log_it!, Renschler, TopNavigator and XC-Trainer).
//
// The window owns the fixes and its "igc-Datei speichern" button; the panel
// lists the fixes with a check mark each, narrows them to a date and a
// time-of-day window on request, and writes the checked ones as an IGC file
// (igcfromfixes.h), signed when the read-out came whole:
//
//   Fixes = decoded fixes;                       // std::vector<TDownloadedFix>
//   ListPanel = new TFixListPanel(this, DownloadedFixWindow::Mlr, Fixes,
//                                 {ButtonStart, ButtonAuswertung, Label2});
//   ButtonIGC = addButton("ButtonIGC", "igc-Datei speichern",
//                         [this] { ListPanel->ButtonIGCClick(); });
//   ListPanel->ARecord = "AXVT MLR " + identification;
//   ListPanel->Verdict = readOut.Complete ? TransferVerdict::Whole : TransferVerdict::Incomplete;

#include "mainprogram/devices/igcfromfixes.h"

#include <QList>
#include <QWidget>
#include <vector>

class QDateEdit;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class TDeviceWindow;

class TFixListPanel : public QWidget {
    Q_OBJECT
public:
    // `hideWhenListing`: the window's download controls that the listing
    // hides. The panel puts itself into the window's content area.
    TFixListPanel(TDeviceWindow *window, DownloadedFixWindow kind, std::vector<TDownloadedFix> &fixes,
                  QList<QWidget *> hideWhenListing = {});

    // The first line of the file, and TopNav's datum code (1 = WGS84).
    QString ARecord;
    int DatumCode = 1;
    // Of the read-out the fixes came from: the file of fixes that did not
    // come whole is written without G record (flightsave.h).
    TransferVerdict Verdict = TransferVerdict::Whole;

    QListWidget *CheckListBoxPunkte = nullptr;
    QPlainTextEdit *Memo2 = nullptr;     // how to use the list
    QPlainTextEdit *Memo3 = nullptr;     // red notice of the time window
    QPushButton *ButtonFertig = nullptr;
    QPushButton *ButtonTime = nullptr;
    QLabel *Label3 = nullptr;            // "Startzeit"
    QLabel *Label4 = nullptr;            // "Endzeit"
    QLabel *Label5 = nullptr;            // "Datum"
    QTimeEdit *DateTimePicker1 = nullptr;   // start time of day
    QTimeEdit *DateTimePicker2 = nullptr;   // end time of day
    QDateEdit *DateTimePicker3 = nullptr;   // day

    // Lists every fix, all checked.
    void ButtonIGCClick();
    // Shows the time-window pickers with their defaults and today's date and
    // applies them.
    void ButtonTimeClick();
    // Checks exactly the fixes inside the pickers' window.
    void DateTimePickerChange();
    // Writes the checked fixes, signs the file of a whole read-out and hands
    // it over.
    FlightSaveResult ButtonFertigClick();

    int EntryCount() const { return m_entries; }
    bool EntryChecked(int index) const;
    void SetEntryChecked(int index, bool checked);

private:
    void endState();

    TDeviceWindow *m_window;
    DownloadedFixWindow m_kind;
    std::vector<TDownloadedFix> &m_fixes;
    QList<QWidget *> m_hideWhenListing;
    int m_entries = 0;
};
