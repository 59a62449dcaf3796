/*
 * Menu commands that export the loaded flight or the waypoint list, or hand the flight to the
 * online contest. Most ask for a file name, build the content with the format helpers and write it
 * through QSaveFile. The target file is replaced only when the commit succeeds. A failed open, a
 * short write or a failed commit raises rtl::EInOutError with the path and Qt's reason. The last
 * OLC and KML names are kept in the main settings under Dateien, and the waypoint file's folder
 * and name under Wegpunkte. registerExportCommands binds each command to its menu entry name.
 */
#include "mainprogram/mainwindow/exportcommands.h"

#include "mainprogram/flight/flighttestcsv.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/olcsubmission.h"
#include "mainprogram/flight/savedialogloop.h"
#include "mainprogram/flight/settingskeys/dateien.h"
#include "mainprogram/flight/settingskeys/wegpunkte.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/trackwebmap.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/flight/xcdirect.h"
#include "mainprogram/flight/xcresult.h"
#include "mainprogram/geodata/airspaces.h"
#include "mainprogram/geodata/kmlexport.h"
#include "mainprogram/geodata/waypointwriters.h"
#include "mainprogram/mainwindow/aboutbox.h"
#include "mainprogram/mainwindow/formsettings.h"
#include "mainprogram/mainwindow/selectionlists.h"
#include "mainprogram/map/mapstate.h"
#include "mainprogram/map/windowprinting.h"
#include "mainprogram/views/viewwindows.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/windowbase/registry.h"
#include "mainprogram/windowbase/statuslabel.h"

#include "platform/codepage.h"
#include "platform/inouterror.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QDesktopServices>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QUrl>

using Translate::T;

namespace {

// Settings keys under the Dateien section for the last chosen OLC and KML file names.
constexpr char FilenameOLC[] = "Filename OLC";
constexpr char FilenameKML[] = "Filename KML";
constexpr char WptFilter[] = "waypoint file (*.wpt)|*.wpt";

SettingsStore &ini()
{
    return settingsObjects().MainSettingsIni;
}

QString cannotWrite(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason);
}

// Opens a save file on the name; raises EInOutError when it cannot.
void openSaveFile(QSaveFile &file)
{
    if (!file.open(QIODevice::WriteOnly))
        throw rtl::EInOutError(cannotWrite(file.fileName(), file.errorString()));
}

void commitSaveFile(QSaveFile &file)
{
    if (!file.commit())
        throw rtl::EInOutError(cannotWrite(file.fileName(), file.errorString()));
}

void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(rtl::NormalizePath(path));
    openSaveFile(file);
    // A write that takes fewer bytes than given counts as failed. The file is then never
    // committed, so an existing file keeps its old content.
    if (file.write(bytes) != bytes.size())
        throw rtl::EInOutError(cannotWrite(path, file.errorString()));
    commitSaveFile(file);
}

void writeTextLines(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += rtl::Encode(line) + "\r\n";
    writeFileBytes(path, bytes);
}

OlcPilotData pilotData(bool direct)
{
    OlcPilotData p = ReadOlcPilotData(ini(), direct, QLatin1String(PasswordPlaceholder));
    // After the settings are read, the selection lists and the title are set from the program's
    // current values.
    p.GliderBrandList = selectionLists().GliderBrandList;
    p.HgCategoryList = selectionLists().HgCategoryList;
    p.ApplicationTitle = ApplicationTitle();
    return p;
}

OlcFields fieldText(bool direct)
{
    const OlcFields fields = CalcOLCdata(pilotData(direct), loadedFlight(), xcResult(), direct);
    // The message only informs: the fields are still returned and used.
    if (fields.CertificationMissing)
        rtl::ShowMessage(CertificationMissingText());
    return fields;
}

// ---- Online contest

void OLCFilespeichernunter1Click()
{
    using namespace SettingsKeys;
    const QString igc = loadedFlight().IgcFileName;
    // The proposal comes from the IGC name, with its extension dropped, when that name contains
    // ".IGC" in any case. Otherwise it is the last OLC name or the documents folder. For example
    // "a.igc" becomes "a", and then "a.olc".
    QString proposed = igc.toUpper().contains(QLatin1String(".IGC"))
                           ? rtl::ChangeFileExt(igc, QString())
                           : ini().ReadString(Dateien::Section, QLatin1String(FilenameOLC), rtl::DocumentsFolder());
    // This check is case sensitive, so "A.OLC" would become "A.OLC.olc".
    if (!proposed.contains(QLatin1String(".olc")))
        proposed += QLatin1String(".olc");
    SaveDialogChoice choice;
    choice.Title = QStringLiteral("olc-File speichern");
    choice.Filter = QStringLiteral("OLC-File (*.olc)|*.olc");
    choice.Preset = proposed;
    choice.NameRule = [](const QString &name) { return WithExtensionUnlessContained(name, QStringLiteral(".olc")); };
    const QString fileName = ChooseSaveFile(choice);
    // An empty name means the dialog was cancelled: nothing is written and the settings stay as
    // they were.
    if (fileName.isEmpty())
        return;
    // The name is stored before the write, so it is kept even when the write then fails.
    ini().WriteString(Dateien::Section, QLatin1String(FilenameOLC), fileName);
    // The pilot may look over the data before the file is written.
    showWindow(QLatin1String(ShowRoutines::ShowSettings));
    // The fields are built only after the settings window, so they include the pilot's edits.
    const OlcFields fields = fieldText(false);
    // An EInOutError from the write leaves this command, and the success label is then not shown.
    writeFileBytes(fileName, OlcFileBytes(fields.Text, loadedFlight().IgcFileName));
    ShowOnMainLabel(QStringLiteral("Label1"), T(QStringLiteral("olc-Datei geschrieben")), QColor(Qt::red));
}

void OLCDirektanmeldung1Click()
{
    // The command goes on only when the settings window returns true. No result, or false, ends
    // it.
    if (!showWindow(QLatin1String(ShowRoutines::ShowSettings)).value_or(false))
        return;
    const OlcFields fields = fieldText(true);
    // Field text that is too short ends the command without a message.
    if (fields.Text.size() <= OlcDirectMinFieldLength)
        return;
    const QByteArray text = OlcDirectText(fields.Text, loadedFlight().IgcFileName);
    // The selected server entry must map to a URL. An empty URL is reported with the entry's text,
    // and nothing is sent.
    const QUrl url = XcServerUrl(SelectedXcServerEntry(ini()));
    const QString caption = T(QStringLiteral("XC Direktanmeldung"));
    if (url.isEmpty()) {
        rtl::ErrorMessage(T(QStringLiteral("Kein gültiger Server gewählt")) + QStringLiteral(": \"")
                              + SelectedXcServerEntry(ini()) + u'"',
                          caption);
        return;
    }
    // The post waits at most XcDirectTimeoutMs, 60000 by default.
    const XcDirectResult r = PostXcDirect(url, text, exportCommands().XcDirectTimeoutMs);
    // The reply is shown below the server's host name, in both the success and the error message.
    const QString text2 = url.host() + QStringLiteral("\r\n\r\n") + r.Text;
    if (r.Ok)
        rtl::prompts().ask({text2, caption, rtl::MessageKind::Information, rtl::Ok, rtl::NoButton});
    else
        rtl::ErrorMessage(T(QStringLiteral("Fehler bei der Übertragung")) + QStringLiteral(": ") + text2, caption);
}

// ---- Flight exports

void ExportiereDateiGoogleEarth1Click()
{
    using namespace SettingsKeys;
    // Its destructor hides the progress on every way out: a cancelled dialog, an exception from
    // opening, writing or committing, or a normal end.
    struct HideProgress {
        ~HideProgress() { HideMainProgress(); }
    } hideProgress;
    SaveDialogChoice choice;
    choice.Title = QStringLiteral("Google Earth File speichern");
    choice.Filter = QStringLiteral("Google Earth File (*.kml)|*.kml");
    // The preset is the last KML name, or empty when none was stored.
    choice.Preset = ini().ReadString(Dateien::Section, QLatin1String(FilenameKML), QString());
    choice.NameRule = [](const QString &name) { return WithExtensionUnlessContained(name, QStringLiteral(".kml")); };
    const QString fileName = ChooseSaveFile(choice);
    if (fileName.isEmpty())
        return;
    const KmlOptions options = ReadKmlOptions(ini());
    const QString stage = T(QStringLiteral("exportiere *.kml"));
    ShowMainProgress(stage, 0);
    // The name is remembered before the file is opened, so a failed export still keeps it.
    ini().WriteString(Dateien::Section, QLatin1String(FilenameKML), fileName);

    KmlSource source;
    source.Flight = &loadedFlight();
    source.Result = &xcResult();
    source.Airspaces = &airspaceData();
    source.SourceFileName = rtl::ExtractFileName(loadedFlight().IgcFileName);
    source.FileName = rtl::ExtractFileName(fileName);
    source.ApplicationTitle = ApplicationTitle();
    source.OverlayHref = QLatin1String(ProductWebAddress) + QStringLiteral("/VolLogoGEa.bmp");
    QSaveFile file(rtl::NormalizePath(fileName));
    openSaveFile(file);
    // Each percentage WriteKml reports is shown under the same stage text.
    WriteKml(file, source, options, [&stage](int percent) { ShowMainProgress(stage, percent); });
    commitSaveFile(file);
}

void Exportcsv1Click()
{
    SaveDialogChoice choice;
    choice.Title = QStringLiteral("Export von Daten Flugerprobung");
    choice.Filter = QStringLiteral("Comma Seperated File (*.csv)|*.csv");
    choice.DefaultExt = QStringLiteral("csv");
    // The check ignores case: "Flug.CSV" stays as it is, and "flug" becomes "flug.csv".
    choice.NameRule = [](const QString &name) {
        return name.toLower().contains(QLatin1String(".csv")) ? name : name + QStringLiteral(".csv");
    };
    const QString fileName = ChooseSaveFile(choice);
    if (fileName.isEmpty())
        return;
    // Here a write failure is caught and reported, and the completion message is skipped.
    try {
        writeTextLines(fileName, FlightTestCsvLines(loadedFlight(), FlightTestCsvFormatOf(QLocale::system())));
    } catch (const rtl::EInOutError &e) {
        rtl::ShowMessage(T(QStringLiteral("Fehler beim Datenexport")) + QStringLiteral("\nEInOutError:  ") + e.message());
        return;
    }
    rtl::ShowMessage(QStringLiteral("Export abgeschlossen\n\n") + fileName);
}

void GoogleMapOpenClick()
{
    const MapState &m = mapState();
    const EncodedTrack track = EncodeTrackPolyline(loadedFlight());
    // The web map covers the current map's bounds. The page is written to a file and opened in the
    // default browser as a local file URL.
    const WebMapView view = WebMapViewOf(m.MapNorth, m.MapSouth, m.MapEast, m.MapWest);
    const QString page = WriteWebMapPage(WebMapPage(track, view, QLatin1String(LeafletFolder)));
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        rtl::ErrorMessage(T(QStringLiteral("Der Browser konnte nicht gestartet werden")) + QStringLiteral(": ") + page);
}

// ---- Waypoints

WaypointData &wpts()
{
    return waypointData();
}

void writeWaypointFile(const QString &path)
{
    writeTextLines(path, WptFileLines(wpts().WptList, wpts().WptCount));
    // Unsaved is cleared only after the write returns. A thrown EInOutError leaves the edits
    // marked unsaved.
    wpts().Unsaved = false;
}

// The chosen name of the waypoint file: the program's own format always
// carries its extension, so that the next start reads it back.
QString withWptExtension(const QString &name)
{
    // The extension is compared without case: "route.WPT" is kept, and "route.cup" becomes
    // "route.cup.wpt".
    return rtl::ExtractFileExt(name).compare(QLatin1String(".wpt"), Qt::CaseInsensitive) == 0 ? name
                                                                                               : name + QStringLiteral(".wpt");
}

void Wegpunktespeichernunter1Click()
{
    using namespace SettingsKeys;
    WaypointData &d = wpts();
    rtl::FileDialogRequest request;
    request.defaultExt = QStringLiteral("wpt");
    request.filter = QLatin1String(WptFilter);
    request.initialDir = d.WptFilePath;
    // The folder and the name are joined directly, because WptFilePath is set below from
    // ExtractFilePath.
    request.fileName = d.WptFilePath + rtl::ChangeFileExt(d.WptFileName, QString());
    const rtl::FileDialogResult chosen = rtl::prompts().saveFile(request);
    if (!chosen.accepted || chosen.fileName.isEmpty())
        return;
    const QString fileName = withWptExtension(chosen.fileName);
    // The new name and folder go to memory and the settings before the write, so a failed write
    // still changes the current waypoint file.
    d.WptFileName = rtl::ExtractFileName(fileName);
    d.WptFilePath = rtl::ExtractFilePath(fileName);
    ini().WriteString(Wegpunkte::Section, Wegpunkte::Pfad, d.WptFilePath);
    ini().WriteString(Wegpunkte::Section, Wegpunkte::Datei, d.WptFileName);
    writeWaypointFile(d.WptFilePath + d.WptFileName);
}

void Wegpunktdateispeichern1Click()
{
    const WaypointData &d = wpts();
    // A SeeYou or GPX file would be overwritten with another format and not
    // be read at the next start: the user chooses a ".wpt" name instead.
    const WptFormat format = WptFormatOf(d.WptFileName);
    // Saving with no file name yet also goes through the dialog. A cancelled dialog leaves Unsaved
    // set.
    if (format == WptFormat::Cup || format == WptFormat::Gpx || d.WptFileName.isEmpty()) {
        Wegpunktespeichernunter1Click();
        return;
    }
    writeWaypointFile(d.WptFilePath + d.WptFileName);
}

// Both export formats share this routine and differ only in the name prefix and the line writer.
// The export changes neither WptFileName nor Unsaved.
void exportWaypoints(const char *prefix, QStringList (*lines)(const std::vector<TWpt> &, int))
{
    const WaypointData &d = wpts();
    rtl::FileDialogRequest request;
    request.defaultExt = QStringLiteral("wpt");
    request.filter = QLatin1String(WptFilter);
    request.initialDir = d.WptFilePath;
    // The proposed name carries the extension of the filter, whatever format
    // the current waypoint file has.
    request.fileName = d.WptFilePath + QLatin1String(prefix) + rtl::ChangeFileExt(d.WptFileName, QStringLiteral(".wpt"));
    const rtl::FileDialogResult chosen = rtl::prompts().saveFile(request);
    if (!chosen.accepted || chosen.fileName.isEmpty())
        return;
    // The chosen name is used as it is: no extension is added here.
    writeTextLines(chosen.fileName, lines(d.WptList, d.WptCount));
}

void WegpunktlistedruckenClick()
{
    const WaypointData &d = wpts();
    QPrinter &printer = ProgramPrinter();
    printer.setDocName(QStringLiteral("Volantrix Waypoints"));
    QPainter painter;
    if (!painter.begin(&printer)) {
        rtl::ErrorMessage(T(QStringLiteral("Der Druckauftrag konnte nicht gestartet werden")));
        return;
    }
    const QRect page = painter.viewport();
    // The left margin is one fifteenth of the page width. The line pitch is the page height
    // divided by PrintLineDivisor.
    const int m = page.width() / 15;
    const int h = page.height() / PrintLineDivisor;
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(12);
    painter.setFont(font);
    const QFontMetrics metrics(font, &printer);
    // Each column starts after the one before it, by the printer-measured width of that column's
    // gap string.
    int x[5] = {m, 0, 0, 0, 0};
    for (int c = 1; c < 5; ++c)
        x[c] = x[c - 1] + metrics.horizontalAdvance(QLatin1String(PrintColumnGaps[c - 1]));
    const QString pageText = T(QStringLiteral("Seite")) + u' ';
    int currentPage = 1;
    for (const PrintedWaypointLine &line : PrintedWaypointLines(d.WptList, d.WptCount)) {
        // Each line carries its page number, and a change of number starts a new printer page.
        if (line.Page != currentPage) {
            printer.newPage();
            currentPage = line.Page;
        }
        if (line.Line == 1)
            painter.drawText(m, PrintFooterLine * h, pageText + QString::number(line.Page));
        for (int c = 0; c < 5; ++c)
            painter.drawText(x[c], line.Line * h, line.Columns[c]);
    }
    painter.end();
}

} // namespace

ExportCommandState &exportCommands()
{
    // One state object for all commands, created on first use.
    static ExportCommandState state;
    return state;
}

bool SaveOrDropWaypointEdits()
{
    WaypointData &d = waypointData();
    if (!d.Unsaved)
        return true;
    // The file's path is added on its own line only when the list has a file name.
    const QString file = d.WptFileName.isEmpty() ? QString() : QStringLiteral("\n") + d.WptFilePath + d.WptFileName;
    switch (rtl::Confirm(T(QStringLiteral("Die Wegpunktliste wurde geändert. Änderungen speichern?")) + file,
                         rtl::Yes | rtl::No | rtl::Cancel)) {
    case rtl::Yes:
        Wegpunktdateispeichern1Click();
        // A cancelled file name keeps the changes and what was to follow.
        return !d.Unsaved;
    case rtl::No:
        // Dropping only clears the flag. The list keeps the edited entries for the caller to
        // replace.
        d.Unsaved = false;
        return true;
    // Cancel, or any other answer, keeps the list and stops the caller.
    default:
        return false;
    }
}

void registerExportCommands()
{
    registerCommand(QStringLiteral("OLCFilespeichernunter1"), &OLCFilespeichernunter1Click);
    registerCommand(QStringLiteral("OLCDirektanmeldung1"), &OLCDirektanmeldung1Click);
    registerCommand(QStringLiteral("ExportiereDateiGoogleEarth1"), &ExportiereDateiGoogleEarth1Click);
    registerCommand(QStringLiteral("Exportcsv1"), &Exportcsv1Click);
    registerCommand(QStringLiteral("GoogleMapOpen"), &GoogleMapOpenClick);
    registerCommand(QStringLiteral("Wegpunktdateispeichern1"), &Wegpunktdateispeichern1Click);
    registerCommand(QStringLiteral("Wegpunktespeichernunter1"), &Wegpunktespeichernunter1Click);
    // Both exports use exportWaypoints, each with its own file prefix and line writer.
    registerCommand(QStringLiteral("WegpunkteexportGeoWptFormat1"), [] { exportWaypoints("GeoWpt_", &GeoWptLines); });
    registerCommand(QStringLiteral("WegpunkteexportierenOziExplorerFormat1"),
                    [] { exportWaypoints("OziWpt_", &OziWptLines); });
    registerCommand(QStringLiteral("Wegpunktlistedrucken1"), &WegpunktlistedruckenClick);
}
