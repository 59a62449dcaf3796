#pragma once
// The waypoint transfer window: sends the loaded waypoints or a
// pilot-identification waypoint to an instrument, reads its identification,
// reads its waypoints back to check the pilot ID, and erases them.
//
// Families: Compeo/6030 and IQ Basic/6015 (flytecwaypoints.h), MLR,
// SKYTRAXX, CoMo and XC-Trainer, Flymaster SD (uploadsentences.h), the
// Flymaster B1 Nav through the FTDI driver (flymasterb1link.h) and a Garmin
// GPS over its serial link or USB (garminwptlink.h). Every wait ends after
// WptWaitLimitMs on the device clock or within the driver's time-outs.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/flytec/flytecwaypoints.h"
#include "mainprogram/instruments/upload/uploadsentences.h"

#include <memory>

class DeviceTimer;
class FlymasterB1Link;
class GarminWaypointLink;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;

constexpr int WptWaitLimitMs = 10000;
constexpr int XctDelayDefaultMs = 600;
constexpr int XctDelayMinMs = 500;

struct WptDeviceEntry {
    const char *Item;
    int Kind;
    const char *Section;
    int Baud;   // 0: none set on selection
    enum class Ports { Without, Flymaster, CoMo } PortSearch;
};
// The nine devices of the chooser; index + 1 is the stored "nDevice".
extern const WptDeviceEntry WptDevices[9];

class TWPTcomm : public TDeviceWindow {
    Q_OBJECT
public:
    TWPTcomm();
    ~TWPTcomm() override;

    void FormShow() override;

    QComboBox *ComboBoxDevice = nullptr;
    QCheckBox *CheckBoxUSB = nullptr;
    QPushButton *bnSendWPT = nullptr;
    QPushButton *bnEraseWPTRT = nullptr;
    QPushButton *bnSendPilot = nullptr;
    QPushButton *bnAskID = nullptr;
    QPushButton *bnPruefen = nullptr;
    QPushButton *bnGarminTyp = nullptr;
    QSpinBox *SpinEditPilotNr = nullptr;
    QComboBox *ComboBoxGarminIcon = nullptr;
    QLabel *Label2 = nullptr;
    DeviceTimer *TimerXCT = nullptr;
    DeviceTimer *TimerFlymasterSD = nullptr;

    // Unit state
    int DeviceKind = 0;
    QString DeviceSection;
    qint64 TxByteCount = 0;
    bool TimeoutAbort = false;
    bool CheckMode = false;
    ReadBackTally Tally;
    int XctDelay = XctDelayDefaultMs;
    bool XctBusy = false;
    bool SdBusy = false;
    // The B1 Nav was found on the FTDI bus and answered.
    bool FlymasterFound = false;
    // The B1 Nav on the FTDI bus.
    FlymasterB1Link &flymasterB1() { return *m_b1; }
    // The symbol of the Garmin records, from the icon chooser.
    quint16 GarminSymbol = 0;

    void ComboBoxDeviceChange();
    void SpinEditPilotNrChange();
    void CheckBoxUSBClick();
    void ComboBoxGarminIconChange();
    void bnSendWPTClick();
    void bnSendPilotClick();
    void bnAskIDClick();
    void bnPruefenClick();
    void bnEraseWPTRTClick();
    void bnGarminTypClick();
    void TimerXCTTimer();
    void TimerFlymasterSDTimer();
    // The B1 Nav: the search on the FTDI bus with its identification, a
    // sentence to the instrument (opened for it; the reading closes it),
    // and the wake-up of a sleeping one.
    void findD2XXdevice();
    bool SendFlymaster(const QString &sentence);
    void UnlockFlymaster();
    // Panels 1 .. 6 of the status bar as 0 .. 5.
    QString Panel(int index) const;
    void SetPanel(int index, const QString &text);

protected:
    void RxData() override;

private:
    bool write(const QByteArray &bytes);
    bool waitFor(const std::function<bool()> &done);
    void countSent(qint64 bytes);
    void sendAll();
    void sendCompeo(const QString &sentence);
    void sendFlytec6015(const QString &line);
    void ansMlr(const QString &sentence);
    void sendXct(const QByteArray &record);
    void sendFlymasterSd(const QString &sentence);
    void sendFlymasterB1();
    void readFlymasterB1Id();
    void readBackFlymasterB1();
    void sendGarmin();
    void makeGarminLink();
    void progress(int i, bool clearMemo);
    void endOfSend();
    void abortSend();
    void showVerdict();
    void quietTimeout();
    void evaluateXct();
    void evaluateSd();
    void applyButtons();
    void memo(const QStringList &lines);

    QList<QLabel *> m_morePanels;
    DeviceTimer *m_quiet = nullptr;
    PbrLineCollector m_compeo{true};
    Flytec6015Receiver m_flytec;
    MlrAnswerReader m_mlr;
    QByteArray m_answer;       // XC-Trainer and Flymaster SD
    bool m_sdReadBack = false;
    bool m_writeFailed = false;
    bool m_sending = false;
    std::unique_ptr<FlymasterB1Link> m_b1;
    std::unique_ptr<GarminWaypointLink> m_garmin;
    bool m_garminSendOk = false;     // product data came (or the USB device opened)
    bool m_garminTypeKnown = false;  // the protocol array named a waypoint record type
    bool m_b1LibraryMissing = false;
    QString m_lastIconText;
};

void ShowWPTcomm();
