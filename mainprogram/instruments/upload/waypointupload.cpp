/*
 * The parts every instrument upload shares: translated memo and panel texts, turning a cancel or a
 * port failure into a DeviceError, pacing instruments that answer each record, and the defaults of
 * WaypointUpload. UploadFailure looks at the cancel before the port, so a closed window reports
 * Cancelled even when the port failed too. AnswerPacer works in pairs: sent() starts a record's
 * watchdog, and settle() waits on that watchdog and then collects the answer. The base class
 * refuses identify, readBack and erase, and its prepare succeeds without doing anything, so a
 * family overrides only what its instrument offers.
 */
#include "mainprogram/instruments/upload/waypointupload.h"

#include "mainprogram/flight/translation.h"
#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/deviceport.h"

using Translate::T;

QString UploadNoAnswerText(const QString &device)
{
    return device + u' ' + T(QStringLiteral("antwortet nicht")) + u'!';
}

QString UploadTimeoutText()
{
    return QStringLiteral("***") + T(QStringLiteral("Abbruch wegen Timeout")) + QStringLiteral("***");
}

QString UploadDoneText()
{
    return QStringLiteral("***") + T(QStringLiteral("Fertig")) + QStringLiteral("***");
}

QString UploadTransferErrorText()
{
    return T(QStringLiteral("Übertragungsfehler")) + QLatin1Char('!');
}

QString UploadSentText(qint64 bytes)
{
    return T(QStringLiteral("Bytes gesendet")) + QStringLiteral(": ") + QString::number(bytes);
}

QString UploadBufferText(qint64 bytes)
{
    return T(QStringLiteral("Bytes im Puffer")) + QStringLiteral(": ") + QString::number(bytes);
}

QString UploadReceivedText(qint64 bytes)
{
    return T(QStringLiteral("Bytes empfangen")) + QStringLiteral(": ") + QString::number(bytes);
}

DeviceError UploadPortError(const DevicePort &port, bool wasOpen)
{
    // A port that was not open says nothing about this command: the window
    // names the port as not available.
    if (!wasOpen)
        return {DeviceErrorKind::Port, QString()};
    // The port was open before, so if it is closed now it went away during the operation
    // (CableGone); if it is still open, it refused the bytes (Port); both carry the port's reason.
    const DeviceErrorKind kind = port.isOpen() ? DeviceErrorKind::Port : DeviceErrorKind::CableGone;
    return {kind, port.errorText()};
}

DeviceError UploadFailure(const DeviceConversation &conversation, bool wasOpen)
{
    if (conversation.cancelled())
        return CancelledError();
    return UploadPortError(conversation.port(), wasOpen);
}

// ---- AnswerPacer

AnswerPacer::AnswerPacer(DeviceConversation &conversation, int watchdogMs, int answerLength, int answerMs)
    : m_c(conversation)
    , m_watchdogMs(watchdogMs)
    , m_answerLength(answerLength)
    , m_answerMs(answerMs)
{
}

void AnswerPacer::sent()
{
    m_waiting = true;
    m_deadline = m_c.clock().nowMs() + m_watchdogMs;
}

bool AnswerPacer::settle(QByteArray &answer, bool &timedOut, DeviceError &error)
{
    answer.clear();
    timedOut = false;
    // With no record outstanding there is no wait: the answer stays empty and timedOut stays
    // false.
    if (!m_waiting)
        return true;
    DevicePort &port = m_c.port();
    const auto stop = [this] { return m_c.cancelled(); };
    // An answer that came during a pause counts whatever the time: it was
    // there before the watchdog could have been looked at.
    if (port.bytesWaiting() == 0) {
        // Only the first byte is waited for, and only for what is left of the watchdog; for
        // example, with sent() at 1000 ms, a 3000 ms watchdog and settle() at 2500 ms, the wait is
        // at most 1500 ms.
        const qint64 left = m_deadline - m_c.clock().nowMs();
        if (left > 0 && port.isOpen() && !stop())
            port.waitForBytes(m_c.clock(), 1, int(left), stop);
    }
    if (port.bytesWaiting() > 0 && !stop()) {
        // Once a byte is there, the wait is for the full answer length or answerMs more; whatever
        // has come by then is taken, even if it is shorter.
        port.waitForBytes(m_c.clock(), m_answerLength, m_answerMs, stop);
        answer = m_c.readUpTo(port.bytesWaiting(), 0);
    }
    // Cleared before the failure checks, so a failed settle leaves no stale wait for the next
    // call.
    m_waiting = false;
    // An empty answer from a closed port means a lost port, not a timeout; wasOpen is passed as
    // true, so the error is CableGone with the port's reason.
    if (stop() || (answer.isEmpty() && !port.isOpen())) {
        error = UploadFailure(m_c, true);
        return false;
    }
    // The port is open and nothing came before the watchdog ran out; the caller decides what a
    // missing answer means.
    timedOut = answer.isEmpty();
    return true;
}

// ---- WaypointUpload

WaypointUpload::WaypointUpload(QString device, UploadListener listener)
    : m_out(std::move(listener))
    , m_device(std::move(device))
{
}

WaypointUpload::~WaypointUpload() = default;

DeviceStatus WaypointUpload::identify(OperationContext &)
{
    return unsupported();
}

DeviceResult<ReadBackTally> WaypointUpload::readBack(OperationContext &)
{
    return unsupported();
}

DeviceStatus WaypointUpload::erase(OperationContext &)
{
    return unsupported();
}

DeviceStatus WaypointUpload::prepare(OperationContext &)
{
    return {};
}

void WaypointUpload::announce(OperationContext &ctx, int i, int count, bool keepMemo) const
{
    if (!keepMemo)
        m_out.clearMemo();
    ctx.message(announceLine(i, count));
    ctx.progress(i, count);
}

QString WaypointUpload::announceLine(qint64 i, qint64 count)
{
    return T(QStringLiteral("Sende WPT")) + u' ' + QString::number(i) + u' ' + T(QStringLiteral("von")) + u' '
           + QString::number(count);
}

void WaypointUpload::countSent(qint64 bytes)
{
    // Nothing in this class resets m_txBytes, so panel 0 shows a running total.
    m_txBytes += bytes;
    m_out.panel(0, UploadSentText(m_txBytes));
}

DeviceError WaypointUpload::noAnswer() const
{
    return {DeviceErrorKind::NoAnswer, UploadNoAnswerText(m_device)};
}

DeviceError WaypointUpload::unsupported()
{
    // The text is empty, so the window adds no line of its own for an operation the family lacks.
    return {DeviceErrorKind::Refused, QString()};
}
