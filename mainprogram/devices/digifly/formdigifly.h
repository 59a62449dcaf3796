#pragma once
// The read-out window of the Digifly instruments (Cartesio) on a serial
// port at 38400 baud: the driver (digiflydriver.h) identifies the
// instrument, reads its last flight or all of them; the window decodes the memory
// image (digiflymemory.h), lets the user choose a flight by its number and
// saves it as an IGC file with vario, airspeed and ground speed, signed when
// the image came whole. Its
// port list is fixed: "ComPort auswählen", "Com1" to "Com8", the item index
// is the port number.

#include "mainprogram/devices/loggerwindow.h"
#include "mainprogram/instruments/digifly/digiflydriver.h"
#include "mainprogram/instruments/digifly/digiflymemory.h"

#include <memory>
#include <vector>

class QSpinBox;

class TFormDigifly : public TLoggerWindow {
    Q_OBJECT
public:
    TFormDigifly();
    ~TFormDigifly() override;

    void FormShow() override;
    void BitBtnRefreshClick() override;
    void ComboBoxComChange() override;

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

    // ---- State: the decoded flights and the identification stay until
    // the next answer replaces them.
    bool AllFlights = false;          // the last flight command was "y"
    std::vector<TFlug> Flights;       // flight k at index k - 1
    // Of the image the flights came from: one cut, damaged or overflowing
    // is no whole flight, whichever of them it touched.
    TransferVerdict FlightsVerdict = TransferVerdict::Whole;
    QString GpsProductText;           // the first line of the answer to "V"

private:
    using Request = DeviceResult<DigiflyAnswer> (DigiflyDriver::*)(OperationContext &, const std::function<void()> &);
    void command(Request request);
    void showCommands(bool identified);
    void noAnswer();
    void evaluate(const DigiflyAnswer &answer);
    void evaluateImage(const DigiflyImage &image);

    std::unique_ptr<DigiflyDriver> m_driver;
};

void ShowDigifly();
