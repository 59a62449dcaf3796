/*
 * Writes one entry per quiet period and lets the logger's answers set the pace. start sends the
 * first entry through nextByte and arms the timer; each readyRead gathers answer bytes and
 * restarts the timer; when the timer fires, quiet reports the answer, calls onQuiet, then sends
 * the next entry or finishes. m_running gates both handlers, so bytes arriving after stop are read
 * and dropped. VolLogOpenSetLink prepares the link the settings and declaration windows send
 * through.
 */
#include "mainprogram/varios/vollogger/vollogsetsender.h"

#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/devicekeys.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/instruments/seriallink.h"
#include "mainprogram/flight/settingskeys/vollog.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/codepage.h"

VolLogSetSender::VolLogSetSender(DevicePort &port, int quietMs, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_quietMs(quietMs)
{
    m_timer = new DeviceTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(quietMs);
    connect(m_timer, &DeviceTimer::timeout, this, guarded(this, &VolLogSetSender::quiet));
    connect(&m_port, &DevicePort::readyRead, this, guarded(this, &VolLogSetSender::received));
}

VolLogSetSender::~VolLogSetSender() = default;

void VolLogSetSender::start(std::vector<VolLogSetEntry> entries)
{
    m_entries = std::move(entries);
    m_next = 0;
    m_answer.clear();
    m_running = !m_entries.empty();
    if (m_running)
        nextByte();
}

void VolLogSetSender::stop()
{
    m_running = false;
    m_timer->stop();
}

void VolLogSetSender::nextByte()
{
    // The entry is copied before m_next advances, so m_next then equals the number sent, which
    // sent() and onQuiet report; start and quiet only get here while an entry is left.
    const VolLogSetEntry entry = m_entries[size_t(m_next)];
    ++m_next;
    // A refused write stops the sender before onFailed runs, so no quiet period fires for a
    // sentence that never went out.
    if (!m_port.write(VolLogSetSentence(entry))) {
        stop();
        if (onFailed)
            onFailed(m_port.errorText());
        return;
    }
    m_timer->start(m_quietMs);
}

void VolLogSetSender::received()
{
    // The bytes are read even when not running, so a late answer is taken off the port and not
    // counted with the next sentence.
    const QByteArray bytes = m_port.read();
    if (!m_running)
        return;
    // The quiet time counts from the last byte: with 100 ms quiet, a logger that answers every 50
    // ms keeps the next sentence waiting until it stops.
    m_timer->stop();
    m_answer += bytes;
    if (onStatus)
        onStatus(QString::fromUtf8(BytesSentPrefix) + QString::number(m_answer.size()));
    m_timer->start(m_quietMs);
}

void VolLogSetSender::quiet()
{
    if (!m_running)
        return;
    // An answer that came without a readyRead yet counts as well.
    if (m_port.isOpen())
        m_answer += m_port.read();
    const QString text = m_answer.isEmpty() ? QString::fromLatin1(NoAnswerText)
                                            : QString::fromLatin1(AnswerPrefix) + rtl::Decode(m_answer);
    m_answer.clear();
    m_timer->stop();
    if (onStatus)
        onStatus(text);
    if (onQuiet)
        onQuiet(m_next);
    // A callback may have called stop; then nothing more is sent and onFinished does not run.
    if (!m_running)
        return;
    if (m_next < count()) {
        nextByte();
    } else {
        m_running = false;
        if (onFinished)
            onFinished();
    }
}

bool VolLogOpenSetLink(SerialLink &link)
{
    if (link.isOpen())
        return true;
    link.setPortNumber(settingsObjects().SettingsIni.ReadInteger(QString::fromLatin1(SettingsKeys::VolLog::Section),
                                                                 QString::fromLatin1(SettingsKeys::Device::COM_Port), 1));
    link.setBaudRate(VolLogCommandBaud);
    link.setFlowControl(SerialLink::FlowControl::None);
    return link.open();
}
