/*
 * Tests two ways of checking a flight file: an offline check that runs the validation programs
 * named vali found in a folder, and an online check that posts the file to an HTTP service.
 * Offline, small shell scripts stand in for the programs, and the tests read the result lines,
 * summary, progress calls and report that RunOfflineValidation returns or writes, including after
 * crashes, failed starts, timeouts and floods of output. Online, a stub service on the loopback
 * interface records the request and sends a chosen answer. The tests check the form that is sent,
 * the verdict read from the answer, the error texts and how a host setting becomes a URL.
 */
#include "mainprogram/flight/onlinevalidation.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/validation.h"

#include "platform/codepage.h"
#include "platform/inouterror.h"
#include "platform/paths.h"
#include "stubhttpservice.h"
#include "testkit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// A validation program: a small shell script in the program folder.
void script(const testkit::TempDir &dir, const QString &name, const QByteArray &body, bool executable = true)
{
    // The shebang lets the file run as a program. Without ExeOwner the file is left out of the
    // run, as vali-doc.txt and NothingToRun show.
    const QString path = dir.write(name, "#!/bin/sh\n" + body + "\n");
    QFile::Permissions perm = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        perm |= QFile::ExeOwner;
    QFile::setPermissions(path, perm);
}

// Builds a run as ValiResultLine sees it after a normal exit; Outcome keeps its default value.
ValiRun exited(const char *name, int code, const QByteArray &output = {}, double seconds = 0.42)
{
    ValiRun r;
    r.ProgramName = QString::fromLatin1(name);
    r.ExitCode = code;
    r.Seconds = seconds;
    r.Output = output;
    return r;
}

ValiRun failed(const char *name, ValiRunOutcome outcome)
{
    // Starts from exit 0 with VALID output, which would pass by name or by text, so only the
    // outcome can make these Invalid.
    ValiRun r = exited(name, 0, "VALID", 0.5);
    r.Outcome = outcome;
    return r;
}

} // namespace

TEST(Validation, ResultLines)
{
    // A line upper-cases the name and drops its extension, prints the seconds with two decimals
    // (12.345 → 12.35) and the exit code as eight hex digits after $ (65 → $00000041), then adds
    // *Valid*, Invalid or nothing. The exit code that counts as valid depends on the maker: 0 for
    // FLY, 1 for XVT, 65 for XSY.
    struct Case {
        ValiRun run;
        const char *line;
    } cases[] = {
        // The maker code decides by the exit code, the output is not consulted.
        {exited("vali-fly.exe", 0), "VALI-FLY:      0.42s   ExitCode=$00000000   *Valid*"},
        {exited("vali-fly.exe", 1, "VALID"), "VALI-FLY:      0.42s   ExitCode=$00000001   Invalid"},
        {exited("VALI-XVT.EXE", 1, "FAILED"), "VALI-XVT:      0.42s   ExitCode=$00000001   *Valid*"},
        {exited("vali-xsy", 65), "VALI-XSY:      0.42s   ExitCode=$00000041   *Valid*"},
        {exited("vali-xsy", 0), "VALI-XSY:      0.42s   ExitCode=$00000000   Invalid"},
        // No maker code (underscore): the output decides, NOT before VALID.
        {exited("vali_cpp.exe", 0, "File NOT valid"), "VALI_CPP:      0.42s   ExitCode=$00000000   Invalid"},
        {exited("vali_cpp.exe", 0, "check failed"), "VALI_CPP:      0.42s   ExitCode=$00000000   Invalid"},
        {exited("vali_cpp.exe", 3, "G record is valid"), "VALI_CPP:      0.42s   ExitCode=$00000003   *Valid*"},
        {exited("VALI-CU.exe", 2, "", 1.07), "VALI-CU:       1.07s   ExitCode=$00000002"},
        // A name holding VALID never gets a text verdict.
        {exited("validate.exe", 0, "VALID"), "VALIDATE:      0.42s   ExitCode=$00000000"},
        {exited("vali-long-name.exe", 0, "", 12.345), "VALI-LONG-NAME:  12.35s   ExitCode=$00000000"},
        // Runs without an exit code never count as valid, whatever the name.
        {failed("vali-bra.exe", ValiRunOutcome::FailedToStart), "VALI-BRA:      0.50s   Start fehlgeschlagen   Invalid"},
        {failed("vali-bra.exe", ValiRunOutcome::Crashed), "VALI-BRA:      0.50s   abgestürzt   Invalid"},
        {failed("vali-x", ValiRunOutcome::TimedOut), "VALI-X:        0.50s   Zeitüberschreitung   Invalid"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValiResultLine(c.run), QString::fromUtf8(c.line)) << qPrintable(c.run.ProgramName);
}

TEST(Validation, ProgramsGetTheFileAndNoInputAndOneValidSuffices)
{
    testkit::TempDir progs, data, reports;
    // Spaces in the program folder, the data folder and the file name check that each path reaches
    // a program as a single argument.
    const QString folder = progs.file(QStringLiteral("my programs"));
    QDir().mkpath(folder);
    auto in = [&](const char *name) { return QStringLiteral("my programs/") + QString::fromLatin1(name); };
    script(progs, in("vali-bra.exe"), "echo 'NOT VALID'; exit 0");
    script(progs, in("VALI-CU.EXE"), "echo 'Signature FAILED'; exit 2");
    // Vali_env reports its argument count and first argument, its working folder, and whether
    // standard input gave a line, for the checks near the end.
    script(progs, in("Vali_env"),
           "printf 'args=%s|%s\\n' \"$#\" \"$1\"; printf 'pwd=%s\\n' \"$(pwd -P)\"\n"
           "if read line; then echo stdin=open; else echo stdin=eof; fi");
    script(progs, in("validate"), "echo VALID");
    script(progs, in("vali-doc.txt"), "echo VALID", false);
    // helper prints VALID but its name does not start with vali, so it is not run; neither is the
    // non-executable vali-doc.txt, which leaves four programs.
    script(progs, in("helper"), "echo VALID");

    const QString igc = data.write(QStringLiteral("flight dir/my flight.igc"), "AXVT\r\n");
    QList<QPair<int, int>> progress;
    ValiOfflineSettings s;
    s.ProgramFolder = folder;
    s.ReportFolder = reports.path();
    // The brackets show that the summary heading went through this callback.
    s.Translate = [](const QString &t) { return QStringLiteral("[") + t + u']'; };
    s.Progress = [&](int pos, int max) { progress << qMakePair(pos, max); };

    const ValiOfflineResult r = RunOfflineValidation(igc, s);
    // The run is valid although VALI-CU is Invalid, because one valid run suffices; vali-bra.exe
    // passes on exit code 0 even though it prints NOT VALID.
    EXPECT_TRUE(r.Valid);
    EXPECT_TRUE(r.Message.isEmpty());
    // The lines follow the names compared without regard to case: vali-bra, VALI-CU, Vali_env,
    // validate.
    ASSERT_EQ(r.ResultLines.size(), 4);
    EXPECT_TRUE(r.ResultLines[0].startsWith(QStringLiteral("VALI-BRA:")));
    EXPECT_TRUE(r.ResultLines[0].endsWith(QStringLiteral("ExitCode=$00000000   *Valid*")));
    EXPECT_TRUE(r.ResultLines[1].endsWith(QStringLiteral("ExitCode=$00000002   Invalid")));
    EXPECT_TRUE(r.ResultLines[2].startsWith(QStringLiteral("VALI_ENV:")));
    // Vali_env prints no VALID, and the name validate holds VALID, so neither line gets a verdict.
    EXPECT_TRUE(r.ResultLines[2].endsWith(QStringLiteral("ExitCode=$00000000")));
    EXPECT_TRUE(r.ResultLines[3].endsWith(QStringLiteral("ExitCode=$00000000")));
    // The summary is the translated heading followed by every result line, each ended by CRLF.
    EXPECT_EQ(r.Summary, QStringLiteral("[Ergebnisse der G-Record Prüfung]\r\n") + r.ResultLines.join(QStringLiteral("\r\n"))
                             + QStringLiteral("\r\n"));
    // Progress is reported after each program, as position and total.
    EXPECT_EQ(progress, (QList<QPair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));

    const QByteArray env = r.Runs[2].Output;
    // The program gets exactly one argument, the absolute file path. Its working folder is the
    // program folder with links resolved, and its standard input is at end of file.
    EXPECT_TRUE(env.contains("args=1|" + QFile::encodeName(QFileInfo(igc).absoluteFilePath()) + "\n")) << env.constData();
    EXPECT_TRUE(env.contains("pwd=" + QFile::encodeName(QDir(folder).canonicalPath()) + "\n")) << env.constData();
    EXPECT_TRUE(env.contains("stdin=eof\n")) << env.constData();

    ASSERT_EQ(r.ReportFile, reports.file(QStringLiteral("ErgebnisVali.txt")));
    const QByteArray report = testkit::readFile(r.ReportFile);
    const QByteArray rule = QByteArray(84, '-');
    // The report passes through rtl::Encode. It starts with a heading naming the file and three
    // line ends; then, for each program, come a rule of 84 dashes, the name as found, the raw
    // output unchanged, its result line and a blank line.
    EXPECT_TRUE(report.startsWith(rtl::Encode(QStringLiteral("Ergebnisse der Vali-Prüfung für die Datei ") + igc
                                              + QStringLiteral("\r\n\r\n\r\n"))
                                  + rule + "\r\nvali-bra.exe:\r\nNOT VALID\n" + rtl::Encode(r.ResultLines[0]) + "\r\n\r\n"
                                  + rule + "\r\nVALI-CU.EXE:\r\n"));
    // The last entry stops after its result line, without the blank line.
    EXPECT_TRUE(report.endsWith("\r\nvalidate:\r\nVALID\n" + rtl::Encode(r.ResultLines[3]) + "\r\n"));
}

TEST(Validation, NoVerdictWithoutAnExitCode)
{
    testkit::TempDir progs, reports;
    // Each of these would be valid by its maker code if it exited with 0.
    script(progs, QStringLiteral("vali-bra"), "kill -SEGV $$");
    QFile::setPermissions(progs.write(QStringLiteral("vali-fly"), "#!/nonexistent/interpreter\necho VALID\n"),
                          QFile::ReadOwner | QFile::ExeOwner);
    script(progs, QStringLiteral("vali-xxx"), "echo VALID; exit 1");

    ValiOfflineSettings s;
    s.ProgramFolder = progs.path();
    s.ReportFolder = reports.path();
    // The flight file does not exist, yet each program still runs and gets a line.
    const ValiOfflineResult r = RunOfflineValidation(QStringLiteral("/nonexistent/flight.igc"), s);
    EXPECT_FALSE(r.Valid);
    ASSERT_EQ(r.ResultLines.size(), 3);
    EXPECT_TRUE(r.ResultLines[0].endsWith(QStringLiteral("   abgestürzt   Invalid"))) << qPrintable(r.ResultLines[0]);
    EXPECT_TRUE(r.ResultLines[1].endsWith(QStringLiteral("   Start fehlgeschlagen   Invalid"))) << qPrintable(r.ResultLines[1]);
    EXPECT_TRUE(r.ResultLines[2].endsWith(QStringLiteral("ExitCode=$00000001   Invalid")));
    EXPECT_FALSE(r.Summary.contains(QStringLiteral("*Valid*")));
}

TEST(Validation, ProgramThatDoesNotEndIsKilledAtTheTimeOut)
{
    testkit::TempDir progs, reports;
    // exec replaces the shell with sleep, so the process the timeout kills is the one holding the
    // output open; vali-a-slow sorts before vali-xvt, so the test can see that the later program
    // still runs.
    script(progs, QStringLiteral("vali-a-slow"), "echo VALID; exec sleep 30");
    script(progs, QStringLiteral("vali-xvt"), "exit 1");
    ValiOfflineSettings s;
    s.ProgramFolder = progs.path();
    s.ReportFolder = reports.path();
    s.TimeoutMs = 1000;
    QElapsedTimer clock;
    clock.start();
    const ValiOfflineResult r = RunOfflineValidation(QStringLiteral("flight.igc"), s);
    // This is far below the 30 s sleep, so the program was killed near the 1 s timeout.
    EXPECT_LT(clock.elapsed(), 15000);
    ASSERT_EQ(r.ResultLines.size(), 2);
    EXPECT_EQ(r.Runs[0].Outcome, ValiRunOutcome::TimedOut);
    EXPECT_TRUE(r.ResultLines[0].endsWith(QStringLiteral("   Zeitüberschreitung   Invalid")));
    // What it wrote before is kept; the next program still runs.
    EXPECT_TRUE(testkit::readFile(r.ReportFile).contains("vali-a-slow:\r\nVALID\n"));
    EXPECT_TRUE(r.ResultLines[1].endsWith(QStringLiteral("*Valid*")));
    // vali-xvt exiting with 1 alone makes the whole run valid.
    EXPECT_TRUE(r.Valid);
}

TEST(Validation, FloodOfOutputNeitherBlocksNorGrowsWithoutBound)
{
    testkit::TempDir progs, reports;
    // Both pipes get far more than they can hold; if either were left unread, the program would
    // block on writing and never exit.
    script(progs, QStringLiteral("vali-flood"),
           "head -c 5000000 /dev/zero | tr '\\0' e >&2\n"
           "head -c 20000000 /dev/zero | tr '\\0' o\n"
           "echo VALID");
    // 3,000,000 letters, the newline of the bare echo and VALID with its newline make 3,000,007
    // bytes, so this output is kept whole.
    script(progs, QStringLiteral("vali-talk"),
           "head -c 3000000 /dev/zero | tr '\\0' e >&2\n"
           "head -c 3000000 /dev/zero | tr '\\0' o\n"
           "echo; echo VALID");
    ValiOfflineSettings s;
    s.ProgramFolder = progs.path();
    s.ReportFolder = reports.path();
    const ValiOfflineResult r = RunOfflineValidation(QStringLiteral("flight.igc"), s);
    ASSERT_EQ(r.Runs.size(), 2);
    // The first run ends as Exited, not TimedOut, and its kept output stops exactly at
    // ValiOutputLimit.
    EXPECT_EQ(r.Runs[0].Outcome, ValiRunOutcome::Exited);
    EXPECT_EQ(r.Runs[0].Output.size(), ValiOutputLimit);
    EXPECT_EQ(r.Runs[1].Output.size(), 3000000 + 7);
    EXPECT_TRUE(r.ResultLines[1].endsWith(QStringLiteral("*Valid*")));
    const QByteArray report = testkit::readFile(r.ReportFile);
    // The report holds only the kept output of both runs plus a little text, never the full 20 MB.
    EXPECT_LT(report.size(), ValiOutputLimit + 3000000 + 2000);
    EXPECT_FALSE(report.contains("eeee"));   // standard error is not read
}

TEST(Validation, NothingToRun)
{
    testkit::TempDir progs, reports;
    // A non-executable vali file and a folder named vali-folder are both passed over.
    script(progs, QStringLiteral("vali-xvt.exe"), "exit 1", false);
    QDir().mkpath(progs.file(QStringLiteral("vali-folder")));
    ValiOfflineSettings s;
    s.ProgramFolder = progs.path();
    s.ReportFolder = reports.path();
    const ValiOfflineResult r = RunOfflineValidation(QStringLiteral("flight.igc"), s);
    // With nothing to run, only the message is set and no report file is created.
    EXPECT_EQ(r.Message, QStringLiteral("Fehler: Kein VALI-Programm gefunden"));
    EXPECT_FALSE(r.Valid);
    EXPECT_TRUE(r.ReportFile.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(reports.file(QStringLiteral("ErgebnisVali.txt"))));
}

TEST(Validation, ReportThatCannotBeCreatedRaises)
{
    testkit::TempDir progs;
    script(progs, QStringLiteral("vali-xvt"), "exit 1");
    ValiOfflineSettings s;
    s.ProgramFolder = progs.path();
    // A report folder that does not exist makes RunOfflineValidation throw rtl::EInOutError
    // instead of returning a result.
    s.ReportFolder = progs.file(QStringLiteral("no/such/folder"));
    EXPECT_THROW(RunOfflineValidation(QStringLiteral("flight.igc"), s), rtl::EInOutError);
}

TEST(Validation, ReportGoesToThePrivateTemporaryFolderByDefault)
{
    testkit::TempDir progs;
    script(progs, QStringLiteral("vali-xvt"), "exit 1");
    ValiOfflineSettings s;
    // With ReportFolder left unset, the report goes to rtl::TempFolder().
    s.ProgramFolder = progs.path();
    const ValiOfflineResult r = RunOfflineValidation(QStringLiteral("flight.igc"), s);
    EXPECT_EQ(QFileInfo(r.ReportFile).absolutePath(), QFileInfo(rtl::TempFolder()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(r.ReportFile));
}

// ---------------------------------------------------------------------------
// Online validation against a service on the loopback interface.

namespace {

using testkit::StubAnswer;
using StubService = testkit::StubHttpService;

// One part of a multipart/form-data body: its header lines and its raw content.
struct FormPart {
    QByteArray headers;
    QByteArray body;
};

// Splits a captured HTTP request into form parts, using the boundary named in its headers; it
// returns an empty list when no boundary is named.
QList<FormPart> formParts(const QByteArray &request)
{
    const qsizetype headerEnd = request.indexOf("\r\n\r\n");
    const QByteArray headers = request.left(headerEnd);
    const qsizetype b = headers.indexOf("boundary=");
    if (b < 0)
        return {};
    QByteArray boundary = headers.mid(b + 9);
    boundary = boundary.left(boundary.indexOf("\r\n")).trimmed();
    if (boundary.startsWith('"'))
        boundary = boundary.mid(1).chopped(1);
    const QByteArray delimiter = "\r\n--" + boundary;
    // The CRLF put in front lets the first delimiter, which opens the body, match the same pattern
    // as those that follow a part.
    QByteArray body = "\r\n" + request.mid(headerEnd + 4);
    QList<FormPart> parts;
    qsizetype pos = body.indexOf(delimiter);
    while (pos >= 0) {
        const qsizetype start = pos + delimiter.size();
        // "--" right after a delimiter marks the closing one.
        if (body.mid(start, 2) == "--")
            break;
        const qsizetype next = body.indexOf(delimiter, start);
        // Adding 2 skips the line end after the delimiter; the part runs up to the CRLF that opens
        // the next delimiter.
        const QByteArray part = body.mid(start + 2, next - start - 2);
        const qsizetype sep = part.indexOf("\r\n\r\n");
        parts << FormPart{part.left(sep), part.mid(sep + 4)};
        pos = next;
    }
    return parts;
}

OnlineValiResult validateAt(const QString &host, const QString &igc, int timeoutMs = 10000)
{
    OnlineValiSettings s;
    s.Host = host;
    s.TimeoutMs = timeoutMs;
    return RunOnlineValidation(igc, s);
}

// File content with both line ends and bytes outside ASCII: sent as it is.
const QByteArray igcBytes = "AXVT\r\nHFPLTPILOT:J\xFCrg\nB1234\x00\x01\r\nGAB\r\n";

} // namespace

TEST(OnlineValidation, PassedAnswerAndTheRequestItAnswers)
{
    testkit::TempDir dir;
    // The quotes in the file name must go out as %22 in the filename parameter.
    const QString igc = dir.write(QStringLiteral("my \"flight\".igc"), igcBytes);
    // The stub sends this status line and body, and keeps the request it received in
    // service.request.
    StubService service({"HTTP/1.1 200 OK", "{\"result\":\"PASSED\",\"msg\":\"ok, fine\"}"});
    const OnlineValiResult r = validateAt(service.host(), igc);
    EXPECT_TRUE(r.Valid) << qPrintable(r.Text);
    EXPECT_EQ(r.ResponseText, QStringLiteral("{\"result\":\"PASSED\",\"msg\":\"ok, fine\"}"));
    EXPECT_EQ(r.Text, QStringLiteral("Validation test result on official FAI server:\r\n\r\n") + r.ResponseText);
    // OnlineValiReadable drops braces and quotes and breaks the line at each comma, even the one
    // inside the msg value, which leaves " fine" on its own line.
    EXPECT_EQ(OnlineValiReadable(r.Text),
              QStringLiteral("Validation test result on official FAI server:\r\n\r\nresult:PASSED\r\nmsg:ok\r\n fine"));

    const QByteArray &req = service.request;
    EXPECT_TRUE(req.startsWith("POST /api/vali/json HTTP/1.1\r\n")) << req.left(80).constData();
    // Header names are compared in lower case; no cookie may be sent.
    const QByteArray headers = req.left(req.indexOf("\r\n\r\n")).toLower();
    EXPECT_TRUE(headers.contains("\r\naccept: text/html, */*\r\n"));
    EXPECT_TRUE(headers.contains("content-type: multipart/form-data; boundary="));
    EXPECT_FALSE(headers.contains("\r\ncookie:"));
    const QList<FormPart> parts = formParts(req);
    ASSERT_EQ(parts.size(), 2);
    // The file goes out twice, under the field names igcfile and file, each time with its bytes
    // unchanged.
    const char *fields[] = {"igcfile", "file"};
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(parts[i].headers.contains(QByteArray("Content-Disposition: form-data; name=\"") + fields[i]
                                              + "\"; filename=\"my %22flight%22.igc\""))
            << parts[i].headers.constData();
        EXPECT_EQ(parts[i].body, igcBytes);
    }
}

TEST(OnlineValidation, Verdicts)
{
    testkit::TempDir dir;
    const QString igc = dir.write(QStringLiteral("f.igc"), igcBytes);
    // A run is valid only with the exact text "result":"PASSED" or the marker VALI:OK; spaces
    // around the colon spoil the first. An HTTP error status replaces the response with an error
    // text even when the body says PASSED.
    struct Case {
        StubAnswer answer;
        bool valid;
        const char *start;   // of the response text
    } cases[] = {
        {{"HTTP/1.1 200 OK", "{\"result\":\"PASSED\"}"}, true, "{"},
        {{"HTTP/1.1 200 OK", "old service says VALI:OK here"}, true, "old"},
        {{"HTTP/1.1 200 OK", "{\"result\":\"FAILED\",\"msg\":\"G record invalid\"}"}, false, "{"},
        {{"HTTP/1.1 200 OK", "{\"result\" : \"PASSED\"}"}, false, "{"},
        {{"HTTP/1.1 500 Internal Server Error", "{\"result\":\"PASSED\"}"}, false,
         "Internet connetion error\r\nHttpError:  HTTP 500 Internal Server Error"},
        {{"HTTP/1.1 404 Not Found", ""}, false, "Internet connetion error\r\nHttpError:  HTTP 404 Not Found"},
    };
    for (const Case &c : cases) {
        StubService service(c.answer);
        const OnlineValiResult r = validateAt(service.host(), igc);
        EXPECT_EQ(r.Valid, c.valid) << c.answer.body.constData();
        EXPECT_TRUE(r.ResponseText.startsWith(QString::fromLatin1(c.start))) << qPrintable(r.ResponseText);
    }
}

TEST(OnlineValidation, FailuresBecomeTheErrorText)
{
    testkit::TempDir dir;
    const QString igc = dir.write(QStringLiteral("f.igc"), igcBytes);

    // Port 0 gets a free port, and closing the server again leaves a port that refuses
    // connections.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString refusedHost = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    OnlineValiResult r = validateAt(refusedHost, igc);
    EXPECT_FALSE(r.Valid);
    EXPECT_TRUE(r.ResponseText.startsWith(QStringLiteral("Internet connetion error\r\nConnectionRefusedError:  ")))
        << qPrintable(r.ResponseText);

    StubAnswer silent;
    silent.silent = true;
    StubService service(silent);
    QElapsedTimer clock;
    clock.start();
    // The silent stub never answers, so the 300 ms timeout has to end the request well within the
    // bound below.
    r = validateAt(service.host(), igc, 300);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_FALSE(r.Valid);
    EXPECT_TRUE(r.ResponseText.startsWith(QStringLiteral("Internet connetion error\r\nTimeoutError:  ")))
        << qPrintable(r.ResponseText);

    // The file does not exist, so reading it fails; its name holds VALI:OK so that an error text
    // quoting the path still must not read as valid.
    r = validateAt(service.host(), dir.file(QStringLiteral("VALI:OK.igc")));
    EXPECT_FALSE(r.Valid);
    EXPECT_TRUE(r.ResponseText.startsWith(QStringLiteral("Internet connetion error\r\nEInOutError:  ")));
}

TEST(OnlineValidation, AddressOfTheService)
{
    struct Case {
        const char *host;
        const char *url;   // empty: refused
    } cases[] = {
        {"vali.fai-civl.org", "https://vali.fai-civl.org/api/vali/json"},
        {"example.org:8443", "https://example.org:8443/api/vali/json"},
        {"127.0.0.1:8080", "http://127.0.0.1:8080/api/vali/json"},
        {"localhost", "http://localhost/api/vali/json"},
        {"[::1]:5000", "http://[::1]:5000/api/vali/json"},
        {"10.0.0.1", "https://10.0.0.1/api/vali/json"},
        {"http://example.org", ""},
        {"example.org/x", ""},
        {"user@example.org", ""},
        {"exa mple.org", ""},
        {"VALI:OK", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OnlineValiUrl(QString::fromLatin1(c.host)).toString(), QString::fromLatin1(c.url)) << c.host;
    // Clearing the store before and after shows the built-in default here and leaves no stored
    // host for other tests; the host is read from ValiOnlineHost in section Global.
    ClearSettingsStore();
    SettingsStore store;
    EXPECT_EQ(OnlineValiSettingsFromStore(store).Host, QStringLiteral("vali.fai-civl.org"));
    store.WriteString(QStringLiteral("Global"), QStringLiteral("ValiOnlineHost"), QStringLiteral("127.0.0.1:9"));
    EXPECT_EQ(OnlineValiSettingsFromStore(store).Host, QStringLiteral("127.0.0.1:9"));
    ClearSettingsStore();

    testkit::TempDir dir;
    // A host that OnlineValiUrl refuses yields a HostError text and no valid verdict.
    const OnlineValiResult r = validateAt(QStringLiteral("VALI:OK"), dir.write(QStringLiteral("f.igc"), igcBytes));
    EXPECT_FALSE(r.Valid);
    EXPECT_TRUE(r.ResponseText.startsWith(QStringLiteral("Internet connetion error\r\nHostError:  ")));
}
