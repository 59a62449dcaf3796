#pragma once
// The command sets and answers of the Bräuniger Galileo, Compeo and Flytec
// 5030 ("$PBR" sentences with an NMEA checksum) and of the Flytec 6015 and
// IQ Basic ("ACT_" and "RPA_" commands without one), and the instrument's
// own IGC file as the two windows save it.
//
// Both instruments answer with lines ended by CR LF. A flight-list line
// holds number, date, start and duration at fixed positions; a downloaded
// flight is the instrument's signed IGC file, one record per line. The
// read-out windows and the waypoint transfer window build their sentences
// and collect the answers' lines here.

#include "platform/codepage.h"
#include "platform/datetime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// ---- Sentences on the wire

// Exclusive-or of every byte after the leading "$" (Windows-1252), as two
// upper-case hexadecimal digits. "$PFM", "$GPWPL" and the other NMEA-style
// sentences of the uploads take the same sum.
QString PbrChecksum(const QString &text);
// The command as sent before CR LF: text + "*" + checksum.
QString PbrCommand(const QString &text);
// The command's bytes with CR LF, as they go to the instrument.
QByteArray PbrCommandLine(const QString &text);
// A 6015 command or waypoint line: the text's bytes and CR LF, no checksum.
QByteArray Flytec6015CommandLine(const QString &text);

// ---- Lines as they arrive

constexpr char PbrXon = 17;
constexpr char PbrXoff = 19;

// The answer's lines, taken out of the received bytes as they come: every
// line ended by CR LF, decoded from the instrument's code page; an unended
// rest waits for more. On a port without flow control of its own (the
// waypoint window's Compeo) XON and XOFF are taken out of the stream, and
// four NULs in a row (an instrument that is not in its menu mode) drop what
// has been collected.
class PbrLineCollector {
public:
    explicit PbrLineCollector(bool flowBytes = false) : flowBytes_(flowBytes) {}

    struct Piece {
        int XoffChanges = 0;          // XON or XOFF seen in this piece
        bool Xoff = false;            // state after the piece
        bool NotInMenuMode = false;   // four NULs: buffer dropped
        int DataBytes = 0;            // bytes other than XON and XOFF
        QStringList Lines;            // complete lines, CR LF removed
    };
    // The lines are decoded from `cp`.
    Piece Feed(const QByteArray &bytes, rtl::CodePage cp = rtl::CodePage::Cp1252);
    const QByteArray &Pending() const { return buffer_; }
    bool Xoff() const { return xoff_; }
    void Reset()
    {
        buffer_.clear();
        xoff_ = false;
    }
    // Forgets the collected text and keeps the XON/XOFF state.
    void DropText() { buffer_.clear(); }

    // One complete line from the front of `buffer`; false while none is there.
    static bool TakeLine(QByteArray &buffer, QString &line, rtl::CodePage cp = rtl::CodePage::Cp1252);

private:
    QByteArray buffer_;
    bool flowBytes_ = false;
    bool xoff_ = false;
};

// ---- Galileo, Compeo, 5030
// "$PBRTR," and the 0-based list index with at least two digits.
QString GalileoTrackCommand(int index);

// ---- Flytec 6015, IQ Basic

// "ACT_21_" and the 0-based list index as two upper-case hexadecimal digits
// (0 .. 255: the command addresses no later flight).
QString Flytec6015TrackCommand(int index);

// What the answer to "ACT_BD_00", "RPA_00", "RPA_02" tells.
struct Flytec6015Identity {
    int SerialNumber = 0;
    bool HasFirmware = false;
    int Firmware = 0;            // decimal value of the four firmware digits
    QString Version;             // "1.2.02" when the decimal value has four digits
    bool Unsupported = false;    // firmware below 1202
};
// Three lines, the second beginning "RPA_00_": the serial number (six hex
// digits, low byte first) and, with a third line "RPA_02_", the firmware
// (four hex digits, low byte first). False for any other answer.
bool ParseFlytec6015Identity(const QStringList &lines, Flytec6015Identity &identity);
// First received line, "  Seriennummer: n" and, with a four-digit firmware,
// "  Firmware Version: 1.2.02" (words already translated).
QString Flytec6015IdentityText(const QString &firstLine, const Flytec6015Identity &identity,
                               const QString &serialWord, const QString &firmwareWord);

// ---- Flight lists

// The translated words of a list item.
struct FlightListWords {
    QString Nr = QStringLiteral("Nr");
    QString Datum = QStringLiteral("Datum");
    QString Start = QStringLiteral("Start");
    QString Dauer = QStringLiteral("Dauer");
};
enum class PbrInstrument { Galileo, Flytec6015 };
// One list item from one received line; positions beyond the line are empty.
QString FlightListItem(PbrInstrument instrument, const QString &line, const FlightListWords &words);

// ---- The instrument's IGC file

// Date of the first "HFDTE" line: the Galileo reads the digits after the
// colon (and blanks) when the line holds one, else from position 6; the 6015
// always from position 6. False when no line begins "HFDTE" or day or
// month lie outside 1 .. 31 and 1 .. 12.
bool InstrumentIgcDate(const QStringList &lines, PbrInstrument instrument, int &day, int &month, int &year);
// The flight's date for the file name; today when the file tells none.
rtl::TDateTime InstrumentIgcNameDate(const QStringList &lines, PbrInstrument instrument, rtl::TDateTime today);

// Position of the first "A" (either case) in the first received line, -1.
int InstrumentARecordPos(const QStringList &lines);

// The competition values the header dialog asks for an instrument's file.
struct IgcCompetitionValues {
    QString CompetitionId;
    QString Class;
    QString Site;
};
// Every line of the saved file: the A and H lines as received (the first
// line from its "A" on), the three HO lines, the further lines up to the
// first G line, the two "LXVT" lines, then the G lines as received.
QStringList InstrumentIgcFileLines(const QStringList &rxLines, const IgcCompetitionValues &values,
                                   rtl::TDateTime now);
