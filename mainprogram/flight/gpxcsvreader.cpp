/*
 * Reads GPX and CSV track files from a byte buffer into a LoadedFlight. Each reader turns records
 * into CollectedFix values and hands them to a FixCollector built with the capacity. Progress
 * reports a percentage only when it changes. The collector writes into the flight after the loop
 * even when an error ended reading, so fixes read before the error are kept. An error becomes one
 * TrackReadMessage with EndedReading set and the outcome EndedByError. GPX is parsed with a
 * streaming QXmlStreamReader, descending to the first trk and trkseg and reading each trkpt
 * through readPoint. CSV is split into lines whose comma fields are converted one by one.
 */
#include "mainprogram/flight/gpxcsvreader.h"

#include "mainprogram/flight/fixthinning.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/igcreader.h"
#include "mainprogram/flight/trackfields.h"
#include "platform/codepage.h"
#include "platform/datetime.h"

#include <QXmlStreamReader>
#include <limits>
#include <stdexcept>

using trackfields::Copy;
using trackfields::ToInt;

namespace {

// The longest point line read: the eleven fields and what a program adds
// after them take far less; a longer line is reported, not read.
constexpr qsizetype MaxCsvLineLength = 1000;

// An error of the document's structure or syntax, with the class name the
// message shows.
class GpxDocumentError : public std::runtime_error {
public:
    // ClassName is reported as the error class in ReadGpx's catch, in place of the name
    // trackfields derives from the exception.
    GpxDocumentError(const char *className, const QString &message)
        : std::runtime_error(message.toStdString()), ClassName(QString::fromLatin1(className))
    {
    }
    QString ClassName;
};

[[noreturn]] void nodeNotFound(const char *name)
{
    throw GpxDocumentError("EXMLDocError", QStringLiteral("Node \"%1\" not found").arg(QLatin1String(name)));
}

// readNextStartElement returns false both at an element's end and on a parse error, so each such
// loop is followed by this check to tell the two apart.
void throwIfXmlError(const QXmlStreamReader &xml)
{
    if (xml.hasError())
        throw GpxDocumentError("EDOMParseError", QStringLiteral("%1 (line %2, column %3)")
                                                     .arg(xml.errorString())
                                                     .arg(xml.lineNumber())
                                                     .arg(xml.columnNumber()));
}

// Moves to the first child element of the current element with the given
// name; false when the element ends without one.
bool findChild(QXmlStreamReader &xml, QLatin1String name)
{
    // Siblings that do not match are skipped whole, so only direct children are searched. On true
    // the reader stands on the found start element.
    while (xml.readNextStartElement()) {
        if (xml.qualifiedName() == name)
            return true;
        xml.skipCurrentElement();
    }
    throwIfXmlError(xml);
    return false;
}

// Holds the callback by reference, so the options must outlive it. m_last starts at -1 so that
// even a first 0 is reported. A total of 0 counts as 100. Example: 512 of 2048 gives 25.
class Progress {
public:
    explicit Progress(const ReadProgress &callback) : m_callback(callback) {}
    void operator()(qint64 done, qint64 total)
    {
        const int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        if (percent != m_last && m_callback)
            m_callback(percent);
        m_last = percent;
    }

private:
    const ReadProgress &m_callback;
    int m_last = -1;
};

// The texts of one track point as the document holds them.
struct GpxPoint {
    QString Lat;
    QString Lon;
    bool HasEle = false;
    QString Ele;
    bool HasTime = false;
    QString Time;
    QStringList ExtNames;    // children of the first element inside "extensions"
    QStringList ExtValues;
};

// Attributes are read first because they are no longer available once the reader moves on. Only
// the first ele, time and extensions are taken; later repeats are skipped.
GpxPoint readPoint(QXmlStreamReader &xml)
{
    GpxPoint p;
    const QXmlStreamAttributes attrs = xml.attributes();
    p.Lat = attrs.value(QLatin1String("lat")).toString();
    p.Lon = attrs.value(QLatin1String("lon")).toString();
    bool extensionsSeen = false;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.qualifiedName();
        if (name == QLatin1String("ele") && !p.HasEle) {
            p.HasEle = true;
            p.Ele = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (name == QLatin1String("time") && !p.HasTime) {
            p.HasTime = true;
            p.Time = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (name == QLatin1String("extensions") && !extensionsSeen) {
            extensionsSeen = true;
            // When the container exists, its children become name/value pairs, and any further
            // children of extensions are skipped. An empty extensions element ends here, with no
            // pairs.
            if (xml.readNextStartElement()) {   // the container
                while (xml.readNextStartElement()) {
                    p.ExtNames.append(xml.qualifiedName().toString());
                    p.ExtValues.append(xml.readElementText(QXmlStreamReader::IncludeChildElements));
                }
                throwIfXmlError(xml);
                while (xml.readNextStartElement())   // further children of "extensions"
                    xml.skipCurrentElement();
            }
            throwIfXmlError(xml);
        } else {
            xml.skipCurrentElement();
        }
    }
    throwIfXmlError(xml);
    return p;
}

// Only the heading passes through translation. The rest is literal: the text being converted, "n="
// with the point count, the error class and the message.
TrText gpxErrorText(const QString &lastText, int fixIndex, const QString &errorClass, const QString &message)
{
    return TrText()
        .tr(QStringLiteral("GPX Parser Error"))
        .lit(u'\n' + lastText + QStringLiteral("\nn=") + QString::number(fixIndex) + u'\n' + errorClass
             + QStringLiteral(":  ") + message);
}

// A CSV integer field: blanks, an optional sign and the digits that follow;
// the number ends at the first other character. No digits give 0.
int leadingInt(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+')) {
        negative = s[i] == u'-';
        ++i;
    }
    int64_t v = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        v = v * 10 + (s[i].unicode() - u'0');
        if (v > std::numeric_limits<int>::max())
            break;
    }
    v = std::min<int64_t>(v, std::numeric_limits<int>::max());
    return static_cast<int>(negative ? -v : v);
}

// Ground height from the caller's callback, or 0 when none is set.
int32_t groundAt(const TrackReadOptions &options, double lat, double lon)
{
    return options.Ground ? options.Ground(lat, lon) : 0;
}

} // namespace

// n counts track points, including the one that fails. lastText is set before each conversion, so
// an error message shows the text that was being converted.
void ReadGpx(const QString &fileName, const QByteArray &bytes, LoadedFlight &lf, const TrackReadOptions &options,
             TrackReadResult &result)
{
    FixCollector fixes(options.Capacity, lf);
    Progress progress(options.Progress);
    progress(0, bytes.size());
    QXmlStreamReader xml(bytes);
    int n = 0;
    QString lastText;
    try {
        // An empty or unreadable document reports either the XML error or a missing trk.
        if (!xml.readNextStartElement()) {
            throwIfXmlError(xml);
            nodeNotFound("trk");
        }
        // The search is among the root element's children, whatever the root's name.
        if (!findChild(xml, QLatin1String("trk")))
            nodeNotFound("trk");
        if (!findChild(xml, QLatin1String("trkseg")))
            nodeNotFound("trkseg");
        while (xml.readNextStartElement()) {
            // Only track points are fixes: whitespace, comments and other
            // elements inside the segment are not.
            if (xml.qualifiedName() != QLatin1String("trkpt")) {
                xml.skipCurrentElement();
                continue;
            }
            ++n;
            ++result.RecordCount;
            const GpxPoint p = readPoint(xml);
            CollectedFix f;
            lastText = p.Lat;
            // Any std::exception thrown while converting ends the read in the catch below.
            f.Lat = rtl::StrToFloat(p.Lat) * DegToRad;
            lastText = p.Lon;
            f.Lon = rtl::StrToFloat(p.Lon) * DegToRad;
            if (!p.HasEle)
                nodeNotFound("ele");
            lastText = p.Ele;
            // Adds 0.5 and truncates: 412.5 becomes 413 and 412.4 becomes 412.
            f.Alt = static_cast<int32_t>(rtl::Trunc(rtl::StrToFloat(p.Ele) + 0.5));
            if (!p.HasTime)
                nodeNotFound("time");
            lastText = p.Time;
            const QStringView t(p.Time);
            // The offsets fit YYYY-MM-DDThh:mm:ss counted from 1. Anything after the seconds, such
            // as fractions or a zone, is not read.
            f.Time = rtl::EncodeDate(ToInt(Copy(t, 1, 4)), ToInt(Copy(t, 6, 2)), ToInt(Copy(t, 9, 2)))
                     + rtl::EncodeTime(ToInt(Copy(t, 12, 2)), ToInt(Copy(t, 15, 2)), ToInt(Copy(t, 18, 2)), 0);
            // Each value goes to the channel of its name, in whatever order
            // the point writes them; a name not met before opens the next
            // channel while there is room, and the channels named already
            // keep their names (the values read under them stay theirs).
            for (qsizetype c = 0; c < p.ExtNames.size(); ++c) {
                // Channels are numbered 1 .. IExtCount, and 0 means none. Example: a point with a
                // and b opens channels 1 and 2; a later point with b and c puts b in 2 and opens 3
                // for c. Once MaxExtensions is reached, new names are dropped.
                int channel = 0;
                for (int k = 1; k <= lf.IExtCount && channel == 0; ++k)
                    if (lf.IExtCode[k] == p.ExtNames[c])
                        channel = k;
                if (channel == 0 && lf.IExtCount < MaxExtensions) {
                    channel = ++lf.IExtCount;
                    lf.IExtCode[channel] = p.ExtNames[c];
                }
                if (channel != 0) {
                    lastText = p.ExtValues[c];
                    f.Ext[channel] = rtl::StrToInt(p.ExtValues[c]);
                }
            }
            f.Valid = true;
            f.Ground = groundAt(options, f.Lat, f.Lon);
            fixes.Add(std::move(f));
            // The reader's character offset against the byte size gives the percentage, which is
            // close enough for progress.
            progress(xml.characterOffset(), bytes.size());
        }
        // Catches a parse error that ended the segment loop.
        throwIfXmlError(xml);
        result.Outcome = TrackReadOutcome::Read;
    } catch (const std::exception &e) {
        TrackReadMessage m;
        m.FileName = fileName;
        m.FixIndex = n;
        m.Line = rtl::LineExcerpt(lastText);
        const auto *doc = dynamic_cast<const GpxDocumentError *>(&e);
        // Document errors carry their own class name; any other exception gets one from
        // trackfields.
        m.ErrorClass = doc ? doc->ClassName : trackfields::ErrorClassName(e);
        m.ErrorText = trackfields::ErrorMessage(e);
        m.EndedReading = true;
        m.Text = gpxErrorText(m.Line, n, m.ErrorClass, m.ErrorText);
        result.Messages.push_back(std::move(m));
        result.Outcome = TrackReadOutcome::EndedByError;
    }
    // Runs after the try, so the fixes collected before an error reach the flight.
    fixes.WriteTo(lf);
    progress(bytes.size(), bytes.size());
}

// The line store is shared with the collector, so a fix can keep a span of its line instead of a
// copy. Outcome starts as Read and is overwritten by either error path.
void ReadCsv(const QString &fileName, const QByteArray &bytes, LoadedFlight &lf, const TrackReadOptions &options,
             TrackReadResult &result)
{
    FixCollector fixes(options.Capacity, lf);
    Progress progress(options.Progress);
    const TextLines lines = SplitTrackText(bytes);
    fixes.SetLineTexts(lines.store());
    const qsizetype lineCount = lines.size();
    progress(0, lineCount);
    result.Outcome = TrackReadOutcome::Read;
    QString scratch;
    const auto isPointLine = [](QStringView line) { return !line.isEmpty() && (line[0] == u'T' || line[0] == u'N'); };
    for (qsizetype idx = 0; idx < lineCount; ++idx) {
        // Checked before the line is decoded, and only the excerpt is looked at. A long line that
        // is not a point line is passed over.
        if (lines.span(idx).Length > MaxCsvLineLength) {
            // Looked at from its beginning only: a point line this long
            // ends the read like one that does not convert.
            const QString shown = lines.excerpt(idx);
            if (!isPointLine(shown))
                continue;
            ++result.RecordCount;
            TrackReadMessage m;
            m.FileName = fileName;
            m.LineNumber = static_cast<int>(idx + 1);
            m.Line = shown;
            m.ErrorClass = QStringLiteral("EConvertError");
            // A text of ours, its words through the translation like the
            // reader's others.
            m.Text = TrText()
                         .tr(QStringLiteral("Zeile"))
                         .lit(QStringLiteral(" %1 ").arg(m.LineNumber))
                         .tr(QStringLiteral("mit"))
                         .lit(QStringLiteral(" %1 ").arg(qsizetype(lines.span(idx).Length)))
                         .tr(QStringLiteral("Zeichen ist zu lang für einen Trackpunkt"))
                         .lit(QStringLiteral(" ("))
                         .tr(QStringLiteral("höchstens"))
                         .lit(QStringLiteral(" %1)").arg(MaxCsvLineLength));
            // ErrorText keeps the untranslated German text, while Text carries the translatable
            // form.
            m.ErrorText = m.Text.German();
            m.EndedReading = true;
            result.Messages.push_back(std::move(m));
            result.Outcome = TrackReadOutcome::EndedByError;
            break;
        }
        const QStringView line = lines.View(idx, scratch);
        if (!isPointLine(line))
            continue;
        ++result.RecordCount;
        try {
            // Everything before the first comma is the record tag. Field 0 of the list is the
            // field after it, and it is ignored.
            const qsizetype comma = line.indexOf(u',');
            CollectedFix f;
            // The fix's text is the line from its second field on.
            if (comma >= 0)
                f.Line = lines.span(idx).Mid(comma + 1);
            const QList<QStringView> fields = comma >= 0 ? line.mid(comma + 1).split(u',') : QList<QStringView>();
            // A missing field reads as empty; for leadingInt that gives 0.
            const auto field = [&fields](int k) { return k < fields.size() ? fields[k] : QStringView(); };
            // fields: 0 ignored, 1 latitude, 2 longitude, 3 month, 4 day,
            // 5 year, 6 hour, 7 minute, 8 second, 9 altitude
            f.Lat = rtl::StrToFloat(field(1).toString()) * DegToRad;
            f.Lon = rtl::StrToFloat(field(2).toString()) * DegToRad;
            const int month = leadingInt(field(3));
            const int day = leadingInt(field(4));
            const int year = leadingInt(field(5));
            const int hour = leadingInt(field(6));
            const int minute = leadingInt(field(7));
            const int second = leadingInt(field(8));
            f.Alt = leadingInt(field(9));
            // An exception from any conversion here, including the date and time encoders, ends
            // the read in the catch.
            f.Time = rtl::EncodeDate(year, month, day) + rtl::EncodeTime(hour, minute, second, 0);
            f.Valid = true;
            f.Ground = groundAt(options, f.Lat, f.Lon);
            fixes.Add(std::move(f));
        } catch (const std::exception &e) {
            TrackReadMessage m;
            m.FileName = fileName;
            m.LineNumber = static_cast<int>(idx + 1);
            m.Line = rtl::LineExcerpt(line);
            m.ErrorClass = trackfields::ErrorClassName(e);
            m.ErrorText = trackfields::ErrorMessage(e);
            m.EndedReading = true;
            m.Text = TrText().lit(m.ErrorText);
            result.Messages.push_back(std::move(m));
            result.Outcome = TrackReadOutcome::EndedByError;
            break;
        }
        // Progress is measured in lines, so the CSV percentage follows lines rather than bytes.
        progress(idx + 1, lineCount);
    }
    // The collector is given the store as well, so the spans held by fixes stay valid.
    fixes.WriteTo(lf, lines.store());
    progress(lineCount, lineCount);
}
