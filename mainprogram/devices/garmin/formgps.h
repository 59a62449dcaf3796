#pragma once
// The read-out window of a Garmin GPS, over a serial port or Garmin USB.
//
// It reads the GPS type and protocol capabilities, the track log,
// waypoints, routes, the almanac and the date and time; the user then ticks
// tracks and points and saves them as a signed IGC file, which the main
// window opens. Serial records come through the device window's receive
// event: each is checked, answered (ACK, or NAK for a wrong checksum) and
// decoded (garminrecords.h); Timer1 asks for a repeat after 3 s of silence.
// USB transfers run in the button handler: every read is bounded by the
// transport's time-out, and a read without packet ends the transfer.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/garmin/garminlink.h"
#include "mainprogram/instruments/garmin/garminrecords.h"

#include <QList>

class QDateEdit;
class QListWidget;
class QListWidgetItem;
class QTimeEdit;

// Settings section of the window ("COM Port", "USB").
inline constexpr char GarminSettingsSection[] = "GPS";
// Checksum errors of a transfer after which the window gives up.
inline constexpr int GarminMaxChecksumErrors = 100;
// The views keep at most this many characters.
inline constexpr int GarminViewLimit = 1001;

// The window's unit state; the decoder lives as long as the program.
struct GarminGpsState {
    GarminDecoder Decoder;
    GarminSerialReceiver Receiver;
    quint8 LastRecordId = 0;      // the packet id of the last record received
    int ChecksumErrors = 0;
    bool DecodeAtOnce = true;     // USB: packets are decoded as they come
    bool TransferActive = false;  // a command runs until its transfer-complete record
    QList<TAppPacket> Kept;       // USB: the packets of a transfer, decoded at its end
    QList<int> Listed;            // the stored points the point list shows
};
GarminGpsState &garminGps();

class TFormGPS : public TDeviceWindow {
    Q_OBJECT
public:
    TFormGPS();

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
    void Timer1Timer() override;
    void AuswertungClick();
    void CheckListBoxTrackClickCheck();
    void ButtonWeiterClick();
    void DateTimePickerChange();
    void ButtonFertigClick();

    // ---- Methods
    void BefehlAnGarmin(int command);
    // Frames, stuffs and writes a record of the serial link.
    bool WriteGarmin(quint8 packetId, const QByteArray &data);
    void GetData(int command);
    // A memo line of the decoder, unless quiet.
    void Anzeigen(const QString &text);

protected:
    void RxData() override;
    void PortChanged(bool opened) override;

private:
    bool usb() const;
    QList<QPushButton *> downloadButtons() const;
    void showDownloadButtons(bool on);
    void commandsBack();
    void apply(const GarminRecordEffects &fx);
    void decode(quint8 id, const QByteArray &data);
    void decodeApp(const TAppPacket &packet);
    void takeRecord(const QByteArray &record);
    void usbTransfer(int command, quint16 lastId);
    void usbTimeout();
    void appendView(QPlainTextEdit *view, const QByteArray &bytes, bool lineEnd);
    void endChoice();
    bool m_choosingPoints = false;
};

void ShowGPS();
