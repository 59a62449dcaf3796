/*
 * Formats one airspace as the upload sentences of two instrument families and reads the Compeo
 * answer back. CompeoAirspaceSentences numbers "$PBRCTRW" lines for firmware choice 1 or 2, with
 * Skytraxx forcing 2, taking its total from CompeoAirspaceEntryCount. FlymasterAirspaceSentences
 * puts one "$PFMCTP" line per point between a header pair and "$PFMCTT".
 * EvaluateCompeoAirspaceAnswer turns the instrument's memo lines into stored names, answer texts
 * and memory counts, and the smaller functions give the field and display texts these use.
 */
#include "mainprogram/instruments/upload/airspacesentences.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/geodata/airspacelimit.h"
#include "mainprogram/instruments/upload/wptuploadtext.h"
#include "platform/rtl.h"

#include <cmath>

namespace {
constexpr int WarnDistanceWidth = 4;
constexpr int MaxRadius = 99999;
constexpr double MetresPerFoot = 0.3048;
constexpr int FlymasterNameWidth = 16;
constexpr int AnswerCodeShorterThan = 15;

QString Hemispheres(const TLatLon &p)
{
    return AirspaceLatitudeField(p.Lat) + u',' + AirspaceLongitudeField(p.Lon);
}

QString Blanks(const QString &text, int width)
{
    // Pads with up to 20 blanks and then cuts to width: "Alps" at width 6 gives "Alps  ".
    return (UploadSafeText(text) + QString(20, u' ')).left(width);
}

QString Digits(int value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

QString Radians(double value)
{
    return QString::number(value, 'f', 10);
}
} // namespace

QString WarnDistanceText(const QString &boxText)
{
    const qsizetype blank = boxText.indexOf(u' ');
    // Takes the text before the first blank, at most 4 characters, zero-padded on the left: "500
    // m" gives "0500", "12345" gives "1234".
    return (blank < 0 ? boxText : boxText.left(blank)).left(WarnDistanceWidth).rightJustified(WarnDistanceWidth, u'0');
}

QString AirspacePointEntry(const TLatLon &p)
{
    // A latitude of exactly 0 is written as S and a longitude of 0 as W.
    return QString(p.Lat > 0 ? u'N' : u'S') + u' ' + FormatDegMinColon(std::fabs(p.Lat))
        + (p.Lon > 0 ? QStringLiteral("   E") : QStringLiteral("   W")) + u' ' + FormatDegMinColon(std::fabs(p.Lon));
}

QString AirspaceElementEntry(const TAirspaceElement &e)
{
    QString s = QString(e.Kind) + u' ' + AirspacePointEntry({e.Lat, e.Lon});
    if (e.Kind == u'C')
        s += u' ' + QString::number(e.Direction) + u'm';
    else if (e.Kind == u'T' || e.Kind == u'Z')
        s += e.Direction > 0 ? QStringLiteral(" +") : e.Direction < 0 ? QStringLiteral(" -") : QStringLiteral(" ???");
    return s;
}

QString AirspaceLatitudeField(double lat)
{
    return UploadLatitude(lat) + (lat > 0 ? QStringLiteral(",N") : QStringLiteral(",S"));
}

QString AirspaceLongitudeField(double lon)
{
    return UploadLongitude(lon) + (lon > 0 ? QStringLiteral(",E") : QStringLiteral(",W"));
}

int CompeoAirspaceEntryCount(const TAirspace &a, int checkedCount, bool elementsMode)
{
    // One entry is added only in elements mode when the first element is of kind P, for the point
    // that closes the boundary.
    const bool closing = elementsMode && !a.Elements.empty() && a.Elements[0].Kind == u'P';
    return checkedCount + (closing ? 1 : 0);
}

QStringList CompeoAirspaceSentences(const TAirspace &a, const std::vector<bool> &checked,
                                    const CompeoAirspaceUpload &upload)
{
    const int choice = upload.Skytraxx ? 2 : upload.FirmwareChoice;
    // Skytraxx always gets the three-digit form and never elements mode, whatever ElementsMode
    // says.
    const bool elements = choice == 2 && upload.ElementsMode && !upload.Skytraxx;
    const int entries = elements ? int(a.Elements.size()) : int(a.Points.size());
    int checkedCount = 0;
    for (int i = 0; i < entries && i < int(checked.size()); ++i)
        checkedCount += checked[i] ? 1 : 0;
    const int n = CompeoAirspaceEntryCount(a, checkedCount, elements);
    // The total counts the name line (choice 1), or the name and comment lines (choice 2), besides
    // the entries: 10 checked points give 11 or 12.
    const int total = choice == 1 ? n + 1 : n + 2;
    // Choice 1 heads look like "$PBRCTRW,00,11," with a two-digit total; choice 2 heads look like
    // "$PBRCTRW,012," with three digits.
    const QString head = choice == 1 ? QStringLiteral("$PBRCTRW,00,") + Digits(total, 2) + u','
                                     : QStringLiteral("$PBRCTRW,") + Digits(total, 3) + u',';
    const QString name = Blanks(upload.Name, CompeoNameWidth);
    QStringList s;
    if (choice == 1) {
        s << head + QStringLiteral("00,") + name + u',' + upload.WarnDistance;
        int k = 1;
        for (int i = 0; i < entries && i < int(checked.size()); ++i)
            if (checked[i])
                s << head + Digits(k++, 2) + u',' + Hemispheres(a.Points[i]);
        return s;
    }
    s << head + QStringLiteral("000,") + name + u',' + upload.WarnDistance;
    s << head + QStringLiteral("001,") + Blanks(upload.Comment, CompeoNameWidth);
    int k = 2;
    for (int i = 0; i < entries && i < int(checked.size()); ++i) {
        if (!checked[i])
            continue;
        if (!elements) {
            s << head + Digits(k++, 3) + QStringLiteral(",P,") + Hemispheres(a.Points[i]);
            continue;
        }
        const TAirspaceElement &e = a.Elements[i];
        QString line = head + Digits(k++, 3) + u',' + QString(e.Kind) + u',' + Hemispheres({e.Lat, e.Lon});
        if (e.Kind == u'C')
            line += u',' + (e.Direction > MaxRadius ? QString::number(MaxRadius) : Digits(std::max(e.Direction, 0), 5));
        else if (e.Kind == u'T' || e.Kind == u'Z')
            line += e.Direction < 1 ? QStringLiteral(",-") : QStringLiteral(",+");
        s << line;
    }
    // The boundary of elements that begins with a point is closed by that
    // point once more, after the last element.
    if (n > checkedCount && s.size() > 2) {
        // s[2] is the first entry line, and its three-digit number starts at position 13, after
        // "$PBRCTRW,nnn,"; the copy gets number total - 1, one past the last entry.
        QString closing = s[2];
        closing.replace(13, 3, Digits(total - 1, 3));
        s << closing;
    }
    return s;
}

QString FlymasterAirspaceClass(QChar cls)
{
    switch (cls.unicode()) {
    // Classes outside this table give an empty class field.
    case 'R': return QStringLiteral("1");
    case 'Q': return QStringLiteral("2");
    case 'P': return QStringLiteral("3");
    case 'A': return QStringLiteral("4");
    case 'B': return QStringLiteral("5");
    case 'C': return QStringLiteral("6");
    case 'D': return QStringLiteral("7");
    case 'W': return QStringLiteral("10");
    default: return QString();
    }
}

QString FlymasterLimitMetres(qint32 feet)
{
    // Feet to metres with one decimal: 1000 ft gives "304.8".
    return QString::number(double(feet) * MetresPerFoot, 'f', 1);
}

bool FlymasterAirspaceSentences(const TAirspace &a, QStringList &sentences, QString &error)
{
    sentences.clear();
    qint32 lower = 0, upper = 0;
    // A limit that cannot be converted ends the build with the exception's message and no
    // sentences.
    try {
        lower = AirspaceLimitFeet(a.Lower);
        upper = AirspaceLimitFeet(a.Upper);
    } catch (const rtl::EConvertError &e) {
        error = e.message();
        return false;
    }
    // West and east start at the opposite ends of -π .. π, so an airspace without points keeps
    // west π and east -π.
    double west = M_PI, east = -M_PI;
    for (const TLatLon &p : a.Points) {
        west = std::min(west, p.Lon);
        east = std::max(east, p.Lon);
    }
    sentences << QStringLiteral("$PFMCTR,");
    sentences << QStringLiteral("$PFMCTD,") + FlymasterLimitMetres(lower) + u',' + FlymasterLimitMetres(upper) + u','
            + FlymasterAirspaceClass(a.Class) + u',' + Radians(west) + u',' + Radians(east) + u','
            + UploadSafeText(a.Name.left(FlymasterNameWidth)) + u',';
    for (const TLatLon &p : a.Points)
        sentences << QStringLiteral("$PFMCTP,") + Radians(p.Lat) + u',' + Radians(p.Lon) + u',';
    sentences << QStringLiteral("$PFMCTT,");
    return true;
}

QString CompeoAnswerText(QChar code)
{
    switch (code.unicode()) {
    case '1': return QStringLiteral(" *Acknowledge*");
    case '2': return QStringLiteral(" *Plausibility error*");
    case '3': return QStringLiteral(" *No further memory*");
    case '4': return QStringLiteral(" *No more writing allowed*");
    case '5': return QStringLiteral(" *NMEA syntax error*");
    default: return QString();
    }
}

CompeoAnswerResult EvaluateCompeoAirspaceAnswer(const QStringList &memo, int firmwareChoice,
                                                const CompeoAnswerWords &words)
{
    CompeoAnswerResult r;
    const QString list = QStringLiteral("$PBRCTR,");
    if (firmwareChoice == 1) {
        // Choice 1 keeps the memo unchanged; each list line with ",00," at position 13 gives the
        // 22 characters from position 17 as a name.
        r.Memo = memo;
        for (const QString &line : memo)
            if (line.contains(list) && line.mid(13).startsWith(QStringLiteral(",00,")))
                r.Names << line.mid(17, 22);
        return r;
    }
    if (firmwareChoice != 2) {
        r.Memo = memo;
        return r;
    }
    int current = -1;
    for (int i = 0; i < memo.size(); ++i) {
        QString line = memo[i];
        // In choice 2 a ",000," line at position 11 starts a name, and a following ",001," line
        // adds its comment after " | "; a comment with no name before it is dropped.
        if (line.contains(list) && line.mid(11).startsWith(QStringLiteral(",000,"))) {
            r.Names << line.mid(16, 22);
            current = int(r.Names.size()) - 1;
        } else if (line.contains(list) && line.mid(11).startsWith(QStringLiteral(",001,"))) {
            if (current >= 0)
                r.Names[current] += QStringLiteral(" | ") + line.mid(16, 22);
        } else if (line.startsWith(QStringLiteral("$PBRANS")) && line.size() < AnswerCodeShorterThan) {
            // A short "$PBRANS" line gets the text of its code at position 8 appended, and as the
            // last memo line it sets CommandsBack.
            if (line.size() > 8)
                line += CompeoAnswerText(line[8]);
            if (i == memo.size() - 1)
                r.CommandsBack = true;
        } else if (line.startsWith(QStringLiteral("$PBRCTRI"))) {
            bool ok1 = false, ok2 = false, ok3 = false;
            // Reads the used, maximum and free counts from fixed columns 9..11, 13..15 and 17..21.
            const int used = line.mid(9, 3).trimmed().toInt(&ok1);
            const int max = line.mid(13, 3).trimmed().toInt(&ok2);
            const int free = line.mid(17, 5).trimmed().toInt(&ok3);
            r.Memo << line;
            if (!(ok1 && ok2 && ok3)) {
                // The counts cannot be read: the lines so far stay, the rest is left.
                r.Error = QStringLiteral("'%1' is not a valid integer value").arg(line.mid(9, 13));
                r.Memo << memo.mid(i + 1);
                return r;
            }
            // Adds two worded summary lines after the raw line, e.g. "CTR count: 12/50" if that is
            // the wording in words.
            r.Memo << words.CtrCount + QStringLiteral(": ") + QString::number(used) + u'/' + QString::number(max);
            r.Memo << words.FreeElements + QStringLiteral(": ") + QString::number(free);
            // The raw line is already in the memo, so the common append below is skipped.
            continue;
        }
        r.Memo << line;
    }
    return r;
}
