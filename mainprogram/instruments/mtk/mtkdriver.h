#pragma once
// The conversation with an MTK logger over its port: "$PMTK" sentences with
// an NMEA checksum, answers as lines.
//
// download() asks for the firmware release and the log address in use, then
// reads the used sectors chunk by chunk ("$PMTK182,7,..."), each answer 2048
// bytes as hex text, asking a bad chunk again up to three times. Whenever
// the logger chatters NMEA ("$GP..."), its output is switched off and the
// answers are waited for further. The operation context hears the sector
// count (a message), the chunk progress and "Error: Wrong sector" (the
// status) as they come.
//
//   MtkDriver mtk(port);
//   const DeviceResult<MtkDownload> got = mtk.download(ctx);
//   if (got) decode(got->RawLog);
//   else if (got.error().Kind == DeviceErrorKind::NoAnswer) ...   // "Datenübertragung Timeout"

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/operation.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

class DevicePort;

struct MtkDownload {
    QString FirmwareRelease = QStringLiteral("MTK");
    int SectorCount = 0;
    QByteArray RawLog;   // SectorCount * 65536 bytes
};

class MtkDriver {
public:
    // A command that got no answer for this long (device clock) has failed.
    static constexpr int IdleMs = 3000;
    // The erase takes its time.
    static constexpr int EraseIdleMs = 40000;

    explicit MtkDriver(DevicePort &port);
    MtkDriver(const MtkDriver &) = delete;
    MtkDriver &operator=(const MtkDriver &) = delete;

    DeviceConversation &conversation() { return m_conversation; }

    // The used log memory. Errors: NoAnswer (silence for IdleMs), Corrupt
    // ("Error: bad data, download stopped": a chunk stayed bad), CableGone,
    // Cancelled, Port (a send failed).
    DeviceResult<MtkDownload> download(OperationContext &ctx);
    // Log format (MtkFormatBasic or MtkFormatWithSatellites) and interval:
    // the two sentences, no wait for their acknowledgement (which the next
    // command's reception shows). Error Port when a send failed.
    DeviceStatus configure(OperationContext &ctx, uint32_t format, const QString &intervalSeconds);
    // Erases the log memory and waits for "Flash erase OK" (a message).
    DeviceStatus erase(OperationContext &ctx);
    // The default NMEA output again ("$PMTK314,-1"), sent when the port
    // closes with the window.
    bool restoreOutput();

    // One sentence: body + "*" + checksum + CR LF.
    bool send(const QString &body);

private:
    // The next line; an acknowledgement line goes to the context's messages
    // and chatter switches the NMEA output off on the way.
    DeviceResult<QByteArray> nextLine(OperationContext &ctx, int idleMs);

    DevicePort &m_port;
    DeviceConversation m_conversation;
};

// The message of an acknowledgement line ("$PMTK001,182,6,3" -> "Flash
// erase OK"); empty for any other line.
QString MtkAcknowledgementText(const QByteArray &line);
