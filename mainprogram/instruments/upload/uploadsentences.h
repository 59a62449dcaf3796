#pragma once
// Waypoint sentences and records of the MLR family ("$GPWPL"), the
// XC-Trainer (31-byte record) and the Flymaster ("$PFMWPR"), and the
// evaluation of their read-back answers.

#include "mainprogram/geodata/waypointreader.h"
#include "mainprogram/instruments/mlr/pmlrprotocol.h"
#include "mainprogram/instruments/upload/wptuploadtext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// --- MLR, SKYTRAXX, CoMo ----------------------------------------------------
// `withAltitude`: SKYTRAXX and CoMo take the altitude as a seventh field.
QString GpwplSentence(const TWpt &w, bool withAltitude);

inline constexpr const char *MlrResetAndErase = "$PML4,";
constexpr int MlrSendBaud = 4800;
constexpr int MlrListBaud = 38400;

// The answers of an MLR-family instrument: identification lines, and the
// waypoint records between "DEBUT" and "FIN" of a read-back. A waypoint
// record is known by what the instrument defines of it: 0x8B, its number,
// "W", two bytes, the count of its waypoints and 22 bytes per waypoint (the
// name first); what else it holds is not read. A CR LF inside a record's
// binary data splits it; the pieces are joined until the record holds its
// waypoints. A piece that begins a line of its own (a start or end line,
// another record (0x8B, number, "W" or "T"), a sentence) is never such a
// piece: a record that meets one before it holds its waypoints is corrupt
// and dropped, and the line is taken as what it is. So is any other line of
// the list that is neither a record nor a sentence, and a waypoint record
// before the start line.
class MlrAnswerReader {
public:
    // The MLR and the SKYTRAXX send a right identification checksum (or
    // "?:"); a line with another one came damaged and is none. The CoMo, a
    // Renschler unit, may send a wrong one: its line is taken as it is.
    explicit MlrAnswerReader(PmlrFlavour flavour = PmlrFlavour::Mlr)
        : flavour_(flavour)
    {
    }

    struct Result {
        QStringList Memo;          // identification text, pilot-ID lines
        // Times "$PMLR,06,00,02A9" must be sent: once for every identification
        // line (a damaged one too) and for "FIN".
        int EndOfCommunication = 0;
        bool StartRecord = false;  // "DEBUT" seen
        bool EndRecord = false;    // "FIN" seen: back to 4800 baud, verdict
        bool Identified = false;   // an identification line came
        bool DamagedIdentification = false;   // one came with a wrong checksum (and is none)
        int CorruptRecords = 0;    // records dropped: damaged, or cut short by the next line
        // The answer moved on: a line of it was taken (the identification,
        // the start or end line, a whole waypoint record), or a record is on
        // its way. Sentences ("$...") and bytes that are no line of the list
        // (another talker's noise, a damaged record) do not.
        bool Answered = false;
    };
    // A new command: the buffer and the flags start over.
    void Restart();
    Result Feed(const QByteArray &bytes, ReadBackTally &tally);
    bool InRecords() const { return inRecords_; }

private:
    PmlrFlavour flavour_;
    QByteArray buffer_;
    bool inRecords_ = false;
    bool idShown_ = false;
};

// --- XC-Trainer / TopNavigator -----------------------------------------------
constexpr int XctRecordSize = 31;
constexpr int XctBaud = 9600;
QByteArray XctWaypointRecord(const TWpt &w);
// The instrument confirms a record with "OK".
bool XctAnswerOk(const QByteArray &answer);

// --- Flymaster B1 Nav and SD -------------------------------------------------
// "$PFMWPR,4730.000,N,01115.000,E,,ZIEL1  LANDEPLATZ,1720" (no checksum).
QString PfmwprSentence(const TWpt &w);
inline constexpr const char *FlymasterIdentify = "$PFMSNP,";
inline constexpr const char *FlymasterWaypointList = "$PFMWPL,";
// One "$PFMWPL" line (checksum may stand at its end): counts it and tests
// field 6 for "COMPID", "CIVLID" or "PILOT". Other lines are passed over.
void EvaluatePfmwplLine(const QString &line, ReadBackTally &tally, QStringList &memo);
// A whole read-back text: every line before an LF, without the character
// before the LF.
void EvaluatePfmwplText(const QByteArray &text, ReadBackTally &tally, QStringList &memo);
// The identification memo line of a "$PFMSNP" answer, empty for others.
QString PfmsnpMemoLine(const QString &line);
