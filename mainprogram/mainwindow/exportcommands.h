#pragma once
// The main window's export and submission commands, under their menu
// entries' names:
// - "OLCFilespeichernunter1" writes the ".olc" submission file,
//   "OLCDirektanmeldung1" posts the submission to the selected XC server;
// - "ExportiereDateiGoogleEarth1" the KML document, "Exportcsv1" the
//   flight-test table, "GoogleMapOpen" the track on a web map in the browser;
// - "Wegpunktdateispeichern1", "Wegpunktespeichernunter1",
//   "WegpunkteexportGeoWptFormat1", "WegpunkteexportierenOziExplorerFormat1"
//   the waypoint files, "Wegpunktlistedrucken1" the printed list.
//
// The formats are written by the window-free units (olcsubmission.h,
// xcdirect.h, kmlexport.h, flighttestcsv.h, trackwebmap.h,
// waypointwriters.h); these commands choose the file, show progress and
// outcome, and write through a save file so a failed write leaves no half
// file behind.

struct ExportCommandState {
    // How long the direct submission waits for the server.
    int XcDirectTimeoutMs = 60000;
};
ExportCommandState &exportCommands();

void registerExportCommands();

// Before the waypoint list is replaced or the program ends: when the list
// holds unsaved changes, asks whether to save them ("Wegpunktdatei
// speichern"). True when the caller may go on (saved, dropped by the user,
// or nothing to save); false keeps the list and its changes.
bool SaveOrDropWaypointEdits();
