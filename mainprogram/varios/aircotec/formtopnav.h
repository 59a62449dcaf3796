#pragma once
// The read-out window of the aircotec TopNavigator and XC-Trainer.
//
// The host sends nothing: once a port is chosen the window listens, and the
// pilot starts the transfer on the instrument. When the line has been quiet
// for a quarter of a second the transfer is decoded (topnavprotocol.h), its
// header shown and every fault reported in the memo, the status bar and the
// read-out log; the fixes go to the listing of fixlistpanel.h and from there
// into a signed IGC file.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/devices/igcfromfixes.h"

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class TFixListPanel;

// The unit state: it lives as long as the program.
struct TopNavUnitState {
    std::vector<TDownloadedFix> Fixes;
    QString ARecord;
    int Datum = 1;
    int Announced = 0;
    int Interval = 0;
    bool Error = false;        // set by every reported fault until shown again
};
TopNavUnitState &topNavState();

// The quiet time that ends a transfer (0.000003 day).
constexpr int TopNavQuietMs = 259;
// Memo1 keeps at most this many characters.
constexpr int TopNavMemoLimit = 10000;

class TFormTopNav : public TDeviceWindow {
    Q_OBJECT
public:
    TFormTopNav();

    void FormShow() override;

    QPushButton *ButtonAuswertung = nullptr;
    QComboBox *ComboBoxBaud = nullptr;
    QLabel *Label2 = nullptr;
    TFixListPanel *ListPanel = nullptr;

    void ComboBoxBaudChange();
    void Auswerten();
    void Fehlermeldung(const QString &text);
    void Anzeigen(const QString &text);
    void Timer1Timer() override;

protected:
    void RxData() override;

private:
    void applySpeed();

    qsizetype m_seen = 0;          // bytes of RxBuffer already logged
    bool m_transfer = false;       // a transfer is being received
};

void ShowTopNav();
