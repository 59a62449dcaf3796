#pragma once
// The conversation with a VolLogger over its port (vollogprotocol.h holds
// the commands and the memory tables, vollogevaluation.h what the answers
// hold).
//
// The driver sets the line it needs: 4800 baud, no flow control, DTR and RTS
// off; a download switches to its speed and back. command() sends one
// "$PVLG" command at 4800 baud (a download or a memory dump switches the
// line to the answer's speed 200 ms later), waits for the first byte of the
// answer within the command's watchdog, takes the answer until the line has
// been quiet for half a second and returns the line to 4800 baud. "Logger
// on" and "off" wait for nothing (switchLogger); their answer comes when it
// comes, and receive() takes it, as it takes whatever the logger sends
// between commands. writeMemory() writes a table of settings-memory bytes,
// one sentence per quiet period, so that a logger that answers sets the pace
// and a silent one still gets every sentence:
//
//   VolLoggerDriver vlg(port);
//   const DeviceResult<VolLogAnswer> status = vlg.command(ctx, VolLogCmd::Status, 0, VolLogStatusWatchdogMs);
//   if (!status) ...                                    // NoAnswer: "VolLogger antwortet nicht"
//   if (!status->Complete) ...                          // cut short: say so, sign nothing as whole
//   vlg.writeMemory(ctx, VolLogSettingsTable(values), VolLogSettingsQuietMs);

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/operation.h"
#include "mainprogram/instruments/vollogger/vollogprotocol.h"

#include <QByteArray>
#include <functional>
#include <vector>

class DevicePort;

// The watchdogs of the commands: the answer's first byte comes within them.
// "Logger on" and "off" have none.
constexpr int VolLogStatusWatchdogMs = 3500;
constexpr int VolLogTracksWatchdogMs = 1500;
constexpr int VolLogHexWatchdogMs = 3500;
constexpr int VolLogEraseWatchdogMs = 1000;
// An answer is complete when no byte came for this long (6.0E-6 days).
constexpr int VolLogQuietMs = 518;

// The quiet period after each settings-memory sentence.
constexpr int VolLogSettingsQuietMs = 100;
constexpr int VolLogDeclarationQuietMs = 75;

inline constexpr char VolLogNoAnswerText[] = "VolLogger antwortet nicht";
inline constexpr char VolLogAnswerPrefix[] = "Antwort von VolLogger: ";
inline constexpr char VolLogBytesSentPrefix[] = "Bytes übertragen: ";

// What came in answer: the bytes as they came, and whether the answer ended
// as answers end, with the line quiet. It did not when the line went away in
// the middle (cable pulled) or when other talkers' sentences went on after
// the logger had stopped (Cut); then it may lack its end. A track download
// whose lines tell of a missing end (VolLogTracksEnded: a line without its
// CR LF, a track of a logger that signs them without its G record) lacks
// its end too.
struct VolLogAnswer {
    QByteArray Bytes;
    bool Complete = true;
    // The line went away or others talked on: the answer stops at its last
    // byte, however its lines end.
    bool Cut = false;
};

class VolLoggerDriver {
public:
    explicit VolLoggerDriver(DevicePort &port);
    VolLoggerDriver(const VolLoggerDriver &) = delete;
    VolLoggerDriver &operator=(const VolLoggerDriver &) = delete;

    DeviceConversation &conversation() { return m_conversation; }

    // LF CR: wakes the logger's line after the port opened.
    bool wakeUp();

    // "$PVLG,ON" or "$PVLG,OFF"; the answer is not waited for. Errors: Port.
    DeviceStatus switchLogger(OperationContext &ctx, bool on);

    // The command and its answer; `received` hears every piece with the
    // bytes of the answer so far. The speed index counts for Tracks and Hex.
    // Errors: NoAnswer (no byte of an answer within `watchdogMs`),
    // CableGone (the line went away before any), Cancelled, Port.
    DeviceResult<VolLogAnswer> command(OperationContext &ctx, VolLogCmd command, int speedIndex, int watchdogMs,
                                       const std::function<void(const QByteArray &chunk, qint64 total)> &received = {});

    // What the logger sends unasked (the answer to "on" or "off"): what
    // waits and what follows until the line is quiet. Errors: NoAnswer
    // (nothing of an answer came within the quiet time), CableGone,
    // Cancelled.
    DeviceResult<VolLogAnswer> receive(OperationContext &ctx,
                                       const std::function<void(const QByteArray &chunk, qint64 total)> &received = {});

    // The entries one "$PVLG,SET" sentence each, the next one once no answer
    // byte came for `quietMs` (other talkers' sentences are none). The context hears "Bytes übertragen: n" while
    // an answer comes, "Antwort von VolLogger: ..." or "VolLogger antwortet
    // nicht" after each quiet period (status), and the entries sent
    // (progress). Errors: Port (a sentence was refused, or the cable went
    // away after it), Cancelled (before the next sentence).
    DeviceStatus writeMemory(OperationContext &ctx, const std::vector<VolLogSetEntry> &entries, int quietMs);

private:
    // Takes the answer: its first byte by `firstByteBy` (device-clock time),
    // then until no byte of it came for longer than `quietMs`.
    // Within an OperationScope: its clock is the conversation's.
    DeviceResult<VolLogAnswer> takeAnswer(qint64 firstByteBy, int quietMs,
                                          const std::function<void(const QByteArray &, qint64)> &received);

    DevicePort &m_port;
    DeviceConversation m_conversation;
};
