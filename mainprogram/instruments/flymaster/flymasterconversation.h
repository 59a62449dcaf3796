#pragma once
// The conversation with a Flymaster instrument, shared by the SD window
// (serial port) and the B1 Nav window (D2XX port); no window in it.
//
// Both send the same sentences, wake the instrument the same way and judge,
// decode and answer every download packet with handlePacket. The SD window
// collects what comes as the line's events arrive and hands each complete
// packet to handlePacket; the B1 Nav window runs the reads below, which wait
// within the given bounds and end early on cancel().
//
//   DeviceConversation c(port);
//   FlymasterConversation fm(c);
//   fm.sendSentence(FlymasterIdentifySentence);
//   const QByteArray reply = fm.readReply(100, 3000, MaxBytes);   // ends with silence
//   FlymasterDownloadSteps steps;
//   steps.onDecoded = [&](const FlymasterDecodeResult &r) { ... memo ... };
//   const FlymasterDownloadEnd end = fm.download(session, 200, steps);

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/flymaster/flymasterprotocol.h"

#include <functional>

// Pause between the two wake-up line ends.
constexpr int FlymasterWakeUpPauseMs = 100;

enum class FlymasterDownloadEnd {
    Finished,      // the end packet came: the flight can be saved
    Interrupted,   // the instrument stopped (a read brought too little)
    Rejected,      // a faulty packet ended the download (answered with a resend)
    Cancelled,
};

// What a window shows of a download, step by step.
struct FlymasterDownloadSteps {
    // The id bytes of a packet came.
    std::function<void()> onIdBytes;
    // A packet was read whole (payload length n), before it is judged.
    std::function<void(int payload)> onPacket;
    // An accepted packet was decoded into the session.
    std::function<void(const FlymasterDecodeResult &)> onDecoded;
    // The bytes of the packet being read, for a diagnostic dump.
    QByteArray *packetBuffer = nullptr;
};

class FlymasterConversation {
public:
    explicit FlymasterConversation(DeviceConversation &conversation);

    DeviceConversation &conversation() const { return m_c; }

    // sentence + "*" + checksum + CR LF.
    bool sendSentence(const QString &sentence);
    // One answer byte (FlymasterAccept, FlymasterReject).
    bool sendAnswer(quint8 answer);
    // A sleeping instrument wakes on two bare CR LF, sent at its baud rate.
    void wakeUp();

    // Judges one packet; an accepted one is decoded into the session
    // (`decoded`) and answered with FlymasterAccept, a rejected one with
    // FlymasterReject; the end packet needs no answer.
    FlymasterPacketVerdict handlePacket(FlymasterSession &session, const QByteArray &packet,
                                        FlymasterDecodeResult &decoded);

    // A text reply read in pieces of at most `chunk` bytes, each piece within
    // `timeoutMs`, until a piece brings nothing or `limit` bytes came.
    QByteArray readReply(int chunk, int timeoutMs, int limit, const std::function<void(qint64)> &onPiece = {});
    // The next packet read in its parts (id bytes, length, the rest), each
    // within `timeoutMs`; shorter than its length when the instrument
    // stopped. The end packet is its two id bytes.
    QByteArray readPacket(int timeoutMs);
    // The packets of a download, each read, judged and answered, until the
    // end packet, a faulty packet, silence or cancel().
    FlymasterDownloadEnd download(FlymasterSession &session, int timeoutMs, const FlymasterDownloadSteps &steps);

private:
    DeviceConversation &m_c;
};
