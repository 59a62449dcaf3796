#pragma once
// The read-out window of the Syride Sys'Nav instruments, which the system
// sees as USB HID devices of vendor 0x0483 (no serial port). The user picks
// the instrument, lists its flights ("Trackliste lesen"), deletes one or
// saves one as a signed IGC file. The device list is enumerated again every
// second; a change of the devices present rebuilds it and logs their
// arrival or removal. The conversation is the Syride driver's
// (syridedriver.h), which also keeps the chosen device and its flights from
// one showing of the window to the next (the show routine's driver). While
// a command runs, only the close button takes input, and closing stops the
// command. The flight files ("Syride_datafile.srd", ".sre") go to the
// program's private temp folder.

#include "mainprogram/instruments/operation.h"
#include "mainprogram/instruments/syride/syridedriver.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <memory>

class DeviceTimer;
class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

constexpr int SyrideEnumerateMs = 1000;
inline constexpr char SyrideTextSection[] = "Volantrix3";
inline constexpr char SyrideSrdName[] = "Syride_datafile.srd";
inline constexpr char SyrideSreName[] = "Syride_datafile.sre";

class TFormSysnav : public QDialog {
    Q_OBJECT
public:
    // `driver`: the one the show routine keeps (the chosen device and its
    // flights survive the window), or a fresh one.
    explicit TFormSysnav(std::shared_ptr<SyrideDriver> driver = std::make_shared<SyrideDriver>());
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
    DeviceTimer *HidCtl = nullptr;   // the enumeration every second

    SyrideDriver &driver() { return *m_driver; }
    QString PanelText(int index) const;
    bool OperationRunning() const { return m_operationDepth > 0; }

    // ---- Handlers, public so that a test raises them as the events would.
    void HidCtlDeviceChange();
    // The driver enumerates now; HidCtlDeviceChange when the set of devices
    // changed.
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

protected:
    // Closing stops the running command.
    void done(int result) override;

private:
    QString T(const QString &german) const;
    void setPanel(int index, const QString &text);
    bool selectedPresent();
    void clearFlightList();
    void fail(const DeviceError &error);
    void fail(const QString &text);
    void USB_ReadFlight_NAVV3(const TSyrideFlight &flight);
    // Runs one driver operation: meanwhile only the close button takes
    // input, and closing ends the operation within one wait slice.
    template <class Op>
    auto runOperation(Op &&op);

    std::shared_ptr<SyrideDriver> m_driver;
    OperationContext m_operation;
    int m_operationDepth = 0;
    QList<SyrideDevice> m_listed;          // the items of ListBoxDevices
    QList<QLabel *> m_panels;
};

// The show routine; `kept` is the driver the device menu keeps for the
// window's next showing.
void ShowSyrideV3(const std::shared_ptr<SyrideDriver> &kept);
