#pragma once
// The airspace upload window: sends the airspace marked on the map
// (uploadAirspace().MarkedAirspace) into an instrument.
//
// Devices: the Compeo and 5030 and the SKYTRAXX ("$PBRCTRW", the Compeo also
// lists, counts and erases its airspaces), MLR ("$GPWPL" chain), Garmin (the
// airspace as a track, serial or USB) and the Flymaster SD ("$PFMCT"). The
// check list holds the boundary points (or, for a Compeo with firmware 2.20,
// its elements); points beyond the instrument's limit are unchecked,
// straightest first. The sentences are built by airspacesentences.h, the
// reduction and the preview by airspacereduction.h; this window only shows
// them and runs the conversation. The MLR and Garmin paths live in
// formuploadairspacemlrgarmin.cpp.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/flytec/flytecwaypoints.h"
#include "mainprogram/instruments/upload/airspacereduction.h"
#include "mainprogram/varios/uploadairspace.h"

#include <memory>
#include <vector>

class DeviceTimer;
class GarminAirspaceLink;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QRadioButton;

// The longest wait for the instrument (an XOFF without XON, an answer).
constexpr int AirspaceWaitLimitMs = 10000;
constexpr int AirspacePreviewSize = 200;

class TFormUploadAirspace : public TDeviceWindow {
    Q_OBJECT
public:
    TFormUploadAirspace();

    void FormShow() override;

    // ---- Controls (object names as here)
    QPlainTextEdit *MemoAirspace = nullptr;   // the frame's memo
    QPlainTextEdit *MemoDevice = nullptr;
    QListWidget *CheckListBoxAirspace = nullptr;
    QLabel *CTR = nullptr;                    // the preview picture
    QLabel *lbPunkte = nullptr;
    QLabel *LabelName = nullptr;
    QLineEdit *EditName = nullptr;
    QLabel *LabelKommentar = nullptr;
    QLineEdit *EditKommentar = nullptr;
    QLabel *LabelWarndist = nullptr;
    QComboBox *ComboBoxWarndist = nullptr;
    QRadioButton *rbPolygone = nullptr;       // "nur Polygone"
    QRadioButton *rbElemente = nullptr;       // "alle Elemente"
    QCheckBox *CheckBoxUSB = nullptr;
    QComboBox *ComboBoxDevice = nullptr;
    QComboBox *ComboBoxFirmwareVersion = nullptr;
    QPushButton *bnEraseCompeo = nullptr;         // "Lufträume löschen"
    QPushButton *bnSendCompeoSKYTRAXX = nullptr;  // "Senden"
    QPushButton *bnSendMLR = nullptr;
    QPushButton *bnSendGarmin = nullptr;
    QPushButton *bnSendFlymasterSD = nullptr;
    QPushButton *bnGarminTyp = nullptr;           // "Lies GPS Typ"
    QPushButton *bnReqCTRdataCompeo = nullptr;    // "CTR Info lesen"
    QPushButton *bnRequestCompeo = nullptr;       // "Liste auslesen"
    DeviceTimer *TimerFlymasterSD = nullptr;

    // ---- Handlers
    void DeviceChange();
    void ComboBoxFirmwareVersionChange();
    void ComboBoxWarndistChange();
    void CheckBoxUSBClick();
    void CheckListBoxAirspaceClickCheck();
    void VaComm1TxEmpty();
    void bnSendCompeoSKYTRAXXClick();
    void bnEraseCompeoClick();
    void bnRequestCompeoClick();
    void bnReqCTRdataCompeoClick();
    void bnSendFlymasterSDClick();
    void TimerFlymasterSDTimer();
    // MLR and Garmin (formuploadairspacemlrgarmin.cpp)
    void bnSendMLRClick();
    void bnGarminTypClick();
    void bnSendGarminClick();

    // Panels 1 .. 3 of the status bar (PanelText 0 .. 2) and the counters.
    void ClearPanel();

    // The check list's state, for the senders and tests.
    std::vector<bool> CheckedEntries() const;
    int CheckedCount() const;
    bool ElementsMode() const;
    // The preview as last drawn.
    const AirspacePreviewFrame &PreviewFrame() const { return m_frame; }

protected:
    void RxData() override;
    void PortChanged(bool opened) override;

private:
    // Writes bytes; a refused write (pulled cable) ends the upload.
    bool write(const QByteArray &bytes);
    bool sendCompeo(const QString &sentence, QString *sent = nullptr);
    bool sendFlymasterSd(const QString &sentence);
    void compeoCommandsEnabled(bool on);
    void compeoAnswer(const QByteArray &chunk);
    void compeoAnswerComplete();
    void flymasterSdAnswer(const QByteArray &chunk);
    void flymasterSdAnswerComplete();
    void fillList();
    void setEntries(const QStringList &entries, bool checked);
    void reducePoints();
    void drawPreview(const std::vector<bool> &checked);
    void applyVisibility();
    void stopUpload(const QString &memoDeviceLine);
    // The Garmin path of the receive handler and what showing needs of it.
    void garminReceive(const QByteArray &chunk);
    bool garminNamedTracks() const;
    // The Garmin link of the last type request or upload (a new one takes
    // the USB box as it stands); received bytes go to it.
    GarminAirspaceLink &garminLink(bool fresh);
    // The Garmin "Senden": the GPS answered and a point is checked.
    void garminSendUpdate();
    QList<int> checkedPoints() const;

    DeviceTimer *m_quiet = nullptr;
    DeviceTimer *m_commandWatch = nullptr;
    PbrLineCollector m_compeo{true};
    QByteArray m_answer;            // Flymaster SD answer being collected
    AirspacePreviewFrame m_frame;
    bool m_filling = false;         // the list is being filled: no check handler
    bool m_writeFailed = false;
    bool m_sending = false;
    bool m_portMatched = false;
    std::shared_ptr<GarminAirspaceLink> m_garmin;
    bool m_garminReady = false;     // the GPS answered the type request
};

void ShowUploadAirspace();
