#pragma once
// The read-out window of the "$PMLR" instruments: what the MLR and Log_it!
// window (formmlr.h) and the Renschler SOL and CoMo window (renschler.h)
// share.
//
// "S-Nr. auslesen" asks for the identification and builds the A record;
// "Track auslesen" sends the read-out sentence for the chosen speed,
// switches the line and receives the record stream, each record restarting
// the watchdog (Timer1), whose expiry evaluates the read-out: the record
// table is decoded into the fix list, which the listing of fixlistpanel.h
// turns into a signed IGC file. "Com Abbruch" ends a conversation. What the
// two windows do differently is data (PmlrWindowStyle): texts, watchdogs,
// memo limits, how the speed is switched, how the read-out button comes
// back, the read-out log, the automatic repetition of a Log_it! read-out
// with missing records.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/mlr/pmlrprotocol.h"

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class TFixListPanel;

struct PmlrWindowStyle {
    PmlrFlavour Flavour = PmlrFlavour::Mlr;
    QString SpeedKey;                 // "COM Speed MLR", "COM Speed Renschler"
    int DefaultSpeed = 1;             // list position when none is stored
    QString DeviceText;               // before "antwortet nicht" ("MLR / Log_it! ")
    QString WaitingIdentify;          // after "Warten auf Antwort von" (" MLR oder Log_it!")
    QString WaitingReadOut;           // whole, translated
    QString AbortText;                // whole, translated
    QStringList Instructions;         // Memo1 when shown, each line translated
    int IdentifyWatchdogMs = 1500;
    int NmeaHintMs = 0;               // > 0: the hint when no identification came
    int ReadOutWatchdogMs = 2000;
    int RecordWatchdogMs = 1500;
    bool MemoLimitInLines = true;     // else in characters
    int MemoLimitIdentify = 50;
    int MemoLimitReadOut = 40;
    int MemoLimitEvaluation = 100;
    bool WakeUpOnOpen = true;         // LF CR after the port has opened
    bool SpeedSwitchByTimer = false;  // one-shot Timer2 (else a busy wait)
    int SpeedSwitchMs = 104;
    bool StartButtonByTimer = false;  // Timer3 (else a busy wait)
    int StartButtonDelayMs = 864;
    bool ReadOutLog = false;          // the window writes its read-out log
    bool PleaseWait = false;          // "bitte warten" when the evaluation starts
    bool RecordsReadLabel = false;    // "Records gelesen: n" while receiving
    // Passes of a read-out that a Log_it! runs by itself while records are
    // missing.
    int MaxPasses = 3;
};

// The unit state of one window class; it lives as long as the program, so
// that a read-out with gaps can be repeated in a later showing.
struct PmlrUnitState {
    bool WaitingForIdentification = false;
    bool Receiving = false;
    bool Echoing = false;
    bool Complete = false;
    bool ReadOut = false;             // a read-out (not an identification) is running
    int RecordLines = 0;              // record lines of this read-out, all passes
    int Passes = 0;                   // passes of this read-out
    PmlrKind Kind = PmlrKind::Mlr;
    QString ARecord;
    PmlrReceiver Receiver;
    PmlrSplitter Split;
    std::vector<TDownloadedFix> Fixes;
    int MemoLimit = 50;
};

// The text shown when a read-out did not end complete.
inline constexpr char PmlrIncompleteText[] = "Es ist Übertragungsfehler aufgetreten. Bitte nochmals auslesen!";

class TPmlrWindow : public TDeviceWindow {
    Q_OBJECT
public:
    TPmlrWindow(const DeviceWindowStyle &frame, const PmlrWindowStyle &style, PmlrUnitState &state);

    void FormShow() override;

    QPushButton *ButtonSN = nullptr;
    QPushButton *ButtonStart = nullptr;
    QPushButton *ButtonAuswertung = nullptr;
    QPushButton *ComAbbruch = nullptr;
    QComboBox *ComboBoxBaud = nullptr;
    QLabel *Label2 = nullptr;
    DeviceTimer *Timer2 = nullptr;
    DeviceTimer *Timer3 = nullptr;
    // Made when the fixes are listed (the Log_it! lists its satellites).
    TFixListPanel *ListPanel = nullptr;

    PmlrUnitState &State() const { return m_state; }
    const PmlrWindowStyle &PmlrStyle() const { return m_pmlr; }

    void ButtonSNClick();
    void ButtonStartClick();
    void ButtonAuswertungClick();
    void ComAbbruchClick();
    void ComboBoxBaudChange();
    void Auswerten();
    void Timer2Timer();
    void Timer3Timer();
    void Timer1Timer() override;

    // Appends to Memo1 within the current limit (and to the log).
    void Anzeigen(const QString &text);

protected:
    void RxData() override;
    void PortChanged(bool opened) override;
    // The list of speeds once the instrument is known.
    virtual void FillSpeeds(PmlrKind kind) = 0;
    // The speed chosen in ComboBoxBaud.
    virtual int ChosenSpeed() const = 0;
    // After the buttons of an identified instrument are shown.
    virtual void ShowIdentifiedButtons();
    virtual DownloadedFixWindow ListKind() const = 0;
    // The hide list of the listing (download controls).
    virtual QList<QWidget *> ListingHides() const;

    bool checkPort();
    void HideButtons();
    void SendSentence(const char *sentence);
    void SendSentence(const QByteArray &sentence);

private:
    void identification(const QByteArray &line);
    void record(const QByteArray &line);
    void startReadOut(bool byUser);
    void switchSpeed();
    void trimMemo();

    PmlrWindowStyle m_pmlr;
    PmlrUnitState &m_state;
};
