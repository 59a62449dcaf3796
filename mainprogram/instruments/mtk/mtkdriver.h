#pragma once
// The conversation with an MTK logger over its port: "$PMTK" sentences with
// an NMEA checksum, answers as lines.
//
// download() asks for the firmware release and the log address in use, then
// reads the used sectors chunk by chunk ("$PMTK182,7,..."), each answer 2048
// bytes as hex text, asking a bad answer, or one for another chunk than the
// asked one, again up to three times. Only "$PMTK" lines with their right
// checksum answer; whenever the logger chatters NMEA ("$GP..."), its output
// is switched off, and every other line (other satellite systems' talkers,
// noise) is passed over. None of them is an answer, so a command still
// fails IdleMs after the last answer that moved it on. The operation
// context hears the sector count (a message), the chunk progress and
// "Error: Wrong sector" (the status) as they come.
//
// The driver sets the line it talks on: 57600 baud when it takes the port,
// the rate the user chose after that (useBaudRate), no flow control, DTR and
// RTS off.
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
    // The rate of the line until the user's choice is applied.
    static constexpr int StartBaudRate = 57600;
    // A command whose answer has not come (or stopped in the middle of a
    // line) for this long (device clock) has failed.
    static constexpr int IdleMs = 3000;
    // The erase takes its time.
    static constexpr int EraseIdleMs = 40000;

    explicit MtkDriver(DevicePort &port);
    MtkDriver(const MtkDriver &) = delete;
    MtkDriver &operator=(const MtkDriver &) = delete;

    DeviceConversation &conversation() { return m_conversation; }

    // The line at the rate the user chose (kept while the port is closed).
    void useBaudRate(int baud);
    int baudRate() const { return m_baud; }

    // The used log memory, every chunk of it as answered for its own
    // address. Errors: NoAnswer ("Datenübertragung Timeout": no answer for
    // IdleMs), Corrupt ("Error: bad data, download stopped": an answer
    // stayed bad or for another chunk), CableGone, Cancelled, Port (a send
    // failed).
    DeviceResult<MtkDownload> download(OperationContext &ctx);
    // Log format (MtkFormatBasic or MtkFormatWithSatellites) and interval:
    // the two sentences, then their two acknowledgements (their texts go to
    // the messages). Errors: Port (a send failed), NoAnswer (an
    // acknowledgement did not come within IdleMs), CableGone, Cancelled.
    DeviceStatus configure(OperationContext &ctx, uint32_t format, const QString &intervalSeconds);
    // Erases the log memory and waits for "Flash erase OK" (a message).
    DeviceStatus erase(OperationContext &ctx);
    // The default NMEA output again ("$PMTK314,-1"): the goodbye before the
    // port closes with the window.
    bool restoreOutput();

    // One sentence: body + "*" + checksum + CR LF.
    bool send(const QString &body);

private:
    // The next line of the logger's ("$PMTK...") before `until` (device
    // time), which the bytes of such a line on their way move on to
    // `idleMs` from their arrival; a whole acknowledgement goes to the
    // context's messages. Lines of other talkers are passed over, "$GP"
    // chatter switching the NMEA output off on the way.
    DeviceResult<QByteArray> nextAnswer(OperationContext &ctx, qint64 &until, int idleMs);
    // `idleMs` from now on the operation's clock.
    qint64 deadline(int idleMs) const;

    DevicePort &m_port;
    DeviceConversation m_conversation;
    QByteArray m_in;   // what came and was not taken as a line yet
    int m_baud = StartBaudRate;
};

// The message of an acknowledgement line ("$PMTK001,182,6,3" -> "Flash
// erase OK"); empty for any other line.
QString MtkAcknowledgementText(const QByteArray &line);
