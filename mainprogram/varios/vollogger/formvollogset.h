#pragma once
// What the VolLogger's settings and declaration windows share: their own
// port at 4800 baud on the number of "VolLog" (the read-out window has
// closed its own), the driver's writing of "$PVLG,SET" sentences on it, and
// the closing of the port with the window.
//
// A table is written as one operation of the driver: meanwhile only the send
// button and the close button take input; a click on the send button starts
// the table again from its first entry, closing the window stops it.

#include "mainprogram/instruments/operation.h"
#include "mainprogram/instruments/vollogger/vollogprotocol.h"

#include <QDialog>
#include <memory>
#include <vector>

class ComDevicePort;
class QLabel;
class QPushButton;
class VolLoggerDriver;

class TVolLogSetWindow : public QDialog {
    Q_OBJECT
public:
    // `quietMs`: the quiet period before the next sentence; `closePauseMs`:
    // the pause after closing the port, before another window opens it.
    TVolLogSetWindow(int quietMs, int closePauseMs, QWidget *parent = nullptr);
    ~TVolLogSetWindow() override;

    void FormClose();

    ComDevicePort *VaComm2 = nullptr;
    VolLoggerDriver &Driver() const { return *m_driver; }
    // The table's progress and the logger's answers; wired by the window.
    OperationContext &Operation() { return m_operation; }
    bool Sending() const { return m_sending; }

protected:
    // Opens the port when closed; when it cannot be opened, `label` shows
    // the port's error, `send` comes back and the result is false.
    bool openLink(QLabel *label, QPushButton *send);
    // Writes the table; true when a click on the send button asked for it
    // to start again (the caller runs its whole send once more). `stops`:
    // the controls that take input meanwhile. A refused sentence shows the
    // port's error in `label`.
    bool sendTable(const std::vector<VolLogSetEntry> &entries, QPushButton *send, QPushButton *close, QLabel *label);
    // A click on the send button while a table is written.
    void restartSending();
    void done(int result) override;

private:
    std::unique_ptr<VolLoggerDriver> m_driver;
    OperationContext m_operation;
    int m_quietMs = 0;
    int m_closePauseMs = 0;
    bool m_closed = false;
    bool m_sending = false;
    bool m_restart = false;
};

// The show routine of both windows: a new window, shown modally, freed.
template <class Window>
void ShowVolLogSetWindow()
{
    Window window;
    window.FormShow();
    RunVolLogSetWindow(window);
    window.FormClose();
}
void RunVolLogSetWindow(QDialog &window);
