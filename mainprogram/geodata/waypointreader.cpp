/*
 * Reads waypoint files of three formats into the 1-based waypoint list and installs the result in
 * the program's shared WaypointData. WptInit chooses a reader by the file extension through
 * WptFormatOf, reads the whole file into bytes and hands them to ReadCupWaypoints,
 * ReadGpxWaypoints or ReadWptWaypoints. The two text readers decode the bytes and walk the lines.
 * They stop at the first line that is too long or fails to convert, and they turn the
 * rtl::EConvertError or rtl::EInvalidOp into a GeodataMessage naming that line, keeping the
 * entries before it. The GPX reader first collects the raw strings of each wpt element and
 * converts them afterwards.
 */
#include "mainprogram/geodata/waypointreader.h"

#include "mainprogram/flight/geodesy.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/rtl.h"

#include <QXmlStreamReader>

namespace {

// Exact length of the international foot; cupElevation uses it for elevations given in "ft".
constexpr double kMetresPerFoot = 0.3048;
// The longest line read as a waypoint. A table line with a long description
// and the user data of the newer columns stays far below; a longer line is
// a faulty one.
constexpr qsizetype MaxWaypointLineLength = 4096;

const QString kFileSentence = QStringLiteral("Datei für Wegpunkte nicht gefunden oder fehlerhaft");
const QString kIncompatibleSentence = QStringLiteral("Fehler, Wegpunktdateiformat nicht kompatibel");

// The readers catch the rtl::EConvertError thrown here and turn it into a message for the current
// line.
[[noreturn]] void fail(const QString &text)
{
    throw rtl::EConvertError(text);
}

// Builds the message for a faulty line: the shared sentence, the file, the 1-based line number,
// and an error text made from the exception kind and its message. The details repeat an excerpt of
// the line, the file name and that text.
GeodataMessage lineMessage(const QString &fileName, int lineNo, const QString &line, const QString &error,
                           const QString &kind = QStringLiteral("EConvertError"))
{
    GeodataMessage m;
    m.Sentence = kFileSentence;
    m.FileName = fileName;
    m.LineNumber = lineNo;
    m.ErrorText = GeodataErrorText(kind, error);
    m.Details << rtl::LineExcerpt(line) << fileName << m.ErrorText;
    return m;
}

// The error text gives the full length of the line, while the line itself appears only as an
// excerpt.
GeodataMessage tooLongMessage(const QString &fileName, int lineNo, QStringView line)
{
    return lineMessage(fileName, lineNo, rtl::LineExcerpt(line),
                       QStringLiteral("Line of %1 characters is too long for a waypoint (at most %2)")
                           .arg(line.size())
                           .arg(MaxWaypointLineLength));
}

// Splits a line of the SeeYou table at commas. A field that begins with a
// quote (after blanks) runs to the matching quote, commas included; the
// quotes stay part of the field. Empty fields keep their column.
QStringList splitCupLine(const QString &line)
{
    // Example: a, "b,c",d gives the field a, then "b,c" with its leading blank and its quotes,
    // then d.
    QStringList fields;
    QString cur;
    QChar quote;
    bool atStart = true;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // Inside quotes every character is kept. A doubled quote character adds both characters to
        // the field and does not close it.
        if (!quote.isNull()) {
            cur += c;
            if (c == quote) {
                if (i + 1 < line.size() && line[i + 1] == quote)
                    cur += line[++i];
                else
                    quote = QChar();
            }
            continue;
        }
        // A comma outside quotes ends the field and starts a new one, so ",," gives an empty
        // field.
        if (c == u',') {
            fields << cur;
            cur.clear();
            atStart = true;
            continue;
        }
        // A quote opens a quoted run only as the first non-blank character of a field; a quote
        // later in the field is an ordinary character.
        if (atStart && (c == u'"' || c == u'\''))
            quote = c;
        if (c != u' ')
            atStart = false;
        cur += c;
    }
    // The last field has no comma after it, so an empty line gives one empty field.
    fields << cur;
    return fields;
}

// A field without its enclosing quotes; a field without quotes stays whole.
QString unquote(const QString &field)
{
    // After trimming, quotes are stripped only when the same quote character stands at both ends.
    // A lone quote or a mixed pair such as "x' stays as written.
    const QString t = field.trimmed();
    if (t.size() >= 2 && (t[0] == u'"' || t[0] == u'\'') && t.back() == t[0])
        return t.mid(1, t.size() - 2);
    return t;
}

// "DDMM.mmmN" (or "DDDMM.mmmE" with three degree digits) in radians.
double cupAngle(const QString &field, int degreeDigits, QChar negative)
{
    // Example: "4712.500N" with two degree digits gives 47 + 12.5 / 60 = 47.2083 degrees.
    // "00930.000W" with three digits gives 9.5 degrees, negated because the field contains W. At
    // most six characters after the degrees are read as minutes.
    const QString f = field.trimmed();
    const double degrees = rtl::StrToInt(f.left(degreeDigits));
    const double minutes = rtl::StrToFloat(f.mid(degreeDigits, 6));
    const double value = (degrees + minutes / 60) * DegToRad;
    return f.contains(negative) ? -value : value;
}

// "488.0m", "1200ft": metres, whole.
int32_t cupElevation(const QString &field)
{
    // Example: "1200ft" gives 1200 × 0.3048 = 365.76, rounded to 366. "488.0m" is cut at the "m"
    // to 488.0, giving 488. A number without a unit counts as metres.
    QString e = field.trimmed();
    if (e.endsWith(QLatin1String("ft"), Qt::CaseInsensitive))
        return static_cast<int32_t>(rtl::Round(rtl::StrToFloat(e.left(e.size() - 2)) * kMetresPerFoot));
    const qsizetype m = e.indexOf(u'm', 0, Qt::CaseInsensitive);
    if (m >= 0)
        e = e.left(m);
    return static_cast<int32_t>(rtl::Round(rtl::StrToFloat(e)));
}

// ".wpt" coordinate: decimal degrees, then the degree mark and the
// hemisphere letter. The mark is whatever bytes the writing program used
// for it, so everything after the last digit is dropped.
double wptAngle(QString field, QChar negative)
{
    // Only the first comma becomes a decimal point.
    const qsizetype comma = field.indexOf(u',');
    if (comma >= 0)
        field[comma] = u'.';
    qsizetype end = field.size();
    // Example: "47.2083300ºN" is cut back to "47.2083300". The hemisphere letter is then looked
    // for in the whole field.
    while (end > 0 && !field[end - 1].isDigit())
        --end;
    const double value = rtl::StrToFloat(field.left(end)) * DegToRad;
    return field.contains(negative) ? -value : value;
}

// Ok means the waypoint was filled, Skip passes over the line, and Incompatible marks a line whose
// coordinate kind is not "A".
enum class WptLine { Ok, Skip, Incompatible };

// One "W" line of the program's own format.
WptLine compeLine(const QString &line, TWpt &w)
{
    if (line.isEmpty() || line[0] != u'W')
        return WptLine::Skip;
    // The name is the six characters after "W" and two blanks, cut at its first inner blank and
    // padded with "_" to six characters, so "AB" followed by four blanks is read back as "AB____".
    QString name = line.mid(3, 6).trimmed();
    const qsizetype blank = name.indexOf(u' ');
    if (blank >= 0)
        name = name.left(blank);
    w.Name = name.leftJustified(6, u'_');

    // The fields begin after the first blank within the 30 characters from the name on. Example:
    // in "W  AB     A 47.2…" that blank is two characters into the name, and the four blanks after
    // it are skipped so that "A" opens the rest.
    const qsizetype b = line.mid(3, 30).indexOf(u' ');
    if (b < 0)
        fail(QStringLiteral("no fields after the name"));
    QString rest = line.mid(3 + b + 1);
    qsizetype start = 0;
    while (start < rest.size() && rest[start] == u' ')
        ++start;
    rest = rest.mid(start);
    // Kind, latitude, longitude, date, time, altitude; the description is the rest.
    QStringList fields;
    qsizetype pos = 0;
    // Splits off up to six fields separated by single blanks, and two blanks in a row give an
    // empty field. Afterwards pos points at the description, or at the end of the line when the
    // sixth field closes it.
    for (int k = 0; k < 6; ++k) {
        const qsizetype next = rest.indexOf(u' ', pos);
        if (next < 0) {
            fields << rest.mid(pos);
            pos = rest.size();
            break;
        }
        fields << rest.mid(pos, next - pos);
        pos = next + 1;
    }
    // The kind is checked before the number of fields, so a short line of another coordinate kind
    // still counts as incompatible.
    if (fields.value(0) != QLatin1String("A"))
        return WptLine::Incompatible;
    if (fields.size() < 6)
        fail(QStringLiteral("too few fields"));
    // Fields 3 and 4, the date and the time, are not read.
    w.Lat = wptAngle(fields[1], u'S');
    w.Lon = wptAngle(fields[2], u'W');
    // The altitude also accepts a decimal comma. A value beyond the integer range makes the
    // rounding raise rtl::EInvalidOp, which ReadWptWaypoints catches.
    QString alt = fields[5];
    const qsizetype comma = alt.indexOf(u',');
    if (comma >= 0)
        alt[comma] = u'.';
    w.Altitude = static_cast<int32_t>(rtl::Round(rtl::StrToFloat(alt.trimmed())));
    // Everything after the blank that follows the sixth field, leading blanks included, is the
    // description.
    w.Description = rest.mid(pos);
    return WptLine::Ok;
}

} // namespace

// Created on the first call and shared by every caller from then on.
WaypointData &waypointData()
{
    static WaypointData data;
    return data;
}

WptFormat WptFormatOf(const QString &fileName)
{
    // The extension is compared in lower case, so ".CUP" and ".Gpx" are recognised as well.
    const QString ext = rtl::ExtractFileExt(fileName).toLower();
    if (ext == QLatin1String(".cup"))
        return WptFormat::Cup;
    if (ext == QLatin1String(".gpx") || ext == QLatin1String(".xml"))
        return WptFormat::Gpx;
    if (ext == QLatin1String(".wpt"))
        return WptFormat::Wpt;
    return WptFormat::Unknown;
}

WptReadResult ReadCupWaypoints(const QByteArray &bytes, const QString &fileName)
{
    WptReadResult r;
    r.Finished = true;
    // Column indices come from the header line, and -1 means the header lacks that column. colLat
    // starts at 0 and a header is accepted only once "lat" is found at index 1 or later, so every
    // line until then is tried as a header.
    int colName = -1, colDesc = -1, colElev = -1, colLat = 0, colLon = -1;
    bool header = false;
    int lineNo = 0;
    const QString text = rtl::DecodeFileText(bytes, true);
    for (const QStringView view : rtl::SplitLineViews(text)) {
        ++lineNo;
        // The end marker and blank or "*" lines are treated as such only after the header has been
        // found; before it they are tried as header lines.
        if (header && view.startsWith(QLatin1String("-----")))
            break;
        // Blank lines and "*" comments carry no waypoint.
        if (header && (view.trimmed().isEmpty() || view.trimmed().startsWith(u'*')))
            continue;
        // The length limit applies to header candidates as well as waypoint lines, and it stops
        // the reading with a message.
        if (view.size() > MaxWaypointLineLength) {
            r.Messages.push_back(tooLongMessage(fileName, lineNo, view));
            break;
        }
        const QString line = view.toString();
        if (!header) {
            const QStringList fields = splitCupLine(line);
            for (int i = 0; i < fields.size(); ++i) {
                const QString f = unquote(fields[i]).toLower();
                if (f == QLatin1String("name"))
                    colName = i;
                else if (f == QLatin1String("desc"))
                    colDesc = i;
                else if (f == QLatin1String("elev"))
                    colElev = i;
                else if (f == QLatin1String("lat"))
                    colLat = i;
                else if (f == QLatin1String("lon"))
                    colLon = i;
            }
            header = colLat > 0;
            continue;
        }
        // Latitude and longitude are always required, while elevation, name and description are
        // read only when the header names them. A line too short for a needed column raises an
        // error that names the column number.
        const QStringList fields = splitCupLine(line);
        try {
            const auto field = [&](int col, const char *what) {
                if (col < 0)
                    fail(QStringLiteral("the header has no column \"%1\"").arg(QLatin1String(what)));
                if (col >= fields.size())
                    fail(QStringLiteral("the line has no column %1 (\"%2\")").arg(col + 1).arg(QLatin1String(what)));
                return fields[col];
            };
            TWpt w;
            w.Lat = cupAngle(field(colLat, "lat"), 2, u'S');
            w.Lon = cupAngle(field(colLon, "lon"), 3, u'W');
            if (colElev >= 0)
                w.Altitude = cupElevation(field(colElev, "elev"));
            if (colName >= 0)
                w.Name = unquote(field(colName, "name"));
            if (colDesc >= 0)
                w.Description = unquote(field(colDesc, "desc"));
            // The waypoint is added only after every field has converted, so a failing line leaves
            // no partial entry.
            r.List.push_back(w);
            ++r.Count;
        } catch (const rtl::EConvertError &e) {
            r.Messages.push_back(lineMessage(fileName, lineNo, line, e.message()));
            break;
        } catch (const rtl::EInvalidOp &e) {
            // An elevation beyond any integer.
            r.Messages.push_back(lineMessage(fileName, lineNo, line, e.message(), QStringLiteral("EInvalidOp")));
            break;
        }
    }
    return r;
}

WptReadResult ReadGpxWaypoints(const QByteArray &bytes, const QString &fileName)
{
    // The raw strings of one wpt element. The has flags tell a missing lat or lon attribute apart
    // from an empty one.
    struct Raw {
        QString lat, lon, ele, name, cmt, href;
        bool hasLat = false, hasLon = false;
    };
    std::vector<Raw> raws;
    QXmlStreamReader x(bytes);
    // depth counts the open elements: the document element is 1, its wpt children are 2 and their
    // children are 3. wpt elements at any other depth are not read.
    int depth = 0;
    Raw *cur = nullptr;
    // The first child of each name counts, as the document object gives it.
    bool seenEle = false, seenName = false, seenCmt = false, seenLink = false;
    while (!x.atEnd()) {
        const QXmlStreamReader::TokenType t = x.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            // qualifiedName includes any prefix, so only elements named exactly "wpt", "ele",
            // "name", "cmt" or "link" match.
            if (depth == 2 && x.qualifiedName() == QLatin1String("wpt")) {
                raws.emplace_back();
                cur = &raws.back();
                const QXmlStreamAttributes a = x.attributes();
                cur->hasLat = a.hasAttribute(QStringLiteral("lat"));
                cur->hasLon = a.hasAttribute(QStringLiteral("lon"));
                cur->lat = a.value(QStringLiteral("lat")).toString();
                cur->lon = a.value(QStringLiteral("lon")).toString();
                seenEle = seenName = seenCmt = seenLink = false;
            } else if (depth == 3 && cur) {
                const QStringView n = x.qualifiedName();
                // Only the href attribute of the first link is kept; the link's own children, at
                // depth 4, are passed over.
                if (n == QLatin1String("link") && !seenLink) {
                    seenLink = true;
                    cur->href = x.attributes().value(QStringLiteral("href")).toString();
                }
                QString *target = nullptr;
                // std::exchange sets the flag and returns its old value, so only the first ele,
                // name and cmt of a wpt are read. Later ones are passed over like unknown
                // children.
                if (n == QLatin1String("ele") && !std::exchange(seenEle, true))
                    target = &cur->ele;
                else if (n == QLatin1String("name") && !std::exchange(seenName, true))
                    target = &cur->name;
                else if (n == QLatin1String("cmt") && !std::exchange(seenCmt, true))
                    target = &cur->cmt;
                if (target) {
                    *target = x.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                    --depth;   // readElementText consumed the end element
                }
            }
        } else if (t == QXmlStreamReader::EndElement) {
            // Closing a wpt clears the current record, so children of other depth-2 elements are
            // never read into it.
            if (depth == 2)
                cur = nullptr;
            --depth;
        }
    }
    WptReadResult r;
    // A parse error anywhere discards everything: no waypoints, no message, and Finished stays
    // false.
    if (x.hasError())
        return r;
    for (const Raw &raw : raws) {
        double lat = 0, lon = 0, ele = 0;
        // A missing or unreadable lat or lon, or an unreadable ele, ends the list at this
        // waypoint. The waypoints before it are returned with no message and with Finished false.
        // A missing ele counts as 0.
        if (!raw.hasLat || !raw.hasLon || !rtl::TryStrToFloat(raw.lat, lat) || !rtl::TryStrToFloat(raw.lon, lon) ||
            !rtl::TryStrToFloat(raw.ele.isEmpty() ? QStringLiteral("0") : raw.ele, ele))
            return r;
        TWpt w;
        w.Lat = lat * DegToRad;
        w.Lon = lon * DegToRad;
        try {
            // Example: ele "488.6" becomes altitude 489.
            w.Altitude = static_cast<int32_t>(rtl::Round(ele));
        } catch (const rtl::EInvalidOp &e) {
            // The list ends here, as at an unreadable value, and says why.
            GeodataMessage m = lineMessage(fileName, 0, raw.name, e.message(), QStringLiteral("EInvalidOp"));
            r.Messages.push_back(m);
            r.Finished = true;
            return r;
        }
        // Name and comment were trimmed when collected. Of the three readers, only this one sets
        // Link.
        w.Name = raw.name;
        w.Description = raw.cmt;
        w.Link = raw.href;
        r.List.push_back(w);
        ++r.Count;
    }
    r.Finished = true;
    return r;
}

WptReadResult ReadWptWaypoints(const QByteArray &bytes, const QString &fileName)
{
    WptReadResult r;
    r.Finished = true;
    int lineNo = 0;
    const QString text = rtl::DecodeFileText(bytes, false);
    for (const QStringView view : rtl::SplitLineViews(text)) {
        ++lineNo;
        // Only "W" lines are waypoints; the others are passed over unread.
        if (!view.startsWith(u'W'))
            continue;
        if (view.size() > MaxWaypointLineLength) {
            r.Messages.push_back(tooLongMessage(fileName, lineNo, view));
            break;
        }
        const QString line = view.toString();
        // A fresh TWpt for each line, filled by compeLine. It is appended after the try block only
        // when the line neither threw nor left the loop.
        TWpt w;
        try {
            const WptLine kind = compeLine(line, w);
            if (kind == WptLine::Skip)
                continue;
            if (kind == WptLine::Incompatible) {
                // An incompatible line discards every waypoint read so far, leaving only the
                // unused element 0. It ends the reading with its own message, which has no error
                // text.
                r.List.assign(1, TWpt());
                r.Count = 0;
                GeodataMessage m;
                m.Sentence = kIncompatibleSentence;
                m.FileName = fileName;
                m.LineNumber = lineNo;
                m.Details << rtl::LineExcerpt(line) << fileName;
                r.Messages.push_back(m);
                break;
            }
        } catch (const rtl::EConvertError &e) {
            r.Messages.push_back(lineMessage(fileName, lineNo, line, e.message()));
            break;
        } catch (const rtl::EInvalidOp &e) {
            r.Messages.push_back(lineMessage(fileName, lineNo, line, e.message(), QStringLiteral("EInvalidOp")));
            break;
        }
        r.List.push_back(w);
        ++r.Count;
    }
    return r;
}

WptInitResult WptInit(WaypointData &data)
{
    WptInitResult result;
    const WptFormat format = WptFormatOf(data.WptFileName);
    // An unknown extension returns with Read false and leaves data untouched.
    if (format == WptFormat::Unknown)
        return result;
    result.Read = true;
    // The list is emptied before the file is opened. A file that cannot be opened therefore leaves
    // an empty list, with Read true and Finished false.
    data.WptList.assign(1, TWpt());
    data.WptCount = 0;
    data.Unsaved = false;
    // The path from FindFileNoCase is the one that is read and named in every message.
    const QString path = rtl::FindFileNoCase(data.WptFilePath + data.WptFileName);
    QByteArray bytes;
    QString reason;
    if (!rtl::ReadFileBytes(path, bytes, reason)) {
        GeodataMessage m = GeodataCannotOpenMessage(kFileSentence, path, reason);
        m.Details << path << m.ErrorText;
        result.Messages.push_back(m);
        return result;
    }
    WptReadResult r = format == WptFormat::Cup ? ReadCupWaypoints(bytes, path)
                      : format == WptFormat::Gpx ? ReadGpxWaypoints(bytes, path)
                                                 : ReadWptWaypoints(bytes, path);
    // A read that found no waypoint and reported nothing gets a no-data message, so an empty
    // result always carries at least one message.
    if (r.Count == 0 && r.Messages.empty())
        r.Messages.push_back(GeodataNoDataMessage(path));
    // The reader's list replaces the old one whole, element 0 included, together with its count.
    data.WptList = std::move(r.List);
    data.WptCount = r.Count;
    result.Finished = r.Finished;
    result.Messages = std::move(r.Messages);
    return result;
}
