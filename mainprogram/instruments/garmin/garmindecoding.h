#pragma once
// The read-out's decoding of what the Garmin driver's identify() and
// transfer() hand on (garminrecords.h). The decoder's state (product,
// protocol capabilities, counters, the track log) stays from one operation
// to the next. Over USB the packets after a records packet are kept and
// decoded together at the transfer's end, all but the last ones quietly: a
// memo line for each would hold the transfer up.
//
//   gps.decoding().beginTransfer(GarminCommandTransferTracks);
//   gps.transfer(ctx, GarminCommandTransferTracks, gps.decodingInput(view));
//   list(gps.decoding().decoder().Points);

#include "mainprogram/instruments/garmin/garminrecords.h"

#include <QByteArray>
#include <QList>
#include <functional>

// Kept packets are told every this many, as they come and as they are
// decoded; this many at the end are decoded aloud.
inline constexpr int GarminDecodingProgressEvery = 10;
inline constexpr int GarminDecodingShownAtEnd = 50;

// What a window hears of the decoding; each may be left empty.
struct GarminDecodingView {
    // The window shows the link traffic: the decoder says a little more.
    bool LinkShown = false;
    // The decoder's lines (none while kept packets are decoded quietly).
    GarminMemo Memo;
    // After each record decoded: what the window does about it.
    std::function<void(quint8 id, const GarminRecordEffects &effects)> Decoded;
    // The GPS's ACK or NAK of a packet of the program (serial link).
    std::function<void(bool ack, quint8 forId)> Answer;
    // USB: the packets kept so far, then those decoded so far at the end.
    std::function<void(int count)> Progress;
    // USB: before (true) and after (false) the kept packets are decoded.
    std::function<void(bool begins)> Converting;
};

class GarminDecoding {
public:
    const GarminDecoder &decoder() const { return m_decoder; }

    // A new session (the window shown again): the track header state as at
    // start, nothing kept.
    void restart();
    // The protocol capabilities unknown again (another link).
    void forgetProtocols();
    // Before the GPS type is read: no track record type until the protocol
    // array names one.
    void beginIdentify();
    // Before a transfer: what the command counts starts from none (the
    // whole track log for the tracks).
    void beginTransfer(quint8 command);

    // One application record (over USB its id and size by their low
    // bytes): decoded, or kept while a USB transfer collects.
    void take(quint8 id, const QByteArray &data, bool usb, const GarminDecodingView &view);
    // The transfer ended: what it kept is decoded now, the last ones aloud.
    void finish(bool usb, const GarminDecodingView &view);
    // What a transfer kept and never finished goes.
    void dropKept();

private:
    void decode(quint8 id, const QByteArray &data, bool usb, const GarminDecodingView &view);

    struct Kept {
        quint8 Id = 0;
        QByteArray Data;
    };
    GarminDecoder m_decoder;
    bool m_collecting = false;   // USB: the packets after a records packet are kept
    QList<Kept> m_kept;
};
