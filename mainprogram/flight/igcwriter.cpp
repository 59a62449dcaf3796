#include "mainprogram/flight/igcwriter.h"

#include "mainprogram/flight/savedialogloop.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/gsigner.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingskeys/dateien.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "platform/codepage.h"
#include "platform/inouterror.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "platform/rtl.h"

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
    QStringList header;
    QStringList bRecords;   // element i - 1 is fix i
    QStringList other;
    QStringList keptHeader;   // built files: the header the flight keeps (without the sensor line)
};

IgcFileParts fromKeptLines(const LoadedFlight &lf, QString &sensorHeader)
{
    IgcFileParts p;
    // The sensor line goes after the first block of HF lines, before the
    // line that ends it.
    bool previousHf = false;
    for (const QString &line : std::as_const(lf.HeaderLines)) {
        const bool hf = line.startsWith(QLatin1String("HF"));
        if (!hf && previousHf && !sensorHeader.isEmpty()) {
            p.header << sensorHeader;
            sensorHeader.clear();
        }
        p.header << line;
        previousHf = hf;
    }
    for (int i = 1; i <= lf.TrackPointCount; ++i) {
        const QStringView b = lf.BRecordLines[i];
        p.bRecords << b.left(BRecordHeadLength).toString() + FormatIgcAltitude(pressureAltitude(lf, i))
                          + b.mid(BRecordTailStart, BRecordMaxLength - BRecordTailStart).toString();
    }
    // The old security record goes: the file gets a new one, or none.
    for (const QString &line : std::as_const(lf.OtherLines))
        if (!line.startsWith(u'G') && line.trimmed() != QLatin1String(IgcSignatureLLine))
            p.other << line;
    return p;
}

IgcFileParts fromFixes(const LoadedFlight &lf, QString &sensorHeader)
{
    IgcFileParts p;
    p.header << IgcProgramARecord();
    if (lf.TrackPointCount > 0)
        p.header << IgcDateLine(lf.TrackTime[1]);
    p.keptHeader = p.header;
    // This header has no line after its HF block: the sensor line closes it.
    if (!sensorHeader.isEmpty()) {
        p.header << sensorHeader;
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
    }
    return p;
}

IgcFileParts buildParts(const LoadedFlight &lf, QString &sensorHeader)
{
    return LoadedFlightHasIgcLines(lf) ? fromKeptLines(lf, sensorHeader) : fromFixes(lf, sensorHeader);
}

QStringList joined(const IgcFileParts &p)
{
    QStringList lines = p.header;
    lines << p.bRecords << p.other;
    return lines;
}

void writeLines(const QString &fileName, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &l : lines) {
        bytes += rtl::Encode(l);
        bytes += "\r\n";
    }
    // Written beside and then renamed, so a failed write leaves an existing
    // file as it was.
    QSaveFile file(rtl::NormalizePath(fileName));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw rtl::EInOutError(fileName + QStringLiteral(": ") + file.errorString());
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
    writeLines(fileName, joined(parts));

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
    QStringList readBack;
    if (!rtl::ReadTextFile(rtl::NormalizePath(fileName), readBack))
        throw rtl::EInOutError(fileName + QStringLiteral(": cannot be read back"));
    flight.IgcTextLines = readBack;
    // The text list is now the saved file: its B records are the fixes in
    // order.
    int fix = 0;
    for (int line = 1; line <= readBack.size() && fix < flight.TrackPointCount; ++line)
        if (readBack[line - 1].startsWith(u'B'))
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
    choice.Preset = ini.ReadString(Dateien::Section, Dateien::Filename_IGC, rtl::DocumentsFolder());
    choice.NameRule = &IgcSaveFileName;
    const QString fileName = ChooseSaveFile(choice);
    if (fileName.isEmpty())
        return {};
    ini.WriteString(Dateien::Section, Dateien::Filename_IGC, fileName);
    return WriteLoadedFlightIgc(flight, pressureSensorHeader, fileName);
}
