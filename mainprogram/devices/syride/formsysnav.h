#pragma once
// The read-out window of the Syride Sys'Nav instruments, which the system
// sees as USB HID devices of vendor 0x0483 (no serial port). The user picks
// the instrument, lists its flights ("Trackliste lesen"), deletes one or
// saves one as a signed IGC file. The device list is enumerated again every
// second; a change of the devices present rebuilds it and logs their
// arrival or removal. The conversation is SyrideLink's; the flight files
// ("Syride_datafile.srd", ".sre") go to the program's private temp folder.

#include "mainprogram/instruments/hidport.h"
#include "mainprogram/instruments/syride/syrideprotocol.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class HidDevicePort;

constexpr int SyrideEnumerateMs = 1000;
inline constexpr char SyrideTextSection[] = "Volantrix3";
inline constexpr char SyrideSrdName[] = "Syride_datafile.srd";
inline constexpr char SyrideSreName[] = "Syride_datafile.sre";

// The unit's state, kept while the program runs.
struct SyrideState {
    std::optional<HidDeviceEntry> CurrentHidDevice;
    int SyrideDeviceKind = 0;
    quint32 SyrideSerial = 0;
    quint32 SyrideFirmwareMajor = 0;
    quint32 SyrideFirmwareMinor = 0;
    bool QneRecorded = false;
    QList<TSyrideFlight> SyrideFlights;
};
SyrideState &syride();

class TFormSysnav : public QDialog {
    Q_OBJECT
public:
    TFormSysnav();
    ~TFormSysnav() override;

    void FormShow();

    QLabel *Label1 = nullptr;
    QListWidget *ListBoxDevices = nullptr;
    QPushButton *bnDevInfo = nullptr;
    QPlainTextEdit *MemoTrack = nullptr;
    QLabel *Label2 = nullptr;
    QListWidget *ListBoxSessions = nullptr;
    QCheckBox *cbPrec = nullptr;
    QPushButton *bnDeleteSession = nullptr;
    QPushButton *bnSaveIGC = nullptr;
    QListWidget *HistoryListBox = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QPushButton *BitBtnClose = nullptr;
    QTimer *HidCtl = nullptr;   // the enumeration every second

    QString PanelText(int index) const;

    // ---- Handlers, public so that a test raises them as the events would.
    void HidCtlDeviceChange();
    // Enumerates now; raises HidCtlDeviceChange when the set of devices changed.
    void HidCtlPoll();
    void ListBoxDevicesClick();
    void bnDevInfoClick();
    void bnDeleteSessionClick();
    void bnSaveIGCClick();
    void HistoryListBoxDblClick();
    void AddHistoryLine(const QString &line);
    void AddHistoryLines(const QStringList &lines);

    // The folder of the flight files.
    QString FlightFileFolder;

private:
    QString T(const QString &german) const;
    void setPanel(int index, const QString &text);
    bool selectedPresent();
    void clearFlightList();
    void fail(const QString &text);
    void USB_ReadFlight_NAVV3(const TSyrideFlight &flight);
    std::unique_ptr<HidDevicePort> openPort();

    QList<HidDeviceEntry> m_present;       // devices of the last enumeration
    QList<HidDeviceEntry> m_listed;        // the items of ListBoxDevices
    QList<QLabel *> m_panels;
};

void ShowSyrideV3();
