#pragma once
// The read-out window of the Flymaster B1 Nav, driven through the FTDI D2XX
// library (ftd2xx.h) instead of a serial port.
//
// The window looks for the instrument by itself (an FTDI device whose
// description names the FT232R bridge, searched every 500 ms until found),
// wakes it when it was not there at once, identifies it, fetches the flight
// list and downloads a clicked flight. The instrument is reached as the
// waypoint transfer window reaches it (flymasterb1link.h); the conversation
// is the one of the SD window (flymasterconversation.h): every read is bounded by
// the driver's time-outs, timers and repaints run between its slices, and
// closing the window cancels it. Protocol, decoding and the IGC file are
// those of flymasterprotocol.h and flymasterigc.h.

#include "mainprogram/instruments/flymaster/flymasterb1link.h"
#include "mainprogram/devices/flymaster/flymasterwindow.h"

#include <exception>
#include <memory>

class DeviceTimer;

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
    void closeDevice();
    void showReadError(const std::exception &e, const QString &command);
    void setLabelColour(bool red);

    // The instrument, by its serial number.
    std::unique_ptr<FlymasterB1Link> m_b1;
    // A conversation runs: the watchdog waits for its end.
    bool m_busy = false;
    bool m_watchdogDeferred = false;
};

void ShowFlymaster();
