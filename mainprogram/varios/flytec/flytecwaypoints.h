#pragma once
// Waypoint sentences of the Compeo/Galileo/6030 ("$PBRWPR", XON/XOFF paced)
// and the line protocol of the IQ Basic / 6015 ("ACT_", "RPA_", one
// semicolon-separated line per waypoint), with the evaluation of their
// answers.

#include "mainprogram/geodata/waypointreader.h"
#include "mainprogram/varios/upload/wptuploadtext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

constexpr char CompeoXon = 17;
constexpr char CompeoXoff = 19;

// "$PBRWPR,4730.000,N,01115.000,E,,ZIEL1  LANDEPLATZ,1720" (no checksum).
QString CompeoWaypointSentence(const TWpt &w);

// The bytes of the Compeo as they arrive: flow control, lines, and the
// four NULs of an instrument that is not in its menu mode.
class CompeoReceiver {
public:
    struct Result {
        int XoffChanges = 0;          // XON or XOFF seen in this piece
        bool Xoff = false;            // state after the piece
        bool NotInMenuMode = false;   // four NULs: buffer dropped
        int DataBytes = 0;            // bytes other than XON and XOFF
        QStringList Lines;            // complete lines, CR LF removed
    };
    Result Feed(const QByteArray &bytes);
    const QByteArray &Pending() const { return buffer_; }
    bool Xoff() const { return xoff_; }
    void Reset() { buffer_.clear(); xoff_ = false; }

private:
    QByteArray buffer_;
    bool xoff_ = false;
};

// One Compeo answer line: "$PBRSNP" gives the identification memo line,
// "$PBRWPS" counts a waypoint and tests its name field for a pilot ID.
void EvaluateCompeoLine(const QString &line, ReadBackTally &tally, QStringList &memo);

// 47'30.000 filled to 11 characters; minutes rounded to thousandths, 59.9996'
// carried into the next degree, "09.999" but "10.000".
QString FormatDegMinApostrophe(double angle);
// "Ziel1 Landeplatz;N  47'30.000;E  11'15.000;  1720;   400" (no CR LF).
QString Flytec6015WaypointLine(const TWpt &w);

// The first six hexadecimal characters from position 8 of an "RPA_00_"
// line as three bytes, least significant first; the firmware from four.
qint64 Flytec6015SerialNumber(const QString &rpa00Line);
int Flytec6015Firmware(const QString &rpa02Line);

// Lines of the 6015 since the last command. Each line is evaluated once,
// however the answer is split over receive events.
class Flytec6015Receiver {
public:
    // Starts a new command: the lines collected so far are forgotten.
    void Restart();
    // Adds received bytes; evaluates the lines completed by them.
    // `checkMode`: a read-back runs, lines are counted but not shown.
    void Feed(const QByteArray &bytes, bool checkMode, ReadBackTally &tally, QStringList &memo);
    int LineCount() const { return int(lines_.size()); }

private:
    QByteArray buffer_;
    QStringList lines_;
    int evaluated_ = 0;
};
