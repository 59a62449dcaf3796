/*
 * Sends a waypoint list to the XC-Trainer or TopNavigator. send() turns each TWpt into a record
 * with XctWaypointRecord and hands them to the TopNav driver, whose events announce each record,
 * count the bytes sent and pass each answer to show(). show() fills the panels and counts answers
 * without "OK", which send() turns into its error once no time-out came.
 */
#include "mainprogram/instruments/aircotec/topnavupload.h"

#include "mainprogram/flight/translation.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/upload/uploadsentences.h"
#include "platform/codepage.h"

using Translate::T;

QString XctUnconfirmedText(int count)
{
    return T(QStringLiteral("Wegpunkte ohne Bestätigung")) + QStringLiteral(": ") + QString::number(count);
}

XctWaypointUpload::XctWaypointUpload(DevicePort &port, UploadListener listener, int delayMs, QString section)
    : WaypointUpload(std::move(section), std::move(listener))
    , m_port(port)
    , m_xct(port)
    , m_delayMs(delayMs)
{
}

void XctWaypointUpload::show(const QByteArray &answer)
{
    // An empty answer is a run-out watchdog: no bytes counted, and not counted as unconfirmed.
    if (answer.isEmpty()) {
        m_out.panel(1, device() + QStringLiteral(" Timeout"));
        return;
    }
    m_out.panel(3, QStringLiteral("rcv"));
    m_rxBytes += answer.size();
    m_out.panel(0, rtl::Decode(answer, rtl::CodePage::Cp1252));
    m_out.panel(1, UploadReceivedText(answer.size()));
    const bool ok = XctAnswerOk(answer);
    if (!ok)
        ++m_unconfirmed;
    m_out.panel(3, ok ? QStringLiteral("Wpt OK") : QStringLiteral("Wpt Transfer error"));
}

DeviceStatus XctWaypointUpload::send(OperationContext &ctx, const std::vector<TWpt> &list)
{
    // An empty list succeeds without touching the port.
    if (list.empty())
        return {};
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    // Reset per send, so answers of an earlier send are not counted again.
    m_unconfirmed = 0;
    QList<QByteArray> records;
    for (const TWpt &w : list)
        records << XctWaypointRecord(w);
    TopNavUploadEvents events;
    events.record = [&](int i, int count) { announce(ctx, i, count); };
    events.sent = [this](qint64 bytes) { countSent(bytes); };
    events.answer = [this](const QByteArray &answer) { show(answer); };
    const DeviceResult<TopNavUploadResult> sent = m_xct.sendWaypointRecords(ctx, records, m_delayMs, events);
    if (!sent)
        return sent.error();
    // A time-out is the error even when unconfirmed answers came before it.
    if (sent->TimedOut)
        return DeviceError{DeviceErrorKind::NoAnswer, UploadTimeoutText()};
    // The panel shows an error only until the next answer: the end tells
    // how many the instrument did not take.
    if (m_unconfirmed > 0)
        return DeviceError{DeviceErrorKind::Refused, XctUnconfirmedText(m_unconfirmed)};
    return {};
}
