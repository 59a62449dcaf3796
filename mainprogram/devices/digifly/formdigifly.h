#pragma once
// The read-out window of the Digifly instruments (Cartesio) on a serial
// port at 38400 baud: "V" identifies the instrument, "z" reads its last
// flight, "y" all of them; each answer is collected until the line is quiet
// and then evaluated (digiflymemory.h decodes the image). A flight chosen by
// its number is saved as a signed IGC file with vario, airspeed and ground
// speed.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/digifly/digiflymemory.h"

class QSpinBox;

// Watchdog of every command: no answer within it means "antwortet nicht".
constexpr int DigiflyAnswerMs = 2000;
constexpr int DigiflyBaudRate = 38400;

// The window's unit state: the decoded flights stay until the next answer.
struct DigiflyState {
    bool AllFlights = false;          // the last command was "y"
    std::vector<TFlug> Flights;       // flight k at index k - 1
    QString GpsProductText;           // the instrument's text for the A record
};
DigiflyState &digifly();

class TFormDigifly : public TDeviceWindow {
    Q_OBJECT
public:
    TFormDigifly();

    void FormShow() override;

    QPushButton *ButtonSN = nullptr;
    QPushButton *bnLastTrack = nullptr;
    QPushButton *bnAllTracks = nullptr;
    QPushButton *ButtonAuswertung = nullptr;
    QSpinBox *SpinEditTrkNr = nullptr;
    QLabel *LabelTrkNr = nullptr;

    void ButtonSNClick();
    void bnLastTrackClick();
    void bnAllTracksClick();
    void ButtonIGCClick();
    // Writes the command letter as it stands; clears panel 1.
    void SendDigifly(const QString &text);

protected:
    void Evaluate() override;
    void NoAnswer() override;

private:
    void command(const QString &letter, bool allFlights);
    void showCommands(bool identified);
    void evaluateImage();
};

void ShowDigifly();
