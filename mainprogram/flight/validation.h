#pragma once
// Offline G-record validation: the instrument makers' validation programs
// ("vali*" in the program folder) judge an IGC file one after the other.
//
// Each program gets the file's path as its one argument, the program folder
// as working folder, no input and a time-out. Its verdict comes from its exit
// code when the maker code in its name says which code means valid, else from
// what it writes. The file counts as valid when one program says so. Every
// run goes into the report "ErgebnisVali.txt" in the private temporary folder.
//
// Nothing here shows anything: the caller shows the message, the summary and
// the progress.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

inline constexpr char ValiReportFileName[] = "ErgebnisVali.txt";
inline constexpr char ValiNoProgramMessage[] = "Fehler: Kein VALI-Programm gefunden";
inline constexpr char ValiSummaryHeading[] = "Ergebnisse der G-Record Prüfung";
// The mark of a valid verdict in a result line and the summary.
inline constexpr char ValiValidMark[] = "*Valid*";
// A program that has not ended after this is killed and judged invalid.
inline constexpr int ValiProgramTimeoutMs = 60000;
// Standard output kept per program (report and text verdict); more is read
// and dropped so that the program never stalls on a full pipe.
inline constexpr qsizetype ValiOutputLimit = 16 * 1024 * 1024;

enum class ValiRunOutcome { Exited, FailedToStart, Crashed, TimedOut };

// One run of one validation program.
struct ValiRun {
    QString ProgramName;   // file name in the program folder
    ValiRunOutcome Outcome = ValiRunOutcome::Exited;
    int ExitCode = 0;
    double Seconds = 0;
    QByteArray Output;     // standard output as received (up to ValiOutputLimit)
};

// The valid exit code of a program whose upper-cased name carries a maker
// code at characters 5 to 8 ("-XVT", "-BRA" ...); false when it has none.
bool ValiMakerExitCode(const QString &programName, int &validExitCode);

// The result line of a run, without line end:
// "VALI-BRA:      0.42s   ExitCode=$00000000   *Valid*".
QString ValiResultLine(const ValiRun &run);

// The executables of the folder whose name begins with "vali" in any letter
// case, sorted by name.
QStringList FindValidationPrograms(const QString &programFolder);

struct ValiOfflineSettings {
    QString ProgramFolder;
    QString ReportFolder;   // empty: rtl::TempFolder()
    int TimeoutMs = ValiProgramTimeoutMs;
    // The summary heading goes through it; empty: the program's translation.
    std::function<QString(const QString &)> Translate;
    // Called before each program with (1-based program number, program count).
    std::function<void(int position, int maximum)> Progress;
};

struct ValiOfflineResult {
    bool Valid = false;       // at least one program said valid
    QString Message;          // instead of a check: ValiNoProgramMessage
    QString Summary;          // heading and result lines, each ended by CR LF
    QStringList ResultLines;  // without line ends
    QString ReportFile;       // empty when no check ran
    QList<ValiRun> Runs;
};

// Runs every validation program on the file. Raises rtl::EInOutError when
// the report file cannot be created.
ValiOfflineResult RunOfflineValidation(const QString &igcFile, const ValiOfflineSettings &settings);
