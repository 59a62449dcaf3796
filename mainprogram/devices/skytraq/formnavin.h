#pragma once
// The read-out window of the SkyTraq Venus loggers: NAVIN miniHomer (mode 1)
// and SkyTraq Venus 5/6 (mode 2).
//
// Unlike the other logger windows it polls: each command is sent and its
// acknowledgement and answer are taken by SkytraqLink::receive (two or three
// calls); the port's receive events are not used. The download reads the
// firmware (and the miniHomer's ID), the log status, then the used sectors
// of the log flash; the decoded fixes are offered as tracks to tick
// (trackchoice.h) and written as a signed IGC file with the ground speed.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/skytraq/skytraqlink.h"
#include "mainprogram/instruments/skytraq/skytraqlog.h"

#include <memory>
#include <vector>

class BaudChoice;
class QComboBox;
class QCheckBox;
class QLabel;
class QSpinBox;
class TTrackChoice;

enum NavinDeviceModes { NavinMiniHomer = 1, NavinSkytraqVenus = 2 };

struct NavinState {
    int NavinDeviceMode = NavinMiniHomer;   // set by the show routines
};
NavinState &navinState();

// A decoded fix as the window keeps it: the altitude above the geoid.
struct TNavinFix {
    double Lat = 0;              // radians
    double Lon = 0;              // radians
    rtl::TDateTime Time = 0;     // UTC
    int32_t Alt = 0;             // metres above the geoid (the ellipsoid without a geoid table)
    int32_t Track = 0;
    int32_t FixInTrack = 0;
    int32_t Speed = 0;           // km/h
};

// The B record's ground-speed field: three digits, at most 999.
QString NavinSpeedField(int speed);

class TFormNAVIN : public TDeviceWindow {
    Q_OBJECT
public:
    explicit TFormNAVIN(int mode = navinState().NavinDeviceMode);
    ~TFormNAVIN() override;

    void FormShow() override;

    // ---- Controls
    QComboBox *ComboBoxBaud = nullptr;
    QPushButton *BitBtnAuto = nullptr;
    QPushButton *bnDownload = nullptr;
    QSpinBox *SpinEditSec = nullptr;
    QCheckBox *cbLog = nullptr;
    QPushButton *bnConfig = nullptr;
    QPushButton *bnErase = nullptr;
    QPushButton *bnGetFirmwareVersion = nullptr;
    QPushButton *bnSet115200 = nullptr;
    QPushButton *bnGetLogStatus = nullptr;
    QPushButton *bnGetID = nullptr;
    QPushButton *bn0x76 = nullptr;
    QLabel *Panel3 = nullptr;            // altitude reference
    TTrackChoice *Tracks = nullptr;

    // ---- Handlers
    void VaComm1Open();
    void bnAutoClick();
    void bnDownloadClick();
    void bnConfigClick();
    void bnEraseClick();
    void bnGetFirmwareVersionClick();
    void bnSet115200Click();
    void bnGetLogStatusClick();
    void bnGetIDClick();
    void bn0x76Click();
    void bnFertigClick();
    // Prepares the port; false when it cannot be opened.
    bool NavinCheckCOM();

    // ---- State
    const int Mode;
    SkytraqLink Link;
    int SectorCount = 0;
    std::vector<TNavinFix> Fixes;
    QString BytesInBufferText, BytesReceivedText, WaitText;


    std::unique_ptr<BaudChoice> Baud;

protected:
    void PortChanged(bool opened) override;

private:
    void sendNavin(const QByteArray &payload);
    void receive();
    // Sends, receives twice and, for a query, a third time after 50 ms.
    void command(const QByteArray &payload, bool query);
    void readLog();
    void Auswerten(const QByteArray &raw);
    void setTransferButtons(bool on);

    int m_statusReplies = 0;
};

void ShowNAVIN();
void ShowSkytraq();
