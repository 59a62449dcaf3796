#pragma once
// The read-out window of a Garmin GPS, over a serial port or Garmin USB.
//
// It reads the GPS type and protocol capabilities, the track log,
// waypoints, routes, the almanac and the date and time; the user then ticks
// tracks and points and saves them as a signed IGC file, which the main
// window opens. The conversation is the Garmin driver's (garmindriver.h):
// each command runs as one of its operations, which "Com Abbruch" (serial)
// and closing the window stop. The driver decodes the records
// (garmindecoding.h) and keeps what they tell; the window shows what it
// reports, the link traffic in its receive and transmit views and what
// went wrong.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/garmin/garmindriver.h"
#include "mainprogram/instruments/garmin/garminrecords.h"

#include <QList>
#include <memory>

class QDateEdit;
class QListWidget;
class QListWidgetItem;
class QTimeEdit;

// Settings section of the window ("COM Port", "USB").
inline constexpr char GarminSettingsSection[] = "GPS";
// The views keep at most this many characters.
inline constexpr int GarminViewLimit = 1001;

class TFormGPS : public TDeviceWindow {
    Q_OBJECT
public:
    TFormGPS();
    ~TFormGPS() override;

    void FormShow() override;

    // ---- Controls (object names as here)
    QPlainTextEdit *Memo2 = nullptr;   // receive view
    QPlainTextEdit *Memo3 = nullptr;   // transmit view
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QCheckBox *ShowRxTx = nullptr;
    QCheckBox *CheckBoxUSB = nullptr;
    QLabel *Label4 = nullptr;          // red message line
    QLabel *Label5 = nullptr;
    QPushButton *bnLiesGpsTyp = nullptr;
    QPushButton *bnDownloadTracks = nullptr;
    QPushButton *bnDownloadWaypoints = nullptr;
    QPushButton *bnDownloadDateTime = nullptr;
    QPushButton *bnDownloadRoutes = nullptr;
    QPushButton *bnDownloadAlmanac = nullptr;
    QPushButton *ButtonComAbbruch = nullptr;
    QPushButton *Auswertung = nullptr;
    QCheckBox *cbPrec = nullptr;
    QCheckBox *cbWeekRollover = nullptr;
    QListWidget *CheckListBoxTrack = nullptr;
    QPlainTextEdit *Memo4 = nullptr;
    QPushButton *ButtonWeiter = nullptr;
    QListWidget *CheckListBoxPunkte = nullptr;
    QLabel *LabelSZ = nullptr;
    QLabel *LabelEZ = nullptr;
    QTimeEdit *DateTimePicker1 = nullptr;
    QTimeEdit *DateTimePicker2 = nullptr;
    QDateEdit *DateTimePicker3 = nullptr;
    QDateEdit *DateTimePicker4 = nullptr;
    QPushButton *ButtonFertig = nullptr;
    QPushButton *Button1 = nullptr;    // close

    // ---- Handlers
    void CheckBoxUSBClick();
    void bnLiesGpsTypClick();
    void bnDownloadTracksClick();
    void bnDownloadWaypointsClick();
    void bnDownloadRoutesClick();
    void bnDownloadAlmanacClick();
    void bnDownloadDateTimeClick();
    void ButtonComAbbruchClick();
    void ShowRxTxClick();
    void AuswertungClick();
    void CheckListBoxTrackClickCheck();
    void ButtonWeiterClick();
    void DateTimePickerChange();
    void ButtonFertigClick();

    // ---- Methods
    void GetData(quint8 command);
    // A memo line of the decoder, unless quiet.
    void Anzeigen(const QString &text);

    // ---- What the driver decoded, and the window holds (for its tests)
    const GarminDecoder &decoder() const { return m_driver->decoding().decoder(); }
    GarminDriver &driver() { return *m_driver; }
    int checksumErrors() const { return m_checksumErrors; }

protected:
    void PortChanged(bool opened) override;

private:
    bool usb() const;
    QList<QPushButton *> downloadButtons() const;
    void showDownloadButtons(bool on);
    void commandsBack();
    // The serial port choice is hidden while the port is in use.
    void showPortChoice();
    // Reads the GPS type; false when it did not answer.
    bool readType();
    // Runs a transfer to its record `lastId`.
    bool runTransfer(quint8 command, quint16 lastId);
    // The handler of the driver's operations: the records decoded and shown.
    GarminRecordHandler records();
    void takeAnswer(bool ack, quint8 forId);
    void apply(const GarminRecordEffects &fx);
    void failed(const DeviceError &error);
    void comAbort();
    void showViews();
    void appendView(QPlainTextEdit *view, const QByteArray &bytes, bool lineEnd);
    void endChoice();

    std::unique_ptr<GarminDriver> m_driver;
    int m_checksumErrors = 0;
    QList<int> m_listed;            // the stored points the point list shows
    bool m_choosingPoints = false;
    bool m_comAbort = false;        // "Com Abbruch" stopped the running operation
};

void ShowGPS();
