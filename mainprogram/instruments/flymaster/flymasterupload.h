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
// "<device> antwortet nicht!"; one whose answer came cut short or with a
// checksum that does not hold (shown as it came) with "Übertragungsfehler!",
// also where it took the sentence. The conversation itself is the Flymaster
// driver's (flymasterdriver.h); these objects show what it sends and hears.

#include "mainprogram/instruments/flymaster/flymasterdriver.h"
#include "mainprogram/instruments/upload/waypointupload.h"

#include <QStringList>
#include <memory>

class DevicePort;
class FlymasterB1Link;

class FlymasterSdWaypointUpload : public WaypointUpload {
public:
    static constexpr int WatchdogMs = FlymasterSdUploadWatchdogMs;

    FlymasterSdWaypointUpload(DevicePort &port, UploadListener listener,
                              QString section = QStringLiteral("Flymaster SD"));

    DeviceStatus send(OperationContext &ctx, const std::vector<TWpt> &list) override;
    DeviceStatus identify(OperationContext &ctx) override;
    DeviceResult<ReadBackTally> readBack(OperationContext &ctx) override;

private:
    // An answer shown in the panels and its lines evaluated.
    void evaluate(OperationContext &ctx, const QByteArray &answer);
    // A driver error as the window shows it (a port that went away is the
    // cable's).
    DeviceError failure(const DeviceError &error) const;

    DevicePort &m_port;
    FlymasterDriver m_fm;
    FlymasterListener m_heard;   // what the driver tells between operations
    ReadBackTally m_tally;
};

class FlymasterB1WaypointUpload : public WaypointUpload {
public:
    static constexpr int ReadTimeoutMs = FlymasterB1UploadReadMs;
    static constexpr int ReadChunk = 100;
    static constexpr int IdentifyTries = 5;
    // A waypoint list longer than this is no list: the reading stops there.
    static constexpr int MaxListBytes = 1 << 20;

    // `port`: the instrument, opened for every sentence. `link`: the D2XX
    // link whose bus prepare() searches and whose port and driver are the
    // instrument's; without one the port is taken to be the instrument.
    FlymasterB1WaypointUpload(DevicePort &port, UploadListener listener, FlymasterB1Link *link = nullptr,
                              QString device = QStringLiteral("Flymaster B1nav"));
    // The link's driver outlives this: it stops telling it.
    ~FlymasterB1WaypointUpload() override;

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
    // The search on the FTDI bus; NoAnswer or Refused when it ends there.
    DeviceStatus search(OperationContext &ctx, bool &several);

    DevicePort &m_port;
    FlymasterB1Link *m_link;
    std::unique_ptr<FlymasterDriver> m_own;
    FlymasterDriver &m_fm;
    bool m_found = false;
};

// The sentence that erases the instrument's airspaces (the first of an
// airspace upload), and what the memo says when an upload stopped after it.
inline constexpr char FlymasterAirspaceErase[] = "$PFMCTR,";
inline constexpr char FlymasterAirspacesErasedText[] =
    "Die Lufträume im Flymaster SD sind gelöscht und müssen neu gesendet werden";

class FlymasterSdAirspaceUpload {
public:
    static constexpr int WatchdogMs = FlymasterSdUploadWatchdogMs;

    FlymasterSdAirspaceUpload(DevicePort &port, UploadListener listener);

    // The sentences (without checksum), each shown in the memo as it goes.
    DeviceStatus send(OperationContext &ctx, const QStringList &sentences);
    int answers() const { return m_answers; }
    // The last send stopped after its first sentence had erased the
    // instrument's airspaces (FlymasterAirspacesErasedText).
    bool leftErased() const { return m_leftErased; }

private:
    DevicePort &m_port;
    FlymasterDriver m_fm;
    UploadListener m_out;
    int m_answers = 0;
    bool m_leftErased = false;
};
