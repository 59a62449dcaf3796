#pragma once
// The header values of an IGC file as the pilot gives them (pilot, glider,
// class, site, contest, pilot ID and the folder), kept in settings section
// "IGC" as the defaults of the next time. The dialog that asks for them is
// TFormIGCKonfig (windowbase/formigckonfig.h).

#include <QString>
#include <array>

class SettingsStore;

// The header values of one IGC file.
struct TIgcHeader {
    QString IgcPilot;
    QString IgcGliderType;
    QString IgcGliderId;      // the glider's serial number
    QString IgcCompetitionId; // the contest name
    QString IgcClass;         // one of IgcClassNames
    QString IgcSite;
    QString IgcCompId;        // the pilot ID: four letters
    QString IgcPath;          // the folder for the file, with its closing separator
};

// The dialog's results, kept between showings.
struct IgcKonfig : TIgcHeader {
    // The user left the dialog with "IGC Datei speichern".
    bool IgcKonfigSaved = false;
    // Set by the caller before the dialog: the file comes from an IGC-approved
    // recorder, so only the fields outside its signed header may be asked.
    bool IgcApprovedRecorder = false;
};
IgcKonfig &igcKonfig();

// The competition classes, position 1 .. 6 of the class control.
inline constexpr std::array<const char *, 6> IgcClassNames = {
    "Paraglider open",           "Paraglider sport",         "Flexible Wing (FAI class 1)",
    "Rigid Wing (FAI class 5)", "Paraglider (FAI class 3)", "Paraglider Tandem"};
inline constexpr char IgcDefaultCompetitionId[] = "DHV-XC-2011";

// The eight stored values with their defaults (the folder defaults to the
// documents folder).
TIgcHeader ReadIgcHeader(const SettingsStore &store);
// Writes them; the pilot and glider keys only when `approvedRecorder` is not
// set, since those belong to the recorder's signed header then.
void WriteIgcHeader(SettingsStore &store, const TIgcHeader &header, bool approvedRecorder);

// The folder a path field names: the field itself when it is an existing
// folder, else its folder part (up to its last separator); trailing blanks
// removed and a closing separator added.
QString IgcFolderFromPathField(const QString &text);
