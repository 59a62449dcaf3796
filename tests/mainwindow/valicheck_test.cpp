// The G-record checks of the main window: the offline check after reading a
// track and from the menu, the online check from the menu, and the result box.

#include "mainwindowfixture.h"

#include "mainprogram/mainwindow/formmymessage.h"
#include "mainprogram/map/timage.h"
#include "stubhttpservice.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace {

// A short flight of a recorder whose maker code asks for VALI-XVT.EXE.
QByteArray smallFlight()
{
    // An A record, a date, a pilot line, 20 B fixes and a G record. For i = 3 the format gives
    // "B120006", latitude "4700030N" and longitude "00800030E": two seconds and ten thousandths of
    // a minute further on per fix.
    QByteArray igc = "AXVTTST\r\nHFDTE150723\r\nHFPLTPILOTINCHARGE:Test Pilot\r\n";
    for (int i = 0; i < 20; ++i)
        igc += QString::asprintf("B1200%02d470%04dN0080%04dEA0100001000\r\n", i * 2, i * 10, i * 10).toLatin1();
    return igc + "GABCDEF\r\n";
}

// The save entry's caption when the file is valid or no validity is demanded.
const QString ValidCaption = QStringLiteral("OLC File speichern unter");
// The caption when ForceVali demands validity and no program confirmed it.
const QString BlockedCaption = QStringLiteral("OLC Datei speichern blockiert, da IGC-Datei ungültig");
const QString NoProgram = QStringLiteral("Fehler: Kein VALI-Programm gefunden");
const QString NotVerified = QStringLiteral("Volantrix konnte die Gültigkeit des G-Records dieser IGC-Datei nicht verifizieren");

// A validation program to create: its file name, its exit code, and the one line it prints.
struct Program {
    const char *name;
    int exitCode;
    const char *output;
};

// What the result box showed.
struct ShownBox {
    // Times the box was shown; the other fields hold its text and the form's state at that moment.
    int count = 0;
    QStringList lines;
    QString verdict;
    QColor verdictColour;
    bool progressShown = false;
    bool legendShown = false;
};

class ValiCheckTest : public MainWindowTest {
protected:
    // The validation programs of the program folder (the current folder at
    // start): each notes the file it was given and answers with its exit code.
    void programs(const std::vector<Program> &list)
    {
        // Deletes every earlier vali* file, so each case sees only its own programs.
        for (const QString &old : QDir(dir.path()).entryList({QStringLiteral("vali*")}, QDir::Files))
            QFile::remove(dir.file(old));
        for (const Program &p : list) {
            // Each program is a shell script that writes its first argument to seen.txt, prints
            // its output line and exits with its code; only the owner may execute it.
            const QString path = dir.write(QString::fromLatin1(p.name),
                                           QByteArray("#!/bin/sh\nprintf '%s' \"$1\" > seen.txt\necho '") + p.output
                                               + "'\nexit " + QByteArray::number(p.exitCode) + "\n");
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }

    void open(const QString &file)
    {
        // Cleared here, so the messages counted afterwards belong to this open alone.
        prompt().messages.clear();
        prompt().answerFile(file);
        // Directly: the reader disables its own entry after a read.
        form->oeffnen1Click();
    }

    // Records the result box instead of showing it.
    void watchBox()
    {
        // Records the box and accepts it without showing it, so the test never blocks.
        prompt().onDialog(QStringLiteral("FormMyMessage"), [this](QDialog &d) {
            auto &box = static_cast<TFormMyMessage &>(d);
            ++shownBox.count;
            shownBox.lines = box.Memo1->toPlainText().split(u'\n');
            shownBox.verdict = box.Label1->text();
            shownBox.verdictColour = box.Label1->palette().color(QPalette::WindowText);
            // Counts as shown only if both the label and the bar are visible.
            shownBox.progressShown = !form->LabelProgress->isHidden() && !form->ProgressBar1->isHidden();
            shownBox.legendShown = !form->Farbkeil->isHidden();
            return int(QDialog::Accepted);
        });
    }

    // Written to a separate folder, so the vali* cleanup in the programs' folder never removes it.
    QString flight() const { return data.write(QStringLiteral("2023-07-15-XVT-TST-01.igc"), smallFlight()); }
    QString seen() const
    {
        QFile f(dir.file(QStringLiteral("seen.txt")));
        // Empty when no program ran, which keeps comparisons of "no call" plain.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static QByteArray report()
    {
        // The report file that the check writes into TempFolder; it is empty if the file cannot be
        // read.
        QFile f(mainFormValues().TempFolder + QStringLiteral("/ErgebnisVali.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    testkit::TempDir data;
    ShownBox shownBox;
};

} // namespace

TEST_F(ValiCheckTest, OpenedTrackIsJudgedWithoutABox)
{
    start();
    watchBox();
    const QString igc = flight();
    const struct Case {
        std::vector<Program> programs;
        bool forceVali;
        bool valid;
        QStringList messages;
    } cases[] = {
        {{{"vali-xyz", 3, "G record VALID"}}, true, true, {}},
        // One valid verdict of any program suffices.
        {{{"vali-bra", 1, ""}, {"vali-cu", 2, "FAILED"}, {"vali-xvt", 1, ""}}, true, true, {}},
        {{{"vali-bra", 1, ""}, {"vali-xyz", 0, "File NOT valid"}}, true, false, {NotVerified}},
        {{{"vali-bra", 1, ""}}, false, false, {}},
        {{}, true, false, {NoProgram, NotVerified}},
    };
    // Each case replaces the programs and removes the old seen.txt, so the checks below see only
    // this case's run.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.programs.empty() ? "no program" : c.programs.front().name);
        programs(c.programs);
        QFile::remove(dir.file(QStringLiteral("seen.txt")));
        mainFormValues().ForceVali = c.forceVali;
        // Preset to the opposite of the expected verdict, so each case must set ValiValid itself.
        mainFormValues().ValiValid = !c.valid;
        open(igc);

        EXPECT_EQ(loadedFlight().TrackPointCount, 20);
        EXPECT_EQ(mainFormValues().ValiValid, c.valid);
        // Opening a track judges it silently: the result box is never shown.
        EXPECT_EQ(shownBox.count, 0);
        ASSERT_EQ(prompt().messages.size(), c.messages.size()) << qPrintable(prompt().texts().join(u'|'));
        for (qsizetype i = 0; i < c.messages.size(); ++i)
            EXPECT_TRUE(prompt().messages[i].text.startsWith(c.messages[i])) << qPrintable(prompt().messages[i].text);
        if (c.messages.contains(NotVerified)) {
            // The not-verified message lists missing programs; it names the one the A record's
            // maker code asks for.
            EXPECT_TRUE(prompt().messages.last().text.contains(QStringLiteral("  - VALI-XVT.EXE ist nicht installiert\n")));
        }
        // Blocked only when validity is demanded and the file is invalid. The fourth case is
        // invalid but not demanded, so it keeps the normal caption.
        EXPECT_EQ(entry("OLCFilespeichernunter1")->text(), !c.valid && c.forceVali ? BlockedCaption : ValidCaption);
        EXPECT_TRUE(form->LabelProgress->isHidden());
        EXPECT_TRUE(form->ProgressBar1->isHidden());
        if (!c.programs.empty()) {
            EXPECT_EQ(seen(), igc);   // the programs get the opened file
            // The report holds a block headed by the first program's name, with CRLF line ends.
            EXPECT_TRUE(report().contains("\r\n" + QByteArray(c.programs.front().name) + ":\r\n"));
        }
    }
}

// At start the programs are already those of the current folder, and the
// stored validity demand already holds.
TEST_F(ValiCheckTest, CommandLineTrackIsJudgedInTheCurrentFolder)
{
    // Created before start, as start takes the programs of the current folder.
    programs({{"vali-xvt", 0, ""}});
    // Stored before start: the demand being off already at start is why no not-verified message
    // appears, even though the file is judged invalid.
    store().WriteBool(QStringLiteral("Global"), QStringLiteral("ForceVali"), false);
    const QString igc = flight();
    start({igc});
    EXPECT_EQ(loadedFlight().TrackPointCount, 20);
    EXPECT_EQ(seen(), igc);
    EXPECT_FALSE(mainFormValues().ValiValid);
    EXPECT_FALSE(prompt().texts().join(u'|').contains(NotVerified));
    EXPECT_EQ(entry("OLCFilespeichernunter1")->text(), ValidCaption);
}

TEST_F(ValiCheckTest, MenuCheckShowsTheSummary)
{
    start();
    watchBox();
    programs({{"vali-bra", 0, "NOT VALID"}, {"vali_cpp", 0, "File NOT valid"}});
    open(flight());
    ASSERT_TRUE(mainFormValues().ValiValid);
    ASSERT_TRUE(entry("PruefeVALI1")->isEnabled());
    ASSERT_TRUE(entry("PruefeVALIonline1")->isEnabled());

    // The legend is shown first, so the test can see it hidden while the box is open and restored
    // afterwards.
    form->Farbkeil->show();
    // Reset, so only the menu check can make it true again.
    mainFormValues().ValiValid = false;
    entry("PruefeVALI1")->trigger();
    EXPECT_TRUE(mainFormValues().ValiValid);
    ASSERT_EQ(shownBox.count, 1);
    // A heading plus one line per program: 2 programs give 3 lines.
    ASSERT_EQ(shownBox.lines.size(), 3);
    EXPECT_EQ(shownBox.lines[0], QStringLiteral("Ergebnisse der G-Record Prüfung"));
    EXPECT_TRUE(shownBox.lines[1].startsWith(QStringLiteral("VALI-BRA:  ")));
    EXPECT_TRUE(shownBox.lines[1].endsWith(QStringLiteral("ExitCode=$00000000   *Valid*")));
    EXPECT_TRUE(shownBox.lines[2].endsWith(QStringLiteral("ExitCode=$00000000   Invalid")));
    EXPECT_EQ(shownBox.verdict, QStringLiteral("Diese IGC-Datei ist gültig für den DHV-XC"));
    EXPECT_EQ(shownBox.verdictColour, QColor(0, 128, 0));
    // The progress line stands over the legend while the box is open.
    EXPECT_TRUE(shownBox.progressShown);
    EXPECT_FALSE(shownBox.legendShown);
    EXPECT_TRUE(form->LabelProgress->isHidden());
    EXPECT_FALSE(form->Farbkeil->isHidden());

    // No program says valid: red verdict; a hidden legend stays hidden.
    programs({{"vali-bra", 1, ""}});
    // Hidden before the check, which must not show it after the box closes.
    form->Farbkeil->hide();
    entry("PruefeVALI1")->trigger();
    EXPECT_FALSE(mainFormValues().ValiValid);
    ASSERT_EQ(shownBox.count, 2);
    EXPECT_EQ(shownBox.verdict, QStringLiteral("Ungültige IGC-Datei, OLC-Datei speichern blockiert"));
    EXPECT_EQ(shownBox.verdictColour, QColor(255, 0, 0));
    EXPECT_TRUE(form->Farbkeil->isHidden());

    // Without programs the message box comes instead of the result box.
    programs({});
    prompt().messages.clear();
    // With no program the count stays at 2 and only the no-program message appears.
    entry("PruefeVALI1")->trigger();
    EXPECT_EQ(shownBox.count, 2);
    EXPECT_EQ(prompt().texts(), QStringList{NoProgram});
    EXPECT_TRUE(form->LabelProgress->isHidden());
}

TEST_F(ValiCheckTest, ReportThatCannotBeWrittenEndsTheCheck)
{
    start();
    watchBox();
    programs({{"vali-bra", 0, ""}});
    open(flight());
    ASSERT_TRUE(mainFormValues().ValiValid);
    // A folder that does not exist, so the report cannot be written. The check then stops with one
    // message naming the file, no box, and ValiValid false.
    mainFormValues().TempFolder = dir.file(QStringLiteral("no such folder"));
    prompt().messages.clear();
    entry("PruefeVALI1")->trigger();
    EXPECT_FALSE(mainFormValues().ValiValid);
    EXPECT_EQ(shownBox.count, 0);
    ASSERT_EQ(prompt().messages.size(), 1);
    EXPECT_TRUE(prompt().messages[0].text.contains(QStringLiteral("ErgebnisVali.txt")));
    EXPECT_TRUE(form->LabelProgress->isHidden());
}

TEST(FormMyMessage, LinesScrollBarAndCaption)
{
    // 10 lines get no scroll bar and 11 get a fixed one. The trailing CRLF leaves no empty last
    // line in Memo1.
    for (int lines : {10, 11}) {
        TFormMyMessage box;
        QStringList text;
        for (int i = 1; i <= lines; ++i)
            text << QStringLiteral("line %1").arg(i);
        box.FormShow(text.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), false);
        EXPECT_EQ(box.Memo1->toPlainText().split(u'\n'), text);
        EXPECT_EQ(box.Memo1->verticalScrollBarPolicy(), lines >= 11 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(box.windowTitle(), ApplicationTitle());
        EXPECT_EQ(box.size(), QSize(469, 247));
    }
}

// ---------------------------------------------------------------------------
// The online check against a service on the loopback interface.

TEST_F(ValiCheckTest, OnlineCheckTakesTheServicesVerdict)
{
    // Created before start; this single program leaves the file invalid, so each online verdict
    // shows as a change.
    programs({{"vali-bra", 1, ""}});
    start();
    watchBox();
    open(flight());
    ASSERT_FALSE(mainFormValues().ValiValid);

    const struct {
        QByteArray body;
        bool valid;
        const char *firstAnswerLine;
    } cases[] = {
        {"{\"result\":\"PASSED\",\"msg\":\"ok, fine\"}", true, "result:PASSED"},
        {"{\"result\":\"FAILED\",\"msg\":\"G record broken\"}", false, "result:FAILED"},
        {"{\"result\":\"unknown\",\"igc\":\"VALI:OK\"}", true, "result:unknown"},
    };
    for (const auto &c : cases) {
        // The stub answers the check's request with this status line and JSON body.
        testkit::StubHttpService service({"HTTP/1.1 200 OK", c.body});
        // Points the online check at the stub's address.
        SettingsStore{}.WriteString(QStringLiteral("Global"), QStringLiteral("ValiOnlineHost"), service.host());
        mainFormValues().ValiValid = !c.valid;
        const int before = shownBox.count;
        entry("PruefeVALIonline1")->trigger();
        EXPECT_TRUE(service.request.startsWith("POST /api/vali/json ")) << c.body.constData();
        EXPECT_EQ(mainFormValues().ValiValid, c.valid) << c.body.constData();
        ASSERT_EQ(shownBox.count, before + 1);
        EXPECT_EQ(shownBox.lines.value(0), QStringLiteral("Validation test result on official FAI server:"));
        EXPECT_EQ(shownBox.lines.value(2), QString::fromLatin1(c.firstAnswerLine));
        EXPECT_EQ(shownBox.verdictColour, c.valid ? QColor(0, 128, 0) : QColor(255, 0, 0));
        EXPECT_TRUE(shownBox.progressShown);
        EXPECT_TRUE(form->LabelProgress->isHidden());
    }

    // A service that cannot be reached: the error text and the red verdict.
    QTcpServer closed;
    // Takes a free port and closes it again, so a connection to it is refused.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 port = closed.serverPort();
    closed.close();
    SettingsStore{}.WriteString(QStringLiteral("Global"), QStringLiteral("ValiOnlineHost"),
                                QStringLiteral("127.0.0.1:%1").arg(port));
    mainFormValues().ValiValid = true;
    entry("PruefeVALIonline1")->trigger();
    EXPECT_FALSE(mainFormValues().ValiValid);
    EXPECT_EQ(shownBox.lines.value(2), QStringLiteral("Internet connetion error"));
    EXPECT_EQ(shownBox.verdict, QStringLiteral("Ungültige IGC-Datei, OLC-Datei speichern blockiert"));
}
