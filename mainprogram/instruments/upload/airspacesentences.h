#pragma once
// What the airspace upload window sends and reads: the check-list entries of
// a boundary, the "$PBRCTRW" sentences of the Compeo, 5030 and SKYTRAXX, the
// "$PFMCT" sequence of the Flymaster SD, and the Compeo's answers.
//
// Sentences are returned without "*" and checksum; NmeaLine (wptuploadtext.h)
// adds them when a sentence goes out.

#include "mainprogram/geodata/openairreader.h"

#include <QString>
#include <QStringList>
#include <vector>

// Texts of the warning-distance box; the stored index picks one.
inline constexpr const char *WarnDistanceItems[] = {"100 m", "200 m", "400 m", "1000 m", "2000 m", "4000 m"};
constexpr int WarnDistanceDefault = 3;
// The box text up to its first blank, at most four characters, left-padded
// with "0": "100 m" gives "0100".
QString WarnDistanceText(const QString &boxText);

// Check-list entries: "N 47:05.123   E 8:05.123", and for elements the kind
// letter first, a circle's radius ("2500m") or an arc's direction after.
QString AirspacePointEntry(const TLatLon &p);
QString AirspaceElementEntry(const TAirspaceElement &e);

// DDMM.MMM and DDDMM.MMM fields with their hemisphere ("N," or "S,", "E" or
// "W"; 0 counts as south and west).
QString AirspaceLatitudeField(double lat);
QString AirspaceLongitudeField(double lon);

// ---- Compeo, 5030, SKYTRAXX

struct CompeoAirspaceUpload {
    int FirmwareChoice = 2;       // 1: "FW 2.16 - 2.19" (13 points), 2: "FW 2.20"
    bool Skytraxx = false;        // always the second choice's sentences
    bool ElementsMode = false;    // the elements instead of the points (choice 2)
    QString Name;                 // EditName, cut to NameWidth
    QString Comment;              // EditKommentar (choice 2)
    QString WarnDistance;         // WarnDistanceText
};
constexpr int CompeoNameWidth = 17;

// How many sentences an upload of `checkedCount` entries needs besides the
// header ones: one more for the closing point of an element list whose
// first element is a point.
int CompeoAirspaceEntryCount(const TAirspace &a, int checkedCount, bool elementsMode);

// The whole sentence list of an upload: header, name, comment (choice 2),
// the checked points or elements, and for an element list that begins with
// a point the first point again with the last number. `checked` has one
// entry per point (or element in elements mode).
QStringList CompeoAirspaceSentences(const TAirspace &a, const std::vector<bool> &checked,
                                    const CompeoAirspaceUpload &upload);

// ---- Flymaster SD

// "$PFMCTR,", "$PFMCTD,<lower>,<upper>,<class>,<west>,<east>,<name>,", one
// "$PFMCTP,<lat>,<lon>," per boundary point and "$PFMCTT,". The limits are
// read before anything is built (AirspaceLimitFeet): false with `error`
// naming the limit text that cannot be read.
bool FlymasterAirspaceSentences(const TAirspace &a, QStringList &sentences, QString &error);
// The class field of "$PFMCTD" ("R" gives "1" ... "W" gives "10"); empty for
// letters the instrument has no code for.
QString FlymasterAirspaceClass(QChar cls);
// Metres of a limit in feet, one decimal ("914.4").
QString FlymasterLimitMetres(qint32 feet);

// ---- Answers of the Compeo

// Translated words of the answer evaluation.
struct CompeoAnswerWords {
    QString CtrCount = QStringLiteral("Anzahl CTR");
    QString FreeElements = QStringLiteral("Anzahl freie CTR-Elemente");
};

struct CompeoAnswerResult {
    QStringList Memo;        // the memo's lines after the evaluation
    QStringList Names;       // the new check list: airspace names read
    bool CommandsBack = false;   // the memo ends with a "$PBRANS" line
    QString Error;           // a "$PBRCTRI" count that is no number
};
// Evaluates every line of the memo: "$PBRCTR," name lines, "$PBRANS" codes
// (their text appended), "$PBRCTRI" counts (two lines added).
CompeoAnswerResult EvaluateCompeoAirspaceAnswer(const QStringList &memo, int firmwareChoice,
                                                const CompeoAnswerWords &words = CompeoAnswerWords());
// " *Acknowledge*" ... " *NMEA syntax error*" for the codes 1 .. 5, else empty.
QString CompeoAnswerText(QChar code);
