#include "mainprogram/instruments/aircotec/topnavupload.h"

#include "mainprogram/flight/translation.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/upload/uploadsentences.h"
#include "platform/codepage.h"

using Translate::T;

XctWaypointUpload::XctWaypointUpload(DevicePort &port, UploadListener listener, int delayMs, QString section)
    : WaypointUpload(std::move(section), std::move(listener))
    , m_port(port)
    , m_c(port)
    , m_delayMs(delayMs)
    , m_pacer(m_c, WatchdogMs, AnswerLength, AnswerMs)
{
}

bool XctWaypointUpload::settle(OperationContext &, DeviceError &error)
{
    QByteArray answer;
    bool timedOut = false;
    if (!m_pacer.settle(answer, timedOut, error))
        return false;
    if (timedOut) {
        m_timedOut = true;
        m_out.panel(1, device() + QStringLiteral(" Timeout"));
    } else if (!answer.isEmpty()) {
        m_out.panel(3, QStringLiteral("rcv"));
        m_rxBytes += answer.size();
        m_out.panel(0, rtl::Decode(answer, rtl::CodePage::Cp1252));
        m_out.panel(1, UploadReceivedText(answer.size()));
        m_out.panel(3, XctAnswerOk(answer) ? QStringLiteral("Wpt OK") : QStringLiteral("Wpt Transfer error"));
    }
    return true;
}

DeviceStatus XctWaypointUpload::send(OperationContext &ctx, const std::vector<TWpt> &list)
{
    DeviceConversation::OperationScope scope(m_c, ctx);
    m_timedOut = false;
    if (list.empty())
        return {};
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    m_port.read();
    m_pacer.answered();
    m_port.setBaudRate(XctBaud);
    UploadPause(m_c, SettleMs);
    const int count = int(list.size());
    DeviceError error;
    for (int i = 1; i <= count; ++i) {
        announce(ctx, i, count);
        const QByteArray record = XctWaypointRecord(list[size_t(i - 1)]);
        // The record after the one that got no answer has gone; no further one.
        if (m_timedOut)
            return DeviceError{DeviceErrorKind::NoAnswer, QStringLiteral("***Abbruch wegen Timeout***")};
        if (!settle(ctx, error))
            return error;
        m_pacer.sent();
        if (!m_c.send(record))
            return UploadFailure(m_c, true);
        countSent(record.size());
        UploadPause(m_c, WritePauseMs);
        UploadPause(m_c, m_delayMs);
        if (m_c.cancelled())
            return CancelledError();
    }
    if (!settle(ctx, error))
        return error;
    if (m_timedOut)
        return DeviceError{DeviceErrorKind::NoAnswer, UploadTimeoutText()};
    return {};
}
