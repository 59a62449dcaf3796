#pragma once
// The read-out window of the Flymaster SD series, an instrument that its USB
// driver presents as a serial port.
//
// The user identifies the instrument ("S-Nr. auslesen"), fetches its flight
// list ("Trackliste auslesen"), clicks a flight to download it and saves it
// as a signed IGC file ("igc-Datei speichern"). Text replies are collected
// until the line is quiet and then evaluated; a download is a stream of
// binary packets, each answered as soon as it is complete, so the instrument
// sends the next one at once (the packet handling of the shared Flymaster
// conversation). A watchdog after every answer ends a download whose
// instrument has fallen silent.

#include "mainprogram/devices/flymaster/flymasterwindow.h"

#include <memory>

class FlymasterConversation;

// Watchdog of a text command and of the first packet of a download.
constexpr int FlymasterSdTextWatchdogMs = 500;
constexpr int FlymasterSdDownloadWatchdogMs = 600;
// Silence after an answer to a packet that ends the download.
constexpr int FlymasterSdAnswerWatchdogMs = 3000;

// The window's unit state: what it knows of the instrument and of the
// download; starts again when the window is shown.
struct FlymasterSdState : FlymasterReadout {
    bool BinaryMode = false;       // a download is running (packets expected)
    bool DownloadEnded = false;    // the end packet arrived
    qint64 LastAnswerMs = 0;       // device clock of the last command or answer byte
};
FlymasterSdState &flymasterSd();

class TFormFlymasterSD : public TFlymasterWindow {
    Q_OBJECT
public:
    TFormFlymasterSD();
    ~TFormFlymasterSD() override;

    void FormShow() override;

    void ButtonSNClick() override;
    void ButtonTracklistClick() override;
    void CheckListBoxFlightsClick(int row) override;
    void Timer1Timer() override;

    // Sentence + "*" + checksum + CR LF; echoed with "Tx: " while cbRxTx is ticked.
    void SendFlymaster(const QString &sentence);
    void SendByte(quint8 value);

protected:
    FlymasterReadout &readout() override;
    QString Checksum(const QString &text) const override;
    void RxData() override;
    void Evaluate() override;
    void NoAnswer() override;
    void HideFlightList() override;

private:
    bool startCommand();
    void packetReceived(const QByteArray &packet);
    void binaryEvaluation();

    // The conversation shared with the B1 Nav window, over the serial port.
    std::unique_ptr<FlymasterConversation> m_flymaster;
};

void ShowFlymasterSD();
