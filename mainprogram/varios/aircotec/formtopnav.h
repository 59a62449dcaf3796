#pragma once
// The read-out window of the aircotec TopNavigator and XC-Trainer.
//
// The host sends nothing: once a port is chosen the window listens, and the
// pilot starts the transfer on the instrument. Its first bytes start the
// driver's reception (topnavdriver.h), which takes the transfer until the
// line has been quiet for a quarter of a second and decodes it; the window
// shows the header and reports every fault in the memo, the status bar and
// the read-out log; the fixes go to the listing of fixlistpanel.h and from
// there into an IGC file, signed when the transfer came whole. Closing the
// window stops a reception.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/instruments/aircotec/topnavdriver.h"

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class TFixListPanel;

// What the window keeps of the last transfer.
struct TopNavUnitState {
    std::vector<TDownloadedFix> Fixes;
    QString ARecord;
    int Datum = 1;
    int Announced = 0;
    int Interval = 0;
    bool Error = false;        // set by every reported fault until shown again
    // Of the transfer the fixes came from: one cut short or with a fault
    // reported offers its fixes, but not as the whole track.
    TransferVerdict Verdict = TransferVerdict::Whole;
};

// Memo1 keeps at most this many characters.
constexpr int TopNavMemoLimit = 10000;

class TFormTopNav : public TDeviceWindow {
    Q_OBJECT
public:
    TFormTopNav();
    ~TFormTopNav() override;

    void FormShow() override;

    QPushButton *ButtonAuswertung = nullptr;
    QComboBox *ComboBoxBaud = nullptr;
    QLabel *Label2 = nullptr;
    TFixListPanel *ListPanel = nullptr;

    TopNavUnitState &State() { return m_state; }
    TopNavDriver &Driver() { return *m_driver; }

    void ComboBoxBaudChange();
    // The first bytes of a transfer: receives it and evaluates it.
    void VaComm1RxChar();
    void Auswerten(const TopNavReceived &received);
    void Fehlermeldung(const QString &text);
    void Anzeigen(const QString &text);

private:
    void applySpeed();

    TopNavUnitState m_state;
    std::unique_ptr<TopNavDriver> m_driver;
};

void ShowTopNav();
