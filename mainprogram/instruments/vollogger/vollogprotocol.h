#pragma once
// The VolLogger's serial protocol: short "$PVLG" commands, each ended by
// CR LF and without checksum, and the one-byte writes into its settings
// memory.
//
// Every command goes out at 4800 baud. A download ("$PVLG,IGC,n") or a
// memory dump ("$PVLG,HEX,n") names a speed index; the logger answers at that
// speed, so the program switches its line 200 ms after the command has left:
//
//   DeviceConversation c(port);
//   VolLogSendCommand(c, VolLogCommand(VolLogCmd::Tracks, 4), 4);   // 4800 -> 57600
//
// An answer has no end mark: it is whole when the line has been quiet for
// half a second. NMEA sentences of other talkers on the line (a GPS) are no
// answer (VolLogAnswerScan), so they neither begin an answer nor keep it
// going.
//
// The settings memory takes one byte per "$PVLG,SET,AAAA,b" sentence (AAAA
// the address in hexadecimal, b the raw byte). The settings window writes
// addresses 0..63, 207, 223 and 239 (VolLogSettingsTable); the declaration
// window writes addresses 240..509 (VolLogDeclarationTable).

#include "mainprogram/instruments/unrelatedsentences.h"
#include "platform/datetime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class DeviceConversation;

// ---- Commands

enum class VolLogCmd { On, Off, Status, Erase, Tracks, Hex };

// The speed of every command and of the line between commands.
constexpr int VolLogCommandBaud = 4800;
// The pause between a command and the switch to the answer's speed.
constexpr int VolLogSpeedSwitchMs = 200;
// Index 0 .. 5 of the speed box; outside: the default index.
constexpr int VolLogSpeedCount = 6;
constexpr int VolLogDefaultSpeedIndex = 4;
int VolLogSpeedBaud(int index);
// "4800 bps" ... "115200 bps".
QString VolLogSpeedText(int index);

// The command with its CR LF ("$PVLG,IGC,4\r\n"); the speed index only for
// Tracks and Hex.
QByteArray VolLogCommand(VolLogCmd command, int speedIndex = 0);

// Writes the command at 4800 baud; for a speed index >= 0 waits 200 ms on the
// device clock and switches the line to that speed (not after a stop within
// the pause). False when the port could not take the bytes.
bool VolLogSendCommand(DeviceConversation &conversation, const QByteArray &command, int speedIndex = -1);

// ---- Answers among unrelated sentences

// Sorts what comes after a command, chunk by chunk, into the logger's answer
// and complete sentences of a GPS on the line (UnrelatedSentenceAt,
// unrelatedsentences.h), wherever they stand, even inside a line or a dump.
// The logger's own lines never have that form. The bytes themselves stay as
// they came.
class VolLogAnswerScan {
public:
    // Takes the next chunk; true when it brought a byte of the answer. A
    // "$" that may begin a sentence is decided by the chunks that follow.
    bool take(const QByteArray &chunk);
    // A sentence has begun and its end has not come yet.
    bool pending() const { return m_sentences.held() > 0; }
    // Any byte of the answer so far; a begun sentence that never ended
    // counts as answer.
    bool anyAnswer() const { return m_answer || pending(); }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    UnrelatedSentences m_sentences;   // only tells answer from sentence: m_bytes keeps all
    bool m_answer = false;
};

// ---- Settings memory

struct VolLogSetEntry {
    uint16_t Address = 0;
    uint8_t Value = 0;
};

// "$PVLG,SET,00CF," + the raw byte + CR LF.
QByteArray VolLogSetSentence(const VolLogSetEntry &entry);

struct VolLogSettings {
    QString Pilot;
    QString GliderType;
    QString GliderId;
    QString Reserve;
    int MinInterval = 5;       // seconds, 1 .. 60
    int PowerDown = 33;        // units of 30 s, 1 .. 255
    bool Lcd = false;
};

constexpr int VolLogTextLength = 16;
constexpr int VolLogSettingsEntries = 67;
constexpr uint16_t VolLogIntervalAddress = 207;
constexpr uint16_t VolLogPowerDownAddress = 223;
constexpr uint16_t VolLogLcdAddress = 239;

// The 67 entries: the four texts (Windows-1252, blank-padded to 16 bytes)
// at 0..63, then interval, power-down and LCD (255 on, 0 off).
std::vector<VolLogSetEntry> VolLogSettingsTable(const VolLogSettings &settings);

// ---- Declaration

constexpr uint16_t VolLogDeclarationAddress = 240;
constexpr int VolLogDeclarationBytes = 270;

struct VolLogDeclaration {
    rtl::TDateTime Now = 0;        // the computer's local time of the declaration
    int UtcOffsetHours = 0;        // local time minus UTC
    rtl::TDateTime FlightDate = 0;
    int TaskNumber = 1;            // 1 .. 9999
    int TurnpointCount = 1;        // 0 .. 6
    QString Comment;
};

// The turnpoint lines the declaration carries (the window does not take
// them from a turnpoint file yet).
const QStringList &VolLogSampleTurnpointLines();

// The C records, each ended by LF, in Windows-1252.
QByteArray VolLogDeclarationText(const VolLogDeclaration &declaration);
// The 270 entries of addresses 240..509: byte i of the text while i is below
// its length, else 0 (so the text's last LF becomes 0). Empty when the text
// is longer than 270 bytes.
std::vector<VolLogSetEntry> VolLogDeclarationTable(const QByteArray &text);
