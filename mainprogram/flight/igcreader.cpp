#include "mainprogram/flight/igcreader.h"

#include "mainprogram/flight/fixthinning.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/trackfields.h"
#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/memory.h"
#include "platform/paths.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using trackfields::Copy;
using trackfields::ToInt;

namespace {

constexpr int IgcExtensionFieldWidth = 7;        // "SSEECCC" per extension of the I record
constexpr int TdsMaxWidth = 3;                   // fractions of a second: milliseconds at most
constexpr int CoordinateExtMaxWidth = 12;        // LAD/LOD: keeps 10^width x 60000 in 64 bits
constexpr double PreviousDayEnd = 0.99;          // days: a time after this followed by a smaller one is the next day
constexpr int MaxPilotText = 100;
// The pilot text begins with the field name; the title and the KML name
// are cut for the five letters of "PILOT:".
const QString PilotFieldName = QStringLiteral("PILOT");
constexpr int MaxSatsPerFRecord = MaxFRecordSats;
constexpr char DeclarationNullMarker[] = "C00000000";

int64_t pow10(int width)
{
    int64_t p = 1;
    for (int i = 0; i < width; ++i)
        p *= 10;
    return p;
}

bool startsUpper(QStringView field, char16_t letter)
{
    return !field.isEmpty() && field[0].toUpper() == QChar(letter);
}

TrText readErrorText(const QString &errorClass, const TrText &message, QStringView line, int lineNumber)
{
    TrText t;
    if (message.IsEmpty())
        t.tr(QStringLiteral("Unbekannter Fehler beim Einlesen der IGC-Datei"));
    else
        t.tr(QStringLiteral("Fehler beim Einlesen der IGC-Datei"))
            .lit(u'\n' + errorClass + QStringLiteral(":  "))
            .append(message);
    t.lit(QStringLiteral("\n"))
        .tr(QStringLiteral("Letzte gelesene Zeile"))
        .lit(QStringLiteral(": ") + rtl::LineExcerpt(line) + u'\n')
        .tr(QStringLiteral("Zeilen Nummer in der IGC-Datei"))
        .lit(QStringLiteral(": ") + QString::number(lineNumber));
    return t;
}

class IgcReader {
public:
    IgcReader(LoadedFlight &lf, const TrackReadOptions &options, TrackReadResult &result)
        : m_lf(lf), m_options(options), m_result(result), m_fixes(options.Capacity, lf)
    {
    }

    void Read(const QString &fileName, const QByteArray &bytes);

private:
    enum class RecordKind { Header, I, C, B, F, Ignored, Other };

    static RecordKind KindOf(QStringView line);
    void HeaderLine(QStringView line);
    void IRecord(QStringView line);
    void CRecord(QStringView line);
    void BRecord(QStringView line, TextSpan span, int lineNumber);
    void FRecord(QStringView line);
    void MakeTitle();
    rtl::TDateTime FlightDate() const;
    rtl::TDateTime TimeOfDay(QStringView line) const;
    void Report(const std::exception &e, QStringView line, int lineNumber, bool ends);
    void Report(const QString &errorClass, const TrText &error, QStringView line, int lineNumber, bool ends);

    LoadedFlight &m_lf;
    const TrackReadOptions &m_options;
    TrackReadResult &m_result;
    FixCollector m_fixes;
    QString m_fileName;

    int m_day = 0;
    int m_month = 0;
    int m_year = 0;
    int m_flightOfDay = 0;
    bool m_dateLineSeen = false;
    bool m_dateValid = false;
    // The pilot text waits for the date when the date line comes after the
    // pilot line, as many instruments write it.
    QString m_pilot;
    bool m_titlePending = false;
    rtl::TDateTime m_flightDate = 0;
    double m_previousTime = 0;    // days, time of day of the previous B record
    int m_dayOffset = 0;
    bool m_declarationSeen = false;
    // Index in m_result.Messages of the first skipped record's message; the
    // later ones only count.
    qsizetype m_skipMessage = -1;
};

IgcReader::RecordKind IgcReader::KindOf(QStringView line)
{
    if (line.isEmpty())
        return RecordKind::Other;
    switch (line[0].unicode()) {
    case u'H':
    case u'A':
    case u'D':
        return RecordKind::Header;
    case u'I': return RecordKind::I;
    case u'C':
        return line.contains(QLatin1String(DeclarationNullMarker)) ? RecordKind::Other : RecordKind::C;
    case u'B': return RecordKind::B;
    case u'F': return RecordKind::F;
    case u'K':
    case u'E':
    case u'J':
        return RecordKind::Ignored;
    default: return RecordKind::Other;
    }
}

rtl::TDateTime IgcReader::FlightDate() const
{
    if (!m_dateValid)
        throw rtl::EConvertError(QStringLiteral("Invalid argument to date encode"));
    return m_flightDate;
}

rtl::TDateTime IgcReader::TimeOfDay(QStringView line) const
{
    return rtl::EncodeTime(ToInt(Copy(line, 2, 2)), ToInt(Copy(line, 4, 2)), ToInt(Copy(line, 6, 2)), 0);
}

void IgcReader::HeaderLine(QStringView v)
{
    m_lf.HeaderLines.append(v.toString());
    const QStringView code = Copy(v, 3, 3);
    if (code == u"DTE") {
        int number = 0;
        const qsizetype colon = v.indexOf(u':');
        if (colon >= 0) {
            const qsizetype p = colon + 1;   // 1-based column of the ":"
            qsizetype q = p + 1;
            while (q <= v.size() && v[q - 1] == u' ')
                ++q;
            number = ToInt(Copy(v, q, 6));
            int flight = 0;
            if (trackfields::TryToInt(Copy(v, p + 8, 2), flight))
                m_flightOfDay = flight;
        } else {
            number = ToInt(Copy(v, 6, 6));
        }
        m_day = number / 10000;
        m_month = number / 100 - 100 * m_day;
        m_year = 2000 + number % 100;
        m_dateValid = rtl::TryEncodeDate(m_year, m_month, m_day, m_flightDate);
        m_previousTime = 0;
        m_dateLineSeen = true;
        // A flight without a pilot line is titled by its first valid date.
        if (m_titlePending || (!m_result.PilotLineSeen && m_dateValid && m_lf.FlightTitle.isEmpty()))
            MakeTitle();
    }
    if (code == u"PLT") {
        QString pilot = Copy(v, 6, MaxPilotText).toString();
        // "PILOTINCHARGE:" of the standard form (or no field name at all)
        // becomes "PILOT:", so that the name still starts after the colon.
        const qsizetype colon = pilot.indexOf(u':');
        if (colon >= 0 && colon != PilotFieldName.size())
            pilot = PilotFieldName + pilot.mid(colon);
        m_pilot = pilot;
        m_result.PilotLineSeen = true;
        if (m_dateLineSeen)
            MakeTitle();
        else
            m_titlePending = true;
    }
}

// The pilot text and the flight's date, "/" and the flight of the day when
// the date line gives one; a pilot line without a date line gives "0.0.0".
// Without a pilot line the date stands alone.
void IgcReader::MakeTitle()
{
    QString title = QString::number(m_day) + u'.' + QString::number(m_month) + u'.' + QString::number(m_year);
    if (m_flightOfDay > 0)
        title += u'/' + QString::number(m_flightOfDay);
    const bool pilot = m_result.PilotLineSeen;
    m_lf.FlightTitle = pilot ? m_pilot + QStringLiteral("   ") + title : title;
    m_lf.FlightTitleIsDate = !pilot;
    m_titlePending = false;
}

void IgcReader::IRecord(QStringView v)
{
    m_lf.HeaderLines.append(v.toString());
    const int count = std::clamp(ToInt(Copy(v, 2, 2)), 0, MaxExtensions);
    // The layout describes this I record only.
    m_lf.IExtStart = {};
    m_lf.IExtLength = {};
    m_lf.IExtCode = {};
    m_lf.EnlPresent = false;
    m_lf.EnlIndex = 0;
    m_lf.TdsIndex = m_lf.TdsDivisor = 0;
    m_lf.LadIndex = m_lf.LodIndex = 0;
    m_lf.LadDivisor = m_lf.LodDivisor = 0;
    m_lf.IExtCount = count;
    for (int k = 1; k <= count; ++k) {
        const int base = 4 + IgcExtensionFieldWidth * (k - 1);
        const int start = ToInt(Copy(v, base, 2));
        const int end = ToInt(Copy(v, base + 2, 2));
        const QString code = Copy(v, base + 4, 3).toString().toUpper();
        int width = end - start + 1;
        m_lf.IExtStart[k] = start;
        m_lf.IExtCode[k] = code;
        if (code == QLatin1String("ENL")) {
            m_lf.EnlPresent = true;
            m_lf.EnlIndex = k;
        } else if (code == QLatin1String("TDS") && width >= 1) {
            width = std::min(width, TdsMaxWidth);
            m_lf.TdsIndex = k;
            m_lf.TdsDivisor = static_cast<int>(rtl::Round(static_cast<double>(pow10(width)) * rtl::SecsPerDay));
        } else if (code == QLatin1String("LAD") && width >= 1) {
            m_lf.LadIndex = k;
            m_lf.LadDivisor = pow10(std::min(width, CoordinateExtMaxWidth)) * 60000;
        } else if (code == QLatin1String("LOD") && width >= 1) {
            m_lf.LodIndex = k;
            m_lf.LodDivisor = pow10(std::min(width, CoordinateExtMaxWidth)) * 60000;
        }
        m_lf.IExtLength[k] = width;
    }
}

void IgcReader::CRecord(QStringView v)
{
    // The first C record is the declaration header: dates, task number and
    // turnpoint count, no position.
    if (!m_declarationSeen) {
        m_declarationSeen = true;
        return;
    }
    double lat = ToInt(Copy(v, 2, 2)) + ToInt(Copy(v, 4, 5)) / 60000.0;
    if (startsUpper(Copy(v, 9, 1), u'S'))
        lat = -lat;
    double lon = ToInt(Copy(v, 10, 3)) + ToInt(Copy(v, 13, 5)) / 60000.0;
    if (startsUpper(Copy(v, 18, 1), u'W'))
        lon = -lon;
    // "0000000N00000000E" is the IGC form of a take-off or landing that was
    // not declared: no point to draw or score.
    if (lat == 0 && lon == 0)
        return;
    m_lf.CRecordPoints.push_back({lat * DegToRad, lon * DegToRad});
}

void IgcReader::BRecord(QStringView v, TextSpan span, int lineNumber)
{
    ++m_lf.BRecordCount;
    ++m_result.RecordCount;
    CollectedFix f;

    const double timeOfDay = TimeOfDay(v);

    const int pressureAlt = ToInt(Copy(v, 26, 5));
    m_lf.PressureAltMax = std::max(m_lf.PressureAltMax, pressureAlt);
    // A negative GNSS altitude ("-0123") keeps its sign.
    const QStringView gnssField = Copy(v, 31, 5);
    const qsizetype minus = gnssField.indexOf(u'-');
    const int gnssAlt = minus >= 0 ? -ToInt(gnssField.mid(minus + 1)) : ToInt(gnssField);
    if (pressureAlt != 0)
        m_lf.PressureAltSeen = true;
    f.Alt = m_lf.PressureAltSeen ? pressureAlt : gnssAlt;
    f.GnssAlt = gnssAlt;

    for (int k = 1; k <= m_lf.IExtCount; ++k)
        f.Ext[k] = trackfields::ToIntDef(Copy(v, m_lf.IExtStart[k], m_lf.IExtLength[k]), 0);

    double lat = ToInt(Copy(v, 8, 2)) + ToInt(Copy(v, 10, 5)) / 60000.0;
    if (m_lf.LadIndex > 0)
        lat += f.Ext[m_lf.LadIndex] / static_cast<double>(m_lf.LadDivisor);
    if (startsUpper(Copy(v, 15, 1), u'S'))
        lat = -lat;
    double lon = ToInt(Copy(v, 16, 3)) + ToInt(Copy(v, 19, 5)) / 60000.0;
    if (m_lf.LodIndex > 0)
        lon += f.Ext[m_lf.LodIndex] / static_cast<double>(m_lf.LodDivisor);
    if (startsUpper(Copy(v, 24, 1), u'W'))
        lon = -lon;
    f.Lat = lat * DegToRad;
    f.Lon = lon * DegToRad;

    f.Ground = m_options.Ground ? m_options.Ground(f.Lat, f.Lon) : 0;

    double t = timeOfDay;
    if (m_lf.TdsIndex > 0)
        t += f.Ext[m_lf.TdsIndex] / static_cast<double>(m_lf.TdsDivisor);
    const rtl::TDateTime date = FlightDate();
    if (t < m_previousTime && m_previousTime > PreviousDayEnd)
        ++m_dayOffset;
    f.Time = date + t + m_dayOffset;
    m_previousTime = t;

    f.Valid = Copy(v, 25, 1) == u"A";
    if (!f.Valid)
        ++m_lf.InvalidFixCount;
    f.Line = span;
    f.LineNumber = lineNumber;
    m_fixes.Add(std::move(f));
}

void IgcReader::FRecord(QStringView v)
{
    TFRecordEntry e;
    const double timeOfDay = TimeOfDay(v);
    e.Time = FlightDate() + timeOfDay + m_dayOffset;
    const qsizetype len = v.size();
    int stored = 0;
    if (Copy(v, 8, 1) == u" ") {
        // Groups of a blank and two digits.
        for (qsizetype p = 8; p <= len - 2 && v[p - 1] == u' ' && stored < MaxSatsPerFRecord; p += 3)
            e.Sats[++stored] = static_cast<uint8_t>(ToInt(Copy(v, p + 1, 2)));
    } else {
        const qsizetype groups = std::max<qsizetype>(0, (len - 7) / 2);
        for (qsizetype g = 0; g < groups && stored < MaxSatsPerFRecord; ++g)
            e.Sats[++stored] = static_cast<uint8_t>(ToInt(Copy(v, 8 + 2 * g, 2)));
    }
    e.SatCount = stored;
    m_lf.FRecords.push_back(e);
}

void IgcReader::Report(const std::exception &e, QStringView line, int lineNumber, bool ends)
{
    const QString message = trackfields::ErrorMessage(e);
    Report(trackfields::ErrorClassName(e), message.isEmpty() ? TrText() : TrText().lit(message), line, lineNumber, ends);
}

void IgcReader::Report(const QString &errorClass, const TrText &error, QStringView line, int lineNumber, bool ends)
{
    if (!ends && m_skipMessage >= 0) {
        ++m_result.Messages[static_cast<size_t>(m_skipMessage)].FurtherErrorLines;
        return;
    }
    if (!ends)
        m_skipMessage = static_cast<qsizetype>(m_result.Messages.size());
    TrackReadMessage m;
    m.FileName = m_fileName;
    m.LineNumber = lineNumber;
    m.Line = rtl::LineExcerpt(line);
    m.ErrorClass = errorClass;
    m.ErrorText = error.German();
    m.EndedReading = ends;
    m.Text = readErrorText(m.ErrorClass, error, line, lineNumber);
    m_result.Messages.push_back(std::move(m));
}

void IgcReader::Read(const QString &fileName, const QByteArray &bytes)
{
    m_fileName = fileName;
    m_lf.IgcFileName = fileName;
    m_lf.FlightNumber = FlightNumberFromFileName(fileName);

    // The text list is the file's text: the fixes' texts are spans of it.
    m_lf.IgcTextLines = SplitIgcText(bytes);
    const TextLines &lines = m_lf.IgcTextLines;
    m_fixes.SetLineTexts(lines.store());
    QString scratch;   // the line being read, when it has to be widened
    const qsizetype lineCount = lines.size();
    int lastPercent = -1;
    const auto progress = [&](qsizetype done) {
        const int percent = lineCount > 0 ? static_cast<int>(done * 100 / lineCount) : 100;
        if (percent != lastPercent && m_options.Progress)
            m_options.Progress(percent);
        lastPercent = percent;
    };
    progress(0);

    bool ended = false;
    qsizetype idx = 0;
    for (; idx < lineCount && !ended; ++idx) {
        const int lineNumber = static_cast<int>(idx + 1);
        const TextSpan span = lines.span(idx);
        if (span.Length > MaxIgcLineLength) {
            // Looked at from its beginning only, the line is never widened
            // as a whole: a record that is passed over anyway stays so, any
            // other is reported like a record that does not convert.
            const QString shown = lines.excerpt(idx);
            if (KindOf(shown) != RecordKind::Ignored)
                Report(QStringLiteral("EConvertError"), IgcLineTooLongText(span.Length), shown, lineNumber, false);
            progress(idx + 1);
            continue;
        }
        const QStringView line = lines.View(idx, scratch);
        const RecordKind kind = KindOf(line);
        try {
            switch (kind) {
            case RecordKind::Header: HeaderLine(line); break;
            case RecordKind::I: IRecord(line); break;
            case RecordKind::C: CRecord(line); break;
            case RecordKind::B: BRecord(line, span, lineNumber); break;
            case RecordKind::F: FRecord(line); break;
            case RecordKind::Ignored: break;
            case RecordKind::Other: m_lf.OtherLines.append(line.toString()); break;
            }
        } catch (const rtl::EConvertError &e) {
            // A fix or task point that does not convert is left out; the
            // rest of the file is still read. One message tells of the
            // first and counts the others (a file without a date fails
            // every fix).
            const bool ends = kind != RecordKind::B && kind != RecordKind::C;
            Report(e, line, lineNumber, ends);
            ended = ends;
        } catch (const std::exception &e) {
            Report(e, line, lineNumber, true);
            ended = true;
        }
        progress(idx + 1);
    }

    if (m_titlePending)
        MakeTitle();
    if (m_skipMessage >= 0) {
        TrackReadMessage &m = m_result.Messages[static_cast<size_t>(m_skipMessage)];
        if (m.FurtherErrorLines > 0)
            m.Text.lit(QStringLiteral("\n… ")).tr(QStringLiteral("und")).lit(QStringLiteral(" %1 ").arg(m.FurtherErrorLines))
                .tr(QStringLiteral("weitere fehlerhafte Zeilen"));
    }
    // The text list ends with the line that ended the read.
    m_lf.IgcTextLines.truncate(idx);
    m_fixes.WriteTo(m_lf, lines.store());
    m_result.Outcome = ended ? TrackReadOutcome::EndedByError : TrackReadOutcome::Read;
}

} // namespace

TrText IgcLineTooLongText(qsizetype length)
{
    return TrText()
        .tr(QStringLiteral("Zeile mit"))
        .lit(QStringLiteral(" %1 ").arg(length))
        .tr(QStringLiteral("Zeichen ist zu lang für einen IGC-Datensatz"))
        .lit(QStringLiteral(" ("))
        .tr(QStringLiteral("höchstens"))
        .lit(QStringLiteral(" %1)").arg(MaxIgcLineLength));
}

QStringList SplitTrackLines(const QByteArray &bytes, rtl::CodePage codePage)
{
    return SplitTrackText(bytes, codePage).toStringList();
}

namespace {

// A header record (A, H, D) short enough to be read as a record, valid UTF-8
// and with a byte above 127.
bool isUtf8HeaderLine(const char *line, qsizetype length)
{
    if (length == 0 || length > MaxIgcLineLength || (line[0] != 'A' && line[0] != 'H' && line[0] != 'D'))
        return false;
    return rtl::LooksLikeUtf8(QByteArray::fromRawData(line, length));
}

TextLines splitText(const QByteArray &bytes, rtl::CodePage codePage, bool utf8HeaderLines)
{
    TextLines out;
    QList<TextSpan> spans;
    if (rtl::HasUtf16Bom(bytes)) {
        // A UTF-16 file keeps its decoded text, split like every decoded
        // text (rtl::SplitLines).
        TextStore store;
        store.SetWideText(rtl::DecodeFileText(bytes, false, codePage));
        const QString &text = store.WideText();
        const qsizetype n = text.size();
        qsizetype start = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = text[i];
            if (c == u'\n' || c == u'\r') {
                spans.push_back(TextStore::TextSpanAt(start, i - start));
                if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                    ++i;
                start = i + 1;
            }
        }
        if (start < n)
            spans.push_back(TextStore::TextSpanAt(start, n - start));
        out.assign(std::move(store), std::move(spans));
        return out;
    }
    TextStore store(bytes, codePage);
    const char *data = store.Bytes().constData();
    const qsizetype n = store.Bytes().size();
    // Room for every line at once: one per line feed, or per carriage
    // return in a file without line feeds (counting goes at memory speed).
    qsizetype breaks = std::count(data, data + n, '\n');
    if (breaks == 0)
        breaks = std::count(data, data + n, '\r');
    spans.reserve(breaks + 1);
    rtl::PrefaultForWrite(spans.data(), spans.capacity() * sizeof(TextSpan));
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && data[end] != '\n' && data[end] != '\r')
            ++end;
        spans.push_back(TextStore::ByteSpan(start, end - start));
        if (utf8HeaderLines && isUtf8HeaderLine(data + start, end - start))
            spans.back().Utf8 = 1;
        if (end == n)
            break;
        // One line end: LF, CR LF, or CRs before an LF (a file moved twice
        // in text mode); a CR without an LF after it ends a line of its own.
        qsizetype next = end;
        while (next < n && data[next] == '\r')
            ++next;
        start = next < n && data[next] == '\n' ? next + 1 : end + 1;
    }
    out.assign(std::move(store), std::move(spans));
    return out;
}

} // namespace

TextLines SplitTrackText(const QByteArray &bytes, rtl::CodePage codePage)
{
    return splitText(bytes, codePage, false);
}

TextLines SplitIgcText(const QByteArray &bytes, rtl::CodePage codePage)
{
    return splitText(bytes, codePage, true);
}

int FlightNumberFromFileName(const QString &fileName)
{
    const QString name = rtl::ExtractFileName(fileName);
    const qsizetype baseLength = name.size() - 4;
    if (baseLength < 2)
        return 0;
    qsizetype first = baseLength;   // 1-based column of the first digit found
    while (first > 1 && name[first - 1].isDigit() && name[first - 1].unicode() < 128)
        --first;
    if (first == baseLength)
        return 0;
    int number = 0;
    return rtl::TryStrToInt(name.mid(first, baseLength - first), number) ? number : 0;
}

void ReadIgc(const QString &fileName, const QByteArray &bytes, LoadedFlight &lf, const TrackReadOptions &options,
             TrackReadResult &result)
{
    IgcReader(lf, options, result).Read(fileName, bytes);
}
