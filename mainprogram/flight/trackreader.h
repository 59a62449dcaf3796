#pragma once
// Reading a track file into the loaded flight: IGC, GPX or CSV, chosen by the
// file's final extension.
//
// The readers take the file's bytes and fill the loaded flight; what the
// user is to be told comes back as data (messages, counts) for the main
// window to show. Every read starts from an empty per-read state (I-record
// layout, counters, text lists), so nothing of an earlier file survives into
// the next. A read that an error ends keeps the fixes read up to the error.
//
// How the main window's open command uses this unit:
//   PrepareTrackOpen(loadedFlight());            // before the file is chosen
//   ... choose the file, disable the menus of TrackOpenDisabledMenus() ...
//   TrackReadOptions opt;  opt.Ground = ...;     // when the relief is on
//   opt.Progress = [](int p) { bar->setValue(p); rtl::ProcessMessagesExcludingInput(); };
//   TrackReadResult r = ReadTrackFile(name, loadedFlight(), opt);
//   show every r.Messages[i].Text.Translated() in a message box, in order;
//   if (r.RunsAfterReadChain()) chain.Run(...)   // see afterreadchain.h

#include "mainprogram/flight/loadedflight.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// A text built of German pieces, translated when shown, and literal pieces
// (numbers, file lines, error texts) that are shown as they are.
class TrText {
public:
    TrText() = default;
    // Appends a German text that goes through the translation.
    TrText &tr(const QString &german);
    // Appends text shown as it stands.
    TrText &lit(const QString &text);
    TrText &lit(qint64 number);
    // Appends the pieces of another text as they are.
    TrText &append(const TrText &more);

    // The pieces as written, untranslated.
    QString German() const;
    // Through TranslateText with the program's text section.
    QString Translated() const;
    // With a translation of the caller's choice for the German pieces.
    QString Render(const std::function<QString(const QString &)> &translate) const;
    bool IsEmpty() const { return m_pieces.isEmpty(); }

private:
    struct Piece {
        QString Text;
        bool Translate = false;
    };
    QList<Piece> m_pieces;
};

enum class TrackFormat { Unknown, Igc, Gpx, Csv };

// ".igc", ".gpx" or ".csv" in any letter case as the final extension.
TrackFormat TrackFormatOf(const QString &fileName);

struct TrackReadMessage {
    QString FileName;
    int LineNumber = 0;      // 1-based line of the file; 0 when there is none
    int FixIndex = 0;        // GPX: the number of the fix being read
    QString Line;            // the line, or the last text read from the fix
    QString ErrorClass;      // "EConvertError" ...
    QString ErrorText;       // the error's own message
    bool EndedReading = false;
    // Records after this one that did not convert either: they are counted
    // into this message ("… und n weitere fehlerhafte Zeilen"), not shown
    // one box each.
    int FurtherErrorLines = 0;
    TrText Text;             // the message box text
};

// Ground elevation in metres at a position in radians, 0 outside the grid.
using GroundLookup = std::function<int(double Lat, double Lon)>;
// Progress of the read, 0 .. 100; called when the value changes.
using ReadProgress = std::function<void(int Percent)>;

struct TrackReadOptions {
    GroundLookup Ground;                 // none: TrackGround 0
    ReadProgress Progress;
    int Capacity = TrackCapacity;        // fixes kept at most
};

enum class TrackReadOutcome {
    Read,            // the whole file was read
    EndedByError,    // an error ended the read; the fixes read before it are the flight
    NotRead,         // nothing was read (no such file, unknown format): the flight is unchanged
};

struct TrackReadResult {
    QString FileName;
    TrackFormat Format = TrackFormat::Unknown;
    TrackReadOutcome Outcome = TrackReadOutcome::NotRead;
    std::vector<TrackReadMessage> Messages;   // in the order they arose
    int FixCount = 0;          // TrackPointCount after the read
    int RecordCount = 0;       // fix records met (B records, track points, point lines)
    int DroppedFixCount = 0;   // dropped at capacity
    int InvalidFixCount = 0;   // B records whose validity is not "A"
    // A pilot header line was read (FlightTitle begins with its text).
    bool PilotLineSeen = false;

    // The after-read chain (checks, airspace, map, validation) runs on the
    // new flight; not when nothing was read.
    bool RunsAfterReadChain() const { return Outcome != TrackReadOutcome::NotRead; }
};

// The loaded-flight part of the preparation that runs before the file is
// chosen (also when the dialog is then cancelled): C records and B-record
// count emptied, IgcFileName emptied, PressureAltSeen cleared, the barogram
// and polar windows told to rebuild.
void PrepareTrackOpen(LoadedFlight &lf);

// Empties the per-read state of the flight (ClearFileRecords) and tells the
// barogram and polar windows to rebuild. Every read calls it first.
void ResetPerReadState(LoadedFlight &lf);

// The run of decimal digits that ends just before the extension of the file
// name ("Task3_017.igc" gives 17); 0 without one or when it does
// not fit an integer.
int PilotNumberOfFileName(const QString &fileName);

// Reads the bytes of the track file `fileName` into `lf`; TrackPilotNumber
// follows the file name.
TrackReadResult ReadTrack(const QString &fileName, const QByteArray &bytes, LoadedFlight &lf,
                          const TrackReadOptions &options = {});
// Reads the file from disk. A file that cannot be opened or has an unknown
// extension gives a message and leaves the flight unchanged.
TrackReadResult ReadTrackFile(const QString &fileName, LoadedFlight &lf, const TrackReadOptions &options = {});

// The main window's caption after a read: application title + 8 blanks
// + FlightTitle + 6 blanks + "Datei" (translated) + ": " + file name; an
// empty FlightTitle and its blanks are left out.
TrText TrackWindowCaption(const QString &applicationTitle, const QString &flightTitle, const QString &fileName);

// Menu entries the open command disables before it reads (the reset enables
// the open entry again).
QStringList TrackOpenDisabledMenus();
