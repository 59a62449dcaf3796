#pragma once
// The read-out window of the SkyTraq Venus loggers: NAVIN miniHomer (mode 1)
// and SkyTraq Venus 5/6 (mode 2).
//
// The driver (skytraqdriver.h) sends each command and polls its
// acknowledgement and answer; the window shows what the replies set. The
// download reads the firmware (and the miniHomer's ID), the log status,
// then the used sectors of the log flash; the decoded fixes are offered as
// tracks to tick (trackchoice.h) and written as a signed IGC file with the
// ground speed.

#include "mainprogram/devices/loggerwindow.h"
#include "mainprogram/instruments/skytraq/skytraqdriver.h"
#include "mainprogram/instruments/skytraq/skytraqlog.h"

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;

enum NavinDeviceModes { NavinMiniHomer = 1, NavinSkytraqVenus = 2 };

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

class TFormNAVIN : public TLoggerWindow {
    Q_OBJECT
public:
    explicit TFormNAVIN(int mode);
    ~TFormNAVIN() override;

    void FormShow() override;

    // ---- Controls
    QPushButton *BitBtnAuto = nullptr;
    QCheckBox *cbLog = nullptr;
    QPushButton *bnGetFirmwareVersion = nullptr;
    QPushButton *bnSet115200 = nullptr;
    QPushButton *bnGetLogStatus = nullptr;
    QPushButton *bnGetID = nullptr;
    QPushButton *bn0x76 = nullptr;
    QLabel *Panel3 = nullptr;            // altitude reference

    // ---- Handlers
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
    // What the replies set: firmware, ID, log status (the driver keeps it
    // while the window is open).
    const SkytraqLink &link() const { return m_driver->link(); }
    int SectorCount = 0;
    std::vector<TNavinFix> Fixes;
    QString BytesInBufferText, BytesReceivedText, WaitText;

private:
    // A single command of the buttons: the memo cleared, the command run.
    void singleCommand(const QByteArray &payload, bool query);
    DeviceStatus runCommand(const QByteArray &payload, bool query);
    // A log status that came: interval, logging switch, the download enabled.
    void showLogStatus();
    void Auswerten(const QByteArray &raw);

    std::unique_ptr<SkytraqDriver> m_driver;
    int m_statusReplies = 0;
};

// `lastReadOut`: kept from one showing to the next.
void ShowNAVIN(ReadOutRecord &lastReadOut);
void ShowSkytraq(ReadOutRecord &lastReadOut);
