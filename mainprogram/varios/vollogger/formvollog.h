#pragma once
// The read-out window of the VolLogger, the program's own GPS flight logger.
//
// The pilot switches the logger on ("Logger on"), reads its status, downloads
// all its tracks as IGC lines at the chosen speed, dumps its data flash as
// hex pages into a text file or erases it, and opens the settings and the
// declaration windows. After a download "igc-Datei speichern" lists the
// tracks; one of them becomes an IGC file, with the logger's own G record
// when its names are kept, else signed by the program.
//
// Every command is one operation of the driver (volloggerdriver.h): sent at
// 4800 baud, a download's answer at the chosen speed, the answer taken until
// the line is quiet, a watchdog per command for one that gets no answer.
// "Logger on" and "off" only send: a logger that is off never answers, so
// their answer is evaluated when it comes, as anything the logger sends
// between commands. The window evaluates an answer by the mode of its
// command (vollogevaluation.h); every evaluated line goes into the log file
// "Filename Vollog". An answer cut short is said to be so, and the track it
// was cut in is listed as incomplete and saved unsigned, as is a track
// without its G record from a logger that signs its tracks; one cut as the
// next track began says after which track it broke off. Closing the window
// stops a command; whether the last track read-out came whole outlives it.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/vollogger/vollogevaluation.h"
#include "mainprogram/instruments/vollogger/volloggerdriver.h"

#include <memory>
#include <optional>

class QComboBox;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

// The pause after closing the port: before another window opens it, and
// around the test of a chosen port.
constexpr int VolLogPortPauseMs = 500;
constexpr int VolLogPortCount = 20;
// More lines than this make a download worth listing.
constexpr int VolLogMinTrackLines = 15;

class TVolLog : public TDeviceWindow {
    Q_OBJECT
public:
    TVolLog();
    ~TVolLog() override;

    void FormShow() override;

    QPushButton *ButtonOn = nullptr;
    QPushButton *ButtonOff = nullptr;
    QPushButton *ButtonBAT = nullptr;
    QPushButton *ButtonStart = nullptr;
    QPushButton *ButtonHex = nullptr;
    QPushButton *ButtonDel = nullptr;
    QPushButton *ButtonSet = nullptr;
    QPushButton *ButtonTask = nullptr;
    QPushButton *ButtonAuswertung = nullptr;
    QPushButton *ButtonFertig = nullptr;
    QComboBox *ComboBoxBaud = nullptr;
    QLabel *Label2 = nullptr;            // step of the shown B records, dump file
    QLabel *Label3 = nullptr;            // "Verbunden mit COM n" in the port box's place
    QListWidget *CheckListBoxTrack = nullptr;
    QCheckBox *CheckBoxNamen = nullptr;
    QPlainTextEdit *Memo2 = nullptr;

    void ButtonOnClick();
    void ButtonOffClick();
    void ButtonBATClick();
    void ButtonStartClick();
    void ButtonHexClick();
    void ButtonDelClick();
    void ButtonSetClick();
    void ButtonTaskClick();
    void ComboBoxBaudClick();
    // The port change with the logger's pauses around it.
    void ComboBoxComChange() override;
    // Bytes came: evaluated as an answer once the line is quiet, unless a
    // command is taking them.
    void VaComm1RxChar();
    void ButtonAuswertungClick();
    void CheckListBoxTrackClickCheck(int row);
    void CheckBoxNamenClick();
    void ButtonFertigClick();

    // Prepares the port for a command (opened once, LF CR to wake the
    // logger); false when it cannot be opened.
    bool checkCOM();
    void Startlesen();
    void ButtonDisable();

    VolLogState &State() { return m_state; }
    VolLoggerDriver &Driver() { return *m_driver; }

protected:
    void PortChanged(bool opened) override;

private:
    // Runs the command and evaluates its answer; true when the answer came
    // whole.
    bool run(VolLogCmd command, int speedIndex, int watchdogMs);
    void switchLogger(bool on);
    // Closes the port and gives the logger's adapter its pause.
    void closePortAndRest();
    // The evaluation of an answer, or of none.
    void Auswerten(const DeviceResult<VolLogAnswer> &answer);
    void setFontSize8();
    void showCommands();
    void evaluateStatus(const QByteArray &answer);
    void evaluateTracks(const VolLogAnswer &answer);
    void evaluateHex(const QByteArray &answer);
    QString hexFileName() const;

    bool m_test = false;
    bool m_hiddenFeatures = false;
    bool m_portOk = false;
    VolLogState m_state;
    VolLogTrackList m_tracks;
    std::unique_ptr<VolLoggerDriver> m_driver;
};

// `lastReadOut`: kept from one showing to the next.
void ShowVolLogger(ReadOutRecord &lastReadOut);
