/*
 * Reads only the positions of an IGC file's B records into a comparison slot, thinned through a
 * FixCollector to a capacity. It also drives the "Track n" command. That command remembers each
 * slot's last file in the settings and asks for a file, then reads it with progress shown and
 * stores the fixes. Finally it reports a bad record and redraws the map.
 */
#include "mainprogram/flight/comparisontracks.h"

#include "mainprogram/flight/fixthinning.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/igcreader.h"
#include "mainprogram/flight/settingskeys/dateien.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/trackfields.h"
#include "mainprogram/flight/translation.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/prompt.h"
#include "platform/rtl.h"

namespace {

// Columns (0-based) of the position in a B record.
constexpr int LatDegCol = 7;
// A latitude 4712345N reads degrees "47" from column 7 and thousandths of a minute "12345" from
// column 9: 47 + 12345 / 60000 = 47.20575 degrees.
constexpr int LatMinCol = 9;
constexpr int LatHemiCol = 14;
constexpr int LonDegCol = 15;
constexpr int LonMinCol = 18;
constexpr int LonHemiCol = 23;
constexpr int PositionEnd = 24;
// Minutes are written in thousandths.
constexpr double MilliMinutesPerDegree = 60000.0;

using Translate::T;

// Latitude and longitude in radians, rounded to single precision as the
// slot keeps them. Raises rtl::EConvertError for a record that holds none.
void positionOf(QStringView line, double &lat, double &lon)
{
    if (line.size() > MaxIgcLineLength)
        throw rtl::EConvertError(IgcLineTooLongText(line.size()).Translated());
    // Shorter lines cannot reach the longitude hemisphere at column 23.
    if (line.size() < PositionEnd)
        throw rtl::EConvertError(QStringLiteral("'%1' is not a valid B record").arg(line));
    const auto number = [&](int col, int length) { return trackfields::ToInt(line.mid(col, length)); };
    const double latDeg = number(LatDegCol, 2) + number(LatMinCol, 5) / MilliMinutesPerDegree;
    const double lonDeg = number(LonDegCol, 3) + number(LonMinCol, 5) / MilliMinutesPerDegree;
    // Any letter but S (in either case) counts as north, and any but W as east.
    const bool south = line[LatHemiCol].toUpper() == u'S';
    const bool west = line[LonHemiCol].toUpper() == u'W';
    // Rounded through float so the thinning compares the very values the slot will store.
    lat = static_cast<float>((south ? -latDeg : latDeg) * DegToRad);
    lon = static_cast<float>((west ? -lonDeg : lonDeg) * DegToRad);
}

} // namespace

ComparisonTrackRead ReadComparisonTrack(const QByteArray &bytes, const ReadProgress &progress, int capacity)
{
    ComparisonTrackRead read;
    const QString text = rtl::DecodeFileText(bytes);
    const QList<QStringView> lines = rtl::SplitLineViews(text);
    const qsizetype lineCount = lines.size();
    FixCollector kept(capacity);
    int lastPercent = -1;
    for (qsizetype i = 0; i < lineCount; ++i) {
        if (progress) {
            // The callback fires only when the percentage changes: 1000 lines give one call per 10
            // lines.
            const int percent = static_cast<int>((i + 1) * 100 / lineCount);
            if (percent != lastPercent) {
                lastPercent = percent;
                progress(percent);
            }
        }
        const QStringView line = lines[i];
        // Header and other records are passed over and not counted.
        if (!line.startsWith(u'B'))
            continue;
        ++read.RecordCount;
        CollectedFix fix;
        try {
            positionOf(line, fix.Lat, fix.Lon);
        } catch (const rtl::EConvertError &e) {
            read.Ok = false;
            read.LineNumber = static_cast<int>(i + 1);
            read.Line = rtl::LineExcerpt(line);
            read.ErrorText = e.message();
            // The first bad record ends the read; the fixes collected before it are still copied
            // into the track below.
            break;
        }
        kept.Add(std::move(fix));
    }
    // The positions are appended after the unused element 0, so they sit at 1 .. Count.
    for (const CollectedFix *fix : kept.Fixes()) {
        read.Track.Lat.push_back(static_cast<float>(fix->Lat));
        read.Track.Lon.push_back(static_cast<float>(fix->Lon));
    }
    read.Track.Count = kept.Count();
    return read;
}

void StoreComparisonTrack(ComparisonTrack &slot, const ComparisonTrackRead &read)
{
    // A read that found no fix, also one that failed on its first record, leaves the slot as it
    // was.
    if (read.Track.Count > 0)
        slot = read.Track;
}

bool ExtraTrackClick(int n, ComparisonTrack &slot, const ComparisonTrackUi &ui)
{
    using namespace SettingsKeys;
    if (ui.HideColourLegend)
        ui.HideColourLegend();
    SettingsStore &ini = settingsObjects().MainSettingsIni;
    const QString key = QLatin1String(Dateien::Filename_TrackPrefix) + QString::number(n);
    QString last = rtl::NormalizePath(ini.ReadString(Dateien::Section, key, rtl::DocumentsFolder()));
    // A stored value without a dot is taken as a folder, and "*.igc" is added so the dialog opens
    // there with that pattern.
    if (!last.contains(u'.'))
        last = rtl::IncludeTrailingPathDelimiter(last) + QStringLiteral("*.igc");

    rtl::FileDialogRequest request;
    request.title = T(QStringLiteral("Öffnen von weiteren igc-Dateien zum Vergleich von Tracks"));
    request.filter = QStringLiteral("IGC-File (*.igc)|*.igc");
    request.initialDir = rtl::ExtractFilePath(last);
    request.fileName = rtl::ExtractFileName(last);
    const rtl::FileDialogResult chosen = rtl::prompts().openFile(request);
    if (!chosen.accepted)
        return false;
    const QString fileName = chosen.fileName;
    // Stored before reading, so a file that then fails is still offered next time.
    ini.WriteString(Dateien::Section, key, fileName);

    // A chosen name without ".igc" in any letter case is not read; the command still redraws and
    // returns true.
    if (fileName.toLower().contains(QLatin1String(".igc"))) {
        QByteArray bytes;
        if (!rtl::ReadFileBytes(fileName, bytes)) {
            rtl::ErrorMessage(T(QStringLiteral("Datei kann nicht geöffnet werden")) + QStringLiteral(": ") + fileName);
        } else {
            const QString status = T(QStringLiteral("Lese igc-Datei"));
            if (ui.ShowProgress)
                ui.ShowProgress(status, 0);
            const ComparisonTrackRead read = ReadComparisonTrack(bytes, [&](int percent) {
                if (ui.ShowProgress)
                    ui.ShowProgress(status, percent);
            });
            // Stored before the error message, so the fixes read before a bad record are kept and
            // drawn.
            StoreComparisonTrack(slot, read);
            if (!read.Ok) {
                rtl::ErrorMessage(T(QStringLiteral("Fehler beim Lesen der igc-Datei")) + QStringLiteral(": ")
                                  + rtl::ExtractFileName(fileName) + QStringLiteral("\n") + T(QStringLiteral("Zeile"))
                                  + u' ' + QString::number(read.LineNumber) + QStringLiteral(": ") + read.Line
                                  + QStringLiteral("\n") + read.ErrorText);
            }
        }
    }
    // The progress line is hidden on every path after the dialog was accepted.
    if (ui.HideProgress)
        ui.HideProgress();
    if (ui.RedrawMapContent)
        ui.RedrawMapContent();
    return true;
}

void ExtraTrackRemove(ComparisonTrack &slot)
{
    // Back to the default: Count 0, with only the unused element 0 in each vector.
    slot = ComparisonTrack();
}

