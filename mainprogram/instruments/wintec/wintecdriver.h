#pragma once
// The conversation with a Wintec logger (WBT-201, WBT-202) over its port:
// "@AL" command lines ended by CR LF, answers as lines, the log memory in
// binary blocks between them.
//
// download() logs in ("@AL" until "LoginOK"; every NMEA sentence the logger
// streams is answered by another "@AL", the questions going on where they
// stand), asks for the model texts and the four memory addresses (all of it
// within LoginAndSizeMs), then reads the log in blocks of 4096
// bytes ("@AL,05,03," + address), each followed by its "@AL,CS," checksum
// line and, from a WBT201, "@AL,05,03" once it is ready for the next
// request. The context hears "TotalLogPoint", "nur ein Block", "jetzt kommt
// der letzte Block", each block's checksum and checksum errors as messages,
// the block progress, and the status line (cleared by every command,
// "Checksum Error " after a bad block).
//
// An answer, a line or a block that has not come (or stopped half-way) for
// IdleMs fails the command, and so does a block not whole by its transfer
// time plus IdleMs after its request. Only lines that begin "@AL" or hold "LoginOK"
// are the logger's: NMEA sentences it sends by itself, other talkers' and
// noise are no answer and do not lengthen that wait, and the sentences
// that fall between the bytes of a block are left out of it. The driver sets the line
// it talks on: 57600 baud, no flow control, DTR and RTS off.
//
//   WintecDriver wintec(port);
//   const DeviceResult<WintecDownload> got = wintec.download(ctx);
//   if (got && got->Plan.HasData()) decode(got->Data, got->Plan.RecordCount());
//   else if (!got && got.error().Kind == DeviceErrorKind::NoAnswer) ...   // "Datenübertragung Timeout"

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/operation.h"
#include "mainprogram/instruments/wintec/wintecmemory.h"

#include <QByteArray>
#include <QString>
#include <limits>

class DevicePort;

struct WintecDownload {
    QString Model;          // the answer to "@AL,07,01" ("WBT201")
    QString SecondText;     // the answer to "@AL,07,02"
    WintecLogPlan Plan;     // without data: nothing to read
    QByteArray Data;        // Plan.Total() bytes of records
    // Blocks whose checksum did not match; a model other than the WBT201
    // reads on, so the data may hold wrong bytes ("Checksum Error ").
    int BadBlocks = 0;
};

inline constexpr char WintecErasedText[] = "Alle Tracks im Gerät wurden gelöscht";
// The status after a block whose checksum did not match (and the error
// that stops a WBT201's download).
inline constexpr char WintecChecksumErrorText[] = "Checksum Error ";

// A WBT201 waits for its "@AL,05,03" before the next block and stops at a
// bad block; other models read on.
bool WintecIsWbt201(const QString &model);

class WintecDriver {
public:
    static constexpr int BaudRate = 57600;
    // A command whose answer has not come (or stopped in the middle) for
    // this long (device clock) has failed.
    static constexpr int IdleMs = 3000;
    // The login and the six questions for the model texts and the memory
    // addresses end within this (device clock), however busy the line: seven
    // commands, each given the idle time for its answer. A logger that goes
    // on streaming, and answers every "@AL" its sentences draw, keeps them
    // going no longer.
    static constexpr int LoginAndSizeMs = 7 * IdleMs;
    // The pause between the lines of the interval setting.
    static constexpr int ConfigPauseMs = 500;

    explicit WintecDriver(DevicePort &port);
    WintecDriver(const WintecDriver &) = delete;
    WintecDriver &operator=(const WintecDriver &) = delete;

    DeviceConversation &conversation() { return m_conversation; }

    // The log memory. Errors: NoAnswer ("Datenübertragung Timeout": silence
    // for IdleMs, the login and the questions not done by LoginAndSizeMs, or
    // a WBT201 that does not say it is ready), Corrupt ("'x'
    // is not a valid integer value" for an address that is no number,
    // "Checksum Error " when a WBT201's block was bad), CableGone, Cancelled,
    // Port (a send failed).
    DeviceResult<WintecDownload> download(OperationContext &ctx);
    // The recording interval: "@AL,06,01,3", "@AL,06,13," + seconds,
    // "@AL,06,02,0", half a second apart. Error Port when a send failed.
    DeviceStatus configure(OperationContext &ctx, int intervalSec);
    // Erases the log memory and waits for the logger's "@AL,05,06" (the
    // window says WintecErasedText). Errors as download().
    DeviceStatus erase(OperationContext &ctx);

    // One command line + CR LF; clears the status line.
    bool send(OperationContext &ctx, const QString &line);

private:
    // Hands what comes (an answer, part of one, or the logger's own
    // sentences) to `take`; Quiet once no answer came for IdleMs, or at
    // `latest` (device time).
    AnswerEnd collect(const std::function<AnswerPart(const QByteArray &)> &take,
                      qint64 latest = std::numeric_limits<qint64>::max());
    // An answer came now.
    void heard();
    // The next line: an answer, or a line of another talker's (its own
    // "$GP" sentences among them); NoAnswer at `latest` (device time).
    DeviceResult<QByteArray> nextLine(qint64 latest = std::numeric_limits<qint64>::max());
    // The next `size` bytes of a block, sentences among them left out.
    DeviceResult<QByteArray> readBlock(int size);
    DeviceError waitError(AnswerEnd end) const;

    DevicePort &m_port;
    DeviceConversation m_conversation;
    QByteArray m_in;              // what came and was not taken yet
    qint64 m_lastAnswer = 0;      // device time of the last answer (or send)
};
