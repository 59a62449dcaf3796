#pragma once
// The read-out windows of the Bräuniger Galileo, Compeo and Flytec 5030
// (TFormGalileo) and of the Flytec 6015 and IQ Basic (TFormFlytec6015).
//
// Both list the flights stored in the instrument, download one as the
// instrument's own signed IGC file and save it with the competition lines of
// the header dialog (pbrprotocol.h), then hand it to the main window; a file
// that did not come whole goes without the instrument's G record
// (flightsave.h). The conversation is the driver's (flytecdriver.h); the
// windows differ in their command sets and in how they show an answer, which
// TPbrInstrumentWindow keeps apart by the instrument.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/flytec/flytecdriver.h"
#include "mainprogram/instruments/flytec/pbrprotocol.h"

#include <functional>
#include <memory>

class QListWidget;
class QPushButton;

class TPbrInstrumentWindow : public TDeviceWindow {
    Q_OBJECT
public:
    TPbrInstrumentWindow(PbrInstrument instrument, const DeviceWindowStyle &style);
    ~TPbrInstrumentWindow() override;

    void FormShow() override;

    QPushButton *ButtonSN = nullptr;
    QPushButton *ButtonTracklist = nullptr;
    QPushButton *ButtonAuswertung = nullptr;   // "igc-Datei speichern"
    QListWidget *CheckListBoxFlights = nullptr;

    void ButtonSNClick();
    void ButtonTracklistClick();
    void CheckListBoxFlightsClick(int index);
    void ButtonIGCClick();
    // Bytes on the line after a command got no answer in its time: the
    // driver takes them as that command's answer, which is shown as any.
    void LateAnswerArrives();

    // The lines of the last downloaded flight.
    const QStringList &TrackLines() const { return m_track; }
    FlytecDriver &driver() { return *m_driver; }

protected:
    enum class Request { Other, Track, FlightList };
    using Exchange = std::function<DeviceResult<PbrAnswer>(OperationContext &)>;

    void HideFlightList() override;
    // One command: checkCOM, the driver's exchange, then the answer shown
    // (or why there is none) and the buttons back.
    void runCommand(Request request, const Exchange &exchange);
    // The answer in RxLines, as the window shows it.
    virtual void showAnswer();
    // Panels 1 and 3 once an answer is in: "Datenübertragung abgeschlossen",
    // or "Übertragungsfehler!" for one that broke off or came damaged.
    void endTransfer(bool incomplete);
    // An answer taken in: kept in RxLines, the transfer ended and the
    // answer shown in the emptied memo.
    void showAnswerLines(const QStringList &lines, bool flightList, bool incomplete);
    // The answer of a track request is what "igc-Datei speichern" offers,
    // with the verdict of its transfer.
    void offerTrack();
    // "Übertragungsfehler!" in panel 3 unless it already tells something.
    void markTransferError();
    QString TransferErrorText() const;
    // No answer, a lost line, an instrument outside its menu mode. After
    // silence the port stays open for an answer that comes late.
    void showFailure(const DeviceError &error);
    // "<device> antwortet nicht!".
    QString noAnswerLine() const;
    // The 6015's serial number and firmware in the memo.
    void show6015Identity(const Flytec6015Answer &answer);
    // After a failed command the port closes and the chooser takes a new
    // port again.
    void releasePort();
    void endCommand();

    PbrInstrument m_instrument;
    QStringList RxLines;          // the answer of the last command
    bool FlightListAnswer = false;   // ... is the instrument's flight list
    bool TrackRequested = false;
    bool FlightListRequested = false;
    QStringList m_track;
    TransferVerdict m_trackVerdict = TransferVerdict::Whole;
    TransferVerdict m_answerVerdict = TransferVerdict::Whole;   // of the answer in RxLines
    std::unique_ptr<FlytecDriver> m_driver;

private:
    void wireOperation();
    qint64 m_shownReceived = 0;
};

class TFormGalileo : public TPbrInstrumentWindow {
    Q_OBJECT
public:
    TFormGalileo();

    QPushButton *ButtonStart = nullptr;
    QPushButton *ButtonWPTs = nullptr;
    QPushButton *ButtonRoutes = nullptr;
    QPushButton *ButtonCTRList = nullptr;
    QPushButton *ButtonCTRdel = nullptr;
    QPushButton *ButtonUpload = nullptr;

    void ButtonUploadClick();
    void ButtonCTRdelClick();
};

class TFormFlytec6015 : public TPbrInstrumentWindow {
    Q_OBJECT
public:
    TFormFlytec6015();

protected:
    void showAnswer() override;
};

void ShowGalileo();
void ShowFlytec6015();
