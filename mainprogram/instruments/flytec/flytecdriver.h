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
//   FlytecDriver flytec(port, FlytecLine::PbrReadOut);
//   const DeviceResult<PbrAnswer> list = flytec.trackList(ctx, PbrInstrument::Galileo);
//   if (!list && list.error().Kind == DeviceErrorKind::NoAnswer)
//       memo->appendPlainText(list.error().Text);   // "Bräuniger Compeo, Flytec 5030 antwortet nicht!"

#include "mainprogram/geodata/waypointreader.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/flytec/pbrprotocol.h"
#include "mainprogram/instruments/operation.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class DevicePort;

// How the line to the instrument is set up: speed, flow control and the
// handshake lines. The driver sets it on the port when it is made (a port
// keeps it while closed and applies it when it opens) and again whenever
// one of its operations starts talking.
enum class FlytecLine {
    PbrReadOut,   // Galileo, Compeo, 5030, 6015 read-out: 57600 baud, XON/XOFF by the port
    Upload,       // the upload windows: 57600 baud, no flow control (the driver takes XON/XOFF)
    Barograph,    // Flytec 40xx, IQ one+ / 6010: 9600 baud, no handshake
    MemoMode,     // IQ and AV memo dump: 9600 baud, DTR and RTS on
};

// The two barograph memories the driver reads.
enum class BarographModel { Flytec40xx, IqOne };

// What a barograph sent for one command.
struct BarographAnswer {
    QByteArray Bytes;
    int Expected = 0;   // the length the command's answer has (0: not known)
    // Expected minus received; negative when more came.
    int Missing() const { return Expected - static_cast<int>(Bytes.size()); }
};

// The IQ one+ identification: the model word with its blank, and the
// serial number of the five characters after it.
struct BarographIdentity {
    QString Text;
    QString Model;
    int SerialNumber = 0;
};

// The lines of a "$PBR" or 6015 answer. Incomplete: the answer shows that
// part of it is missing or damaged (a line that broke off, a "$PBR" line
// whose checksum is wrong, a line with a stray control byte, a list without
// its end line, a flight without its G record, fewer lines than commands);
// the lines are kept as they came, for the window to show as such.
struct PbrAnswer {
    QStringList Lines;
    bool Incomplete = false;
    // The flight list: the lines are the instrument's stored flights (the
    // Galileo's begin with "$PBRTL"; the 6015's last line is its end line).
    bool FlightList = false;
};

// What the 6015 answered to its identification.
struct Flytec6015Answer {
    QStringList Lines;
    bool Incomplete = false;            // damaged, or fewer lines than commands
    bool Damaged = false;               // a line broke off or came damaged
    bool Identified = false;            // the three lines of an identification
    Flytec6015Identity Identity;
};

// What the instrument answered while the upload windows sent to it.
struct PbrSendResult {
    int Sent = 0;          // sentences or lines written
    QStringList Answers;   // answer lines, as far as they came
    bool Incomplete = false;   // an answer line broke off or is damaged
};

// The lists the Galileo names by its own commands.
enum class GalileoList { Waypoints, Routes, Airspaces };

// What an answer's lines are, for telling a damaged one: every line of the
// Galileo's answers holds a "$PBR" sentence with its checksum; a flight is
// an IGC file (its first line may carry other characters before the A
// record); the 6015 answers in plain text, its identification and lists in
// printable ASCII, its waypoints in the program's code page. No line holds
// a control byte (a line end that lost its partner).
enum class PbrAnswerKind { Sentences, IgcFile, AsciiText, Text };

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
    // The 6015 addresses a flight by two hexadecimal digits.
    static constexpr int Flytec6015Flights = 256;

    FlytecDriver(DevicePort &port, FlytecLine line);
    FlytecDriver(const FlytecDriver &) = delete;
    FlytecDriver &operator=(const FlytecDriver &) = delete;

    DeviceConversation &conversation() { return m_conversation; }

    // ---- Galileo, Compeo, 5030 and 6015
    //
    // Each command goes out with the instrument's framing; its answer must
    // begin within AnswerMs (or the given time) and is taken line by line
    // until no line of it has come for PbrQuietMs. Lines of other
    // instruments' sentences ("$GP...") are no answer and are dropped.
    // Every complete answer line also goes to the context's messages as it
    // comes. An answer without a single complete line (the Galileo's
    // unended rest counts as one, the 6015's does not) is no answer.
    // Errors: NoAnswer ("<instrument> antwortet nicht!"), Refused (four
    // NULs: the instrument is not in its menu mode, "Das Gerät ist
    // möglicherweise nicht im Menü-Modus!"), CableGone, Cancelled, Port.

    // A command whose answer did not begin in its time (NoAnswer) may still
    // get it: lateAnswer() takes what then comes as that command's answer,
    // until the line has been quiet for PbrQuietMs (NoAnswer again when it
    // holds no line). Once, and only until the driver's next operation.
    bool awaitsLateAnswer() const { return m_late.has_value(); }
    DeviceResult<PbrAnswer> lateAnswer(OperationContext &ctx);

    // "$PBRSNP,".
    DeviceResult<PbrAnswer> identify(OperationContext &ctx, int answerMs = AnswerMs);
    // "ACT_BD_00", "RPA_00", "RPA_02": the serial number and the firmware,
    // or the lines of another answer.
    DeviceResult<Flytec6015Answer> identify6015(OperationContext &ctx, int answerMs = AnswerMs);
    // "$PBRTL," or "ACT_20_00".
    DeviceResult<PbrAnswer> trackList(OperationContext &ctx, PbrInstrument instrument);
    // The flight of the list index (0-based) as the instrument's IGC file,
    // one line a record; the Galileo's flight chosen on the instrument
    // itself with index -1 ("$PBRIGC,"). An instrument that stops half-way
    // gives what came, marked incomplete. A flight the command cannot
    // address (PbrFlightAddressable): Refused (PbrUnreachableFlightText),
    // and nothing is sent.
    DeviceResult<PbrAnswer> downloadTrack(OperationContext &ctx, PbrInstrument instrument, int index);
    // The Galileo's waypoints ("$PBRWPS,"), routes ("$PBRRTS,") or
    // airspaces ("$PBRCTR,"; the list ends with the instrument's "$PBRANS",
    // or it is incomplete).
    DeviceResult<PbrAnswer> readList(OperationContext &ctx, GalileoList list);
    // "$PBRCTRI,": the counts of the stored airspaces.
    DeviceResult<PbrAnswer> airspaceCounts(OperationContext &ctx);
    // "$PBRCTRD,," (every airspace; the answer within AirspaceDeleteMs), or
    // "$PBRCTRD,<name>" for each name; the answer ends with "$PBRANS".
    DeviceResult<PbrAnswer> eraseAirspaces(OperationContext &ctx, const QStringList &names = {});
    // The lines of a command file that begin with "$PBR", each with its
    // checksum, UploadPauseMs apart (AirspaceDeleteMs after a "$PBRCTRD").
    // The context's progress counts the bytes sent as they go; the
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
    // "$PBRWPS" lines (an empty Compeo says nothing: NoAnswer, which only
    // one that answered who it is can take for an empty memory), the 6015's
    // lines up to " Done" (none for "No Data"; a list without either is
    // incomplete).
    DeviceResult<PbrAnswer> readBackWaypoints(OperationContext &ctx, PbrInstrument instrument);
    // Routes first, then waypoints. Errors as above, and NoAnswer ("Abbruch
    // wegen Timeout") for a Compeo that holds the line too long; CableGone
    // also when the line went away while the last command went out.
    DeviceStatus eraseWaypointsAndRoutes(OperationContext &ctx, PbrInstrument instrument);
    // Compeo: "$PBRCTRW" airspace sentences (without checksum), paced as
    // the waypoints; the "$PBRANS" answers are returned (incomplete when a
    // sentence got none).
    DeviceResult<PbrSendResult> sendAirspaceSentences(OperationContext &ctx, const QStringList &sentences);

    // Whether the Compeo holds the line (XOFF seen and no XON since).
    bool held() const { return m_compeo.Xoff(); }

    // ---- Barographs
    //
    // Each answer ends BarographQuietMs after its last byte; bytes beyond
    // the length the command's answer has do not hold it open (they are
    // kept: Missing() tells). Errors: NoAnswer (BarographSilentText),
    // CableGone (only where nothing came), Cancelled, Port.

    // IQ one+: "A0000BD"; the answer within IdentificationMs. Corrupt when
    // no five-digit serial number follows the first blank.
    DeviceResult<BarographIdentity> identifyBarograph(OperationContext &ctx);
    // "A000085": the memory header, 513 bytes (40xx) or 1281 (IQ one+).
    DeviceResult<BarographAnswer> readBarographHeader(OperationContext &ctx, BarographModel model);
    // "A000086": the memory, `expected` bytes with its two trailing ones.
    // Progress counts the bytes against `expected`. An answer of another
    // length, also one cut short by a line that went away, is returned as
    // it is (Missing() tells).
    DeviceResult<BarographAnswer> readBarographMemory(OperationContext &ctx, BarographModel model, int expected);

    // ---- IQ/AV memo mode

    // Takes what the instrument sends (what waits already included) until
    // the line has been quiet for MemoQuietMs; Expected is the length its
    // own length field gives (0 while it did not come). Progress counts the
    // bytes. Errors: NoAnswer (nothing came), CableGone (the line went
    // away; the bytes that came are lost with it), Cancelled.
    DeviceResult<BarographAnswer> receiveMemoDump(OperationContext &ctx);

private:
    // The line of this driver, set on the port.
    void useLine();
    // Sends the commands (each with the instrument's framing) and takes the
    // answer, whose first line must begin within `answerMs`.
    DeviceResult<PbrAnswer> exchange(OperationContext &ctx, PbrInstrument instrument, const QStringList &commands,
                                     PbrAnswerKind kind, int answerMs = AnswerMs);
    bool sendCommand(PbrInstrument instrument, const QString &command);
    // The answer of a command sent just now: its first line within `firstMs`.
    DeviceResult<PbrAnswer> answerLines(OperationContext &ctx, PbrInstrument instrument, int firstMs,
                                        PbrAnswerKind kind);
    DeviceResult<BarographAnswer> barographAnswer(OperationContext &ctx, const char *command, int firstMs,
                                                  int expected, bool lineEndsAnswer = false);
    // Answer lines that arrived while sending (the upload windows' Compeo
    // on a port without flow control: XON and XOFF taken out).
    void takeAnswers(PbrSendResult &result, bool &notInMenuMode, PbrAnswerKind kind = PbrAnswerKind::Sentences);
    // A pause on the device clock that takes in the answers meanwhile.
    void pauseTakingAnswers(int ms, PbrSendResult &result, bool &notInMenuMode,
                            PbrAnswerKind kind = PbrAnswerKind::Sentences);
    // Until the Compeo lets go of the line: false when it did not in time,
    // or a stop or a pulled cable came first. The answers that come
    // meanwhile go to `result`, or nowhere.
    bool waitWhileHeld(int limitMs);
    bool waitWhileHeld(int limitMs, PbrSendResult &result, bool &notInMenuMode);
    // The error of a wait for XON that did not end in one.
    DeviceError heldError(OperationContext &ctx) const;
    // Drops old answers, keeps an XOFF among them.
    void keepFlowState();
    DeviceError portError() const;
    DeviceError lostError(OperationContext &ctx) const;

    // The command that got no answer in its time.
    struct LateAnswer {
        PbrInstrument Instrument;
        PbrAnswerKind Kind;
    };

    DevicePort &m_port;
    FlytecLine m_line;
    DeviceConversation m_conversation;
    PbrLineCollector m_compeo{true};
    std::optional<LateAnswer> m_late;
};

// The 6015's answer to its identification read from its lines (also from
// a late answer).
Flytec6015Answer Flytec6015Identification(const PbrAnswer &lines);

// Whether the instrument's download command can address the flight of this
// list index (0-based): the 6015 names it by two hexadecimal digits.
bool PbrFlightAddressable(PbrInstrument instrument, int index);
// Why it cannot: "Nur die ersten 256 Flüge können ausgelesen werden".
QString PbrUnreachableFlightText();
// The device text of the "antwortet nicht" line.
QString PbrInstrumentText(PbrInstrument instrument);
// The barograph's own answer to silence.
QString BarographSilentText(BarographModel model);
// The lengths of the barograph answers.
int BarographHeaderAnswer(BarographModel model);
