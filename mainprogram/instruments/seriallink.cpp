/*
 * Wraps a QSerialPort, opened by its catalogue number, with its own receive buffer, line-error
 * reporting and loss detection. Bytes that arrive through readyRead, or that read() and
 * bytesWaiting() fetch on demand, collect in m_rx. received() is raised through a queued call and
 * is never re-entered while its slot still runs. Line errors, found by polling the UART counters
 * and from port errors, are merged into one queued lineError mask. A resource error or a hung-up
 * descriptor marks the link lost at once and closes it in a later event, which then emits
 * connectionLost; settings given while closed are applied at the next open().
 */
#include "mainprogram/instruments/seriallink.h"

#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/portcatalog.h"
#include "platform/codepage.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#endif

namespace {

// How often the UART's error counters are looked at while the port is open.
constexpr int ErrorPollMs = 100;
// A write may take twice the time its bits need on the line plus this margin
// (adapters buffer, instruments hold the line with XOFF for a moment).
constexpr int WriteMarginMs = 1000;
constexpr int BitsPerByte = 10;   // start bit, 8 data bits, stop bit
// Fetching what the operating system holds is repeated at most this often
// per call, so that a fast stream cannot keep a read from returning.
constexpr int MaxFetchRounds = 4;

// For example, 100 bytes at 9600 baud take 100*10*1000/9600 = 104 ms on the line, so the write may
// take 2*104+1000 = 1208 ms. A baud rate of 0 or below counts as 1.
qint64 WriteTimeMs(qint64 bytes, int baud)
{
    const qint64 lineMs = bytes * BitsPerByte * 1000 / qMax(baud, 1);
    return 2 * lineMs + WriteMarginMs;
}

} // namespace

SerialLink::SerialLink(QObject *parent)
    : QObject(parent)
{
    m_errorPoll = new QTimer(this);
    m_errorPoll->setInterval(ErrorPollMs);
    connect(m_errorPoll, &QTimer::timeout, this, &SerialLink::pollErrorCounters);
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLink::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLink::onPortError);
}

SerialLink::~SerialLink()
{
    close();
}

// The number can change only while the port is closed, because open() looks up the device path
// from it.
bool SerialLink::setPortNumber(int number)
{
    if (m_port.isOpen())
        return false;
    m_portNumber = number;
    return true;
}

QString SerialLink::deviceName() const
{
    return ComPortDevice(m_portNumber);
}

// The rate is kept even when the open port refuses it, so the next open() tries it again. The
// refusal's error is cleared so that it does not stay in the port.
bool SerialLink::setBaudRate(int baud)
{
    m_baudRate = baud;
    if (!m_port.isOpen())
        return true;
    const bool ok = m_port.setBaudRate(baud);
    if (!ok)
        m_port.clearError();
    return ok;
}

void SerialLink::setFlowControl(FlowControl flow)
{
    m_flow = flow;
    if (m_port.isOpen())
        m_port.setFlowControl(flow == FlowControl::XonXoff ? QSerialPort::SoftwareControl
                                                           : QSerialPort::NoFlowControl);
}

// At least 1, because a size of 0 would make checkAlmostFull report full with nothing waiting.
void SerialLink::setReceiveBufferSize(int bytes)
{
    m_receiveBufferSize = qMax(bytes, 1);
}

// While the link is closed or lost, the wanted state is only remembered and the call counts as a
// success; open() applies m_dtr and m_rts.
bool SerialLink::applyLine(bool dtrLine, bool on)
{
    if (!isOpen())
        return true;
    const bool ok = dtrLine ? m_port.setDataTerminalReady(on) : m_port.setRequestToSend(on);
    if (!ok)
        m_port.clearError();
    return ok;
}

bool SerialLink::setDtr(bool on)
{
    m_dtr = on;
    return applyLine(true, on);
}

bool SerialLink::setRts(bool on)
{
    m_rts = on;
    return applyLine(false, on);
}

bool SerialLink::open()
{
    if (isOpen())
        return true;
    // isOpen() is false for a port that was lost but is still open, so that port is closed here
    // before it is opened again.
    if (m_port.isOpen())
        close();   // a lost device not yet closed
    m_errorText.clear();
    // The device is looked up at every open, so an adapter that was renumbered or unplugged is
    // noticed here.
    const QString device = ComPortDevice(m_portNumber);
    if (device.isEmpty()) {
        m_errorText = ComPortName(m_portNumber) + QStringLiteral(" is not present");
        return false;
    }
    m_port.setPortName(device);
    m_port.setBaudRate(m_baudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(m_flow == FlowControl::XonXoff ? QSerialPort::SoftwareControl
                                                         : QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_errorText = device + QStringLiteral(": ") + m_port.errorString();
        m_port.clearError();
        return false;
    }
    // Everything left from an earlier session is reset before the lines and counters are set.
    m_rx.clear();
    m_lost = false;
    m_almostFull = false;
    m_receiveMissed = false;
    m_pendingErrors = 0;
    applyLine(true, m_dtr);
    applyLine(false, m_rts);
    // These counters are the baseline for polling. When they cannot be read, no polling runs and
    // line errors come only from port errors.
    m_countersKnown = ReadLineErrorCounters(static_cast<int>(m_port.handle()), m_counters);
    if (m_countersKnown)
        m_errorPoll->start();
    emit opened();
    return true;
}

void SerialLink::close()
{
    m_errorPoll->stop();
    if (m_port.isOpen())
        m_port.close();
    m_port.clearError();
    m_rx.clear();
    m_almostFull = false;
}

bool SerialLink::isOpen() const
{
    return m_port.isOpen() && !m_lost;
}

bool SerialLink::write(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    if (!bytes.isEmpty()) {
        // A short write counts as a full transmit buffer (CE_TXFULL) and fails at once.
        if (m_port.write(bytes) != bytes.size()) {
            m_port.clearError();
            reportLineError(CE_TXFULL);
            return false;
        }
        // Both waits share one deadline from WriteTimeMs. Bytes still queued in Qt or in the
        // driver when it expires make the write fail.
        QDeadlineTimer deadline(WriteTimeMs(bytes.size(), m_baudRate));
        while (isOpen() && m_port.bytesToWrite() > 0 && !deadline.hasExpired())
            m_port.waitForBytesWritten(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 100)));
        // Then the driver's own queue, so that the bytes are on the wire.
        while (isOpen() && osBytesToSend() > 0 && !deadline.hasExpired())
            QThread::msleep(1);
        if (!isOpen() || m_port.bytesToWrite() > 0 || osBytesToSend() > 0)
            return false;
    }
    // transmitEmpty is raised in a later event, also after an empty write, so its slots never run
    // inside write().
    QMetaObject::invokeMethod(this, [this] { emit transmitEmpty(); }, Qt::QueuedConnection);
    return true;
}

bool SerialLink::writeText(const QString &text)
{
    return write(rtl::Encode(text));
}

void SerialLink::fetchPending()
{
    if (!isOpen())
        return;
    // waitForReadyRead(0) moves what the system holds into Qt's buffer. It runs at most
    // MaxFetchRounds times and stops early when nothing more comes.
    for (int i = 0; i < MaxFetchRounds && isOpen() && osBytesWaiting() > 0; ++i)
        if (!m_port.waitForReadyRead(0))
            break;
    // This tests m_port.isOpen() rather than isOpen(), so a port that was lost but not yet closed
    // still gives up the bytes it had.
    if (m_port.isOpen())
        m_rx += m_port.readAll();
}

QByteArray SerialLink::read(int maxCount)
{
    fetchPending();
    QByteArray out;
    // A negative count, or one that covers the whole buffer, takes everything by swapping and
    // leaves m_rx empty.
    if (maxCount < 0 || maxCount >= m_rx.size()) {
        out.swap(m_rx);
    } else {
        out = m_rx.left(maxCount);
        m_rx.remove(0, maxCount);
    }
    checkAlmostFull();
    return out;
}

int SerialLink::bytesWaiting()
{
    // Adds up the bytes in m_rx, in Qt's buffer and in the driver, without moving any of them into
    // m_rx.
    qint64 n = m_rx.size();
    if (isOpen())
        n += m_port.bytesAvailable() + osBytesWaiting();
    checkAlmostFull();
    return static_cast<int>(qMin<qint64>(n, INT_MAX));
}

void SerialLink::purgeRead()
{
    m_rx.clear();
    if (isOpen()) {
        m_port.clear(QSerialPort::Input);
        m_port.clearError();
    }
    m_almostFull = false;
}

void SerialLink::purgeWrite()
{
    if (isOpen()) {
        m_port.clear(QSerialPort::Output);
        m_port.clearError();
    }
}

bool SerialLink::waitForBytes(int count, int timeoutMs)
{
    // The wait ends early when the link is lost, and the count is tested once more afterwards.
    WaitUntil([this, count] { return bytesWaiting() >= count || !isOpen(); }, timeoutMs);
    return bytesWaiting() >= count;
}

void SerialLink::onReadyRead()
{
    m_rx += m_port.readAll();
    checkAlmostFull();
    // Counters are also polled on each arrival, so an error is reported close to the bytes it hit.
    pollErrorCounters();
    scheduleReceive();
}

void SerialLink::scheduleReceive()
{
    // Only one delivery is queued at a time; arrivals before it runs are covered by that one
    // delivery.
    if (m_receiveQueued)
        return;
    m_receiveQueued = true;
    QMetaObject::invokeMethod(this, [this] { deliverReceive(); }, Qt::QueuedConnection);
}

void SerialLink::deliverReceive()
{
    m_receiveQueued = false;
    if (m_inReceive) {
        // The slot is still running (its waits serve messages): no second
        // event inside it; it is raised once more after it has returned.
        m_receiveMissed = true;
        return;
    }
    // The count passed to received() is everything waiting in every buffer, not just the latest
    // arrival.
    const int n = bytesWaiting();
    if (n <= 0)
        return;
    m_inReceive = true;
    emit received(n);
    m_inReceive = false;
    // If bytes arrived while the slot ran, it is raised once more, but only when bytes are still
    // left.
    if (m_receiveMissed) {
        m_receiveMissed = false;
        if (bytesWaiting() > 0)
            scheduleReceive();
    }
}

void SerialLink::checkAlmostFull()
{
    qint64 waiting = m_rx.size();
    if (isOpen())
        waiting += osBytesWaiting();
    // Almost full means four fifths of the size: with 4096 bytes, 3277 waiting trips it, since
    // 3277*5 = 16385 >= 16384. The signal is raised once per crossing and again only after the
    // level has fallen below.
    if (waiting * 5 >= qint64(m_receiveBufferSize) * 4) {
        if (!m_almostFull) {
            m_almostFull = true;
            QMetaObject::invokeMethod(this, [this] { emit receiveBufferAlmostFull(); }, Qt::QueuedConnection);
        }
    } else {
        m_almostFull = false;
    }
}

void SerialLink::reportLineError(quint32 mask)
{
    if (mask == 0)
        return;
    // Only the first mask since the last delivery queues a call; later masks are ORed into the
    // pending mask that the call will emit.
    const bool queued = m_pendingErrors != 0;
    m_pendingErrors |= mask;
    if (queued)
        return;
    // Errors found close together come as one event with several bits.
    QMetaObject::invokeMethod(this, [this] {
        const quint32 m = m_pendingErrors;
        m_pendingErrors = 0;
        if (m)
            emit lineError(m);
    }, Qt::QueuedConnection);
}

void SerialLink::pollErrorCounters()
{
    if (!m_countersKnown || !isOpen())
        return;
    LineErrorCounters now;
    if (!ReadLineErrorCounters(static_cast<int>(m_port.handle()), now))
        return;
    // The mask comes from the change between the previous counters and the current ones, which
    // then become the new baseline.
    const quint32 mask = LineErrorMask(m_counters, now);
    m_counters = now;
    reportLineError(mask);
}

void SerialLink::onPortError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
    case QSerialPort::UnsupportedOperationError:   // a handshake line the port lacks
        return;
    case QSerialPort::ResourceError:
    case QSerialPort::ReadError:
    case QSerialPort::WriteError:
        break;
    default:
        return;   // open failures are answered by open()
    }
    if (m_lost || !m_port.isOpen())
        return;
    // A ResourceError or a hung-up descriptor means the device is gone. The link counts as closed
    // at once, and finishLoss does the actual closing in a later event, outside the port's signal.
    if (error == QSerialPort::ResourceError || hungUp()) {
        m_lost = true;
        m_errorText = m_port.portName() + QStringLiteral(": ") + m_port.errorString();
        QMetaObject::invokeMethod(this, [this] { finishLoss(); }, Qt::QueuedConnection);
        return;
    }
    if (error == QSerialPort::ReadError) {
        // The port is raw with no minimum byte count: a read woken after
        // the bytes were fetched by read() returns nothing, which the serial
        // port takes for an error. The line is fine; a real loss hangs up.
        m_port.clearError();
        return;
    }
    // A WriteError on a line that has not hung up is reported as CE_IOE, and the port stays open.
    reportLineError(CE_IOE);
}

void SerialLink::finishLoss()
{
    // Does nothing unless the loss is still pending and the port still open, so a close() in
    // between cancels it.
    if (!m_port.isOpen() || !m_lost)
        return;
    // Bytes still in the port are saved into m_rx before it closes.
    m_rx += m_port.readAll();
    m_errorPoll->stop();
    m_port.close();
    m_port.clearError();
    // Pending errors are dropped, so the loss is reported as CE_IOE alone and then as
    // connectionLost.
    m_pendingErrors = 0;
    emit lineError(CE_IOE);
    emit connectionLost();
}

bool SerialLink::hungUp() const
{
#ifdef Q_OS_UNIX
    // A zero-timeout poll that asks for no events, so only the hang-up, error and invalid flags
    // can come back. A descriptor below 0 counts as hung up; a failing poll does not.
    pollfd p{static_cast<int>(m_port.handle()), 0, 0};
    if (p.fd < 0)
        return true;
    if (poll(&p, 1, 0) < 0)
        return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#else
    return false;
#endif
}

int SerialLink::osBytesWaiting() const
{
#ifdef Q_OS_UNIX
    int n = 0;
    // FIONREAD gives the bytes the driver has received but not yet handed over. The result is 0
    // when the port is closed, when the call fails, and on systems other than Unix.
    if (m_port.isOpen() && ioctl(static_cast<int>(m_port.handle()), FIONREAD, &n) == 0)
        return n;
#endif
    return 0;
}

int SerialLink::osBytesToSend() const
{
#ifdef Q_OS_UNIX
    // TIOCOUTQ gives the bytes still in the driver's output queue, with the same 0 cases as
    // osBytesWaiting.
    int n = 0;
    if (m_port.isOpen() && ioctl(static_cast<int>(m_port.handle()), TIOCOUTQ, &n) == 0)
        return n;
#endif
    return 0;
}
