// The export and submission commands on a real flight: the ".olc" file, the
// direct submission against a loopback service, the KML document read by
// outside readers, the flight-test table, the browser map, and the waypoint
// files and printed list.

#include "flightfixture.h"
#include "mainwindowfixture.h"
#include "stubhttpservice.h"

#include "mainprogram/flight/flighttestcsv.h"
#include "mainprogram/flight/passwordstore.h"
#include "mainprogram/flight/settingskeys/global.h"
#include "mainprogram/flight/xcresult.h"
#include "mainprogram/mainwindow/exportcommands.h"
#include "mainprogram/mainwindow/formsettings.h"
#include "mainprogram/map/windowprinting.h"

#include "platform/codepage.h"
#include "platform/paths.h"

#include <QDesktopServices>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString CompeoFlight = QStringLiteral("igc/2008-09-05-CGP-XAGC-01-ebessos.igc");

class ExportCommandsTest : public MainWindowTest {
protected:
    // The base set-up runs first. Then the shared score and session passwords are reset, the
    // in-memory keyring is installed, and the export state is reset so that a time-out set by an
    // earlier test does not carry over.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ResetXcResult();
        ResetSessionPasswords();
        setPasswordStore(&keyring);
        exportCommands() = ExportCommandState{};
    }
    // The global store is detached from the member keyring before the fixture, and the keyring
    // with it, is destroyed.
    void TearDown() override
    {
        MainWindowTest::TearDown();
        setPasswordStore(nullptr);
        ResetSessionPasswords();
        ResetXcResult();
    }

    // A scored flight: the free distance over five fixes of the track.
    TMainForm &startScored(const QString &path)
    {
        TMainForm &f = start({path});
        const int n = loadedFlight().TrackPointCount;
        // With more than 100 fixes the five indices are distinct and in range. For n = 101 they
        // are 10, 25, 50, 75 and 91.
        EXPECT_GT(n, 100);
        // The free-distance fixes are set directly instead of being scored.
        XcResult &r = xcResult();
        r.FreeStartIdx = 10;
        r.FreeTp1Idx = n / 4;
        r.FreeTp2Idx = n / 2;
        r.FreeTp3Idx = 3 * n / 4;
        r.FreeGoalIdx = n - 10;
        r.BestIsFree = true;
        prompt().clear();
        return f;
    }

    // When rejecting, the handler returns without touching the dialog. When accepting, it clicks
    // OK first so that the dialog's own accept path runs.
    void acceptSettings(bool ok)
    {
        prompt().onDialog("FormSettings", [ok](QDialog &dlg) {
            if (!ok)
                return int(QDialog::Rejected);
            static_cast<TFormSettings &>(dlg).bnOK->click();
            return int(QDialog::Accepted);
        });
    }

    // A tool counts as present when it is found on PATH.
    static bool haveTool(const char *name) { return !QStandardPaths::findExecutable(QLatin1String(name)).isEmpty(); }

    // The output includes stderr, the wait lasts up to 120 s, and a crash is reported as −1 rather
    // than as an exit code.
    static int runTool(const QString &program, const QStringList &args, QByteArray *output = nullptr)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        p.waitForFinished(120000);
        if (output)
            *output = p.readAll();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    MemoryPasswordStore keyring;
};

// Used as the URL handler for "file" URLs. The slot is looked up by the name "open", so it must
// keep that name and signature.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

TEST_F(ExportCommandsTest, OlcFileOfARealFlight)
{
    VTX_REQUIRE_TESTDATA(path, CompeoFlight);
    TMainForm &f = startScored(path);
    // An umlaut in the pilot's first name checks the Latin-1 percent encoding; %F6 is expected.
    store().WriteString(QStringLiteral("Global"), QStringLiteral("PilotVN"), QStringLiteral("Jörg"));
    const QString target = dir.file(QStringLiteral("flug.olc"));
    // An empty file is created first so that saving over it raises the overwrite question.
    QFile(target).open(QIODevice::WriteOnly);
    // The answers are used in order: the first file request gets the existing target, the
    // overwrite question gets No, and the second request gets a name without an extension, to
    // which ".olc" is added.
    prompt().answerFile(target);
    prompt().answer(rtl::No);   // not over the existing file ...
    prompt().answerFile(dir.file(QStringLiteral("flug2")));
    ASSERT_TRUE(runCommand(QStringLiteral("OLCFilespeichernunter1")));

    ASSERT_EQ(prompt().fileRequests.size(), 2);
    // The first proposal is the flight file's path with the extension ".olc".
    EXPECT_EQ(prompt().fileRequests[0].fileName, rtl::ChangeFileExt(path, QString()) + QStringLiteral(".olc"));
    EXPECT_EQ(prompt().fileRequests[0].title, QStringLiteral("olc-File speichern"));
    EXPECT_TRUE(prompt().texts().first().startsWith(QStringLiteral("Wollen Sie diese Datei wirklich überschreiben: flug.olc?")));
    const QString written = dir.file(QStringLiteral("flug2.olc"));
    EXPECT_EQ(stored("Dateien", "Filename OLC"), written);
    const QByteArray bytes = testkit::readFile(written);
    const QByteArray igc = testkit::readFile(path);
    // The marker is 11 characters long, so the IGC text starts at marker + 11. The fields before
    // it take more than 300 bytes.
    const qsizetype marker = bytes.indexOf("&IGCigcIGC=");
    ASSERT_GT(marker, 300);
    EXPECT_TRUE(bytes.startsWith("OLCvnolc=J%F6rg&na=&ind=100") || bytes.startsWith("OLCvnolc=J%F6rg&na="));
    // No password is written into the file, but the "&xo0bh=" field is.
    EXPECT_FALSE(bytes.left(marker).contains("&pass="));
    EXPECT_TRUE(bytes.left(marker).contains("&xo0bh="));
    // The first IGC line follows the marker unchanged.
    EXPECT_EQ(bytes.mid(marker + 11).left(igc.indexOf('\n')), igc.left(igc.indexOf('\n')));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(f.Label1->text(), QStringLiteral("olc-Datei geschrieben"));
    EXPECT_EQ(f.Label1->palette().color(QPalette::Window), QColor(Qt::red));
}

TEST_F(ExportCommandsTest, DirectSubmissionToTheSelectedServer)
{
    VTX_REQUIRE_TESTDATA(path, CompeoFlight);
    testkit::StubHttpService service({"HTTP/1.1 200 OK", "<html><body><b>Flug angenommen</b></body></html>"});
    startScored(path);
    // Group 1 makes the command read the entries whose keys end in 1.
    store().WriteInteger(QStringLiteral("OLCdirect"), QStringLiteral("SelectetGroup"), 1);
    store().WriteString(QStringLiteral("OLCdirect"), QStringLiteral("Webpath1"), service.host() + QStringLiteral("/submit.php"));
    store().WriteString(QStringLiteral("OLCdirect"), QStringLiteral("Username1"), QStringLiteral("pilot"));
    // The '&' in the password must arrive as %26 so that it does not split the form fields.
    keyring.Entries.insert(QStringLiteral("Password1"), QStringLiteral("geh&eim"));
    acceptSettings(true);
    ASSERT_TRUE(runCommand(QStringLiteral("OLCDirektanmeldung1")));

    const QByteArray &request = service.request;
    EXPECT_TRUE(request.startsWith("POST /submit.php HTTP/1.1\r\n")) << request.left(200).constData();
    EXPECT_TRUE(request.contains("Content-Type: application/x-www-form-urlencoded"));
    // The body starts after the blank line that ends the headers.
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4);
    EXPECT_TRUE(body.startsWith("OLCvnolc="));
    EXPECT_TRUE(body.contains("&user=pilot&pass=geh%26eim&"));
    const QByteArray igc = testkit::readFile(path);
    // Once percent-decoded, the text after the marker equals the flight file, ignoring line
    // endings.
    EXPECT_EQ(QByteArray::fromPercentEncoding(body.mid(body.indexOf("&IGCigcIGC=") + 11)).replace("\r\n", "\n"),
              QByteArray(igc).replace("\r\n", "\n"));
    // The keyring's password is never copied into the settings store.
    EXPECT_FALSE(store().ValueExists(QStringLiteral("OLCdirect"), QStringLiteral("Password1")));
    ASSERT_EQ(prompt().messages.size(), 1);
    EXPECT_TRUE(prompt().messages[0].text.contains(QStringLiteral("Flug angenommen")));
    // The server's HTML tags are stripped from the message the user sees.
    EXPECT_FALSE(prompt().messages[0].text.contains(u'<'));
}

TEST_F(ExportCommandsTest, DirectSubmissionSilenceCancelAndNoServer)
{
    VTX_REQUIRE_TESTDATA(path, CompeoFlight);
    // A stub service that answers nothing, so the command waits until its time-out.
    testkit::StubHttpService silent({"HTTP/1.1 200 OK", {}, true});
    startScored(path);
    // No group is stored in this test, so the command uses the Webpath0 entry, which points at the
    // silent stub.
    store().WriteString(QStringLiteral("OLCdirect"), QStringLiteral("Webpath0"), silent.host() + QStringLiteral("/x"));
    // A short time-out keeps the wait at 300 ms.
    exportCommands().XcDirectTimeoutMs = 300;

    // The settings dialog cancelled: nothing is sent.
    acceptSettings(false);
    runCommand(QStringLiteral("OLCDirektanmeldung1"));
    EXPECT_TRUE(silent.request.isEmpty());
    EXPECT_TRUE(prompt().messages.isEmpty());

    // The DHV's certification demanded but not given: said, and nothing sent.
    acceptSettings(true);
    // This setting demands a glider class. None is given, so the command stops with a message
    // before sending.
    store().WriteBool(QStringLiteral("OLCdirect"), QStringLiteral("DHV-PG-Typ"), true);
    runCommand(QStringLiteral("OLCDirektanmeldung1"));
    EXPECT_TRUE(silent.request.isEmpty());
    ASSERT_EQ(prompt().messages.size(), 1);
    EXPECT_TRUE(prompt().messages[0].text.startsWith(QStringLiteral("Glider Zulassungsklasse fehlt.\n")));
    store().WriteBool(QStringLiteral("OLCdirect"), QStringLiteral("DHV-PG-Typ"), false);
    prompt().clear();

    acceptSettings(true);
    // The wait ends at its time-out only after the request reached the
    // service, however long a busy machine takes to send it.
    silent.holdTimersUntilRequest();
    runCommand(QStringLiteral("OLCDirektanmeldung1"));
    EXPECT_FALSE(silent.request.isEmpty());
    ASSERT_EQ(prompt().messages.size(), 1);
    EXPECT_TRUE(prompt().messages[0].text.contains(QStringLiteral("TimeoutError")));

    // The entry "-" names no server.
    prompt().clear();
    acceptSettings(true);
    // After the time-out case, the server entry is replaced by "-".
    store().WriteString(QStringLiteral("OLCdirect"), QStringLiteral("Webpath0"), QStringLiteral("-"));
    runCommand(QStringLiteral("OLCDirektanmeldung1"));
    ASSERT_EQ(prompt().messages.size(), 1);
    EXPECT_TRUE(prompt().messages[0].text.contains(QStringLiteral("Kein gültiger Server")));
}

TEST_F(ExportCommandsTest, KmlOfARealFlightWithAllAirspacesPassesOutsideReaders)
{
    VTX_REQUIRE_TESTDATA(path, CompeoFlight);
    VTX_REQUIRE_TESTDATA(openair, "openair/2026_03_Airspace_Germany_OA1.txt");
    TMainForm &f = startScored(path);
    // The flight has C records, so the export has a C-Records layer to write.
    ASSERT_GT(loadedFlight().CRecordCount(), 0);
    QByteArray air = testkit::readFile(openair);
    // A small extra airspace whose name holds &, < and > checks the XML escaping.
    air += "\r\nAC D\r\nAN A&B <C>\r\nAL GND\r\nAH 2500ft MSL\r\nDP 46:00:00 N 6:00:00 E\r\nDP 46:01:00 N 6:00:00 E\r\n"
           "DP 46:01:00 N 6:01:00 E\r\n";
    dir.write(QStringLiteral("air.txt"), air);
    // The folder is given with a trailing '/' and the file name separately, and AirInit then loads
    // that file.
    airspaceData().AirspaceFilePath = dir.path() + u'/';
    airspaceData().AirspaceFileName = QStringLiteral("air.txt");
    AirInit(airspaceData());
    ASSERT_GT(airspaceData().AirspaceCount, 500);
    using namespace SettingsKeys::Global;
    store().WriteInteger(QLatin1String(Section), QLatin1String(GoogleEarth_Option), 3);
    store().WriteInteger(QLatin1String(Section), QLatin1String(GoogleEarth_AirspaceOption), 3);
    store().WriteBool(QLatin1String(Section), QLatin1String(GoogleEarth_SpeedFarbe), true);

    const QString kml = dir.file(QStringLiteral("flug.kml"));
    // The answer has no extension, so the document is written as flug.kml.
    prompt().answerFile(dir.file(QStringLiteral("flug")));
    ASSERT_TRUE(runCommand(QStringLiteral("ExportiereDateiGoogleEarth1")));
    // The progress bar and its label are hidden again once the export ends.
    EXPECT_TRUE(f.ProgressBar1->isHidden());
    EXPECT_TRUE(f.LabelProgress->isHidden());
    EXPECT_EQ(stored("Dateien", "Filename KML"), kml);
    const QByteArray bytes = testkit::readFile(kml);
    EXPECT_TRUE(bytes.contains("<name>A&amp;B &lt;C&gt;</name>"));
    EXPECT_TRUE(bytes.contains("<name>Cylinder #1</name>"));

    // Skipping ends the test at this point and keeps the results of the checks above. Without
    // xmllint, the ogrinfo checks do not run either.
    if (!haveTool("xmllint"))
        GTEST_SKIP() << "xmllint not installed";
    QByteArray out;
    // xmllint --noout checks that the document is well-formed XML and prints nothing else.
    EXPECT_EQ(runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), kml}, &out), 0) << out.left(2000).constData();
    if (!haveTool("ogrinfo"))
        GTEST_SKIP() << "ogrinfo not installed";
    // The summary lists the layer names. For the airspace layer only the prefix "Luftr" is
    // matched.
    ASSERT_EQ(runTool(QStringLiteral("ogrinfo"), {QStringLiteral("-ro"), QStringLiteral("-so"), kml}, &out), 0)
        << out.constData();
    EXPECT_TRUE(out.contains(": Tracklinie")) << out.constData();
    EXPECT_TRUE(out.contains(": C-Records")) << out.constData();
    EXPECT_TRUE(out.contains(": Luftr")) << out.constData();
    // A geometry summary is asked for the track layer and the C-Records layer only.
    ASSERT_EQ(runTool(QStringLiteral("ogrinfo"),
                      {QStringLiteral("-ro"), QStringLiteral("-geom=SUMMARY"), kml, QStringLiteral("Tracklinie"),
                       QStringLiteral("C-Records")},
                      &out),
              0);
    EXPECT_TRUE(out.contains("LINESTRING")) << out.left(3000).constData();
    EXPECT_TRUE(out.contains("POLYGON")) << out.left(3000).constData();
}

TEST_F(ExportCommandsTest, KmlCancelledHidesProgress)
{
    VTX_REQUIRE_TESTDATA(path, CompeoFlight);
    TMainForm &f = startScored(path);
    // The bar is shown first so that the test can see the cancelled file request hide it.
    f.ProgressBar1->show();
    prompt().cancelFile();
    runCommand(QStringLiteral("ExportiereDateiGoogleEarth1"));
    EXPECT_TRUE(f.ProgressBar1->isHidden());
}

TEST_F(ExportCommandsTest, FlightTestCsv)
{
    VTX_REQUIRE_TESTDATA(path, CompeoFlight);
    startScored(path);
    // The answer "test" has no extension, so the file is written as test.csv.
    prompt().answerFile(dir.file(QStringLiteral("test")));
    ASSERT_TRUE(runCommand(QStringLiteral("Exportcsv1")));
    const QString csv = dir.file(QStringLiteral("test.csv"));
    ASSERT_EQ(prompt().messages.size(), 1);
    EXPECT_EQ(prompt().messages[0].text, QStringLiteral("Export abgeschlossen\n\n") + csv);
    QStringList lines;
    ASSERT_TRUE(rtl::ReadTextFile(csv, lines));
    // The separator follows the system locale, so the expected header is built with the same
    // separator.
    const QChar s = FlightTestCsvFormatOf(QLocale::system()).Separator;
    EXPECT_EQ(lines[0], QStringLiteral("UTC%1Latitude%1Longitude%1Dauer[sec]%1Entfernung[km]%1Strecke[km]%1Höhe[m]%1Höhe[ft]").arg(s));
    // Only valid fixes are written: one line per valid fix, plus the header.
    int valid = 0;
    for (int i = 1; i <= loadedFlight().TrackPointCount; ++i)
        valid += loadedFlight().TrackValid[i] ? 1 : 0;
    EXPECT_EQ(lines.size(), valid + 1);

    // A folder that cannot be written: the message names the failure.
    prompt().clear();
    // The folder does not exist, so writing fails and the error message starts with the error
    // class.
    prompt().answerFile(dir.file(QStringLiteral("no/such/folder/x.csv")));
    runCommand(QStringLiteral("Exportcsv1"));
    ASSERT_EQ(prompt().messages.size(), 1);
    EXPECT_TRUE(prompt().messages[0].text.startsWith(QStringLiteral("Fehler beim Datenexport\nEInOutError:  ")));
}

TEST_F(ExportCommandsTest, BrowserMapPageIsOpened)
{
    VTX_REQUIRE_TESTDATA(path, CompeoFlight);
    startScored(path);
    // The environment variable sends the temporary page into the test folder.
    qputenv("VOLANTRIX_TEMP", dir.path().toLocal8Bit());
    UrlCatcher catcher;
    // The catcher takes "file" URLs instead of a browser, and it is unset right after the command
    // so that later tests are not affected.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    runCommand(QStringLiteral("GoogleMapOpen"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    qunsetenv("VOLANTRIX_TEMP");
    ASSERT_EQ(catcher.urls.size(), 1);
    const QString page = catcher.urls[0].toLocalFile();
    EXPECT_TRUE(page.startsWith(dir.path()));
    const QByteArray html = testkit::readFile(page);
    EXPECT_TRUE(html.contains("var encoded = \""));
    EXPECT_TRUE(html.contains("leaflet.js"));
    EXPECT_TRUE(prompt().messages.isEmpty());
}

TEST_F(ExportCommandsTest, WaypointFilesAndPrintedList)
{
    start();
    WaypointData &w = waypointData();
    // Index 0 is left empty, so the 51 waypoints pushed below sit at indices 1 to 51.
    w.WptList.resize(1);
    for (int i = 1; i <= 51; ++i) {
        TWpt p;
        p.Name = i == 1 ? QStringLiteral("Gipfel") : QStringLiteral("WP %1").arg(i);
        // Latitudes climb by 0.001° per waypoint; waypoint 1 is at 47.0852361°, stored in radians.
        p.Lat = (47.0842361 + i * 0.001) * DegToRad;
        p.Lon = 8.2091944 * DegToRad;
        p.Altitude = 1234;
        p.Description = QStringLiteral("Kreuz");
        w.WptList.push_back(p);
    }
    w.WptCount = 51;
    w.WptFilePath = dir.path() + u'/';
    w.WptFileName = QStringLiteral("liste.cup");
    // The current file holds just "cup", so any write over it would show.
    dir.write(QStringLiteral("liste.cup"), "cup");

    // Over a SeeYou file "speichern" asks for a ".wpt" name instead.
    prompt().answerFile(dir.file(QStringLiteral("neu")));
    // Because the current file is a .cup, saving asks for a name, proposing "liste" without an
    // extension. The answer "neu" becomes neu.wpt, and liste.cup stays untouched.
    runCommand(QStringLiteral("Wegpunktdateispeichern1"));
    EXPECT_EQ(testkit::readFile(dir.file(QStringLiteral("liste.cup"))), QByteArray("cup"));
    EXPECT_EQ(prompt().fileRequests.last().fileName, dir.file(QStringLiteral("liste")));
    EXPECT_EQ(w.WptFileName, QStringLiteral("neu.wpt"));
    EXPECT_EQ(stored("Wegpunkte", "Datei"), QStringLiteral("neu.wpt"));
    const WptReadResult back = ReadWptWaypoints(testkit::readFile(dir.file(QStringLiteral("neu.wpt"))), QString());
    EXPECT_EQ(back.Count, 51);

    // Now "speichern" writes over the current file without asking.
    w.WptCount = 2;
    prompt().clear();
    runCommand(QStringLiteral("Wegpunktdateispeichern1"));
    EXPECT_TRUE(prompt().fileRequests.isEmpty());
    EXPECT_EQ(ReadWptWaypoints(testkit::readFile(dir.file(QStringLiteral("neu.wpt"))), QString()).Count, 2);
    w.WptCount = 51;

    prompt().answerFile(dir.file(QStringLiteral("geo.wpt")));
    runCommand(QStringLiteral("WegpunkteexportGeoWptFormat1"));
    // The proposal combines "GeoWpt_" with the current file's name, which is now neu.wpt.
    EXPECT_EQ(prompt().fileRequests.last().fileName, dir.file(QStringLiteral("GeoWpt_neu.wpt")));
    EXPECT_TRUE(testkit::readFile(dir.file(QStringLiteral("geo.wpt"))).startsWith("$FormatGEO\r\nGipfel    N 47 05"));

    const QString ozi = dir.file(QStringLiteral("ozi.wpt"));
    prompt().answerFile(ozi);
    runCommand(QStringLiteral("WegpunkteexportierenOziExplorerFormat1"));
    ASSERT_TRUE(QFile::exists(ozi));
    // Without gpsbabel only this check is left out, and the test goes on.
    if (haveTool("gpsbabel")) {
        QByteArray out;
        ASSERT_EQ(runTool(QStringLiteral("gpsbabel"),
                          {QStringLiteral("-i"), QStringLiteral("ozi"), QStringLiteral("-f"), ozi, QStringLiteral("-o"),
                           QStringLiteral("unicsv"), QStringLiteral("-F"), QStringLiteral("-")},
                          &out),
                  0)
            << out.constData();
        EXPECT_TRUE(out.contains("Gipfel")) << out.constData();
        // 47.085236 is waypoint 1's latitude, 47.0852361, at six decimals.
        EXPECT_TRUE(out.contains("47.085236")) << out.constData();
        EXPECT_EQ(out.count("Kreuz"), 51);
    }

    const QString pdf = dir.file(QStringLiteral("liste.pdf"));
    // The shared printer writes a PDF into the test folder. Its file name is cleared afterwards so
    // that later prints do not land there.
    ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
    ProgramPrinter().setOutputFileName(pdf);
    runCommand(QStringLiteral("Wegpunktlistedrucken1"));
    ProgramPrinter().setOutputFileName(QString());
    const QByteArray doc = testkit::readFile(pdf);
    // "[^s]" leaves out "/Pages" and counts only the page objects. The 51 waypoints are expected
    // to take exactly two pages.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    EXPECT_EQ(QString::fromLatin1(doc).count(page), 2);
    EXPECT_TRUE(prompt().messages.isEmpty());
}

// The exports propose the name of the current waypoint file with the
// extension of their filter, also when that file is a SeeYou or GPX file.
TEST_F(ExportCommandsTest, WaypointExportsProposeAWptName)
{
    start();
    WaypointData &w = waypointData();
    w.WptFilePath = dir.path() + u'/';
    // Each case pairs a command and a current file name with the name the command should propose.
    const struct {
        const char *command, *current, *proposed;
    } cases[] = {
        {"WegpunkteexportGeoWptFormat1", "comp_task.cup", "GeoWpt_comp_task.wpt"},
        {"WegpunkteexportierenOziExplorerFormat1", "comp_task.cup", "OziWpt_comp_task.wpt"},
        {"WegpunkteexportierenOziExplorerFormat1", "route.gpx", "OziWpt_route.wpt"},
        {"WegpunkteexportGeoWptFormat1", "alpen.wpt", "GeoWpt_alpen.wpt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.proposed);
        w.WptFileName = QLatin1String(c.current);
        // Clearing the prompt leaves only this command's file request to check.
        prompt().clear();
        runCommand(QLatin1String(c.command));
        ASSERT_EQ(prompt().fileRequests.size(), 1);
        EXPECT_EQ(prompt().fileRequests[0].fileName, dir.file(QLatin1String(c.proposed)));
        // Every case expects the same .wpt filter, whatever the current file's extension.
        EXPECT_EQ(prompt().fileRequests[0].filter, QStringLiteral("waypoint file (*.wpt)|*.wpt"));
    }
}

#include "exportcommands_test.moc"
