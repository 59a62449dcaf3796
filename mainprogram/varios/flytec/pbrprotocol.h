#pragma once
// The command sets and answers of the Bräuniger Galileo, Compeo and Flytec
// 5030 ("$PBR" sentences with an NMEA checksum) and of the Flytec 6015 and
// IQ Basic ("ACT_" and "RPA_" commands without one), and the instrument's
// own IGC file as the two windows save it.
//
// Both instruments answer with lines ended by CR LF. A flight-list line
// holds number, date, start and duration at fixed positions; a downloaded
// flight is the instrument's signed IGC file, one record per line.

#include "platform/datetime.h"

#include <QString>
#include <QStringList>

// ---- Galileo, Compeo, 5030

// Exclusive-or of every character after the leading "$", as two upper-case
// hexadecimal digits.
QString PbrChecksum(const QString &text);
// The command as sent before CR LF: text + "*" + checksum.
QString PbrCommand(const QString &text);
// "$PBRTR," and the 0-based list index with at least two digits.
QString GalileoTrackCommand(int index);

// ---- Flytec 6015, IQ Basic

// "ACT_21_" and the 0-based list index as two upper-case hexadecimal digits.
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
