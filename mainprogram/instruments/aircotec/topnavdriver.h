#pragma once
// The conversation with an aircotec TopNavigator or XC-Trainer over its
// port. The host sends nothing: the pilot starts the transfer on the
// instrument, and once its first bytes wait in the port, receive() takes
// the transfer until no byte of it came for a quarter of a second and
// decodes it (topnavprotocol.h). Sentences of the instrument's own NMEA
// output (lines that begin with "$") are no part of a transfer: they are
// left out of it and do not hold the reception.
// What stays after the transfer's last CR LF is kept for the next one,
// whose "@" search drops it.
//
//   TopNavDriver topNav(port);
//   topNav.prepareLine();                  // the read-out window's line
//   topNav.setSpeed(57600);
//   connect(&port, &DevicePort::readyRead, ... [&] {
//       const DeviceResult<TopNavReceived> r = topNav.receive(ctx, showBytes);
//       if (r) show(r->Transfer);
//   });
//
// The waypoint upload of the XC-Trainer and TopNavigator goes the other
// way: sendWaypointRecords() writes 31-byte records at 9600 baud, each after
// the "OK" to the one before or its watchdog; after a record without an
// answer one more goes out, then the send ends (Aborted).

#include "mainprogram/instruments/aircotec/topnavprotocol.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/operation.h"
#include "mainprogram/instruments/unrelatedsentences.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <optional>

class DevicePort;

// The quiet time that ends a transfer (0.000003 day).
constexpr int TopNavQuietMs = 259;
// The read-out window's speed until the chosen one is set.
constexpr int TopNavListenBaud = 4800;

// The waypoint upload (uploadsentences.h: XctWaypointRecord).
constexpr int TopNavUploadBaud = 9600;
constexpr int TopNavUploadSettleMs = 20;
constexpr int TopNavUploadWritePauseMs = 30;
constexpr int TopNavUploadWatchdogMs = 1000;
// An answer is complete with this many bytes, or this long after its first.
constexpr int TopNavUploadAnswerLength = 7;
constexpr int TopNavUploadAnswerMs = 1000;

struct TopNavUploadResult {
    int Sent = 0;            // records written
    bool TimedOut = false;   // an answer did not come in time
    bool Aborted = false;    // the records after the one past it were not sent
};

// What the upload shows as it goes.
struct TopNavUploadEvents {
    // Record i of count is taken up (1-based).
    std::function<void(int i, int count)> record;
    // A record went out (its bytes).
    std::function<void(qint64 bytes)> sent;
    // The answer to a record as it came; empty: its watchdog ran out.
    std::function<void(const QByteArray &answer)> answer;
};

struct TopNavReceived {
    QByteArray Raw;            // the receive buffer as it was decoded
    TopNavTransfer Transfer;
    bool CableGone = false;    // the line went away before it fell quiet

    // The whole transfer came, without a fault: else the list holds what
    // came, and the window says that it is not the whole track.
    bool Whole() const { return !CableGone && Transfer.Whole(); }
};

class TopNavDriver {
public:
    explicit TopNavDriver(DevicePort &port);
    TopNavDriver(const TopNavDriver &) = delete;
    TopNavDriver &operator=(const TopNavDriver &) = delete;

    DeviceConversation &conversation() { return m_conversation; }

    // The line of the read-out window (4800 baud until the speed is chosen,
    // no flow control, DTR on, RTS off), set on the port the window hands
    // over; a closed port keeps it for its open.
    void prepareLine();
    // The line speed of the transfer (19200 or 57600).
    bool setSpeed(int baud);

    // Takes the transfer until the line is quiet; `received` hears every
    // piece as it came with the length of the receive buffer so far. `nowUtc`: the
    // present moment for the fixes' times (the clock's when not given).
    // Errors: NoAnswer (not one byte of a transfer came; what came is
    // dropped), Cancelled.
    DeviceResult<TopNavReceived> receive(OperationContext &ctx,
                                         const std::function<void(const QByteArray &chunk, qint64 buffered)> &received,
                                         std::optional<rtl::TDateTime> nowUtc = std::nullopt);

    // The records, each `delayMs` apart besides the write pause ("XCT
    // Delay"). Errors: Port, CableGone (the port refused or went away),
    // Cancelled.
    DeviceResult<TopNavUploadResult> sendWaypointRecords(OperationContext &ctx, const QList<QByteArray> &records,
                                                         int delayMs, const TopNavUploadEvents &events);

    // What waits for the next transfer.
    const QByteArray &buffer() const { return m_buffer; }

private:
    DevicePort &m_port;
    DeviceConversation m_conversation;
    QByteArray m_buffer;
    // A line that begins with "$" is a sentence, no part of the transfer.
    UnrelatedLines m_sentences;
};
