#pragma once
// The waypoint transfer window: sends the loaded waypoints or a
// pilot-identification waypoint to an instrument, reads its identification,
// reads its waypoints back to check the pilot ID, and erases them.
//
// Each item of the device chooser is one entry of WptDevices: its settings
// section, its port list, what it offers, and the maker's upload object
// that holds the conversation (waypointupload.h): Compeo/6030 and IQ
// Basic/6015 (flytecupload.h), MLR, SKYTRAXX and CoMo (pmlrupload.h),
// XC-Trainer (topnavupload.h), Flymaster SD and B1 Nav (flymasterupload.h),
// and a Garmin GPS over its serial link or USB (garminupload.h). The window
// shows what the object reports; closing it stops a running operation.

#include "mainprogram/varios/upload/uploadwindow.h"

#include <memory>
#include <vector>

class DevicePort;
class FlymasterB1Link;
class GarminWptUpload;
class QCheckBox;
class QLabel;
class QSpinBox;
class WaypointUpload;

constexpr int XctDelayDefaultMs = 600;
constexpr int XctDelayMinMs = 500;

struct WptDeviceEntry;

// What a maker's upload object is made with.
struct WptUploadSetup {
    DevicePort &Serial;        // the window's port
    FlymasterB1Link &B1;       // the B1 Nav behind the FTDI driver
    UploadListener Listener;
    int XctDelay = XctDelayDefaultMs;
    bool Usb = false;          // Garmin over USB
};

struct WptDeviceEntry {
    const char *Item;
    int Kind;                  // WptDeviceKind
    const char *Section;       // "COM Port" and the time-out texts
    enum class Ports { Without, Flymaster, CoMo, FtdiBus } PortSearch;
    bool Identify;             // "Lies Seriennummer"
    bool ReadBack;             // "Pilot-ID prüfen"
    bool Erase;                // "Lösche alles"
    std::unique_ptr<WaypointUpload> (*Make)(const WptUploadSetup &setup, const WptDeviceEntry &entry);
};
// The nine devices of the chooser; index + 1 is the stored "nDevice".
extern const WptDeviceEntry WptDevices[9];

class TWPTcomm : public TUploadWindow {
    Q_OBJECT
public:
    TWPTcomm();
    ~TWPTcomm() override;

    void FormShow() override;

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

    // ---- State
    int DeviceKind = 0;
    QString DeviceSection;
    int XctDelay = XctDelayDefaultMs;
    // The B1 Nav was found on the FTDI bus and answered.
    bool FlymasterFound = false;
    // The B1 Nav on the FTDI bus.
    FlymasterB1Link &flymasterB1() { return *m_b1; }
    // The symbol of the Garmin records, from the icon chooser.
    quint16 GarminSymbol = 0;

    // ---- Handlers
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

    // The upload object of the chosen device (none for an unknown one).
    WaypointUpload *Upload() const { return m_upload.get(); }

private:
    void sendList(const std::vector<TWpt> &list);
    void applyButtons();
    // After an operation: the byte counts and the buttons.
    void afterOperation();
    void showB1Search(const DeviceStatus &found);
    // The settings section and the port list of a device (none: no port).
    void configurePorts(const WptDeviceEntry *e);

    const WptDeviceEntry *m_entry = nullptr;
    std::unique_ptr<FlymasterB1Link> m_b1;
    std::unique_ptr<WaypointUpload> m_upload;
    GarminWptUpload *m_garmin = nullptr;   // m_upload when a Garmin is chosen
    bool m_sending = false;
    bool m_b1LibraryMissing = false;
    QString m_lastIconText;
};

void ShowWPTcomm();
