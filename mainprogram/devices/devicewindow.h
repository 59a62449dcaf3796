#pragma once
// The one base of every device window: logger read-out, variometer read-out
// and instrument upload.
//
// A device window is a modal dialog that lets the user pick the port, runs
// the operations of its instrument's driver (mainprogram/instruments/) and
// shows what they report: progress, received bytes, messages and the result;
// most windows write the flight through the one save path of flightsave.h,
// which signs only what came whole (igcfromfixes.h for decoded fixes). The
// window holds no protocol: the driver reads and writes the port and watches
// the line within its operations. What differs between the windows is data: a
// DeviceWindowStyle, made from one of the two families and changed where a
// window differs:
//
//   DeviceWindowStyle::Logger("MTK", "MTK Logger ")        GPS loggers
//   DeviceWindowStyle::Instrument("Galileo", "...", "...")  varios and uploads
//
// A window derives from TDeviceWindow, adds its command buttons and its own
// controls, and runs its driver's operations through RunOperation:
//
//   class TFormWintec : public TDeviceWindow {
//   public:
//       TFormWintec() : TDeviceWindow(WintecStyle())
//       {
//           setObjectName("TFormWintec");
//           ButtonStart = addCommandButton("ButtonStart", "Start", [this] {
//               if (!checkCOM())
//                   return;
//               const auto flight = RunOperation([this](OperationContext &ctx) {
//                   return m_driver.readFlight(ctx);
//               }, {ButtonAbort});
//               ... show the result or the error, ButtonEnable() ...
//           });
//       }
//   };
//   void ShowWintec() { ShowDeviceWindow<TFormWintec>(); }
//
// While an operation runs only its stop controls and the close button take
// input; either ends it at its next wait. Every wait is measured on the
// device clock (clock.h).
//
// Tests drive a window through its object names against a simulated
// instrument on an in-memory port registered under a port number
// (memorycomport.h), on a fake device clock that jumps to the next deadline
// (fakeclock.h). The modal run goes through the prompt seam, so
// testkit::prompt().onDialog(name, ...) drives a window shown by its show
// routine.

#include "mainprogram/devices/flightsave.h"   // TransferBrokeOffText, TransferVerdict
#include "mainprogram/devices/inputgate.h"
#include "mainprogram/instruments/operation.h"
#include "mainprogram/windowbase/registry.h"
#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/flight/translation.h"

#include <QDialog>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class DevicePort;
class DeviceTimer;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QVBoxLayout;

struct DeviceWindowStyle {
    // ---- Identity and texts
    QString SettingsSection;          // "COM Port" (and the raw log's name) live here
    QStringList AlsoStorePortIn;      // further sections that get the chosen port
    int DefaultPort = 1;              // "COM Port" when the section has none
    QString TextSection = QString::fromLatin1(ProgramTextSection);
    // Caption: CaptionDevice + translated CaptionVerb + CaptionGap + the
    // application title ("Wintec 201/202 " "auslesen" "    " title).
    QString CaptionDevice;
    QString CaptionVerb = QStringLiteral("auslesen");
    QString CaptionGap = QStringLiteral("    ");
    // "<DeviceText> antwortet nicht!" when an instrument gave no answer.
    QString DeviceText;
    // Follows "Warten auf Antwort von" directly (" Bräuniger Compeo, ...").
    QString WaitingDevice;

    // ---- The port: what the 80 % warning measures against. The line's
    // speed, flow control and handshake lines are the driver's, which the
    // window hands the port to.
    int ReceiveBufferSize = 4096;

    // ---- The port chooser
    enum class PortList {
        System,               // the ports of the machine (PortSearch)
        FixedWithErrorItem,   // ErrorItemText, "COM 1" ... "COM 8" (item index = port), "suchen"
    };
    PortList Ports = PortList::System;
    // The ports offered; empty: ListComPorts (searches by bridge chip pass
    // FindComPorts and friends).
    std::function<QStringList()> PortSearch;
    QString ErrorItemText = QStringLiteral("COM Fehler");
    int FixedPorts = 8;               // "COM 1" ... "COM n" of a fixed list
    bool ErrorItemInRed = true;       // the chooser's text is red while the error item is chosen
    bool SearchItem = false;          // item "suchen": SearchPort()
    // An item whose text holds no port number.
    enum class NoNumber { FailedTest, Port1, StoredPort };
    NoNumber ItemWithoutNumber = NoNumber::FailedTest;
    bool SelectFirstWhenNoMatch = false;
    bool RetestAtEnd = false;         // the port change runs once more after the list is built
    bool PortStaysOpen = false;       // after a port change (else it only tests the port)
    bool HideCommandsWhenPortFails = true;

    // ---- Commands
    bool HideCommandsWhileBusy = false;   // else they are disabled
    bool WaitingTextInPanel = false;  // checkCOM puts WaitingText into panel 0 (else its caption)

    // ---- Line errors (texts of lineerrors.h)
    bool ErrorsToMemo = true;
    bool ErrorsToMemoOnlyWithShowRx = false;
    bool ErrorsToPanel = false;       // panel 2, each text after three blanks
    bool ClearPanelBeforeErrors = false;
    bool ErrorsToRawLog = false;
    bool ReportAlmostFull = false;    // "RxBuffer 80% full"

    // ---- Memo
    int MemoKeepLast = 0;             // > 0: the oldest lines go beyond this many
    int MemoClearAt = 0;              // > 0: the memo is cleared when it holds this many
    bool MemoDoubleClickClears = true;
    bool ShowRxVisible = false;
    bool ShowRxChecked = true;

    // ---- Raw log of the conversation ("Filename " + name); empty: none
    QString RawLogName;
    bool RawLogWhenShown = false;     // opened by FormShow (else by the first checkCOM)
    bool RawLogPreamble = true;       // "Programmversion: ..." and an empty line first
    QString RawLogDialogTitle;        // empty: RawLogName
    QString RawLogDialogFileName;     // proposed when no log has been chosen
    QString RawLogFilter;
    // A log whose dialog was cancelled goes to this name in the private
    // temporary folder; empty: the conversation goes on without a log.
    QString RawLogFallbackName;

    // The window may write an IGC file: it clears the hand-over when shown.
    bool ClearsDownloadFlag = true;

    // The GPS-logger windows.
    static DeviceWindowStyle Logger(const QString &section, const QString &captionDevice);
    // The variometer and upload windows (system port list, port tested only).
    static DeviceWindowStyle Instrument(const QString &section, const QString &captionDevice,
                                        const QString &deviceText);
};

class TDeviceWindow : public QDialog {
    Q_OBJECT
public:
    explicit TDeviceWindow(const DeviceWindowStyle &style, QWidget *parent = nullptr);
    ~TDeviceWindow() override;

    const DeviceWindowStyle &style() const { return m_style; }

    // ---- Life cycle. The show routine constructs the window, runs
    // FormShow and then the modal loop (ShowDeviceWindow below).
    virtual void FormShow();
    void FormClose();

    // ---- Controls (object names as here)
    QComboBox *ComboBoxCom = nullptr;
    QPushButton *BitBtnRefresh = nullptr;
    QLabel *LabelComErr = nullptr;       // "ComPort nicht verfügbar"
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *Label1 = nullptr;            // result and hint line
    QProgressBar *ProgressBar1 = nullptr;
    QCheckBox *ShowRx = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    DeviceTimer *Timer1 = nullptr;
    QPushButton *BitBtnClose = nullptr;

    // Where the window puts its own controls (lists, labels, pickers), between
    // the command buttons and the memo.
    QVBoxLayout *Content = nullptr;
    // A command button: hidden or disabled while a transfer runs and after a
    // failed port test.
    QPushButton *addCommandButton(const QString &name, const QString &text, std::function<void()> onClick);
    // A button in the command row that the window shows and hides itself.
    QPushButton *addButton(const QString &name, const QString &text, std::function<void()> onClick);

    // ---- Status panels 0 .. 2: bytes in buffer, bytes received, errors.
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString &text);
    // A further panel (index 3, 4 ...) of the given width.
    void AddStatusPanel(int width);

    // ---- The skeleton's handlers, public so that a test can raise them as
    // the events would.
    // A window with a port list of its own (Digifly) builds and tests it
    // itself.
    virtual void BitBtnRefreshClick();
    virtual void ComboBoxComChange();
    // Prepares the port and the window before a command; false when the port
    // cannot be opened (then nothing must be sent).
    bool checkCOM();
    // "ComPort nicht verfügbar" and the reason in the memo.
    void ReportPortFailure(const QString &why);
    // Timer1 is the window's own pacing timer (the B1 Nav's commands).
    virtual void Timer1Timer();
    void VaComm1Error(quint32 mask);
    void VaComm1Rx80Full();
    void Memo1DblClick();
    void ButtonDisable();
    void ButtonEnable();
    // What a driver operation received, shown as the reception shows it:
    // `chunk` bytes more, `total` since the command began (RxByteCount).
    void ShowReceived(qint64 chunk, qint64 total);
    // Echo of a received line: into the memo while ShowRx is checked.
    void Anzeigen(const QString &line);
    // A message line in the memo, within the style's limits.
    void AddMemoLine(const QString &line);
    // A line in the raw log, when one is open.
    void RawLog(const QString &line);
    // Bytes as they are, when a log is open.
    void RawLogBytes(const QByteArray &bytes);

    // ---- Reception counters and texts
    qint64 RxByteCount = 0;       // bytes received since the command began
    // Translated texts, set when shown.
    QString BytesInBufferCaption;
    QString BytesReceivedCaption;
    QString ErrorsCaption;
    QString WaitingText;

    // ---- Driver operations
    // Runs one operation of the window's driver (a callable taking the
    // window's OperationContext) and returns its result. Meanwhile only the
    // stop controls and the close button take input (inputgate.h); either of
    // them, and closing the window, stops the operation within one wait
    // slice. The window wires the context's progress and messages to its
    // controls and disables its commands as its sequence says.
    template <class Op>
    auto RunOperation(Op &&op, const QList<QWidget *> &stopControls = {})
    {
        OperationRun run(*this, stopControls);
        return op(m_operation);
    }
    OperationContext &Operation() { return m_operation; }
    bool OperationRunning() const { return m_operationDepth > 0; }
    // What a stop control does: the running operation ends at its next wait.
    void StopOperation() { m_operation.cancel(); }

    // The window's last read-out of the instrument's memory: an erase after
    // one that did not come whole says so (EraseQuestion), until an erase
    // has completed.
    ReadOutRecord LastReadOut;
    // An erase of the memory has completed: the next erase asks without the
    // warning, in a later showing too; what the last read-out brought keeps
    // its verdict.
    void EraseCompleted() { LastReadOut.ErasedSince = true; }

    int storedPort() const;
    // The translation of a German text in the window's text section.
    QString T(const QString &german) const;
    // The line about fixes dropped as impossible, in the window's language,
    // and (when there were any) that line added to the memo.
    QString DroppedFixesNote(int dropped) const;
    void AddDroppedFixesLine(int dropped);

protected:
    // Stores the port number in the window's section (and the sections that
    // share it).
    void writePort(int number);
    // The window's port (object name "VaComm1"): the number chosen in
    // ComboBoxCom. The window opens and closes it and hands it to its
    // driver, which sets the line it needs; an in-memory instrument that a
    // test registered under the number stands in for the serial device.
    // Port is the same object.
    ComDevicePort *VaComm1 = nullptr;
    DevicePort *Port = nullptr;

    // The window's driver says goodbye to the device before the port closes
    // with the window (still open here); most devices need nothing.
    virtual void SayGoodbye();
    // checkCOM hides the window's flight list.
    virtual void HideFlightList();
    // The item "suchen" of a fixed port list was chosen.
    virtual void SearchPort();
    // The port change has tested the chosen port (still open here when it
    // opened); windows that keep a baud-rate choice per port restore it here.
    virtual void PortChanged(bool opened);

    // Windows that serve several devices change the style with the device
    // (settings section, port search, baud rate).
    DeviceWindowStyle &editStyle() { return m_style; }

    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The scope of one RunOperation.
    class OperationRun {
    public:
        OperationRun(TDeviceWindow &window, const QList<QWidget *> &stopControls);
        ~OperationRun();

    private:
        TDeviceWindow &m_window;
        std::unique_ptr<InputGate> m_gate;
    };

    void buildPortList();
    void buildFixedList();
    void portChangeFixed();
    void setCommandsVisible(bool on);
    void openRawLog();

    DeviceWindowStyle m_style;
    OperationContext m_operation;
    int m_operationDepth = 0;
    QHBoxLayout *m_commandRow = nullptr;
    QList<QPushButton *> m_commands;
    QList<QLabel *> m_panels;
    QFile m_rawLog;
    bool m_closed = false;
};

// A button that erases an instrument's memory or list: never the dialog's
// default, not pressed by Enter, and out of the keyboard's focus chain, so
// that focus never lands on it by itself (a disabled command hands focus to
// the next one in the chain). Only a click reaches it.
void MarkErasingButton(QPushButton *button);

// The modal loop (through the program's prompt seam).
int RunDeviceWindow(QDialog &window);
// FormShow, the modal loop and FormClose.
int ShowModally(TDeviceWindow &window);

// The show routine of a device window: a new window, shown modally, freed.
template <class Window, class... Args>
int ShowDeviceWindow(Args &&...args)
{
    Window window(std::forward<Args>(args)...);
    return ShowModally(window);
}

// The same for a window whose erase warns after a read-out that did not
// come whole: its last read-out is kept by the show routine (`lastReadOut`),
// so that the warning outlives the window and an erase in a later showing
// still gives it (until one has completed).
template <class Window, class... Args>
int ShowDeviceWindowKeeping(ReadOutRecord &lastReadOut, Args &&...args)
{
    Window window(std::forward<Args>(args)...);
    window.LastReadOut = lastReadOut;
    const int result = ShowModally(window);
    lastReadOut = window.LastReadOut;
    return result;
}

// The registry's routine for such a window: `show` gets the last read-out
// that the routine keeps from one showing to the next.
ShowRoutine ReadOutKeepingShowRoutine(void (*show)(ReadOutRecord &lastReadOut));
