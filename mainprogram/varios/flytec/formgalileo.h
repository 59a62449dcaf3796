#pragma once
// The read-out windows of the Bräuniger Galileo, Compeo and Flytec 5030
// (TFormGalileo) and of the Flytec 6015 and IQ Basic (TFormFlytec6015).
//
// Both list the flights stored in the instrument, download one as the
// instrument's own signed IGC file and save it with the competition lines of
// the header dialog (pbrprotocol.h), then hand it to the main window. They
// differ in their command sets, which are data of one base window.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/flytec/pbrprotocol.h"

class QListWidget;
class QPushButton;

class TPbrInstrumentWindow : public TDeviceWindow {
    Q_OBJECT
public:
    TPbrInstrumentWindow(PbrInstrument instrument, const DeviceWindowStyle &style);

    void FormShow() override;

    QPushButton *ButtonSN = nullptr;
    QPushButton *ButtonTracklist = nullptr;
    QPushButton *ButtonAuswertung = nullptr;   // "igc-Datei speichern"
    QListWidget *CheckListBoxFlights = nullptr;

    void CheckListBoxFlightsClick(int index);
    void ButtonIGCClick();

    // The lines of the last downloaded flight.
    const QStringList &TrackLines() const { return m_track; }

protected:
    void Evaluate() override;
    void HideFlightList() override;
    bool TakeRxLine(QByteArray &buffer, QString &line) override;
    // Sends one command after checkCOM.
    bool Command(const QString &text);

    PbrInstrument m_instrument;
    QStringList m_track;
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

protected:
    QString Checksum(const QString &text) const override;
};

class TFormFlytec6015 : public TPbrInstrumentWindow {
    Q_OBJECT
public:
    TFormFlytec6015();

protected:
    void Evaluate() override;
};

void ShowGalileo();
void ShowFlytec6015();
