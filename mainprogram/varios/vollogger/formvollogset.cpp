#include "mainprogram/varios/vollogger/formvollogset.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/seriallink.h"
#include "mainprogram/instruments/serialport.h"
#include "mainprogram/varios/vollogger/vollogsetsender.h"
#include "platform/prompt.h"

#include <QLabel>
#include <QPushButton>

TVolLogSetWindow::TVolLogSetWindow(int quietMs, int closePauseMs, QWidget *parent)
    : QDialog(parent)
    , m_closePauseMs(closePauseMs)
{
    VaComm2 = new SerialLink(this);
    VaComm2->setObjectName(QStringLiteral("VaComm2"));
    VaComm2->setBaudRate(VolLogCommandBaud);
    m_port = new SerialDevicePort(*VaComm2, this);
    Sender = new VolLogSetSender(*m_port, quietMs, this);
}

TVolLogSetWindow::~TVolLogSetWindow()
{
    FormClose();
}

bool TVolLogSetWindow::openLink(QLabel *label, QPushButton *send)
{
    if (VolLogOpenSetLink(*VaComm2))
        return true;
    // Nothing can be sent: say why and give the button back.
    label->setText(VaComm2->errorText());
    send->show();
    return false;
}

void TVolLogSetWindow::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    Sender->stop();
    if (VaComm2->isOpen()) {
        VaComm2->close();
        if (m_closePauseMs > 0)
            DeviceDelayMs(m_closePauseMs);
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
