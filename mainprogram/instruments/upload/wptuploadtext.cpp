/*
 * Builds the fields of waypoint sentences and handles the pilot-ID check. Text is cleared of
 * sentence delimiters, upper-cased and fitted to fixed widths. Coordinates become zero-padded
 * DDMM.MMM and DDDMM.MMM from the colon form, and heights become four digits held between 0000 and
 * 9999. ReadBackTally counts the pilot-ID waypoints found, and PilotIdVerdict turns that count
 * into the memo's verdict.
 */
#include "mainprogram/instruments/upload/wptuploadtext.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/instruments/flytec/pbrprotocol.h"
#include "platform/codepage.h"

using Translate::T;

QString UploadSafeText(const QString &text, const QString &extra)
{
    QString r = text;
    for (QChar &c : r) {
        // Characters are replaced rather than removed, so fixed-width fields keep their length; a
        // comma, star, dollar or line end would break the sentence framing.
        if (c == u',' || c == u'*' || c == u'$' || c == u'\r' || c == u'\n' || extra.contains(c))
            c = u' ';
    }
    return r;
}

QString UploadText(const QString &text, int width)
{
    QString r;
    for (QChar c : UploadSafeText(text)) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
        // After upper-casing, only code points below 91 remain, so "Zürich" becomes "ZRICH" before
        // it is cut and padded.
        if (c.unicode() < 91)
            r += c;
    }
    return r.left(width).leftJustified(width, u' ');
}

QString UploadLatitude(double lat)
{
    QString s = FormatDegMinColon(std::fabs(lat));
    // Pads the degrees to two digits: a text like "7:05.123" becomes "07:05.123", and the colon is
    // then cut out to give "0705.123".
    if (s.indexOf(u':') < 2)
        s.prepend(u'0');
    return s.left(2) + s.mid(3, 6);
}

QString UploadLongitude(double lon)
{
    QString s = FormatDegMinColon(std::fabs(lon));
    // Adds up to two zeros until the colon stands at index 3, so 8 degrees becomes "008".
    for (int i = 0; i < 2 && s.indexOf(u':') < 3; ++i)
        s.prepend(u'0');
    return s.left(3) + s.mid(4, 6);
}

QString UploadAltitude(int altitude)
{
    // A negative height would put "-" into a digit field the instrument reads.
    if (altitude < 0)
        return QStringLiteral("0000");
    const QString s = QString::number(altitude);
    // More than four digits are held at "9999"; for example, 12000 gives "9999".
    if (s.size() > 4)
        return QStringLiteral("9999");
    return s.rightJustified(4, u'0');
}

QString UploadWaypointSentence(const QString &head, const TWpt &w)
{
    // Hemispheres use > 0, so a coordinate of exactly zero is sent as S or W.
    return head + u',' + UploadLatitude(w.Lat) + u',' + (w.Lat > 0 ? u'N' : u'S') + u',' + UploadLongitude(w.Lon)
        + u',' + (w.Lon > 0 ? u'E' : u'W') + QStringLiteral(",,") + UploadText(w.Name, 6) + u' '
        + UploadText(w.Description, 10) + u',' + UploadAltitude(w.Altitude);
}

QByteArray NmeaLine(const QString &sentence)
{
    return PbrCommandLine(sentence);
}

QString NmeaText(const QString &sentence)
{
    return rtl::Decode(PbrCommandLine(sentence).chopped(2), rtl::CodePage::Cp1252);
}

QString PilotIdName(int deviceKind, int pilotNumber)
{
    QString prefix = QStringLiteral("-");
    if (deviceKind == WptKindXct)
        prefix = QStringLiteral("_");
    else if (deviceKind == WptKindFlymasterB1 || deviceKind == WptKindFlymasterSd)
        prefix.clear();
    // Pilot 12 gives "-12   " by default, "_12   " for the XC-Trainer and "12    " for a
    // Flymaster; a longer number is cut to six characters.
    return (prefix + QString::number(pilotNumber)).left(6).leftJustified(6, u' ');
}

TWpt PilotIdWaypoint(int deviceKind, int pilotNumber)
{
    TWpt w;
    w.Name = PilotIdName(deviceKind, pilotNumber);
    w.Description = QString::fromLatin1(PilotIdDescription);
    return w;
}

void ReadBackTally::AddPilotId(const QString &tested, QStringList &memo)
{
    memo << QStringLiteral("PilotID Wpt: ") + tested.trimmed();
    ++PilotIdCount;
}

QStringList PilotIdVerdict(const ReadBackTally &tally)
{
    QStringList lines;
    lines << T(QStringLiteral("Anzahl WPTs")) + QStringLiteral(": ") + QString::number(tally.WptReadCount);
    QString verdict;
    // The verdict depends only on the count: none found, exactly one (OK), or more than one.
    if (tally.PilotIdCount == 0)
        verdict = T(QStringLiteral("Keine Pilot-ID gefunden"));
    else if (tally.PilotIdCount == 1)
        verdict = T(QStringLiteral("Pilot-ID OK"));
    else
        verdict = T(QStringLiteral("Mehrfache Pilot-IDs gefunden"));
    lines << QStringLiteral("***") + verdict + QStringLiteral("***");
    return lines;
}
