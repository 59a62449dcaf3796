#pragma once
// The read-out window of the Flymaster B1 Nav, reached on the FTDI bus
// through the D2XX library (flymasterb1link.h) instead of a serial port.
//
// The window looks for the instrument by itself (an FTDI device whose
// description names the FT232R bridge, searched every 500 ms until found),
// wakes it when it was not there at once, identifies it, fetches the flight
// list and downloads a clicked flight. The conversation is the Flymaster
// driver's (flymasterdriver.h): every read is bounded by the driver's
// time-outs, timers and repaints run between its slices, and closing the
// window stops it within one of them. Protocol, decoding and the IGC file
// are those of flymasterprotocol.h and flymasterigc.h.

#include "mainprogram/instruments/flymaster/flymasterb1link.h"
#include "mainprogram/devices/flymaster/flymasterwindow.h"

#include <exception>
#include <memory>

class DeviceTimer;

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

    FlymasterDriver &driver() override { return m_b1->driver(); }
    FlymasterB1Link &link() { return *m_b1; }

    // ---- The search; starts again when the window is shown.
    int SearchCount = 0;           // device searches since the window was shown
    bool Found = false;
    FlymasterB1Search LastSearch;  // the matches of the last search
    qint64 ByteCounter = 0;

protected:
    void done(int result) override;

private:
    void checkNeu();
    void searchFailed(const QString &reason, int step);
    void showReadError(const std::exception &e, const QString &command);
    void setLabelColour(bool red);
    // A driver operation; the command watchdog that fires meanwhile gives
    // the buttons back only once the operation has ended.
    template <class Op>
    auto runCommand(Op &&op);

    std::unique_ptr<FlymasterB1Link> m_b1;
    bool m_watchdogDeferred = false;
    bool m_listing = false;   // the flight list is being read
};

void ShowFlymaster();
