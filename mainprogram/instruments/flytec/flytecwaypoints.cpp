/*
 * Builds the waypoint upload lines for the Compeo-type instruments and the 6015 and evaluates what
 * they answer. Compeo answers are judged one line at a time by the caller. The 6015 receiver keeps
 * every line since the last Restart in lines_ and advances evaluated_ past each one it has
 * counted, so a line split over several Feed calls is evaluated only once it is complete. An
 * identity answer clears that state again.
 */
#include "mainprogram/instruments/flytec/flytecwaypoints.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/translation.h"

#include <cmath>

using Translate::T;

QString CompeoWaypointSentence(const TWpt &w)
{
    return UploadWaypointSentence(QStringLiteral("$PBRWPR"), w);
}

void EvaluateCompeoLine(const QString &line, ReadBackTally &tally, QStringList &memo)
{
    // Characters 9 .. 44 (0-based 8, 36 long) of the identification sentence become the memo line.
    if (line.contains(QStringLiteral("$PBRSNP")))
        memo << line.mid(8, 36);
    if (line.contains(QStringLiteral("$PBRWPS"))) {
        ++tally.WptReadCount;
        // The name field is the 17 characters from 0-based position 38; only a name beginning with
        // '-' is handed on as a possible pilot ID.
        const QString name = line.mid(38, 17);
        if (name.startsWith(u'-'))
            tally.AddPilotId(name, memo);
    }
}

QString FormatDegMinApostrophe(double angle)
{
    // The angle is in radians and is counted in thousandths of a minute, so rounding carries by
    // itself: 59.9996' rounds to 60000 and becomes the next degree with "00.000". The sign is
    // dropped; the caller adds N/S or E/W.
    const qint64 t = std::llround(std::fabs(angle) / DegToRad * 60000.0);
    const qint64 deg = t / 60000;
    const qint64 m = t % 60000;
    const QString text = QString::number(deg) + u'\'' + QString::number(m / 1000).rightJustified(2, u'0') + u'.'
        + QString::number(m % 1000).rightJustified(3, u'0');
    // "47'30.000" is 9 characters, so two blanks are put in front of it.
    return text.rightJustified(11, u' ');
}

QString Flytec6015WaypointLine(const TWpt &w)
{
    const QString text = UploadSafeText(w.Name + u' ' + w.Description, QStringLiteral(";"));
    // Name and description are cut or filled to exactly 16 characters, so the later fields always
    // start at the same columns.
    return text.left(16).leftJustified(16, u' ') + u';' + (w.Lat >= 0 ? u'N' : u'S') + FormatDegMinApostrophe(w.Lat)
        + u';' + (w.Lon >= 0 ? u'E' : u'W') + FormatDegMinApostrophe(w.Lon) + u';'
        + QString::number(w.Altitude).rightJustified(6, u' ') + QStringLiteral(";   400");
}

void Flytec6015Receiver::Restart()
{
    collector_.Reset();
    lines_.clear();
    evaluated_ = 0;
}

void Flytec6015Receiver::Feed(const QByteArray &bytes, bool checkMode, ReadBackTally &tally, QStringList &memo)
{
    // New lines are appended; evaluated_ still points at the first line not yet evaluated.
    lines_ << collector_.Feed(bytes).Lines;
    Flytec6015Identity identity;
    // A three-line identity answer is not waypoint data. Restart drops those lines so they are
    // never counted as waypoints.
    if (ParseFlytec6015Identity(lines_, identity)) {
        memo << Flytec6015IdentityText(lines_[0], identity, T(QStringLiteral("Seriennummer")),
                                       T(QStringLiteral("Firmware Version")));
        // Without a firmware line there is nothing to compare; no warning.
        if (identity.Unsupported)
            memo << T(QStringLiteral("Firmware nicht unterstützt, bitte Firmware Update durchführen"));
        Restart();
        return;
    }
    for (; evaluated_ < lines_.size(); ++evaluated_) {
        const QString &line = lines_[evaluated_];
        if (!checkMode)
            memo << line;
        // Every line except " Done" counts as one waypoint, including "No Data" until the reset
        // below.
        if (!line.startsWith(QStringLiteral(" Done")))
            ++tally.WptReadCount;
        if (line.startsWith(u'-'))
            tally.AddPilotId(line, memo);
        // This comes after the increment, so "No Data" leaves the tally at zero and also clears
        // any earlier count.
        if (line == QStringLiteral("No Data"))
            tally.WptReadCount = 0;
    }
}
