#pragma once
// The conversation with a "$PMLR" instrument over its port: the MLR and
// Log_it! loggers, the SKYTRAXX variometer and the Renschler SOL and CoMo
// (pmlrprotocol.h holds the sentences, the records and the decoder).
//
// identify() asks for the identification and answers it with the end
// sentence; readOut() sends the read-out sentence for a line speed,
// switches the line and takes the record stream into the receiver of the
// read-out state until the end record or the record watchdog, then returns
// the line to 4800 baud and ends the communication. A Log_it! whose end
// record leaves records missing is asked again (the kept table takes the
// missing ones), at most MaxPasses times. What comes on the way is told
// through the events (every line, every record), so that a window can echo
// and log it:
//
//   PmlrReadOutState state;
//   PmlrDriver mlr(port, PmlrMlrTimings(), state);
//   const DeviceResult<PmlrIdentification> id = mlr.identify(ctx);
//   if (!id) ...                                   // NoAnswer, CableGone, Cancelled
//   const DeviceResult<PmlrReadOut> r = mlr.readOut(ctx, 38400);
//   if (r) fixes = DecodePmlrRecords(state.Receiver.Table, state.Receiver.MaxRecord, PmlrFlavour::Mlr, now).Fixes;
//
// The waypoint and airspace uploads send "$GPWPL" sentences with
// sendSentences(); the waypoint transfer window asks for the identification
// and the waypoint list with askIdentification() and readWaypoints(), whose
// answers go through the window's MlrAnswerReader (uploadsentences.h: the
// records between "DEBUT" and "FIN"), and resets the instrument with
// resetAndErase().

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/mlr/pmlrprotocol.h"
#include "mainprogram/instruments/operation.h"
#include "mainprogram/instruments/upload/uploadsentences.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class DevicePort;

// What differs between the windows' conversations: the flavour of the
// protocol, the line and the waits (on the operation's clock).
struct PmlrTimings {
    PmlrFlavour Flavour = PmlrFlavour::Mlr;
    // The read-out windows' line: DTR on for the MLR family, off for the
    // Renschler instruments (4800 baud, no flow control, RTS off for both).
    bool Dtr = true;
    // No identification after the identify sentence, or after the last
    // identification line that was not taken (lines of another kind are no
    // answer).
    int IdentifyWatchdogMs = 1500;
    // No record after the read-out sentence.
    int ReadOutWatchdogMs = 2000;
    // No record after the last one.
    int RecordWatchdogMs = 1500;
    // The read-out sentence leaves at the old speed before the line changes.
    int SpeedSwitchMs = 104;
    // Passes of a Log_it! read-out while its end record leaves records missing.
    int MaxPasses = 3;
};
PmlrTimings PmlrMlrTimings();
PmlrTimings PmlrRenschlerTimings();

// The line speed of the identification and between read-outs.
constexpr int PmlrIdentifySpeed = 4800;
// The instrument takes one "$GPWPL" sentence in this time.
constexpr int PmlrSentencePauseMs = 500;

// What the conversation keeps from one command to the next: the instrument
// identified last and the records of the read-out, kept after a read-out
// with gaps so that the next one fills them.
struct PmlrReadOutState {
    PmlrReceiver Receiver;
    PmlrKind Kind = PmlrKind::Mlr;
    QString ARecord;        // empty until an identification was accepted
    bool Complete = false;  // the last command ended as it should
};

// How a read-out ended (one that brought nothing is the error NoAnswer).
struct PmlrReadOut {
    bool Complete = false;   // an end record with nothing missing, or an empty record
    int RecordLines = 0;     // record lines of all passes
    int Passes = 0;
    bool Rest = false;       // part of a line waited when it ended
    bool CableGone = false;  // the line went away in the middle
};

// What comes on the way, as it comes.
struct PmlrEvents {
    // Every line the instrument sent (without its CR LF).
    std::function<void(const QByteArray &line)> Line;
    // A record line after its checks.
    std::function<void(const PmlrLineResult &record)> Record;
    // Bytes waiting after the last CR LF, after every read.
    std::function<void(qsizetype waiting)> Waiting;
    // A Log_it! pass begins again (pass 2, 3 ...).
    std::function<void(int pass)> Pass;
};

class PmlrDriver {
public:
    PmlrDriver(DevicePort &port, const PmlrTimings &timings, PmlrReadOutState &state);
    PmlrDriver(const PmlrDriver &) = delete;
    PmlrDriver &operator=(const PmlrDriver &) = delete;

    DeviceConversation &conversation() { return m_conversation; }
    const PmlrTimings &timings() const { return m_timings; }
    PmlrReadOutState &state() { return m_state; }
    PmlrEvents events;

    // The line of the read-out windows (speed, flow control, DTR and RTS),
    // set on the port the window hands over: a closed port keeps it for
    // its open. The uploads set their own speeds as they go.
    void prepareLine();
    // LF CR: wakes the instrument's line after the port opened.
    bool wakeUp();

    // The identification. The MLR flavour passes over a wrong checksum
    // unless it is "?:" and waits for the next identification line, the
    // Renschler one takes it. Accepted: the kind and the A record go into
    // the state and the end sentence follows. Lines that are no
    // identification (the instrument's NMEA output) do not stop the
    // watchdog. Errors: NoAnswer (no identification within
    // IdentifyWatchdogMs of the sentence or of the last identification line
    // passed over), CableGone, Cancelled, Port.
    DeviceResult<PmlrIdentification> identify(OperationContext &ctx);

    // A read-out at `baud` (the read-out sentences' speeds). It starts from an
    // empty table unless the last one left records missing or damaged. At its
    // end the line goes back to 4800 baud and the end sentence is sent, and
    // the table's range (MaxRecord) ends before the end record, or before the
    // highest record received when none came. A stop leaves the line at 4800
    // baud too. Errors: NoAnswer (no record and no part of one), Cancelled,
    // Port.
    DeviceResult<PmlrReadOut> readOut(OperationContext &ctx, int baud);

    // "Com Abbruch": 4800 baud and the end sentence.
    DeviceStatus abort();
    // The Log_it!'s track memory erased; refused for any other instrument.
    DeviceStatus eraseTrackMemory();

    // Sentences ("$GPWPL,...") each with its NMEA checksum and CR LF, at 4800
    // baud, each followed by the instrument's pause; `sent` after each with
    // the bytes sent so far. Errors: Port (the port refused, or went away,
    // also during a pause: the sentence before may have arrived only in
    // part), Cancelled (stops before the next sentence).
    DeviceStatus sendSentences(OperationContext &ctx, const QStringList &sentences,
                               const std::function<void(const QString &line, qint64 sentBytes)> &sent = {});

    // ---- The waypoint transfer window

    // Every piece of an answer: its bytes and what the reader made of them
    // (the end sentences it asked for are sent, and the line is back at
    // 4800 baud once the list ended).
    using AnswerPiece = std::function<void(const QByteArray &bytes, const MlrAnswerReader::Result &piece)>;
    // What came of all pieces of one command.
    struct Answer {
        qint64 Bytes = 0;
        bool Identified = false;
        bool DamagedIdentification = false;
        bool EndRecord = false;
        int CorruptRecords = 0;
    };
    // "$PMLR,26,01,01,0339" at 4800 baud; the answer ends with the
    // identification, which must come within `watchdogMs` of the sentence
    // (what the instrument sends besides, its NMEA output, does not hold
    // it). Errors: NoAnswer (no identification in time), Corrupt (none in
    // time, but one that came damaged), Port (the port refused the sentence
    // or went away), Cancelled.
    DeviceResult<Answer> askIdentification(OperationContext &ctx, MlrAnswerReader &reader, ReadBackTally &tally,
                                           int watchdogMs, const AnswerPiece &piece);
    // "$PMLR,24,02,0301,039B" at 4800 baud, then the list at 38400 baud until
    // its "FIN" or `idleMs` without a line of the list (sentences of the
    // instrument's own and other talkers' bytes do not count); the line goes
    // back to 4800 baud either way, also after a stop. Errors: Port,
    // CableGone, Cancelled.
    DeviceResult<Answer> readWaypoints(OperationContext &ctx, MlrAnswerReader &reader, ReadBackTally &tally,
                                       int idleMs, const AnswerPiece &piece);
    // "$PML4,": the instrument resets and erases its memory; the pauses
    // before and after it at 4800 baud. Errors: Port, CableGone (also when the
    // line went away in the pause after it), Cancelled.
    DeviceStatus resetAndErase(OperationContext &ctx);

private:
    // Feeds what came to `reader`; whether the answer moved on (a line of it
    // taken, or a record on its way), not only sentences and noise.
    bool takeAnswer(const QByteArray &bytes, MlrAnswerReader &reader, ReadBackTally &tally, Answer &all,
                    const AnswerPiece &piece);
    // The error of a command that could not go on: the stop, or the port.
    DeviceError failure() const;

    // Waits for bytes until `deadline` (device clock) and splits them into
    // lines: Done once some came.
    AnswerEnd fill(qint64 deadline);
    // A pause that ends early when the operation is stopped or the line
    // went away.
    void pause(int ms);
    // One sentence with CR LF; whether the port took it.
    bool sendSentence(const QByteArray &sentence);

    DevicePort &m_port;
    DeviceConversation m_conversation;
    PmlrTimings m_timings;
    PmlrReadOutState &m_state;
    PmlrSplitter m_split;
};
