#pragma once
// The uploads into the Flymaster instruments: "$PFM" sentences with an NMEA
// checksum at 57600 baud.
//
// - FlymasterSdWaypointUpload: the SD on its serial port. Each sentence waits
//   for the answer to the one before, at most two seconds (the watchdog,
//   which shows "Flymaster SD Timeout"); a waypoint send ends before the
//   next waypoint once an answer stayed out ("***Abbruch wegen Timeout***").
//   "$PFMSNP," identifies, "$PFMWPL," lists the waypoints (every line until
//   the instrument has been quiet for a second).
// - FlymasterB1WaypointUpload: the B1 Nav behind its FTDI bridge, opened
//   afresh for every sentence and closed once its answer is read: found on
//   the D2XX bus (prepare(): the driver library, the bridge's description,
//   then the identification, up to five tries with a wake-up after each
//   unanswered one), each waypoint answered within two seconds, the list
//   read until a read brings nothing.
// - FlymasterSdAirspaceUpload: "$PFMCTR", "$PFMCTD", the "$PFMCTP" points and
//   "$PFMCTT" (airspacesentences.h), each after the answer to the one before
//   or its time-out; the first answer line of each goes to the window's
//   device memo.
//
// An instrument that answers none of its sentences ends the operation with
// "<device> antwortet nicht!".

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/upload/waypointupload.h"

#include <QStringList>

class DevicePort;
class FlymasterB1Link;

class FlymasterSdWaypointUpload : public WaypointUpload {
public:
    static constexpr int WatchdogMs = 2000;
    static constexpr int AnswerLength = 7;
    static constexpr int AnswerMs = 1000;
    static constexpr int PauseMs = 100;
    // The waypoint list ends once the instrument has been quiet this long.
    static constexpr int ListQuietMs = 1000;

    FlymasterSdWaypointUpload(DevicePort &port, UploadListener listener,
                              QString section = QStringLiteral("Flymaster SD"));

    DeviceStatus send(OperationContext &ctx, const std::vector<TWpt> &list) override;
    DeviceStatus identify(OperationContext &ctx) override;
    DeviceResult<ReadBackTally> readBack(OperationContext &ctx) override;

private:
    // Waits for the answer to the sentence before (evaluated), then writes.
    bool sendSentence(OperationContext &ctx, const QString &sentence, DeviceError &error);
    bool settle(OperationContext &ctx, DeviceError &error);
    void evaluate(OperationContext &ctx, const QByteArray &answer);

    DevicePort &m_port;
    DeviceConversation m_c;
    AnswerPacer m_pacer;
    bool m_timedOut = false;
    int m_answers = 0;
    ReadBackTally m_tally;
};

class FlymasterB1WaypointUpload : public WaypointUpload {
public:
    static constexpr int WriteTimeoutMs = 100;
    static constexpr int ReadTimeoutMs = 500;
    static constexpr int WaypointReadTimeoutMs = 2000;
    static constexpr int WaypointAnswerBytes = 33;
    static constexpr int ReadChunk = 100;
    static constexpr int AnswerPauseMs = 100;
    static constexpr int IdentifyTries = 5;
    // A waypoint list longer than this is no list: the reading stops there.
    static constexpr int MaxListBytes = 1 << 20;

    // `port`: the instrument, opened for every sentence. `link`: the D2XX
    // link whose bus prepare() searches and whose port `port` is; without
    // one the port is taken to be the instrument.
    FlymasterB1WaypointUpload(DevicePort &port, UploadListener listener, FlymasterB1Link *link = nullptr,
                              QString device = QStringLiteral("Flymaster B1nav"));

    // The search. Errors: Refused with the driver-missing text when the
    // driver library is not there; others with their text in panel 2.
    DeviceStatus prepare(OperationContext &ctx) override;
    bool sendReady() const override { return m_found; }
    bool typeKnown() const override { return m_found; }

    DeviceStatus send(OperationContext &ctx, const std::vector<TWpt> &list) override;
    DeviceStatus identify(OperationContext &ctx) override;
    DeviceResult<ReadBackTally> readBack(OperationContext &ctx) override;

private:
    // Opens the instrument for a sentence (57600 baud, buffers purged) and
    // writes it; the failure's text is in panel 2.
    bool openAndSend(const QString &sentence, QString &failure);
    void close();
    // The instrument's answer, read and shown; empty when none came.
    QByteArray readAnswer(OperationContext &ctx, int bytes, int timeoutMs);

    DevicePort &m_port;
    DeviceConversation m_c;
    FlymasterB1Link *m_link;
    bool m_found = false;
};

class FlymasterSdAirspaceUpload {
public:
    static constexpr int WatchdogMs = FlymasterSdWaypointUpload::WatchdogMs;
    static constexpr int PauseMs = FlymasterSdWaypointUpload::PauseMs;

    FlymasterSdAirspaceUpload(DevicePort &port, UploadListener listener);

    // The sentences (without checksum), each shown in the memo as it goes.
    DeviceStatus send(OperationContext &ctx, const QStringList &sentences);
    int answers() const { return m_answers; }

private:
    bool settle(DeviceError &error);

    DevicePort &m_port;
    DeviceConversation m_c;
    UploadListener m_out;
    AnswerPacer m_pacer;
    int m_answers = 0;
};
