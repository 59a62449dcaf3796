#pragma once
// The read-out window of the Flymaster SD series, an instrument that its USB
// driver presents as a serial port.
//
// The user identifies the instrument ("S-Nr. auslesen"), fetches its flight
// list ("Trackliste auslesen"), clicks a flight to download it and saves it
// as a signed IGC file ("igc-Datei speichern"). Text replies are collected
// until the line is quiet and then evaluated; a download is a stream of
// binary packets, each answered as soon as it is complete, so the instrument
// sends the next one at once. A watchdog after every answer ends a download
// whose instrument has fallen silent.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/devices/flymaster/flymasterprotocol.h"

class QCheckBox;
class QListWidget;

// Watchdog of a text command and of the first packet of a download.
constexpr int FlymasterSdTextWatchdogMs = 500;
constexpr int FlymasterSdDownloadWatchdogMs = 600;
// Silence after an answer to a packet that ends the download.
constexpr int FlymasterSdAnswerWatchdogMs = 3000;

// The window's unit state: what it knows of the instrument and of the
// download; starts again when the window is shown.
struct FlymasterSdState {
    FlymasterSession Session;
    bool BinaryMode = false;       // a download is running (packets expected)
    bool SaveButtonFlag = false;   // a download was started: the next text reply offers the save button
    QString Identification;        // text of the identification reply
    QStringList ListLines;         // the lines the flight list's entries were made from
    int BlockCounter = 0;          // packets received in this download
    bool DownloadEnded = false;    // the end packet arrived
    qint64 LastAnswerMs = 0;       // device clock of the last command or answer byte
};
FlymasterSdState &flymasterSd();

class TFormFlymasterSD : public TDeviceWindow {
    Q_OBJECT
public:
    TFormFlymasterSD();

    void FormShow() override;

    QPushButton *ButtonSN = nullptr;           // "S-Nr. auslesen"
    QPushButton *ButtonTracklist = nullptr;    // "Trackliste auslesen"
    QPushButton *ButtonAuswertung = nullptr;   // "igc-Datei speichern"
    QListWidget *CheckListBoxFlights = nullptr;
    QCheckBox *cbRxTx = nullptr;               // "Zeige RxTx"

    void ButtonSNClick();
    void ButtonTracklistClick();
    // A click on entry `row` (0-based) of the flight list.
    void CheckListBoxFlightsClick(int row);
    void ButtonIGCClick();
    void Timer1Timer() override;

    // Sentence + "*" + checksum + CR LF; echoed with "Tx: " while cbRxTx is ticked.
    void SendFlymaster(const QString &sentence);
    void SendByte(quint8 value);

protected:
    QString Checksum(const QString &text) const override;
    void RxData() override;
    void Evaluate() override;
    void NoAnswer() override;
    void HideFlightList() override;

private:
    bool startCommand();
    void packetReceived(const QByteArray &packet);
    void binaryEvaluation();
};

void ShowFlymasterSD();
