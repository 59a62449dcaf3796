/*
 * Shared port handling for the VolLogger settings and declaration dialogs. Each dialog has a
 * second port with its own driver, opened on demand on the stored VolLog port number, writes a
 * settings table as one cancellable operation, and closes the port with a pause. sendTable and
 * restartSending work together through m_restart and the shared operation. FormClose is reached
 * from done, the destructor and the show routine, and does its work only once.
 */
#include "mainprogram/varios/vollogger/formvollogset.h"

#include "mainprogram/devices/inputgate.h"
#include "mainprogram/flight/settingskeys/vollog.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/instruments/devicekeys.h"
#include "mainprogram/instruments/vollogger/volloggerdriver.h"
#include "platform/prompt.h"

#include <QLabel>
#include <QPushButton>

TVolLogSetWindow::TVolLogSetWindow(int quietMs, int closePauseMs, QWidget *parent)
    : QDialog(parent)
    , m_quietMs(quietMs)
    , m_closePauseMs(closePauseMs)
{
    VaComm2 = new ComDevicePort(this);
    VaComm2->setObjectName(QStringLiteral("VaComm2"));
    // The driver sets the line: 4800 baud, no flow control.
    m_driver = std::make_unique<VolLoggerDriver>(*VaComm2);
}

TVolLogSetWindow::~TVolLogSetWindow()
{
    FormClose();
}

bool TVolLogSetWindow::openLink(QLabel *label, QPushButton *send)
{
    if (VaComm2->isOpen())
        return true;
    // Port 1 when the settings hold no number.
    VaComm2->setPortNumber(settingsObjects().SettingsIni.ReadInteger(
        QString::fromLatin1(SettingsKeys::VolLog::Section), QString::fromLatin1(SettingsKeys::Device::COM_Port), 1));
    if (VaComm2->open())
        return true;
    // Nothing can be sent: say why and give the button back.
    label->setText(VaComm2->errorText());
    send->show();
    return false;
}

bool TVolLogSetWindow::sendTable(const std::vector<VolLogSetEntry> &entries, QPushButton *send, QPushButton *close,
                                 QLabel *label)
{
    // Resetting clears a cancel left by an earlier send; m_restart is cleared so only a click
    // during this send asks for a restart.
    m_operation.reset();
    m_restart = false;
    m_sending = true;
    DeviceStatus sent;
    {
        // Only send and close take input while the gate lives; it ends before the result is
        // handled.
        InputGate gate({send, close});
        sent = m_driver->writeMemory(m_operation, entries, m_quietMs);
    }
    m_sending = false;
    if (!sent && sent.error().Kind == DeviceErrorKind::Port) {
        label->setText(sent.error().Text);
        send->show();
    }
    // True only for a cancel by restartSending while the window stays open; FormClose sets
    // m_closed before it cancels, so a close returns false.
    return !sent && sent.error().Kind == DeviceErrorKind::Cancelled && m_restart && !m_closed;
}

void TVolLogSetWindow::restartSending()
{
    m_restart = true;
    m_operation.cancel();
}

void TVolLogSetWindow::FormClose()
{
    // Guards against repeat calls from done, the destructor and the show routine.
    if (m_closed)
        return;
    m_closed = true;
    m_operation.cancel();
    if (VaComm2->isOpen()) {
        VaComm2->close();
        // The pause follows only a port that was open.
        if (m_closePauseMs > 0)
            m_operation.clock().sleep(m_closePauseMs);
    }
}

void TVolLogSetWindow::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void RunVolLogSetWindow(QDialog &window)
{
    rtl::prompts().execDialog(window);
}
