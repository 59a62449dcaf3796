#pragma once
// What the VolLogger's settings and declaration windows share: their own
// serial link at 4800 baud on the port of "VolLog", the sender of
// "$PVLG,SET" sentences on it, and the closing of the link with the window.

#include <QDialog>

class DevicePort;
class QLabel;
class QPushButton;
class SerialLink;
class VolLogSetSender;

class TVolLogSetWindow : public QDialog {
    Q_OBJECT
public:
    // `quietMs`: the quiet period before the next sentence; `closePauseMs`:
    // the pause after closing the link, before another window opens it.
    TVolLogSetWindow(int quietMs, int closePauseMs, QWidget *parent = nullptr);
    ~TVolLogSetWindow() override;

    void FormClose();

    SerialLink *VaComm2 = nullptr;
    VolLogSetSender *Sender = nullptr;

protected:
    // Opens the link when closed; when it cannot be opened, `label` shows
    // the link's error, `send` comes back and the result is false.
    bool openLink(QLabel *label, QPushButton *send);
    void done(int result) override;

private:
    DevicePort *m_port = nullptr;
    int m_closePauseMs = 0;
    bool m_closed = false;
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
