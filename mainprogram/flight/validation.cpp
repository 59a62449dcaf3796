/*
 * Finds the programs whose names begin with vali, runs each in turn on an IGC file and turns every
 * run into a fixed-width result line. RunOfflineValidation drives the work: it lists the programs
 * and opens the report. For each program it writes a header, lets runProgram stream the program's
 * output into the report, and collects the line from ValiResultLine. ValiResultLine judges by the
 * exit code when ValiMakerExitCode finds a maker code in the name, else by words in the kept
 * output. The file counts as valid when any summary line carries the valid mark.
 */
#include "mainprogram/flight/validation.h"

#include "mainprogram/flight/translation.h"

#include "platform/codepage.h"
#include "platform/inouterror.h"
#include "platform/paths.h"
#include "platform/rtl.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace {

// One row of MakerCodes: ValiMakerExitCode compares code with the name and hands back
// validExitCode on a match.
struct MakerCode {
    const char *code;
    int validExitCode;
};

// Makers whose programs speak by exit code alone.
constexpr MakerCode MakerCodes[] = {
    {"-XVT", 1}, {"-JOR", 1}, {"-BRA", 0}, {"-FLY", 0}, {"-XSL", 0}, {"-XSY", 65},
    {"-XGD", 0}, {"-XCS", 1}, {"-XUR", 1}, {"-XXX", 0}, {"-CPP", 0},
};

// The name column is padded to 12 characters but never cut: "VALI-BRA:" takes 9 and gets three
// blanks, while a longer name pushes the rest of the line right.
constexpr int ValiNameFieldWidth = 12;
// The seconds column is right-justified to 8, so "0.42s" gets three leading blanks.
constexpr int ValiTimeFieldWidth = 8;
// Length of the dash rule that separates the programs in the report.
constexpr int ReportRuleLength = 84;
// How long to wait for the start of a program and for its end after a kill.
constexpr int StartWaitMs = 10000;
constexpr int KillWaitMs = 5000;
// The longest single wait for output, so the time-out is seen in time.
constexpr int PollMs = 100;

// Report and summary lines end in CR LF.
const QString crlf = QStringLiteral("\r\n");

// The verdict words for runs that did not exit normally; Exited gives an empty text, which
// ValiResultLine never asks for because it returns before that. These German words are not
// translated.
QString outcomeText(ValiRunOutcome o)
{
    switch (o) {
    case ValiRunOutcome::FailedToStart:
        return QStringLiteral("Start fehlgeschlagen");
    case ValiRunOutcome::Crashed:
        return QStringLiteral("abgestürzt");
    case ValiRunOutcome::TimedOut:
        return QStringLiteral("Zeitüberschreitung");
    case ValiRunOutcome::Exited:
        break;
    }
    return {};
}

// Runs one program and times it from just before the start, so the start wait counts against the
// time-out. Standard output goes byte for byte into both the report and run.Output; standard input
// and error are the null device. ExitCode is set only after a normal exit and stays 0 otherwise.
ValiRun runProgram(const QString &folder, const QString &name, const QString &igcFile, int timeoutMs,
                   QFile &report)
{
    ValiRun run;
    run.ProgramName = name;
    // Bytes kept so far; once it reaches ValiOutputLimit, drain still empties the pipe but drops
    // what it reads.
    qsizetype kept = 0;
    auto drain = [&](QProcess &p) {
        const QByteArray chunk = p.readAllStandardOutput();
        if (chunk.isEmpty() || kept >= ValiOutputLimit)
            return;
        // Keeps only as much of the chunk as fits under the limit: with 10 bytes left, a 4096-byte
        // chunk gives 10.
        const QByteArray part = chunk.left(ValiOutputLimit - kept);
        kept += part.size();
        report.write(part);
        run.Output += part;
    };

    QElapsedTimer clock;
    clock.start();
    QProcess p;
    p.setProgram(QDir(folder).filePath(name));
    p.setArguments({igcFile});
    p.setWorkingDirectory(folder);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QIODevice::ReadOnly);
    // The start wait is also bounded by the time-out, so a time-out under 10 s shortens it too.
    if (!p.waitForStarted(std::min(timeoutMs, StartWaitMs))) {
        // A program that did not start in time is killed and waited for before the run is
        // reported.
        p.kill();
        p.waitForFinished(KillWaitMs);
        run.Outcome = ValiRunOutcome::FailedToStart;
        run.Seconds = clock.elapsed() / 1000.0;
        return run;
    }
    bool timedOut = false;
    for (;;) {
        // Time left of the whole time-out, counted from before the start.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            timedOut = true;
            p.kill();
            p.waitForFinished(KillWaitMs);
            break;
        }
        // Reading while it runs keeps a talkative program from blocking on
        // a full pipe.
        p.waitForReadyRead(int(std::min<qint64>(left, PollMs)));
        // waitForReadyRead returns after PollMs at the latest, so the loop sees both the time-out
        // and the program's end at least every 100 ms.
        drain(p);
        if (p.state() == QProcess::NotRunning)
            break;
    }
    // A last read after the end or the kill picks up output that arrived after the last poll.
    drain(p);
    run.Seconds = clock.elapsed() / 1000.0;
    if (timedOut)
        run.Outcome = ValiRunOutcome::TimedOut;
    else if (p.exitStatus() == QProcess::CrashExit)
        run.Outcome = ValiRunOutcome::Crashed;
    else
        run.ExitCode = p.exitCode();
    return run;
}

} // namespace

bool ValiMakerExitCode(const QString &programName, int &validExitCode)
{
    // mid(4, 4) takes characters 5 to 8: "vali-bra.exe" becomes "VALI-BRA.EXE" and gives "-BRA",
    // valid exit code 0 from the table. A name shorter than 8 characters gives a shorter text that
    // matches no row.
    const QString code = programName.toUpper().mid(4, 4);
    for (const MakerCode &m : MakerCodes)
        if (code == QLatin1String(m.code)) {
            validExitCode = m.validExitCode;
            return true;
        }
    return false;
}

QString ValiResultLine(const ValiRun &run)
{
    // The name before the first dot, in capitals with a colon: "vali-xsy.exe" gives "VALI-XSY:".
    QString line = (run.ProgramName.section(u'.', 0, 0).toUpper() + u':').leftJustified(ValiNameFieldWidth);
    line += (rtl::FormatFloat(QStringLiteral("#0.00"), run.Seconds) + u's').rightJustified(ValiTimeFieldWidth);
    if (run.Outcome != ValiRunOutcome::Exited)
        return line + QStringLiteral("   ") + outcomeText(run.Outcome) + QStringLiteral("   Invalid");

    // The exit code is shown as eight upper-case hex digits of its unsigned value, so -1 reads
    // $FFFFFFFF.
    line += QStringLiteral("   ExitCode=$")
        + QStringLiteral("%1").arg(quint32(run.ExitCode), 8, 16, QLatin1Char('0')).toUpper();
    int validCode = 0;
    if (ValiMakerExitCode(run.ProgramName, validCode))
        return line + (run.ExitCode == validCode ? QStringLiteral("   *Valid*") : QStringLiteral("   Invalid"));

    // A name that itself holds VALID ("validate") never gets a text verdict.
    if (line.toUpper().contains(QLatin1String("VALID")))
        return line;
    // The output is read as code page 1252 and upper-cased. The tests are plain substring
    // searches, and the invalid words come first because INVALID itself contains VALID.
    const QString text = rtl::Decode(run.Output, rtl::CodePage::Cp1252).toUpper();
    if (text.contains(QLatin1String("FAIL")) || text.contains(QLatin1String("NOT"))
        || text.contains(QLatin1String("INVALID")))
        return line + QStringLiteral("   Invalid");
    if (text.contains(QLatin1String("VALID")))
        return line + QStringLiteral("   *Valid*");
    // Output with none of the words leaves the line without a verdict, which does not count as
    // valid.
    return line;
}

QStringList FindValidationPrograms(const QString &programFolder)
{
    QStringList names;
    // QDir lists executable files, hidden ones included, sorted by name without letter case; this
    // order is the order of the runs and of the report.
    const QFileInfoList entries = QDir(rtl::NormalizePath(programFolder))
                                      .entryInfoList(QDir::Files | QDir::Executable | QDir::Hidden,
                                                     QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &fi : entries)
        if (fi.fileName().startsWith(QLatin1String("vali"), Qt::CaseInsensitive) && fi.isExecutable())
            names << fi.fileName();
    return names;
}

ValiOfflineResult RunOfflineValidation(const QString &igcFile, const ValiOfflineSettings &settings)
{
    ValiOfflineResult result;
    const QString folder = rtl::NormalizePath(settings.ProgramFolder);
    const QStringList programs = FindValidationPrograms(folder);
    // Without programs no report is created: ReportFile and Summary stay empty and Valid stays
    // false.
    if (programs.isEmpty()) {
        result.Message = QString::fromUtf8(ValiNoProgramMessage);
        return result;
    }

    const QString reportFolder = settings.ReportFolder.isEmpty() ? rtl::TempFolder() : settings.ReportFolder;
    result.ReportFile = QDir(rtl::NormalizePath(reportFolder)).filePath(QString::fromLatin1(ValiReportFileName));
    QFile report(result.ReportFile);
    // Truncate empties a report left by an earlier check.
    if (!report.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw rtl::EInOutError(result.ReportFile + QStringLiteral(": ") + report.errorString());
    report.write(rtl::Encode(QStringLiteral("Ergebnisse der Vali-Prüfung für die Datei ") + igcFile + crlf + crlf));

    const QString heading = QString::fromUtf8(ValiSummaryHeading);
    // Only the heading goes through a translation; the result lines stay as built.
    result.Summary = (settings.Translate ? settings.Translate(heading) : Translate::T(heading)) + crlf;
    // The programs run in the program folder: they need the file's full path.
    const QString igcPath = QFileInfo(rtl::NormalizePath(igcFile)).absoluteFilePath();
    // A time-out of zero or less becomes 1 ms, so the waits in runProgram never get a zero or
    // negative bound.
    const int timeoutMs = std::max(settings.TimeoutMs, 1);

    for (int i = 0; i < programs.size(); ++i) {
        const QString &name = programs.at(i);
        if (settings.Progress)
            settings.Progress(i + 1, int(programs.size()));
        // Each program's section in the report: an empty line, a rule of 84 dashes and the name
        // with a colon. Its raw output follows, written by runProgram, and then its result line.
        report.write(rtl::Encode(crlf + QString(ReportRuleLength, u'-') + crlf + name + QStringLiteral(":") + crlf));
        const ValiRun run = runProgram(folder, name, igcPath, timeoutMs, report);
        const QString line = ValiResultLine(run);
        report.write(rtl::Encode(line + crlf));
        result.Summary += line + crlf;
        result.ResultLines << line;
        result.Runs << run;
    }
    report.close();
    // Valid when any result line carries *Valid*; the search runs over the whole summary, heading
    // included.
    result.Valid = result.Summary.contains(QLatin1String(ValiValidMark));
    return result;
}
