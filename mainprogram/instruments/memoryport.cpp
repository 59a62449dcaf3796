/*
 * Simulates a serial line between two MemoryPort ends. write and send hand bytes to the partner's
 * arrive, which files them in m_due by their time on the device clock. settle moves the pieces
 * that are due into m_rx and the log, calls onReceived and queues one readyRead. Reads settle
 * first, so they see every piece due by now.
 */
#include "mainprogram/instruments/memoryport.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/lineerrors.h"

#include <algorithm>

namespace {

constexpr char NotConnectedText[] = "Not connected";

} // namespace

MemoryPort::MemoryPort(QObject *parent)
    : DevicePort(parent)
{
}

// Without this the partner would keep a dangling pointer, and its next write would reach a
// destroyed end.
MemoryPort::~MemoryPort()
{
    // The partner may have been joined to another end since.
    if (m_partner && m_partner->m_partner == this)
        m_partner->m_partner = nullptr;
}

void MemoryPort::join(MemoryPort &a, MemoryPort &b)
{
    a.m_partner = &b;
    b.m_partner = &a;
}

bool MemoryPort::open()
{
    // Nothing here clears m_cut, so after pullCable every open fails with this text.
    if (m_cut || !m_partner) {
        setErrorText(QString::fromLatin1(NotConnectedText));
        return false;
    }
    // The open error stays in force until it is set empty; a failed open does not clear it.
    if (!m_openError.isEmpty()) {
        setErrorText(m_openError);
        return false;
    }
    setErrorText(QString());
    m_open = true;
    return true;
}

void MemoryPort::close()
{
    m_open = false;
}

bool MemoryPort::write(const QByteArray &bytes)
{
    if (!m_open)
        return false;
    // Without a partner the bytes are dropped but the write still succeeds. They are due now, so
    // the partner settles them at once and its onReceived runs inside this write.
    if (m_partner)
        m_partner->arrive(bytes, deviceClock().nowMs());
    return true;
}

void MemoryPort::send(const QByteArray &bytes, int delayMs)
{
    // Unlike write, this needs no open sender, only an uncut line; a negative delay counts as
    // zero.
    if (m_partner && !m_cut)
        m_partner->arrive(bytes, deviceClock().nowMs() + qMax(delayMs, 0));
}

void MemoryPort::arrive(const QByteArray &bytes, qint64 dueMs)
{
    if (!m_open || bytes.isEmpty())
        return;
    // Equal times keep their order.
    const auto at = std::upper_bound(m_due.begin(), m_due.end(), dueMs,
                                     [](qint64 t, const auto &piece) { return t < piece.first; });
    m_due.insert(at, {dueMs, bytes});
    settle();
    // Bytes due later arrive by themselves once the clock gets there, as
    // they would on a line: readyRead follows without anybody asking.
    if (dueMs > deviceClock().nowMs())
        deviceClock().callAt(dueMs, this, [this] { settle(); });
}

void MemoryPort::settle()
{
    const qint64 now = deviceClock().nowMs();
    bool arrived = false;
    while (!m_due.empty() && m_due.front().first <= now) {
        // The piece is taken out and popped before onReceived runs, because the callback may
        // insert into m_due.
        const QByteArray bytes = std::move(m_due.front().second);
        m_due.pop_front();
        m_rx += bytes;
        m_log += bytes;
        arrived = true;
        // The answer of an instrument may come in here: it is due later or
        // lands behind these bytes.
        if (onReceived)
            onReceived(bytes);
    }
    if (arrived)
        notifyLater();
}

void MemoryPort::notifyLater()
{
    // Many arrivals before the event loop runs give a single readyRead. It is skipped when a read
    // has emptied m_rx in the meantime.
    if (m_notifyQueued)
        return;
    m_notifyQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_notifyQueued = false;
            if (!m_rx.isEmpty())
                emit readyRead();
        },
        Qt::QueuedConnection);
}

QByteArray MemoryPort::read(int maxCount)
{
    settle();
    return takeBytes(m_rx, maxCount);
}

int MemoryPort::bytesWaiting()
{
    settle();
    return static_cast<int>(m_rx.size());
}

void MemoryPort::purge()
{
    settle();
    m_rx.clear();
}

bool MemoryPort::setBaudRate(int baud)
{
    if (m_partner)
        m_partner->m_baud = baud;
    m_baud = baud;
    return true;
}

bool MemoryPort::setDtr(bool on)
{
    if (m_partner)
        m_partner->m_dtr = on;
    m_dtr = on;
    return true;
}

bool MemoryPort::setRts(bool on)
{
    if (m_partner)
        m_partner->m_rts = on;
    m_rts = on;
    return true;
}

void MemoryPort::pullCable()
{
    lose();
    if (m_partner)
        m_partner->lose();
}

// Only an end that was open reports the loss, and it does so later from the event loop.
void MemoryPort::lose()
{
    const bool wasOpen = m_open;
    m_cut = true;
    m_open = false;
    m_due.clear();
    setErrorText(QString::fromLatin1(NotConnectedText));
    if (!wasOpen)
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            emit lineError(CE_IOE);
            emit cableGone();
        },
        Qt::QueuedConnection);
}

MemoryPortPair::MemoryPortPair()
{
    // The instrument end opens after the join because open fails without a partner; the program
    // end stays closed.
    MemoryPort::join(program, instrument);
    instrument.open();
}
