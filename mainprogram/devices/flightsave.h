#pragma once
// The one way a read-out window saves a downloaded flight: the IGC header
// dialog, the short file name, the file, the G record and the hand-over to
// the main window (handover.h), all decided by the verdict of the operation
// that brought the flight.
//
// - Whole: written and signed, by the program, or by the instrument whose
//   own G record the lines carry.
// - Incomplete (cut, damaged, records missing): the transfer error is said
//   before anything is asked, the header dialog asks every field, the file
//   is written without any G record, and the window tells it as
//   "(unvollständig)" (WrittenFileWords, IncompleteMark).
//
//   DownloadedFlight flight;
//   flight.Verdict = answer.Complete ? TransferVerdict::Whole : TransferVerdict::Incomplete;
//   flight.Date = firstFix.Time;
//   flight.Build = [&](const TIgcHeader &header, rtl::TDateTime now) {
//       return FlightFile{IgcFromFixesLines(layout, fixes, header, now)};
//   };
//   const FlightSaveResult r = SaveDownloadedFlight(flight);
//   if (r.Status == FlightSaveStatus::Written)
//       Label1 <- WrittenFileWords(r.Signed, T("IGC-Datei geschrieben mit G-Record")) + " " + r.FileName;
//
// The fix-writing windows reach it through WriteIgcFromFixes
// (igcfromfixes.h), the VolLogger through VolLogSaveTrack, the Galileo and
// 6015 windows directly.

#include "mainprogram/flight/igcheader.h"
#include "platform/datetime.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// What the operation concluded of what it brought.
enum class TransferVerdict { Whole, Incomplete };

// The lines of a file, before the program's G record.
struct FlightFile {
    QStringList Lines;
    // The lines end in the instrument's own G record: a whole flight gets
    // no second one.
    bool InstrumentSigned = false;
};

struct DownloadedFlight {
    TransferVerdict Verdict = TransferVerdict::Whole;
    // The flight's date: the file's short name.
    rtl::TDateTime Date = 0;
    // The pilot and glider lines are the instrument's, inside its signed
    // header: the dialog asks only the rest (a whole flight only).
    bool ApprovedRecorder = false;
    // The file's lines for the header the pilot confirmed; `now` is the
    // local time of the save (the closing L lines).
    std::function<FlightFile(const TIgcHeader &header, rtl::TDateTime now)> Build;
};

enum class FlightSaveStatus {
    Written,          // written and handed over (signed when whole)
    NothingSelected,  // nothing to write: said, no dialog, no file
    Cancelled,        // header dialog left without saving
    NoFreeName,       // all 31 names of the day taken: said, no file
};
struct FlightSaveResult {
    FlightSaveStatus Status = FlightSaveStatus::Cancelled;
    QString FileName;   // full name of the file written
    // The file carries a G record (the program's or the instrument's).
    bool Signed = false;
};

// The whole save. Clears DownloadedIgcFile once the dialog has been shown.
// A file that cannot be written raises rtl::EInOutError; nothing is handed
// over then.
FlightSaveResult SaveDownloadedFlight(const DownloadedFlight &flight);

// ---- Texts of a flight that did not come whole (German, translated in
// the program's section)

// What a read-out window says when what came is not the whole transfer (it
// broke off, or records were lost): what came is shown all the same.
inline constexpr char TransferBrokeOffText[] = "Es ist Übertragungsfehler aufgetreten. Bitte nochmals auslesen!";
inline constexpr char IncompleteText[] = "unvollständig";
inline constexpr char WrittenUnsignedText[] = "IGC-Datei ohne G-Record geschrieben";
inline constexpr char LastReadOutIncompleteText[] = "Achtung: Das letzte Auslesen war unvollständig";

// "(unvollständig)", translated: what a list entry or a report of a flight
// that did not come whole ends with.
QString IncompleteMark();
// The words before the name of a written file: the window's own
// `signedWords` for a signed file, else "IGC-Datei ohne G-Record
// geschrieben (unvollständig)".
QString WrittenFileWords(bool fileSigned, const QString &signedWords);
// A window's last read-out of an instrument's memory, as the window (and a
// show routine from one showing to the next) keeps it: its verdict, none
// before the first, which what it brought keeps; and whether an erase has
// completed since, after which the memory holds nothing it missed.
struct ReadOutRecord {
    ReadOutRecord() = default;
    ReadOutRecord(TransferVerdict verdict)
        : Verdict(verdict)
    {
    }
    std::optional<TransferVerdict> Verdict;
    bool ErasedSince = false;
};
// An erase's question, after a read-out that did not come whole (and no
// erase since) led by "Achtung: Das letzte Auslesen war unvollständig!";
// else the question alone.
QString EraseQuestion(const QString &question, const ReadOutRecord &lastReadOut);
