#pragma once
// The conversation with a Flymaster instrument over its port: "$PFM"
// sentences with an NMEA checksum at 57600 baud, text replies, and a flight
// download as binary packets that are answered one by one (accept or
// resend). One driver for both ways the instruments are reached:
//
// - FlymasterLine::Serial, the SD series on a serial port: the port stays
//   open; a text reply is taken once it has begun within its watchdog and
//   the line has been quiet; a download waits for every packet and asks
//   for a faulty or broken one again until the instrument falls silent.
// - FlymasterLine::D2xx, the B1 Nav behind its FTDI bridge: the instrument
//   is opened afresh for every sentence and closed once its answer is read;
//   every read is bounded by a driver time-out; a faulty packet ends the
//   download after its resend answer.
//
// The read-out operations (identify, listFlights, download) and those of
// the waypoint and airspace uploads each take an OperationContext: every
// wait ends within one wait slice after cancel(). The driver keeps what it
// learns of the instrument and the downloaded fixes (session()) until it is
// destroyed with its window.
//
//   FlymasterDriver fm(port, FlymasterLine::Serial);
//   const DeviceResult<FlymasterTextReply> id = fm.identify(ctx);
//   const DeviceResult<FlymasterTextReply> list = fm.listFlights(ctx);
//   const DeviceStatus got = fm.download(ctx, list->Lines[1]);
//   if (got) WriteFlymasterIgc(fm.session());

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/flymaster/flymasterprotocol.h"
#include "mainprogram/instruments/operation.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class DevicePort;

enum class FlymasterLine {
    Serial,   // SD series on a serial port
    D2xx,     // B1 Nav through the FTDI driver
};

// ---- Times (device clock)

// SD: a text reply must begin within this, and a download's first packet
// within the second; a reply is complete when the line has been quiet.
constexpr int FlymasterSdTextWatchdogMs = 500;
constexpr int FlymasterSdDownloadWatchdogMs = 600;
constexpr int FlymasterSdReplyQuietMs = 518;
// SD: silence inside a packet after which it is asked for again, and
// silence after an answer byte that ends the download.
constexpr int FlymasterSdPacketQuietMs = 86;
constexpr int FlymasterSdAnswerWatchdogMs = 3000;
// B1 Nav: driver read time-outs of packets, replies and the flight list.
constexpr int FlymasterB1ReadMs = 200;
constexpr int FlymasterB1ListReadMs = 3000;
constexpr int FlymasterB1WriteTimeoutMs = 100;
// Pause between the two wake-up line ends.
constexpr int FlymasterWakeUpPauseMs = 100;

// Uploads. SD: each sentence waits for the answer to the one before, at
// most this long; an answer is its first line of the instrument's, whole
// with its CR LF or cut 1 s after its first byte (other talkers' sentences
// before it are no answer); a waypoint list ends after 1 s of silence.
constexpr int FlymasterSdUploadWatchdogMs = 2000;
constexpr int FlymasterSdUploadAnswerMs = 1000;
constexpr int FlymasterSdListQuietMs = 1000;
constexpr int FlymasterUploadPauseMs = 100;
// B1 Nav: reads of an upload answer, and of the answer to a waypoint.
constexpr int FlymasterB1UploadReadMs = 500;
constexpr int FlymasterB1WaypointReadMs = 2000;
constexpr int FlymasterB1WaypointAnswerBytes = 33;

// What the lines of the instrument's waypoint list begin with.
inline constexpr char FlymasterWaypointListReply[] = "$PFMWPL";

// Texts of the ends of a download (the program's German).
inline constexpr char FlymasterNoDataText[] = "*** no data received ***";
inline constexpr char FlymasterInterruptedText[] = "Datenübertragung unterbrochen";
inline constexpr char FlymasterRejectedText[] = "Fehlerhaftes Paket, Datenübertragung abgebrochen";

// A text reply: what came and its lines (split at CR LF; text after the
// last CR LF is no line).
struct FlymasterTextReply {
    QByteArray Bytes;
    QStringList Lines;
    // The reply identified the instrument (identify()).
    bool Identified = false;
    // It came whole (FlymasterReplyWhole; a flight list as many lines as it
    // names). One that is not lacks something or holds what is not the
    // instrument's: the windows show it as such.
    bool Whole = false;
};

// What an upload sent and heard.
struct FlymasterUploadResult {
    int Sent = 0;                 // sentences sent
    QList<QByteArray> Answers;    // per sentence sent, what came back (empty: nothing)
    bool TimedOut = false;        // SD: an answer did not come in time
    bool Aborted = false;         // SD: the waypoints after a time-out were not sent
    // Every answer came whole (its first line a sentence of the instrument
    // whose checksum holds).
    bool Whole = false;
};

// What a window shows while an operation runs, besides the context's
// progress and messages.
struct FlymasterListener {
    // A sentence went out: sentence + "*" + checksum (the "Tx:" echo).
    std::function<void(const QString &text)> sent;
    // SD upload: the answer to a sentence as it came (empty: none in time).
    std::function<void(const QByteArray &answer)> answer;
    // B1 Nav: one identification attempt read this (empty: no answer).
    std::function<void(const QByteArray &reply)> identifyAttempt;
    // The block counter grew: a packet was read whole (its payload length)
    // or, SD, a broken one was asked for again (payload -1).
    std::function<void(int blocks, int payload)> block;
    // An accepted packet was decoded into the session.
    std::function<void(const FlymasterDecodeResult &decoded)> decoded;
};

class FlymasterDriver {
public:
    FlymasterDriver(DevicePort &port, FlymasterLine line);
    FlymasterDriver(const FlymasterDriver &) = delete;
    FlymasterDriver &operator=(const FlymasterDriver &) = delete;

    FlymasterLine line() const { return m_line; }
    DeviceConversation &conversation() { return m_c; }
    void setListener(FlymasterListener listener) { m_listener = std::move(listener); }

    // The instrument and the flight as far as they are known: the device
    // information of the last download, the device name of the last
    // identification and the fixes of the last download.
    FlymasterSession &session() { return m_session; }
    // The identification text kept from the last reply that identified.
    QString identification() const { return m_identification; }
    // Packets (and, SD, broken packets asked for again) of the last download.
    int blockCount() const { return m_blocks; }
    // Sentences of the last upload that went out whole, also when it failed.
    int sentencesSent() const { return m_sentencesSent; }
    // The bytes of the packet read last (for a diagnostic dump).
    QByteArray lastPacket() const { return m_packet; }

    // ---- Read-out

    // "$PFMSNP,". SD: the reply of one command. B1 Nav: up to three
    // attempts of fifty polls each until a reply comes, a wake-up after an
    // unanswered one. A whole reply that identifies sets identification()
    // and the session's device name.
    DeviceResult<FlymasterTextReply> identify(OperationContext &ctx);
    // "$PFMDNL,LST,": the flight list, one "$PFMLST" line per flight (B1
    // Nav: until 3 s of silence). Sentences that are not the instrument's
    // do not hold a reply open: it ends in its time after the last byte of
    // the instrument's.
    DeviceResult<FlymasterTextReply> listFlights(OperationContext &ctx);
    // Downloads the flight of a "$PFMLST" line into the session. Errors:
    // NoAnswer (FlymasterNoDataText: nothing came; FlymasterInterruptedText:
    // the instrument fell silent half-way, or SD, sent no packet it could
    // accept for FlymasterSdAnswerWatchdogMs), Corrupt (B1 Nav,
    // FlymasterRejectedText), CableGone (FlymasterInterruptedText),
    // Cancelled, Port.
    DeviceStatus download(OperationContext &ctx, const QString &listLine);

    // ---- Uploads

    // "$PFMSNP," and its answer (SD: the answer collected as the upload
    // collects one; B1 Nav: one read).
    DeviceResult<FlymasterTextReply> askIdentity(OperationContext &ctx);
    // B1 Nav, the search of the upload window: up to `tries` identifications
    // until one is answered whole, a wake-up after each unanswered one. The
    // last answer (empty when none came; not Whole when it came spoiled).
    DeviceResult<FlymasterTextReply> identifyWaking(OperationContext &ctx, int tries);
    // "$PFMWPR" sentences one by one, progress per sentence. SD: a
    // sentence whose answer did not come ends the send before the next one
    // (Aborted). B1 Nav: each answer is read; an instrument that cannot be
    // opened ends the send (Port).
    DeviceResult<FlymasterUploadResult> sendWaypoints(OperationContext &ctx, const QStringList &sentences);
    // "$PFMWPL,": the waypoint list as it came, until the instrument is
    // silent.
    DeviceResult<FlymasterTextReply> readWaypoints(OperationContext &ctx);
    // SD: the "$PFMCT" sentences of one airspace, each after the answer to
    // the one before or its time-out (the sequence always completes). The
    // B1 Nav takes no airspace: Refused.
    DeviceResult<FlymasterUploadResult> sendAirspace(OperationContext &ctx, const QStringList &sentences);

    // ---- Single steps (the upload windows' own sequences use them)

    // B1 Nav: closes, opens the instrument, sets 57600 baud and purges both
    // buffers; SD: sets 57600 baud. False when the port did not open
    // (openError()).
    bool openForSentence();
    // "Error: <reason> @SendFlymaster" of the last open that failed.
    QString openError() const { return m_openError; }
    // sentence + "*" + checksum + CR LF; false when not all bytes went.
    bool sendSentence(const QString &sentence);
    // One answer byte (FlymasterAccept, FlymasterReject).
    bool sendAnswer(quint8 answer);
    // A sleeping instrument wakes on two bare CR LF, sent at 57600 baud
    // (only while the port is open; a stop ends it between the two).
    void wakeUp();
    // A text reply read in pieces of at most `chunk` bytes, each within
    // `timeoutMs`, until a piece brings nothing, nothing of the
    // instrument's came for `timeoutMs` or `limit` bytes came; `onPiece`
    // hears the bytes read so far after each piece.
    QByteArray readReply(int chunk, int timeoutMs, int limit, const std::function<void(qint64)> &onPiece = {});
    // B1 Nav: closes the instrument after its answer (SD: nothing).
    void finishSentence();

private:
    // SD: the line it needs (57600 baud, 8N1, no flow control, DTR and RTS
    // off), set on the port when the driver is made and when it opens the
    // port; every sentence sets the speed again. The B1 Nav takes its speed
    // each time it is opened.
    void applyLine();
    // B1 Nav: the instrument opened afresh and the sentence written; a
    // failure is told as the status (the read that follows finds nothing).
    // Whether the sentence went.
    bool sendTold(OperationContext &ctx, const QString &sentence);
    // The sentence on an open port, or a Port error.
    DeviceStatus sendOrFail(const QString &sentence);
    // SD: the reply begins within `watchdogMs` and ends when nothing of
    // the instrument's came for `quietMs`.
    QByteArray collectReply(int watchdogMs, int quietMs);
    // What has come within `timeoutMs` (at least one byte), and whatever
    // follows at once.
    QByteArray readSome(int timeoutMs);
    // The pause after an upload's sentence; it ends at a stop.
    void uploadPause();
    // SD: an upload answer (watchdog from `sentAtMs`): the instrument's
    // first line, empty when none began in time.
    QByteArray sdUploadAnswer(qint64 sentAtMs);
    DeviceResult<FlymasterTextReply> textCommand(OperationContext &ctx, const char *sentence,
                                                 const std::function<bool(const QByteArray &)> &whole);
    DeviceResult<FlymasterTextReply> identifyB1(OperationContext &ctx);
    DeviceStatus downloadSd(OperationContext &ctx);
    DeviceStatus downloadB1(OperationContext &ctx);
    // The packet in `packet` judged, decoded and answered.
    FlymasterPacketVerdict judge(const QByteArray &packet);
    void countBlock(int payload);
    DeviceError endOfRead(const char *silentText) const;
    DeviceResult<FlymasterUploadResult> sendSdSentences(OperationContext &ctx, const QStringList &sentences,
                                                        bool abortOnTimeout, bool pauseAfterFirst);

    DevicePort &m_port;
    FlymasterLine m_line;
    DeviceConversation m_c;
    FlymasterListener m_listener;
    FlymasterSession m_session;
    QString m_identification;
    QString m_openError;
    int m_blocks = 0;
    int m_sentencesSent = 0;
    QByteArray m_packet;
};
