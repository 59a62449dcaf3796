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
// reduction and the preview by airspacereduction.h; the conversations are
// the makers' upload objects (PbrAirspaceUpload, MlrAirspaceUpload,
// GarminAirspaceUpload, FlymasterSdAirspaceUpload); this window only shows
// what they report. The MLR and Garmin paths live in
// formuploadairspacemlrgarmin.cpp.

#include "mainprogram/instruments/flymaster/flymasterupload.h"
#include "mainprogram/instruments/flytec/flytecupload.h"
#include "mainprogram/instruments/garmin/garminupload.h"
#include "mainprogram/instruments/mlr/pmlrupload.h"
#include "mainprogram/instruments/upload/airspacereduction.h"
#include "mainprogram/varios/upload/uploadwindow.h"
#include "mainprogram/varios/uploadairspace.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QRadioButton;

// The longest wait for the instrument (an XOFF without XON, an answer).
constexpr int AirspaceWaitLimitMs = UploadWaitLimitMs;
constexpr int AirspacePreviewSize = 200;

class TFormUploadAirspace : public TUploadWindow {
    Q_OBJECT
public:
    TFormUploadAirspace();
    ~TFormUploadAirspace() override;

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
    QComboBox *ComboBoxFirmwareVersion = nullptr;
    QPushButton *bnEraseCompeo = nullptr;         // "Lufträume löschen"
    QPushButton *bnSendCompeoSKYTRAXX = nullptr;  // "Senden"
    QPushButton *bnSendMLR = nullptr;
    QPushButton *bnSendGarmin = nullptr;
    QPushButton *bnSendFlymasterSD = nullptr;
    QPushButton *bnGarminTyp = nullptr;           // "Lies GPS Typ"
    QPushButton *bnReqCTRdataCompeo = nullptr;    // "CTR Info lesen"
    QPushButton *bnRequestCompeo = nullptr;       // "Liste auslesen"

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
    // Closing stops a running upload. One of the Flymaster SD may leave the
    // instrument without airspaces: the window then says so before it goes.
    void done(int result) override;
    void PortChanged(bool opened) override;
    // A port that went away is said in the device memo; other failures too.
    void ShowUploadError(const DeviceError &error) override;
    void DeviceMemoLine(const QString &line) override;
    void ClearDeviceMemo() override;

private:
    void compeoCommandsEnabled(bool on);
    // A command of the Compeo and the evaluation of its answer; the three
    // command buttons wait for it when `lockCommands`.
    using CompeoCommand = std::function<DeviceResult<PbrAirspaceAnswer>(PbrAirspaceUpload &, OperationContext &)>;
    void compeoCommand(const CompeoCommand &command, bool lockCommands);
    void compeoAnswerComplete(const PbrAirspaceAnswer &answer);
    void fillList();
    void setEntries(const QStringList &entries, bool checked);
    void reducePoints();
    void drawPreview(const std::vector<bool> &checked);
    void applyVisibility();
    bool garminNamedTracks() const;
    // The Garmin "Senden": the GPS answered and a point is checked.
    void garminSendUpdate();
    QList<int> checkedPoints() const;

    AirspacePreviewFrame m_frame;
    bool m_filling = false;         // the list is being filled: no check handler
    bool m_sending = false;
    bool m_sdSending = false;
    std::optional<int> m_closeAfterSend;   // the result of a close during the Flymaster SD send
    bool m_portMatched = false;
    bool m_garminReady = false;     // the GPS answered the type request
    QStringList m_lineErrors;       // reported during the Compeo's exchange
    // The makers' uploads on the window's port (the Compeo's is made with
    // the device: it reads the answers, the SKYTRAXX's does not).
    std::unique_ptr<PbrAirspaceUpload> m_pbr;
    std::unique_ptr<MlrAirspaceUpload> m_mlr;
    std::unique_ptr<GarminAirspaceUpload> m_garmin;
    std::unique_ptr<FlymasterSdAirspaceUpload> m_sd;
};

void ShowUploadAirspace();
