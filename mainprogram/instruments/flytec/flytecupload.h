#pragma once
// The uploads into the Bräuniger and Flytec instruments (and the SKYTRAXX,
// which takes the same airspace sentences), on the port the window gives:
//
// - CompeoWaypointUpload: Compeo, Galileo and Flytec 6030 at 57600 baud,
//   "$PBRWPR" sentences paced by the instrument's XON/XOFF (the port runs
//   without flow control, the upload reads the flow bytes itself) and 50 ms
//   apart; "$PBRSNP," identifies, "$PBRWPS," lists the waypoints,
//   "$PBRRTX,," and "$PBRWPX,," erase routes and waypoints.
// - Flytec6015WaypointUpload: IQ Basic and Flytec 6015, "ACT_32_00" and one
//   semicolon line per waypoint, 500 ms apart; "ACT_BD_00", "RPA_00",
//   "RPA_02" identify, "ACT_31_00" lists, "ACT_30_00" and "ACT_40_00" erase.
// - PbrAirspaceUpload: the "$PBRCTRW" sentences of one airspace, and the
//   Compeo's airspace commands (list, counts, erase) with their answers.
//
// A waypoint send first asks the instrument for its identification: one
// that does not answer gets nothing, and the send ends with "<device>
// antwortet nicht!" instead of a "Fertig" that nobody heard. An instrument
// outside its menu mode answers four NULs: the memo says so and nothing is
// sent.

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/flytec/flytecwaypoints.h"
#include "mainprogram/instruments/upload/waypointupload.h"

#include <QStringList>

class DevicePort;

class CompeoWaypointUpload : public WaypointUpload {
public:
    // Set on the port when the upload is made (the instrument is chosen).
    static constexpr int Baud = 57600;
    static constexpr int PauseMs = 50;
    // An answer is complete once the line has been quiet this long.
    static constexpr int QuietMs = 518;
    // The answer to a command begins within this, as in the read-out window.
    static constexpr int AnswerWatchdogMs = 500;

    CompeoWaypointUpload(DevicePort &port, UploadListener listener,
                         QString device = QStringLiteral("Compeo / Flytec 6030"));

    DeviceStatus send(OperationContext &ctx, const std::vector<TWpt> &list) override;
    DeviceStatus identify(OperationContext &ctx) override;
    DeviceResult<ReadBackTally> readBack(OperationContext &ctx) override;
    DeviceStatus erase(OperationContext &ctx) override;

    bool xoff() const { return m_rx.Xoff(); }

private:
    // What waits from before belongs to no command: only its flow bytes
    // count.
    void drain();
    // What came: XON and XOFF (panel 4), four NULs, the answer's lines
    // (evaluated; shown when `show`). The number of answer bytes.
    int take(OperationContext &ctx, bool show);
    // The sentence once no XOFF holds the line (at most UploadWaitLimitMs).
    DeviceStatus sendSentence(OperationContext &ctx, const QString &sentence, bool show = true);
    // The answer to the sentence just sent, until the line is quiet.
    DeviceStatus collect(OperationContext &ctx, bool show);

    DevicePort &m_port;
    DeviceConversation m_c;
    PbrLineCollector m_rx{true};
    ReadBackTally m_tally;
    bool m_notInMenuMode = false;
    qint64 m_answerFrom = 0;   // m_rxBytes when the last sentence went out
};

class Flytec6015WaypointUpload : public WaypointUpload {
public:
    static constexpr int Baud = 57600;
    static constexpr int PauseMs = 500;
    static constexpr int EraseGapMs = 1000;
    static constexpr int QuietMs = 86;
    static constexpr int AnswerWatchdogMs = 500;

    Flytec6015WaypointUpload(DevicePort &port, UploadListener listener,
                             QString device = QStringLiteral("IQ Basic / Flytec 6015"));

    DeviceStatus send(OperationContext &ctx, const std::vector<TWpt> &list) override;
    DeviceStatus identify(OperationContext &ctx) override;
    DeviceResult<ReadBackTally> readBack(OperationContext &ctx) override;
    DeviceStatus erase(OperationContext &ctx) override;

private:
    bool write(const QString &line);
    // What came, evaluated; memo lines shown when `show`.
    void take(OperationContext &ctx, bool checkMode, bool show);
    // The answer to the commands just sent, until the line is quiet.
    DeviceStatus collect(OperationContext &ctx, bool checkMode, bool show);

    DevicePort &m_port;
    DeviceConversation m_c;
    Flytec6015Receiver m_rx;
    ReadBackTally m_tally;
};

class PbrAirspaceUpload {
public:
    static constexpr int Baud = 57600;
    static constexpr int PauseMs = 50;
    static constexpr int QuietMs = 518;
    // The answers to an upload begin within this after its last sentence.
    static constexpr int AnswerWatchdogMs = 500;
    // A command (list, counts, erase) may take the instrument a while.
    static constexpr int CommandAnswerMs = UploadWaitLimitMs;

    // `answers`: the Compeo and 5030 answer every sentence ("$PBRANS") and
    // hold the line with XOFF; the SKYTRAXX's bytes are not read.
    PbrAirspaceUpload(DevicePort &port, UploadListener listener, bool answers);

    // The sentences one after the other; each goes to the memo as sent, and
    // the answers' lines as they come, until the line is quiet after the
    // last. The answer bytes that came (the Compeo: NoAnswer when none).
    DeviceResult<qint64> send(OperationContext &ctx, const QStringList &sentences);
    // A Compeo command (its sentences are not shown) and its answer, which
    // must begin within CommandAnswerMs.
    DeviceStatus command(OperationContext &ctx, const QStringList &sentences);

    bool xoff() const { return m_rx.Xoff(); }
    // The status bar's counters start again (the window's ClearPanel).
    void resetCounts();

private:
    // What waits from before belongs to no command: only its flow bytes
    // count.
    void drain();
    int take(OperationContext &ctx);
    // `show`: the sentence goes to the memo (those of an upload do).
    DeviceStatus write(OperationContext &ctx, const QString &sentence, bool show);
    qint64 collect(OperationContext &ctx, int firstByteMs);

    DevicePort &m_port;
    DeviceConversation m_c;
    UploadListener m_out;
    bool m_answers;
    PbrLineCollector m_rx{true};
    qint64 m_sentBytes = 0;
    qint64 m_receivedBytes = 0;
};

// The name in the airspace window's "antwortet nicht" line.
inline constexpr char CompeoAirspaceDevice[] = "Bräuniger Compeo, Flytec 5030";
