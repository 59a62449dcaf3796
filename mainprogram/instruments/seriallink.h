#pragma once
// One serial link: the port component of every device window.
//
// A window sets the port number (from its "COM Port" setting), the baud rate
// and the line options, opens the link and talks:
//
//   link.setPortNumber(port);            // the catalogue knows the device
//   link.setBaudRate(57600);
//   connect(&link, &SerialLink::received, this, &TFormX::VaComm1RxChar);
//   connect(&link, &SerialLink::lineError, this, &TFormX::VaComm1Error);
//   if (!link.open()) LabelComErr->show();
//   link.writeText("$PFMSNP,*3A\r\n");    // on the wire when it returns
//   link.waitForBytes(1, 520);
//
// Reading never blocks: read() returns what has arrived, including what the
// operating system holds but the event loop has not fetched yet. Waiting is
// done with the bounded waits of devicewait.h, which serve timers and port
// events but no user input.
//
// Events come from the event loop, never from inside a call of the window:
// - received(count): bytes arrived. The event is not raised again while a
//   slot of it is still running (its waits serve messages); bytes that came
//   meanwhile raise it once more after the slot has returned, if they are
//   still waiting then.
// - lineError(mask): line errors in the bits of lineerrors.h (the UART's
//   error counters where the driver keeps them; CE_IOE for a failed read or
//   write).
// - transmitEmpty(): everything written has left the port.
// - receiveBufferAlmostFull(): the bytes waiting reached 80 % of the receive
//   buffer size; raised again only after they fell below.
// - connectionLost(): the device went away (cable pulled, adapter
//   unplugged); the link has closed itself, after lineError(CE_IOE). What
//   had arrived before can still be read.
// - opened(): raised inside open() once the port is open and set up.

#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/lineerrors.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

class QTimer;

class SerialLink : public QObject {
    Q_OBJECT
public:
    using FlowControl = DeviceFlowControl;

    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    // The port by its catalogue number. Refused (false) while the port is
    // open: close it first.
    bool setPortNumber(int number);
    int portNumber() const { return m_portNumber; }
    // The device the number stands for now; empty when there is none.
    QString deviceName() const;

    // Applied at once while open; a rate the device refuses gives false.
    bool setBaudRate(int baud);
    int baudRate() const { return m_baudRate; }
    // 8 data bits, no parity, one stop bit always; flow control as set.
    void setFlowControl(FlowControl flow);
    FlowControl flowControl() const { return m_flow; }
    // Size the 80 % event measures against (the receive buffer of the port
    // settings); the link itself keeps whatever arrives.
    void setReceiveBufferSize(int bytes);
    int receiveBufferSize() const { return m_receiveBufferSize; }

    // Handshake lines: kept while closed and set when the port opens. A port
    // that has no such line (a pseudo-terminal) refuses quietly: false.
    bool setDtr(bool on);
    bool setRts(bool on);
    bool dtr() const { return m_dtr; }
    bool rts() const { return m_rts; }

    bool open();
    void close();
    bool isOpen() const;
    // Why the last open failed (or the device was lost).
    QString errorText() const { return m_errorText; }

    // Sends the bytes and returns once they have left the port (so that a
    // baud switch or a pause that follows comes after them), false when the
    // port is closed, fails, or cannot send them within the time they need
    // at the baud rate plus a margin. Writing to a closed port does nothing.
    bool write(const QByteArray &bytes);
    // The text in the program's 8-bit code page.
    bool writeText(const QString &text);

    // Everything waiting (or at most maxCount bytes of it); never blocks.
    QByteArray read(int maxCount = -1);
    // Bytes waiting: fetched ones plus those the operating system holds.
    int bytesWaiting();
    // Discards what waits to be read / to be sent.
    void purgeRead();
    void purgeWrite();

    // Serves messages until at least `count` bytes wait, the port closes or
    // `timeoutMs` have passed (device clock); true when the bytes are there.
    bool waitForBytes(int count, int timeoutMs);

signals:
    void received(int count);
    void lineError(quint32 mask);
    void transmitEmpty();
    void receiveBufferAlmostFull();
    void connectionLost();
    void opened();

private:
    void onReadyRead();
    void onPortError(QSerialPort::SerialPortError error);
    void pollErrorCounters();
    void fetchPending();
    void scheduleReceive();
    void deliverReceive();
    void checkAlmostFull();
    void reportLineError(quint32 mask);
    void finishLoss();
    bool applyLine(bool dtrLine, bool on);
    bool hungUp() const;
    int osBytesWaiting() const;
    int osBytesToSend() const;

    QSerialPort m_port;
    QTimer *m_errorPoll = nullptr;
    int m_portNumber = 1;
    int m_baudRate = 9600;
    FlowControl m_flow = FlowControl::None;
    int m_receiveBufferSize = 4096;
    bool m_dtr = false;
    bool m_rts = false;
    QByteArray m_rx;
    QString m_errorText;
    bool m_receiveQueued = false;
    bool m_inReceive = false;
    bool m_receiveMissed = false;
    bool m_almostFull = false;
    quint32 m_pendingErrors = 0;
    // Set as soon as the device is seen gone; the port itself is closed from
    // the event loop, never inside the serial port's own signal.
    bool m_lost = false;
    bool m_countersKnown = false;
    LineErrorCounters m_counters;
};
