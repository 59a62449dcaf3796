#pragma once
// Saving the loaded flight as an IGC file (the main window's "IGC File
// speichern unter").
//
// A flight read from an IGC file is written from the file's text as read:
// every record stays in its place among the fixes (header, task declaration,
// events, satellite and extension records, comments), the B records of the
// fixes left get the pressure-altitude field of the current altitudes, the B
// records of fixes removed since the read go, and so does the old security
// record. A header line the reader took as UTF-8 is written with its own
// bytes, the other lines in the code page. The sensor line of an imported barogram goes after the first block
// of HF lines. A flight read from a GPX or CSV file has no such lines;
// its B records are built from the fixes under a short A and HFDTE header.
// Every line ends with CR LF. The file is then signed with the program's G
// record, unless the loaded flight forbids it (SigningAllowed), in which case
// it stays unsigned and the result says why.
//
// The sensor line of an imported barogram is kept by the main window and
// passed in by reference: the writer uses it up when it writes it.
//
// The main window's command "IGC File speichern unter" (igcfilecommands.h)
// shows the result.
//
// A file that cannot be written raises rtl::EInOutError; nothing after the
// failure runs.

#include "mainprogram/flight/igcrecords.h"
#include "platform/datetime.h"

#include <QColor>
#include <QString>
#include <QStringList>

struct LoadedFlight;

// The name the file is saved under: ".igc" appended unless the file name
// (without its folder) contains ".IGC" in any letter case, anywhere.
QString IgcSaveFileName(const QString &chosen);

// True when the loaded flight was read from an IGC file (or was saved as one
// since), so that its kept lines describe its fixes.
bool LoadedFlightHasIgcLines(const LoadedFlight &flight);

struct IgcSaveResult {
    bool Saved = false;    // false: the user cancelled
    bool Signed = false;
    QString FileName;
    QString StatusText;     // "igc-Datei geschrieben (signiert)" / "(unsigniert)", translated
    QColor StatusColor;     // bright green when signed, red when not
    QString ReasonCaption;  // when unsigned: "Grund für fehlenden G-Record" + ": ", translated
    QString ReasonText;     // when unsigned: the flight's NoSignReason
};

// Writes the flight to the file (overwriting it) and signs it when the flight
// allows. Empties `pressureSensorHeader` when it is written (a file read from
// IGC gets it after its first block of HF lines, and not at all while the HF
// lines end its header; a built file right after its HFDTE line). Afterwards the flight names that file (IgcFileName), and its text
// list (IgcTextLines) and B-record line numbers are those of the file as read
// back from disk.
IgcSaveResult WriteLoadedFlightIgc(LoadedFlight &flight, QString &pressureSensorHeader, const QString &fileName);

// The whole command: asks for the file name (preset with "Dateien"/"Filename
// IGC" while its folder exists, else the loaded file's name in the documents
// or the home folder), asks before overwriting, remembers the name and writes
// the file.
IgcSaveResult SaveLoadedFlightAsIgc(LoadedFlight &flight, QString &pressureSensorHeader);
