#pragma once
// The read-out window of the Flymaster B1 Nav, driven through the FTDI D2XX
// library (ftd2xx.h) instead of a serial port.
//
// The window looks for the instrument by itself (an FTDI device whose
// description names the FT232R bridge, searched every 500 ms until found),
// wakes it when it was not there at once, identifies it, fetches the flight
// list and downloads a clicked flight. The conversation is the one of the SD
// window (flymasterconversation.h) over a D2XX port: every read is bounded by
// the driver's time-outs, timers and repaints run between its slices, and
// closing the window cancels it. Protocol, decoding and the IGC file are
// those of flymasterprotocol.h and flymasterigc.h.

#include "mainprogram/devices/flymaster/flymasterwindow.h"
#include "mainprogram/devices/ftd2xx.h"

#include <exception>
#include <memory>

class D2xxDevicePort;
class DeviceConversation;
class DeviceTimer;
class FlymasterConversation;

// The description of the instrument's USB bridge.
inline constexpr char FlymasterB1DeviceDescription[] = "FT232R USB UART";
// Match index while no device matched.
constexpr quint32 FlymasterB1NoDevice = 0xFFFF;

// The window's unit state; starts again when the window is shown.
struct FlymasterB1State : FlymasterReadout {
    int SearchCount = 0;           // device searches since the window was shown
    bool Found = false;
    quint32 MatchIndex = FlymasterB1NoDevice;
    int Matches = 0;               // devices that matched in the last search
    QString MatchText;             // "Device 1(2) | DevString: ... | DevDescription: ..."
    QString DeviceSerial;          // serial number the instrument is opened by
    qint64 ByteCounter = 0;
    QByteArray PacketBuffer;       // the packet being read
    bool DeviceOpen = false;
};
FlymasterB1State &flymasterB1();

class TFormFlymaster : public TFlymasterWindow {
    Q_OBJECT
public:
    TFormFlymaster();
    ~TFormFlymaster() override;

    void FormShow() override;

    DeviceTimer *TimerD2XX = nullptr;          // one device search per tick
    D2xxDevicePort *PortD2XX = nullptr;        // the instrument, by its serial number

    // One device search (a tick of TimerD2XX).
    void findD2XXdevice();
    void ButtonSNClick() override;
    void ButtonTracklistClick() override;
    void CheckListBoxFlightsClick(int row) override;
    void ButtonIGCClick() override;
    void Timer1Timer() override;

    // Opens the instrument, sets it up and writes sentence + "*" + checksum +
    // CR LF; the reading that follows closes it. False when it did not open.
    bool SendFlymaster(const QString &sentence);
    void SendByte(quint8 value);
    // Two CR LF, 100 ms apart, at 57600 baud on the open instrument.
    void UnlockFlymaster();

protected:
    FlymasterReadout &readout() override;
    void done(int result) override;

private:
    void checkNeu();
    void searchFailed(FT_STATUS status, const QString &mark);
    bool openDevice();
    void closeDevice();
    void showReadError(const std::exception &e, const QString &command);
    void setLabelColour(bool red);

    std::unique_ptr<DeviceConversation> m_conversation;
    std::unique_ptr<FlymasterConversation> m_flymaster;
    // A conversation runs: the watchdog waits for its end.
    bool m_busy = false;
    bool m_watchdogDeferred = false;
};

void ShowFlymaster();
