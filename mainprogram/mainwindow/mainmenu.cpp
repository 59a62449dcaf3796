/*
 * Describes the main menu bar and the map's popup menu as one table of entries, each naming its
 * parent menu, plus a second table that ties menu entries to the window routines they open,
 * whether the main form dims meanwhile and what follows when the window closes. BuildMenus walks
 * the menu table once, in order, turning an entry into a submenu when some other entry names it as
 * parent and into a command action otherwise. It returns the bar, the popup and a map from entry
 * name to action that other code uses to enable, tick or hide entries. A parent entry comes before
 * its children in the table, since a child only finds menus already created. FindWindowCommand
 * searches the window table by entry name.
 */
#include "mainprogram/mainwindow/mainmenu.h"

#include "mainprogram/windowbase/handlerguard.h"
#include "mainprogram/windowbase/commandnames.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace {

// Short aliases for the flag bits, so each table row fits on one line.
constexpr unsigned D = meDisabled;
constexpr unsigned H = meHidden;
// A ticked entry is always also checkable, so its tick can be shown.
constexpr unsigned T = meTicked | meCheckable;
constexpr unsigned C = meCheckable;
constexpr unsigned S = meSeparator;

// Parent names for entries placed directly on the menu bar or in the popup menu.
const char *const Bar = MainMenuName;
const char *const Pop = PopupMenuName;

// Each row gives name, caption, parent name, flags, an optional command name and an optional hint;
// rows with no name and the separator flag add a separator to their parent. NeuZeichnen3 runs the
// Neuzeichnen2 command, and GoogleMapOpen's hint holds a tooltip and a status tip split by the
// bar.
const std::vector<MenuEntryDesign> Table = {
    {"DateiMenu", "Datei", Bar},
    {"ffen1", "Datei öffnen (Track)    Warnung: Kein G-Record abspeicherbar!!!", "DateiMenu"},
    {"DateiffnenBarogramm1", "Datei öffnen (Flychart, PC-Graph)   Warnung: Kein G-Record abspeicherbar!!!",
     "DateiMenu", D},
    {"DateiffnenVergleichstracks", "Datei öffnen (weitere Tracks, nur zur Ansicht)", "DateiMenu", D},
    {"Track1", "Track 1 laden (Rot)", "DateiffnenVergleichstracks"},
    {"Track2", "Track 2 laden (Gelb)", "DateiffnenVergleichstracks"},
    {"Track3", "Track 3 laden (Braun)", "DateiffnenVergleichstracks"},
    {"Track4", "Track 4 laden (Marine)", "DateiffnenVergleichstracks"},
    {"Track5", "Track 5 laden (Gelbgrün)", "DateiffnenVergleichstracks"},
    {"Track1entfernen", "Track 1 entfernen", "DateiffnenVergleichstracks", H},
    {"Track2entfernen", "Track 2 entfernen", "DateiffnenVergleichstracks", H},
    {"Track3entfernen", "Track 3 entfernen", "DateiffnenVergleichstracks", H},
    {"Track4entfernen", "Track 4 entfernen", "DateiffnenVergleichstracks", H},
    {"Track5entfernen", "Track 5 entfernen", "DateiffnenVergleichstracks", H},
    {"Anzahlhalbieren1", "Anzahl Trackpunkte halbieren", "DateiMenu", D},
    {"IGCFilespeichernunter1", "IGC File speichern unter", "DateiMenu", D},
    {"OLCFilespeichernunter1", "OLC File speichern unter", "DateiMenu", D},
    {"OLCDirektanmeldung1", "XC Direktanmeldung", "DateiMenu", D},
    {"ExportiereDateiGoogleEarth1", "Exportiere Datei für Google Earth (*.kml)", "DateiMenu", D},
    {"Exportcsv1", "Export Flugerprobungsdaten (*.csv)", "DateiMenu", D},
    {nullptr, "-", "DateiMenu", S},
    {"Benutzerwechseln1", "Einstellungen exportieren oder laden", "DateiMenu"},
    {"PilotendatenausCSVDateiholen1", "Pilotendaten aus Pilots.csv laden", "DateiMenu"},
    {nullptr, "-", "DateiMenu", S},
    {"Druckereinrichten1", "Drucker einrichten", "DateiMenu"},
    {"Drucken1", "Drucken", "DateiMenu"},
    {nullptr, "-", "DateiMenu", S},
    {"Programmzurcksetzen1", "Programm zurücksetzen", "DateiMenu"},
    {"SaveAndExit", "Darstellungsparameter Sichern und Beenden", "DateiMenu"},
    {"Beenden", "Beenden", "DateiMenu"},

    {"GeraetauslesenMenu", "Gerät auslesen", Bar},
    {"GarminGPS", "Garmin GPS", "GeraetauslesenMenu", D},
    {"MLR", "MLR, SKYTRAXX und Log_it!", "GeraetauslesenMenu", D},
    {"Renschler", "Renschler", "GeraetauslesenMenu", D},
    {"Galileo", "Bräuniger Compeo/Competino, Flytec 6030/5030/5020", "GeraetauslesenMenu", D},
    {"Flytec6015", "Bräuniger IQ Basic GPS, Flytec 6015", "GeraetauslesenMenu", D},
    {"VolLogger", "VolLogger", "GeraetauslesenMenu"},
    {"aircotec", "aircotec TopNavigator, XC-Trainer", "GeraetauslesenMenu", D},
    {"FlymasterB1", "Flymaster B1Nav, Live, Nav, GPS", "GeraetauslesenMenu", D},
    {"FlymasterSDSerie", "Flymaster SD-Serie", "GeraetauslesenMenu", D},
    {"SyrideSysnavV31", "Syride Sysnav V3 ", "GeraetauslesenMenu", D},
    {"Digifly", "Digifly Cartesio", "GeraetauslesenMenu", D},
    {"wintec201", "Wintec 201/202", "GeraetauslesenMenu", D},
    {"MTKlogger", "QStarz BT-Q1000X, i-Blue747", "GeraetauslesenMenu", D},
    {"NAVINminiHomer", "NAVIN miniHomer", "GeraetauslesenMenu", D},
    {"SkytraqVenus", "Skytraq Venus 5/6", "GeraetauslesenMenu", D},
    {nullptr, "-", "GeraetauslesenMenu", S},
    {"BraeunigerVario", "Bräuniger Vario (IQ- und AV- Serie)", "GeraetauslesenMenu", D},
    {"FlytecVario40XX", "Flytec Vario (40XX Serie)", "GeraetauslesenMenu", D},
    {"BraeunigerIQone", "Bräuniger IQ one+, Flytec 6010", "GeraetauslesenMenu", D},

    {"WegpunkteMenu", "Wegpunkte", Bar},
    {"Wegpunktespeichernunter1", "Wegpunktdatei speichern unter", "WegpunkteMenu"},
    {"Wegpunktdateispeichern1", "Wegpunktdatei speichern", "WegpunkteMenu"},
    {"Wegpunktlisteanzeigen1", "Wegpunktliste anzeigen", "WegpunkteMenu"},
    {"Wegpunktlistedrucken1", "Wegpunktliste drucken", "WegpunkteMenu"},
    {"WegpunkteexportGeoWptFormat1", "Wegpunkte exportieren GeoWPT-Format", "WegpunkteMenu"},
    {"WegpunkteexportierenOziExplorerFormat1", "Wegpunkte exportieren OziExplorer-Format", "WegpunkteMenu"},
    {"Wegpunktupload1", "Wegpunkte upload", "WegpunkteMenu"},
    {"Wegpunktdownload1", "Wegpunkte download", "WegpunkteMenu", H},

    {"ZeitverschiebungMenu", "Zeitverschiebung Barogramm", Bar, D},
    {"wieaufgezeichnet1", "wie aufgezeichnet", "ZeitverschiebungMenu", T},
    {"syncbeiAusschalten1", "sync. bei Ausschalten", "ZeitverschiebungMenu", C},
    {"syncbeiEinschalten1", "sync. bei Einschalten", "ZeitverschiebungMenu", C},
    {"verschiebungeingeben1", "Verschiebung eingeben", "ZeitverschiebungMenu", C},

    {"Optionen1", "Optionen", Bar},
    {"GlobaleEinstellungen1", "Einstellungen", "Optionen1"},
    {"Interpol", "Relief interpolieren", "Optionen1", D | T},
    {"Hoehenlinien", "Höhenlinien darstellen", "Optionen1", D | C},
    {"Schattieren", "Relief schattieren", "Optionen1", D | C},
    {"SelectMap", "Datei für Landkarte wählen", "Optionen1"},
    {"DateifrHhenmodellwhlen1", "Datei für Höhenmodell wählen", "Optionen1"},
    {"DateifuerLuftraeumewaehlen1", "Datei für Lufträume wählen", "Optionen1"},
    {"DateifuerWegpunktewaehlen1", "Datei für Wegpunkte wählen", "Optionen1"},

    {"BerechnenMenu", "Berechnen", Bar, D},
    {"FehlerhafteTrackpunkteMarkieren1", "fehlerhafte Trackpunkte markieren", "BerechnenMenu"},
    {"StartZiel1", "Track Start - Ziel", "BerechnenMenu"},
    {"Gesamtstrecke1", "Gesamtlänge des Tracks", "BerechnenMenu"},
    {"AuswertungUL2003Beilrode1", "Auswertung UL 2003 Beilrode", "BerechnenMenu"},
    {"EggishornCup1", "Eggishorn Cup", "BerechnenMenu"},
    {"Ostrawindline1", "Ostrawindrace", "BerechnenMenu"},
    {"OptimaleWendepunkte1", "optimale Wendepunkte", "BerechnenMenu"},
    {"N10Wendepunkte1", "n Wendepunkte (experimentell)", "BerechnenMenu", D},
    {"Taskwertung1", "Taskwertung", "BerechnenMenu", H},

    {"ZeichnenMenu", "Zeichnen", Bar, D},
    {"freieStrecke1", "freie Strecke", "ZeichnenMenu", D | C},
    {"Dreieck1", "flaches Dreieck", "ZeichnenMenu", D | C},
    {"FAIDreieck1", "FAI - Dreieck", "ZeichnenMenu", D | C},
    {"MultipunktWeg1", "Multipunkt Weg", "ZeichnenMenu", C},
    {"Neuzeichnen1", "Track ohne Wendepunkte", "ZeichnenMenu", D},
    {"Gelaende", "Reliefdarstellung", "ZeichnenMenu", D | C},
    {"Map", "Landkarte", "ZeichnenMenu", D | C},
    {"ReliefundLandkarte", "Relief und Landkarte", "ZeichnenMenu", D},
    {"KarteaufRelief1", "Karte überdeckt das Relief", "ReliefundLandkarte", C},
    {"KarteORRelief1", "Karte OR Relief", "ReliefundLandkarte", C},
    {"KarteXORRelief1", "Karte XOR Relief", "ReliefundLandkarte", C},
    {"KarteANDRelief1", "Karte AND Relief", "ReliefundLandkarte", C},
    {"KarteANDReliefmerge1", "NOT Karte AND Relief", "ReliefundLandkarte", C},
    {"Wegpunkte1", "Wegpunkte", "ZeichnenMenu", D | C},
    {"Luftraeume1", "Lufträume", "ZeichnenMenu", D | C},
    {"LuftraumInfo1", "Luftraum Info", "ZeichnenMenu", H | C},
    {"Neuzeichnen2", "Neu zeichnen", "ZeichnenMenu"},

    {"FarbcodierungMenu", "Farbcodierung", Bar},
    {"Hoehe", "Track: Höhe", "FarbcodierungMenu", T},
    {"Groundspeed", "Track: Groundspeed", "FarbcodierungMenu", C},
    {"Vario", "Track: Vario", "FarbcodierungMenu", C},
    {"Drehrichtung", "Track: Drehrichtung", "FarbcodierungMenu", D | C},
    {"schwarz", "Track: schwarz, unsichere Puntkte rot/gelb", "FarbcodierungMenu", C},
    {"TrLr", "Track: schwarz, Luftraumfarbe", "FarbcodierungMenu", C},
    {"KarteStandard", "Relief: Standardfarben", "FarbcodierungMenu", D | C},
    {"KarteKontrast", "Relief: Kontrastverstärkt", "FarbcodierungMenu", D | C},
    {"KarteGrau", "Relief: Grau", "FarbcodierungMenu", D | C},
    {"KarteBunt", "Relief: Knallbunt", "FarbcodierungMenu", D | C},
    {"KarteFlachland", "Relief: Flachlandoptimiert", "FarbcodierungMenu", D | C},

    {"ExtrasMenu", "Extras", Bar},
    {"Barogrammzeichnen1", "Baro/Vario/Speed/Ext", "ExtrasMenu", D},
    {"AnalysiereFRecords1", "Analysiere F-Records", "ExtrasMenu", D},
    {"Polardiagramme1", "Polardiagramme", "ExtrasMenu", D},
    {"N3DPlot1", "3D Plot (Skizze)", "ExtrasMenu", D},
    {"N3DPlotWelt1", "3D Animation", "ExtrasMenu", D | H},
    {"Statistik1", "Statistik Zeitintervalle", "ExtrasMenu", D},
    {"PruefeVALI1", "Prüfe VALI offline", "ExtrasMenu", D},
    {"PruefeVALIonline1", "Prüfe VALI online FAI", "ExtrasMenu", D},
    {"ZeigeIGCFile1", "Zeige IGC-File", "ExtrasMenu", T},
    {"ZeigemarkiertenPunktinIGCFile1", "Zeige markierten Punkt in IGC-File", "ExtrasMenu", T},
    {"GoogleMapOpen", "GoogleMap Browser", "ExtrasMenu", D, nullptr,
     "derzeit nur kurze Tracks|Diese Funktion benötigt eine schnelle Internetverbindung"},
    {"SpeicherInfo1", "Speicher-Info", "ExtrasMenu"},

    {"WettkampfMenu", "Wettkampf", Bar},
    {"Taskerstellen1", "Neuen Task erstellen", "WettkampfMenu"},
    {"Taskffenen1", "Task öffnen", "WettkampfMenu"},
    {"Taskndern1", "Task ändern", "WettkampfMenu", D},
    {"Taskschlieen1", "Task schließen", "WettkampfMenu", D},

    {"N1", "?", Bar},
    {"ueber1", "Über", "N1"},
    {"Hilfe1", "Hilfe", "N1"},

    {"Zoomout2x1", "Zoom out 2x", Pop},
    {"Zoomalles1", "Zoom ganzer Track", Pop},
    {"ZoomWPTs1", "Zoom WPTs", Pop},
    {"MouseZoom1", "Maus Zoom", Pop, T},
    {"MousePan1", "Maus Pan", Pop, C},
    {"Entfernungmessen1", "Entfernung messen", Pop, C},
    {"MarkiertenLuftraum1", "Upload markierten Luftraum", Pop, D},
    {"NeuZeichnen3", "Neu zeichnen", Pop, 0, "Neuzeichnen2"},
    {"TrackpunktistAnfang1", "Flug beginnt an diesem Punkt", Pop},
    {"TRackpunktistEnde1", "Flug endet an diesem Punkt", Pop},
    {"NeuenWegpunkterstellen1", "Neuen Wegpunkt erstellen", Pop},
    {"OstrawindlineFliegen1", "Ostrawindline: ab hier fliegen", Pop, H},
    {"OstrawindlineLaufen1", "Ostrawindline: ab hier laufen", Pop, H},
    {"Ostrawindlinekeinenderung1", "Ostrawindline: hier keine Änderung", Pop, H},
};

using namespace ShowRoutines;
// Short aliases for the follow-up kinds used in the window table.
constexpr AfterWindow None = AfterWindow::Nothing;
constexpr AfterWindow Flight = AfterWindow::Flight;
constexpr AfterWindow Baro = AfterWindow::Barogram;

// Each row gives the entry name, the show routine, whether the main form dims while the window is
// open, the follow-up kind and an optional model text that replaces the device name in the
// pressure sensor header.
const std::vector<WindowCommandDesign> Windows = {
    {"ueber1", ShowAbout, true, None},
    {"Barogrammzeichnen1", ShowBarogramm, true, None},
    {"AnalysiereFRecords1", ShowFRecord, true, None},
    {"Polardiagramme1", ShowPolar, true, None},
    {"N3DPlot1", ShowPerspektive, true, None},
    {"N3DPlotWelt1", ShowWelt, true, None},
    {"Statistik1", ShowStatistik, true, None},
    {"SpeicherInfo1", ShowMemory, true, None},
    {"GlobaleEinstellungen1", ShowSettings, true, AfterWindow::Settings},
    {"PilotendatenausCSVDateiholen1", ShowPilotCSV, false, None},
    {"Wegpunktlisteanzeigen1", ShowWPTliste, true, None},
    {"Wegpunktupload1", ShowWPTcomm, true, None},
    {"GarminGPS", ShowGPS, true, Flight},
    {"MLR", ShowMLR, true, Flight},
    {"Renschler", ShowRenschler, true, Flight},
    {"Galileo", ShowGalileo, true, Flight},
    {"Flytec6015", ShowFlytec6015, false, Flight},
    {"VolLogger", ShowVolLogger, true, Flight},
    {"aircotec", ShowTopNav, true, Flight},
    {"FlymasterB1", ShowFlymaster, false, Flight},
    {"FlymasterSDSerie", ShowFlymasterSD, false, Flight},
    {"SyrideSysnavV31", ShowSyrideV3, false, Flight},
    {"Digifly", ShowDigifly, true, Flight},
    {"wintec201", ShowWintec, true, Flight},
    {"MTKlogger", ShowMTK, true, Flight},
    {"NAVINminiHomer", ShowNAVIN, true, Flight},
    {"SkytraqVenus", ShowSkytraq, true, Flight},
    {"BraeunigerVario", ShowBrVario, true, Baro, "Bräuniger IQ-Serie,"},
    {"FlytecVario40XX", ShowFlytecVario, true, Baro},
    {"BraeunigerIQone", ShowBrOneVario, true, Baro},
};

} // namespace

// Returns the static table itself, which lives for the whole program.
const std::vector<MenuEntryDesign> &MainMenuTable()
{
    return Table;
}

// Returns the static window table itself, which lives for the whole program.
const std::vector<WindowCommandDesign> &WindowCommandTable()
{
    return Windows;
}

// A linear search that returns the first row whose entry matches, or null when no row matches.
const WindowCommandDesign *FindWindowCommand(const QString &entry)
{
    for (const WindowCommandDesign &w : Windows)
        if (entry == QLatin1String(w.Entry))
            return &w;
    return nullptr;
}

BuiltMenus BuildMenus(QWidget *owner, const std::function<void(const QString &command)> &run)
{
    BuiltMenus built;
    // Both menus are children of owner, so owner deletes them.
    built.MainMenu = new QMenuBar(owner);
    built.MainMenu->setObjectName(QLatin1String(MainMenuName));
    built.PopupMenu1 = new QMenu(owner);
    built.PopupMenu1->setObjectName(QLatin1String(PopupMenuName));

    // Collects every parent name used in the table; an entry becomes a submenu exactly when it
    // appears here, for example DateiffnenVergleichstracks, whose rows Track1 to Track5 name it as
    // parent.
    QSet<QString> parents;
    for (const MenuEntryDesign &e : Table)
        parents.insert(QString::fromUtf8(e.Parent));

    QHash<QString, QMenu *> menus;
    // The popup is registered under its name so popup rows find it; bar rows are handled through
    // onBar, since the bar is never put into this map.
    menus.insert(QLatin1String(PopupMenuName), built.PopupMenu1);
    for (const MenuEntryDesign &e : Table) {
        const QString parentName = QString::fromUtf8(e.Parent);
        QMenu *parentMenu = menus.value(parentName);
        const bool onBar = parentName == QLatin1String(MainMenuName);
        // Separators are added only to menus found in the map, so a separator naming the bar is
        // dropped.
        if (e.Flags & meSeparator) {
            if (parentMenu)
                parentMenu->addSeparator();
            continue;
        }
        const QString name = QString::fromUtf8(e.Name);
        const QString caption = QString::fromUtf8(e.Caption);
        QAction *action = nullptr;
        if (parents.contains(name)) {
            QMenu *menu = onBar ? built.MainMenu->addMenu(caption) : parentMenu->addMenu(caption);
            menu->setObjectName(name);
            menus.insert(name, menu);
            // The submenu's own action receives the flags below, so disabling or hiding it affects
            // the whole submenu.
            action = menu->menuAction();
        } else {
            // Owner parents each plain action, so it is deleted with owner.
            action = new QAction(caption, owner);
            if (onBar)
                built.MainMenu->addAction(action);
            else
                parentMenu->addAction(action);
            // The command defaults to the entry's name when the row gives none.
            const QString command = e.Command ? QString::fromUtf8(e.Command) : name;
            // The handler is wrapped by guarded before it is connected.
            QObject::connect(action, &QAction::triggered, owner, guarded([action, command, run](bool checked) {
                // Clicking does not move a tick; the command sets the ticks.
                if (action->isCheckable())
                    action->setChecked(!checked);
                run(command);
            }));
        }
        action->setObjectName(name);
        // Flags apply the same way to submenus and plain actions.
        if (e.Flags & meCheckable)
            action->setCheckable(true);
        action->setChecked((e.Flags & meTicked) != 0);
        if (e.Flags & meDisabled)
            action->setEnabled(false);
        if (e.Flags & meHidden)
            action->setVisible(false);
        if (e.Hint) {
            // A hint "a|b" gives tooltip a and status tip b; a hint without a bar uses its single
            // part for both.
            const QStringList parts = QString::fromUtf8(e.Hint).split(u'|');
            action->setToolTip(parts.value(0));
            action->setStatusTip(parts.value(1, parts.value(0)));
        }
        // Submenu actions are included as well, but separators are not; a repeated name would
        // replace the earlier action here.
        built.Entries.insert(name, action);
    }
    return built;
}
