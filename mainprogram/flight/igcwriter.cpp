#include "mainprogram/flight/igcwriter.h"

#include "mainprogram/flight/savedialogloop.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/gsigner.h"
#include "mainprogram/flight/igcreader.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingskeys/dateien.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "platform/codepage.h"
#include "platform/inouterror.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "platform/rtl.h"

#include <QDir>
#include <QSaveFile>
#include <cmath>

namespace {

// B-record columns (1-based): 1 .. 25 time, position and validity, 26 .. 30
// the pressure altitude, 31 .. 35 the GNSS altitude; nothing after 90 is kept.
constexpr int BRecordHeadLength = 25;
constexpr int BRecordTailStart = 30;    // 0-based start of column 31
constexpr int BRecordMaxLength = 90;

constexpr char SaveDialogTitle[] = "IGC-File speichern";
constexpr char SaveDialogFilter[] = "IGC-File (*.igc)|*.igc";
constexpr char IgcExtension[] = ".igc";

const QColor SignedColor(0, 255, 0);
const QColor UnsignedColor(Qt::red);

using Translate::T;

// Without pressure altitudes the field holds zeros.
int pressureAltitude(const LoadedFlight &lf, int i)
{
    return lf.PressureAltSeen ? lf.TrackAlt[i] : 0;
}

struct IgcFileParts {
    QList<QByteArray> lines;   // the file, in order, as written
    QStringList bRecords;   // element i - 1 is fix i
    QStringList keptHeader;   // built files: the header the flight keeps (without the sensor line)
};

bool isHeaderRecord(QStringView line)
{
    return line.startsWith(u'A') || line.startsWith(u'H') || line.startsWith(u'D') || line.startsWith(u'I');
}

// The old security record goes: the file gets a new one, or none.
bool isSecurityRecord(QStringView line)
{
    return line.startsWith(u'G') || line.trimmed() == QLatin1String(IgcSignatureLLine);
}

// The B record of fix i with the pressure-altitude field of its current
// altitude.
QString rewrittenBRecord(const LoadedFlight &lf, int i)
{
    const QString b = lf.BRecordLines[i];
    return b.left(BRecordHeadLength) + FormatIgcAltitude(pressureAltitude(lf, i))
           + b.mid(BRecordTailStart, BRecordMaxLength - BRecordTailStart);
}

// Whether every fix names its own B-record line of the text list, in rising
// order, so that the records between them can be written back in place.
bool fixesNameTheirLines(const LoadedFlight &lf)
{
    const TextLines &text = lf.IgcTextLines;
    QString scratch;
    int previous = 0;
    for (int i = 1; i <= lf.TrackPointCount; ++i) {
        const int line = lf.BRecordLineNumbers[i];
        if (line <= previous || line > text.size() || !text.View(line - 1, scratch).startsWith(u'B'))
            return false;
        previous = line;
    }
    return true;
}

// The file as it was read, line by line: every record but the old security
// record stays where it stood between the fixes, the fixes that are left get
// their rewritten B record, and the B records of fixes removed since (halving,
// thinning, edits) go. A flight whose fixes do not name their lines (one put
// together without its text) writes its header, its fixes and its other
// records one after the other.
IgcFileParts fromKeptLines(const LoadedFlight &lf, QString &sensorHeader)
{
    IgcFileParts p;
    for (int i = 1; i <= lf.TrackPointCount; ++i)
        p.bRecords << rewrittenBRecord(lf, i);

    // The sensor line goes after the first block of HF lines, before the
    // header record that ends it. A line is written as `bytes` when given
    // (a kept line of the file: a UTF-8 header line keeps its bytes).
    bool previousHf = false;
    const auto put = [&](QStringView line, const QByteArray &bytes = QByteArray()) {
        if (isHeaderRecord(line)) {
            const bool hf = line.startsWith(QLatin1String("HF"));
            if (!hf && previousHf && !sensorHeader.isEmpty()) {
                p.lines << rtl::Encode(sensorHeader);
                sensorHeader.clear();
            }
            previousHf = hf;
        }
        p.lines << (bytes.isNull() ? rtl::Encode(line.toString()) : bytes);
    };

    if (lf.IgcTextLines.isEmpty() || !fixesNameTheirLines(lf)) {
        for (const QString &line : std::as_const(lf.HeaderLines))
            put(line);
        for (const QString &b : std::as_const(p.bRecords))
            p.lines << rtl::Encode(b);
        for (const QString &line : std::as_const(lf.OtherLines))
            if (!isSecurityRecord(line))
                p.lines << rtl::Encode(line);
        return p;
    }

    const TextLines &text = lf.IgcTextLines;
    qsizetype next = 0;   // 0-based: the next line of the text not yet looked at
    QString scratch;
    const auto keepUpTo = [&](qsizetype end) {
        for (; next < end; ++next) {
            const QStringView line = text.View(next, scratch);
            if (line.startsWith(u'B') || isSecurityRecord(line))
                continue;
            // A UTF-8 line keeps its own bytes; the others are encoded from
            // the view already made.
            const TextSpan span = text.span(next);
            put(line, span.Utf8 ? text.store().Encoded(span, rtl::DefaultCodePage()) : QByteArray());
        }
    };
    for (int i = 1; i <= lf.TrackPointCount; ++i) {
        keepUpTo(lf.BRecordLineNumbers[i] - 1);
        p.lines << rtl::Encode(p.bRecords[i - 1]);
        ++next;
    }
    keepUpTo(text.size());
    return p;
}

IgcFileParts fromFixes(const LoadedFlight &lf, QString &sensorHeader)
{
    IgcFileParts p;
    p.keptHeader << IgcProgramARecord();
    if (lf.TrackPointCount > 0)
        p.keptHeader << IgcDateLine(lf.TrackTime[1]);
    for (const QString &line : std::as_const(p.keptHeader))
        p.lines << rtl::Encode(line);
    // This header has no line after its HF block: the sensor line closes it.
    if (!sensorHeader.isEmpty()) {
        p.lines << rtl::Encode(sensorHeader);
        sensorHeader.clear();
    }
    for (int i = 1; i <= lf.TrackPointCount; ++i) {
        // Without pressure altitudes the track's altitude is the GNSS one.
        const int gnss = lf.PressureAltSeen ? lf.TrackGnssAlt[i] : lf.TrackAlt[i];
        IgcBFix fix;
        fix.Time = lf.TrackTime[i];
        fix.Lat = lf.TrackLat[i];
        fix.Lon = lf.TrackLon[i];
        fix.Valid = lf.TrackValid[i];
        fix.PressureAlt = pressureAltitude(lf, i);
        fix.GnssAlt = gnss;
        p.bRecords << IgcBRecord(fix);
        p.lines << rtl::Encode(p.bRecords.back());
    }
    return p;
}

IgcFileParts buildParts(const LoadedFlight &lf, QString &sensorHeader)
{
    return LoadedFlightHasIgcLines(lf) ? fromKeptLines(lf, sensorHeader) : fromFixes(lf, sensorHeader);
}

void writeLines(const QString &fileName, const QList<QByteArray> &lines)
{
    QByteArray bytes;
    for (const QByteArray &l : lines) {
        bytes += l;
        bytes += "\r\n";
    }
    // Written beside and then renamed, so a failed write leaves an existing
    // file as it was.
    QSaveFile file(rtl::NormalizePath(fileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw rtl::EInOutError(fileName + QStringLiteral(": ") + file.errorString());
}

// The loaded file's name; a flight read from GPX or CSV is named after its
// day; without fixes there is nothing to name.
QString proposedIgcName(const LoadedFlight &flight)
{
    if (!flight.IgcFileName.isEmpty())
        return rtl::ExtractFileName(flight.IgcFileName);
    if (flight.TrackPointCount > 0)
        return rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd"), flight.TrackTime[1]) + QLatin1String(IgcExtension);
    return {};
}

// The save dialog's preset: the file last saved here while its folder is
// there; else a proposed name in the folder last saved to, the documents
// folder or, on a fresh account that has none yet, the home folder. A folder
// that does not exist must never reach the dialog: it would be taken for a
// file name ("Documents" written as "Documents.igc" beside it).
QString igcSavePreset(const LoadedFlight &flight, const QString &remembered)
{
    if (!remembered.isEmpty() && !rtl::DirectoryExists(remembered)
        && rtl::DirectoryExists(rtl::ExtractFilePath(remembered)))
        return remembered;
    QString folder = rtl::DirectoryExists(remembered) ? remembered : rtl::DocumentsFolder();
    if (!rtl::DirectoryExists(folder))
        folder = QDir::homePath();
    return rtl::IncludeTrailingPathDelimiter(folder) + proposedIgcName(flight);
}

} // namespace

QString IgcSaveFileName(const QString &chosen)
{
    // Only the file's own name counts: a folder such as "flights.igc.d" does
    // not make a name without extension an IGC name.
    if (rtl::ExtractFileName(chosen).toUpper().contains(QLatin1String(".IGC")))
        return chosen;
    return chosen + QLatin1String(IgcExtension);
}

bool LoadedFlightHasIgcLines(const LoadedFlight &flight)
{
    // The track reader names the file only when it read an IGC file; GPX and
    // CSV tracks leave the name empty, and their B-record texts are stale or
    // CSV fields.
    return !flight.IgcFileName.isEmpty();
}

IgcSaveResult WriteLoadedFlightIgc(LoadedFlight &flight, QString &pressureSensorHeader, const QString &fileName)
{
    const bool fromIgc = LoadedFlightHasIgcLines(flight);
    const IgcFileParts parts = buildParts(flight, pressureSensorHeader);
    writeLines(fileName, parts.lines);

    if (!fromIgc) {
        // From now on the flight is backed by the file just written, so that
        // saving it again writes the same records.
        flight.HeaderLines = parts.keptHeader;
        flight.BRecordLines.reset();
        for (int i = 1; i <= flight.TrackPointCount; ++i)
            flight.BRecordLines.set(i, parts.bRecords[i - 1]);
        flight.OtherLines.clear();
    }

    IgcSaveResult r;
    r.Saved = true;
    r.FileName = fileName;
    if (flight.SigningAllowed) {
        SignIgcFile(fileName, SigningKeyFromSettings(settingsObjects().MainSettingsIni));
        r.Signed = true;
        r.StatusText = T(QStringLiteral("igc-Datei geschrieben (signiert)"));
        r.StatusColor = SignedColor;
    } else {
        r.StatusText = T(QStringLiteral("igc-Datei geschrieben (unsigniert)"));
        r.StatusColor = UnsignedColor;
        r.ReasonCaption = T(QStringLiteral("Grund für fehlenden G-Record")) + QStringLiteral(": ");
        r.ReasonText = flight.NoSignReason;
    }

    flight.IgcFileName = fileName;
    QByteArray readBack;
    if (!rtl::ReadFileBytes(rtl::NormalizePath(fileName), readBack))
        throw rtl::EInOutError(fileName + QStringLiteral(": cannot be read back"));
    // Read as the track reader reads it, so that its UTF-8 header lines show
    // and save again as they were.
    flight.IgcTextLines = SplitIgcText(readBack);
    const TextLines &lines = flight.IgcTextLines;
    // The text list is now the saved file: its B records are the fixes in
    // order.
    int fix = 0;
    QString scratch;
    for (int line = 1; line <= lines.size() && fix < flight.TrackPointCount; ++line)
        if (lines.View(line - 1, scratch).startsWith(u'B'))
            flight.BRecordLineNumbers[++fix] = line;
    flight.BRecordCount = fix;
    return r;
}

IgcSaveResult SaveLoadedFlightAsIgc(LoadedFlight &flight, QString &pressureSensorHeader)
{
    using namespace SettingsKeys;
    SettingsStore &ini = settingsObjects().MainSettingsIni;
    SaveDialogChoice choice;
    choice.Title = QString::fromUtf8(SaveDialogTitle);
    choice.Filter = QString::fromUtf8(SaveDialogFilter);
    choice.Preset = igcSavePreset(flight, ini.ReadString(Dateien::Section, Dateien::Filename_IGC, QString()));
    choice.NameRule = &IgcSaveFileName;
    const QString fileName = ChooseSaveFile(choice);
    if (fileName.isEmpty())
        return {};
    ini.WriteString(Dateien::Section, Dateien::Filename_IGC, fileName);
    return WriteLoadedFlightIgc(flight, pressureSensorHeader, fileName);
}
