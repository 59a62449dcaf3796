#pragma once
// Waypoint sentences of the Compeo/Galileo/6030 ("$PBRWPR", XON/XOFF paced)
// and the line protocol of the IQ Basic / 6015 ("ACT_", "RPA_", one
// semicolon-separated line per waypoint), with the evaluation of their
// answers. Checksums, line ends and the collecting of the answers' lines
// are those of the read-out (pbrprotocol.h).

#include "mainprogram/geodata/waypointreader.h"
#include "mainprogram/instruments/flytec/pbrprotocol.h"
#include "mainprogram/instruments/upload/wptuploadtext.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// "$PBRWPR,4730.000,N,01115.000,E,,ZIEL1  LANDEPLATZ,1720" (no checksum).
QString CompeoWaypointSentence(const TWpt &w);

// The Compeo's answers are collected by a PbrLineCollector with flow
// bytes (the window runs the port without flow control).
// One Compeo answer line: "$PBRSNP" gives the identification memo line,
// "$PBRWPS" counts a waypoint and tests its name field for a pilot ID.
void EvaluateCompeoLine(const QString &line, ReadBackTally &tally, QStringList &memo);

// 47'30.000 filled to 11 characters; minutes rounded to thousandths, 59.9996'
// carried into the next degree, "09.999" but "10.000".
QString FormatDegMinApostrophe(double angle);
// "Ziel1 Landeplatz;N  47'30.000;E  11'15.000;  1720;   400" (no CR LF).
QString Flytec6015WaypointLine(const TWpt &w);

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
    PbrLineCollector collector_;
    QStringList lines_;
    int evaluated_ = 0;
};
