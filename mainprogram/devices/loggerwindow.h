#pragma once
// The window of the GPS loggers (MTK, Wintec, NAVIN miniHomer / SkyTraq
// Venus, Digifly): one class whose panels each maker's window switches on,
// and whose reception is the maker's driver.
//
//   class TFormWintec : public TLoggerWindow {
//   public:
//       TFormWintec() : TLoggerWindow(LoggerStyle("Wintec", "Wintec 201/202 ", " Wintec 201"))
//       {
//           addTransferButtons([this] { bnDownloadClick(); }, [this] { bnConfigClick(); },
//                              [this] { bnEraseClick(); });
//           addIntervalChoice();
//           addTrackChoice(TrackChoiceForm::TicksOnly, [this] { ButtonFertigClick(); });
//           wireOperation(m_driver.conversation());
//       }
//   };
//
// The panels:
// - the transfer buttons "Tracks auslesen", "Logger einstellen", "Logger Trk
//   löschen" (bnDownload, bnConfig, bnErase), disabled while one runs;
// - the settings row: the baud-rate choice (ComboBoxBaud, its index kept
//   under "Baudrate" and applied when the port opens), the interval
//   (SpinEditSec 1 .. 20 with Label1 "sec") and the maker's own controls;
// - the track list with its save button and time span (trackchoice.h).
// A driver's operation runs through RunOperation (only the close button and
// the stop controls take input meanwhile; closing the window stops it); the
// window's OperationContext puts its messages into the memo, its status into
// panel 2, its progress into ProgressBar1, and the bytes its conversation
// received into panels 0 and 1.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/devices/trackchoice.h"
#include "mainprogram/instruments/conversation.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QSpinBox;

// The choice of the rates `rates` (in the list's order), stored as the
// item index under "Baudrate" in `section`. The window's driver keeps the
// line: `rate` tells its rate now, `use` gives it the chosen one.
struct LineRate {
    std::function<int()> rate;
    std::function<void(int baud)> use;
};
class BaudChoice {
public:
    BaudChoice(QComboBox *combo, LineRate line, std::vector<int> rates, QString section, int defaultIndex);
    // After a successful port test: the stored choice, applied.
    void Restore();
    // The chosen rate to the line when it differs, the choice stored.
    void Apply();
    // The choice stored as it stands (the line has its rate already).
    void Store();

private:
    QComboBox *m_combo;
    LineRate m_line;
    std::vector<int> m_rates;
    QString m_section;
    int m_default;
};

// The style of a logger window: section, caption and the device's name
// after "Warten auf Antwort von" (the line's rate is the driver's).
DeviceWindowStyle LoggerStyle(const QString &section, const QString &captionDevice, const QString &waitingDevice);

// Whether the track list stands in the window from the start (empty) or
// only once a log has been decoded.
enum class TrackListShown { AtStart, AfterDecoding };

class TLoggerWindow : public TDeviceWindow {
    Q_OBJECT
public:
    // ---- The panels (null where the maker has none)
    QPushButton *bnDownload = nullptr;   // "Tracks auslesen"
    QPushButton *bnConfig = nullptr;     // "Logger einstellen"
    QPushButton *bnErase = nullptr;      // "Logger Trk löschen"
    QComboBox *ComboBoxBaud = nullptr;
    QSpinBox *SpinEditSec = nullptr;
    TTrackChoice *Tracks = nullptr;
    std::unique_ptr<BaudChoice> Baud;

    // The chosen rate on the port (bound to its opening and to the choice).
    void VaComm1Open();

    // The transfer buttons enabled or disabled together.
    void setTransferButtons(bool on);
    // A decoding has run: a later time-out leaves panel 2 alone.
    bool LogDecoded = false;

    // The skeleton's showing, then an empty memo, nothing decoded and the
    // track list as the window has it at start.
    void FormShow() override;

protected:
    explicit TLoggerWindow(DeviceWindowStyle style);
    ~TLoggerWindow() override;

    void addTransferButtons(std::function<void()> download, std::function<void()> config,
                            std::function<void()> erase);
    // The row under the buttons, for the maker's own controls too.
    QHBoxLayout *SettingsRow();
    // The rate choice, whose rate the window's driver puts on the line.
    void addBaudChoice(const QStringList &items, std::vector<int> rates, int defaultIndex, LineRate line);
    // SpinEditSec (1 .. 20, 5) with the unit "sec" in Label1.
    void addIntervalChoice();
    // The track list; `save` runs on its save button.
    void addTrackChoice(TrackChoiceForm form, std::function<void()> save,
                        TrackListShown shown = TrackListShown::AfterDecoding);

    // The window's OperationContext reports into the memo, panel 2 and the
    // progress bar; `conversation`'s received bytes show in panels 0 and 1.
    // A translated status goes through T() first.
    void wireOperation(DeviceConversation *conversation, bool translateStatus = false);

    // How a failed operation shows: a corrupt answer in panel 2 (and the
    // memo, unless the driver has said it there already), a port that
    // failed as "ComPort nicht verfügbar", silence and a lost line as the
    // time-out (showTimeout), a stop not at all. The progress bar goes, the
    // transfer buttons come back.
    void showFailure(const DeviceError &error, bool corruptToMemo = true);
    // Panel 0 "Bytes im Puffer 0" and, while panel 2 is empty and nothing was
    // decoded, "Datenübertragung Timeout".
    void showTimeout();

    // The fixes of the ticked tracks as a file, signed when the read-out
    // they came from (LastReadOut) came whole: the report, the ticks gone
    // after a cancelled header dialog, the save button hidden.
    FlightSaveResult SaveTickedTracks(const IgcFileLayout &layout, const std::vector<TIgcFix> &fixes);

    void PortChanged(bool opened) override;

private:
    QHBoxLayout *m_settingsRow = nullptr;
    TrackListShown m_listShown = TrackListShown::AfterDecoding;
};

// "Sollen alle Trackdaten im GPS wirklich gelöscht werden?" with OK and
// Cancel, after a read-out that did not come whole led by its warning
// (EraseQuestion); true for OK.
bool ConfirmTrackErase(const TDeviceWindow &window);
// A written file: "IGC-Datei geschrieben mit G-Record" (WrittenFileWords)
// and the file name in the memo, the text in panel 2.
void ReportWrittenIgc(TDeviceWindow &window, const FlightSaveResult &result);
