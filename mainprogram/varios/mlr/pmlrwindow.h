#pragma once
// The read-out window of the "$PMLR" instruments: one window for the MLR
// family, configured per maker by a panel (PmlrPanel) and a class each for
// what only one of them has (formmlr.h: the Log_it!'s erase button;
// renschler.h: the mouse wheel on the fix list).
//
// "S-Nr. auslesen" runs the driver's identification (pmlrdriver.h) and
// builds the A record; "Track auslesen" runs its read-out at the chosen
// speed; the window echoes and logs what the driver reports on the way and
// evaluates what it returns: the record table decoded into the fix list,
// which the listing of fixlistpanel.h turns into an IGC file, signed when no
// record was missing. "Com Abbruch" stops a running conversation and ends
// the communication; closing the window stops it too.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/devices/fixlistpanel.h"
#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/instruments/mlr/pmlrdriver.h"

#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class TFixListPanel;

// What differs between the makers' windows.
struct PmlrPanel {
    PmlrTimings Timings;
    QString SpeedKey;                 // "COM Speed MLR", "COM Speed Renschler"
    int DefaultSpeed = 1;             // list position when none is stored
    QString DeviceText;               // before "antwortet nicht" ("MLR / Log_it! ")
    QString WaitingIdentify;          // after "Warten auf Antwort von" (" MLR oder Log_it!")
    QString WaitingReadOut;           // whole, translated
    QString AbortText;                // whole, translated
    QStringList Instructions;         // Memo1 when shown, each line translated
    int NmeaHintMs = 0;               // > 0: the hint when no identification came in this time
    bool MemoLimitInLines = true;     // else in characters
    int MemoLimitIdentify = 50;
    int MemoLimitReadOut = 40;
    int MemoLimitEvaluation = 100;
    bool WakeUpOnOpen = true;         // LF CR after the port has opened
    int StartButtonDelayMs = 864;     // the identified instrument takes a read-out this much later
    bool HidePortChooserWhenBusy = true;   // the MLR hides it with the commands (else at the identification)
    bool ReadOutLog = false;          // the window writes its read-out log
    bool PleaseWait = false;          // "bitte warten" when the evaluation starts
    bool RecordsReadLabel = false;    // "Records gelesen: n" while receiving
};

// What a window keeps of its instrument: the conversation's state and the
// fixes of the last read-out. The MLR window keeps it from one showing to
// the next (the registry owns it); the Renschler window's goes with it.
struct PmlrUnitState {
    PmlrReadOutState ReadOut;
    std::vector<TDownloadedFix> Fixes;
    // Of the last read-out, whose fixes these are: one with records missing
    // offers the fixes before the first gap, but not as a whole flight.
    ReadOutRecord ReadOutVerdict;
    bool Echoing = false;
    int MemoLimit = 50;
};


class TPmlrWindow : public TDeviceWindow {
    Q_OBJECT
public:
    // `state` null: the window keeps its own.
    TPmlrWindow(const DeviceWindowStyle &frame, const PmlrPanel &panel, PmlrUnitState *state);
    ~TPmlrWindow() override;

    void FormShow() override;

    QPushButton *ButtonSN = nullptr;
    QPushButton *ButtonStart = nullptr;
    QPushButton *ButtonAuswertung = nullptr;
    QPushButton *ComAbbruch = nullptr;
    QComboBox *ComboBoxBaud = nullptr;
    QLabel *Label2 = nullptr;
    DeviceTimer *Timer2 = nullptr;    // the hint when no identification came
    DeviceTimer *Timer3 = nullptr;    // "Track auslesen" once the instrument is ready
    // Made when the fixes are listed (the Log_it! lists its satellites).
    TFixListPanel *ListPanel = nullptr;

    PmlrUnitState &State() const { return *m_state; }
    const PmlrPanel &Panel() const { return m_panel; }
    PmlrDriver &Driver() const { return *m_driver; }

    void ButtonSNClick();
    void ButtonStartClick();
    void ButtonAuswertungClick();
    void ComAbbruchClick();
    void ComboBoxBaudChange();
    void Timer2Timer();
    void Timer3Timer();

    // Appends to Memo1 within the current limit (and to the log).
    void Anzeigen(const QString &text);

protected:
    void PortChanged(bool opened) override;
    // The list of speeds once the instrument is known.
    virtual void FillSpeeds(PmlrKind kind) = 0;
    // The speed chosen in ComboBoxBaud.
    virtual int ChosenSpeed() const = 0;
    // The buttons of an identified instrument.
    virtual void ShowIdentifiedButtons();
    // Hides the commands while the instrument is busy.
    virtual void HideButtons();
    virtual DownloadedFixWindow ListKind() const = 0;
    // The hide list of the listing (download controls).
    virtual QList<QWidget *> ListingHides() const;
    // "Com Abbruch" has ended the communication.
    virtual void CommunicationEnded();

    // Opens the port for a command when it is closed; false (and the chooser
    // back) when it cannot be opened.
    bool checkPort();

private:
    void wireDriver();
    void onRecord(const PmlrLineResult &r);
    void identified(const PmlrIdentification &id);
    // A stopped, failed or finished conversation: what the window shows.
    bool stopped(const DeviceError &error);
    // `identification`: the identification got no answer (the driver has
    // not ended the communication yet).
    void evaluate(const DeviceResult<PmlrReadOut> &r, bool identification);
    void abortShown();
    void trimMemo();

    PmlrPanel m_panel;
    std::unique_ptr<PmlrUnitState> m_ownState;
    PmlrUnitState *m_state;
    std::unique_ptr<PmlrDriver> m_driver;
    bool m_abortRequested = false;
    int m_recordLines = 0;
};
