#pragma once
// The conversations with Bräuniger and Flytec instruments over their port.
//
// - Galileo, Compeo, 5030 ("$PBR" commands with a checksum) and Flytec 6015
//   / IQ Basic ("ACT_" and "RPA_" commands): a command goes out, its answer
//   must begin within AnswerMs and is taken line by line until the line has
//   been quiet for PbrQuietMs. Identification, flight list, one flight as
//   the instrument's own IGC file, the lists of the Galileo, the airspace
//   deletion, the blind upload of a command file, and for the upload
//   windows the waypoint sentences, their read-back and the erase.
// - Flytec 40xx and IQ one+ / 6010 barographs: the identification (IQ
//   one+), the memory header and the memory dump, each an answer that ends
//   BarographQuietMs after its last byte.
// - IQ and AV memo mode: the dump the instrument sends by itself once the
//   pilot holds its Memo key.
// - The search for an answering Flytec 40xx on the ports 1 .. 8
//   (FindFlytecPort, comfind.h).
//
// Every operation takes the window's OperationContext: closing the window
// (cancel) ends it at its next wait. The received bytes are counted by the
// conversation (setProgress); an answer's own length goes to the context's
// progress. Texts are the program's German ones; the windows translate.
//
//   FlytecDriver flytec(port);
//   const DeviceResult<QStringList> list = flytec.trackList(ctx, PbrInstrument::Galileo);
//   if (!list && list.error().Kind == DeviceErrorKind::NoAnswer)
//       memo->appendPlainText(list.error().Text);   // "Bräuniger Compeo, Flytec 5030 antwortet nicht!"

#include "mainprogram/geodata/waypointreader.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/flytec/pbrprotocol.h"
#include "mainprogram/instruments/operation.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class DevicePort;

// The two barograph memories the driver reads.
enum class BarographModel { Flytec40xx, IqOne };

// What a barograph sent for one command.
struct BarographAnswer {
    QByteArray Bytes;
    int Expected = 0;   // the length the command's answer has (0: not known)
    // Expected minus received; negative when more came.
    int Missing() const { return Expected - static_cast<int>(Bytes.size()); }
};

// What the 6015 answered to its identification.
struct Flytec6015Answer {
    QStringList Lines;
    bool Identified = false;            // the three lines of an identification
    Flytec6015Identity Identity;
};

// What the instrument answered while the upload windows sent to it.
struct PbrSendResult {
    int Sent = 0;          // sentences or lines written
    QStringList Answers;   // answer lines, as far as they came
};

class FlytecDriver {
public:
    // A command's answer must begin this soon.
    static constexpr int AnswerMs = 500;
    // The answer ends once the line has been quiet this long (6.0E-6 days).
    static constexpr int PbrQuietMs = 518;
    // The airspace deletion takes the instrument its time.
    static constexpr int AirspaceDeleteMs = 3000;
    // A blind upload waits this long after each line, after a deletion the
    // longer time.
    static constexpr int UploadPauseMs = 200;
    // The Compeo takes a waypoint sentence this fast, unless it holds the
    // line with XOFF, which is waited for at most XoffLimitMs.
    static constexpr int CompeoPauseMs = 50;
    static constexpr int XoffLimitMs = 10000;
    // The 6015 stores a waypoint this long, and erases its routes.
    static constexpr int Flytec6015WaypointMs = 500;
    static constexpr int Flytec6015EraseMs = 1000;
    // Barographs: the answer ends this long after its last byte; the IQ
    // one+ takes its time for the identification.
    static constexpr int BarographQuietMs = 500;
    static constexpr int IdentificationMs = 2000;
    // The memo dump ends once the line has been quiet this long (5.8E-6 days).
    static constexpr int MemoQuietMs = 501;

    explicit FlytecDriver(DevicePort &port);
    FlytecDriver(const FlytecDriver &) = delete;
    FlytecDriver &operator=(const FlytecDriver &) = delete;

    DeviceConversation &conversation() { return m_conversation; }

    // ---- Galileo, Compeo, 5030 and 6015

    // Sends the commands (each with the instrument's framing) and returns
    // its answer's lines: the Galileo's last unended rest is a line too, the
    // 6015's is dropped. Every complete line also goes to the context's
    // messages as it comes. Errors: NoAnswer ("<instrument> antwortet
    // nicht!"), Refused (four NULs: the instrument is not in its menu mode,
    // "Das Gerät ist möglicherweise nicht im Menü-Modus!"), CableGone,
    // Cancelled, Port.
    DeviceResult<QStringList> exchange(OperationContext &ctx, PbrInstrument instrument, const QStringList &commands);
    // "$PBRSNP," (its answer's lines).
    DeviceResult<QStringList> identify(OperationContext &ctx);
    // "ACT_BD_00", "RPA_00", "RPA_02": the serial number and the firmware,
    // or the lines of another answer.
    DeviceResult<Flytec6015Answer> identify6015(OperationContext &ctx);
    // "$PBRTL," or "ACT_20_00".
    DeviceResult<QStringList> trackList(OperationContext &ctx, PbrInstrument instrument);
    // The flight of the list index (0-based) as the instrument's IGC file,
    // one line a record; the Galileo's flight chosen on the instrument
    // itself with index -1 ("$PBRIGC,"). An instrument that stops half-way
    // gives what came.
    DeviceResult<QStringList> downloadTrack(OperationContext &ctx, PbrInstrument instrument, int index);
    // "$PBRCTRD,,", then its answer within AirspaceDeleteMs.
    DeviceResult<QStringList> eraseAirspaces(OperationContext &ctx);
    // The lines of a command file that begin with "$PBR", each with its
    // checksum, UploadPauseMs apart (AirspaceDeleteMs after a "$PBRCTRD").
    // The context's status says "Bytes gesendet: n" as they go; the
    // answers that came meanwhile are returned.
    DeviceResult<PbrSendResult> uploadCommandFile(OperationContext &ctx, const QStringList &lines);

    // ---- Waypoints of the upload windows

    // Compeo: one "$PBRWPR" sentence per waypoint, each after the
    // instrument has let go of XOFF, CompeoPauseMs apart. 6015: for each
    // waypoint "ACT_32_00" and its line, Flytec6015WaypointMs apart.
    // Progress counts the waypoints.
    DeviceResult<PbrSendResult> sendWaypoints(OperationContext &ctx, PbrInstrument instrument,
                                              const std::vector<TWpt> &waypoints);
    // The stored waypoints as the instrument lists them: the Compeo's
    // "$PBRWPS" lines, the 6015's lines up to " Done" (none for "No Data").
    DeviceResult<QStringList> readBackWaypoints(OperationContext &ctx, PbrInstrument instrument);
    // Routes first, then waypoints.
    DeviceStatus eraseWaypointsAndRoutes(OperationContext &ctx, PbrInstrument instrument);
    // Compeo: "$PBRCTRW" airspace sentences (without checksum), paced as
    // the waypoints; the "$PBRANS" answers are returned.
    DeviceResult<PbrSendResult> sendAirspaceSentences(OperationContext &ctx, const QStringList &sentences);

    // Whether the Compeo holds the line (XOFF seen and no XON since).
    bool held() const { return m_compeo.Xoff(); }

    // ---- Barographs

    // IQ one+: "A0000BD"; the answer within IdentificationMs.
    DeviceResult<BarographAnswer> identifyBarograph(OperationContext &ctx);
    // "A000085": the memory header, 513 bytes (40xx) or 1281 (IQ one+).
    // Errors of the three: NoAnswer (BarographSilentText), Cancelled, Port.
    DeviceResult<BarographAnswer> readBarographHeader(OperationContext &ctx, BarographModel model);
    // "A000086": the memory, `expected` bytes with its two trailing ones.
    // Progress counts the bytes against `expected`. An answer of another
    // length, also one cut short by a line that went away, is returned as
    // it is (Missing() tells).
    DeviceResult<BarographAnswer> readBarographMemory(OperationContext &ctx, BarographModel model, int expected);

    // ---- IQ/AV memo mode

    // Takes what the instrument sends (what waits already included) until
    // the line has been quiet for MemoQuietMs. Progress counts the bytes.
    // Errors: NoAnswer (nothing came), CableGone (the line went away; the
    // bytes that came are lost with it), Cancelled.
    DeviceResult<QByteArray> receiveMemoDump(OperationContext &ctx);

private:
    bool sendCommand(PbrInstrument instrument, const QString &command);
    // The answer of a command sent just now: first byte within `firstMs`.
    DeviceResult<QStringList> answerLines(OperationContext &ctx, PbrInstrument instrument, int firstMs);
    DeviceResult<BarographAnswer> barographAnswer(OperationContext &ctx, const char *command, int firstMs,
                                                  int expected);
    // Answer lines that arrived while sending (the upload windows' Compeo
    // on a port without flow control: XON and XOFF taken out).
    void takeAnswers(QStringList &answers, bool &notInMenuMode);
    // A pause on the device clock that takes in the answers meanwhile.
    void pauseTakingAnswers(int ms, QStringList &answers, bool &notInMenuMode);
    bool waitWhileHeld(int limitMs);
    // Drops old answers, keeps an XOFF among them.
    void keepFlowState();
    DeviceError portError() const;
    DeviceError lostError(OperationContext &ctx) const;

    DevicePort &m_port;
    DeviceConversation m_conversation;
    PbrLineCollector m_compeo{true};
};

// The device text of the "antwortet nicht" line.
QString PbrInstrumentText(PbrInstrument instrument);
// The barograph's own answer to silence.
QString BarographSilentText(BarographModel model);
// The lengths of the barograph answers.
int BarographHeaderAnswer(BarographModel model);
