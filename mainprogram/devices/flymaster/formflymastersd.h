#pragma once
// The read-out window of the Flymaster SD series, an instrument that its USB
// driver presents as a serial port.
//
// The user identifies the instrument ("S-Nr. auslesen"), fetches its flight
// list ("Trackliste auslesen"), clicks a flight to download it and saves it
// as a signed IGC file ("igc-Datei speichern"). The conversation is the
// Flymaster driver's on the window's port (flymasterdriver.h); the window
// shows what it reports. Closing the window stops a command.

#include "mainprogram/devices/flymaster/flymasterwindow.h"

#include <memory>

class TFormFlymasterSD : public TFlymasterWindow {
    Q_OBJECT
public:
    TFormFlymasterSD();
    ~TFormFlymasterSD() override;

    void FormShow() override;

    void ButtonSNClick() override;
    void ButtonTracklistClick() override;
    void CheckListBoxFlightsClick(int row) override;

    FlymasterDriver &driver() override { return *m_driver; }

protected:
    void HideFlightList() override;

private:
    // checkCOM, and the port choice locked while the window holds the port.
    bool startCommand();
    // A text reply as the evaluation shows it.
    void showReply(const DeviceResult<FlymasterTextReply> &reply, bool list);
    // Panels 0 and 1 count what the driver receives.
    void countReceived(qint64 received);

    std::unique_ptr<FlymasterDriver> m_driver;
    qint64 m_countBefore = 0;   // RxByteCount when the command began
    qint64 m_received = 0;      // of the command so far
};

void ShowFlymasterSD();
