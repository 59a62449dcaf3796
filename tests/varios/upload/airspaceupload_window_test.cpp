// The airspace upload window against simulated instruments on in-memory
// ports in virtual time: the layout per device, the point limits, the
// Compeo with flow control, list, counts and erase, the silent SKYTRAXX, the
// Flymaster SD with and without answers, a cable pulled half-way, and the
// window closed in the middle of an upload.

#include "mainprogram/flight/geodesy.h"
#include "windowport.h"
#include "mainprogram/instruments/upload/airspacesentences.h"
#include "mainprogram/varios/upload/formuploadairspace.h"
#include "mainprogram/instruments/upload/wptuploadtext.h"
#include "mainprogram/windowbase/commandnames.h"
#include "scriptedprompt.h"
#include "tests/varios/sims/flytecsim.h"
#include "tests/varios/upload/uploadtestkit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Number the in-memory port registers under. Choose stores it as the upload port, so the window
// finds and opens this port. SimPort + 1 is a number no port in these tests answers to.
constexpr int SimPort = 38;

TAirspace Boundary(int count)
{
    TAirspace a;
    a.Name = QStringLiteral("TEST LOW");
    a.Lower = QStringLiteral("GND");
    a.Upper = QStringLiteral("FL 95");
    a.Class = u'D';
    for (int i = 0; i < count; ++i) {
        const double t = 2 * M_PI * i / count;
        const double r = 0.1 + 0.03 * std::sin(5 * t);
        a.Points.push_back({(47 + r * std::cos(t)) * DegToRad, (11 + 1.4 * r * std::sin(t)) * DegToRad});
    }
    a.PointCount = count;
    return a;
}

// Appends count elements whose positions cycle through the boundary points modulo Points.size(),
// so Points must not be empty. Indexes 3, 10, 17 and so on become 'C' with Direction 2500; all
// others are 'P' with 0. That is why item 3 of the window's list ends in " 2500m".
void AddElements(TAirspace &a, int count)
{
    for (int i = 0; i < count; ++i) {
        TAirspaceElement e;
        e.Kind = i % 7 == 3 ? u'C' : u'P';
        e.Direction = e.Kind == u'C' ? 2500 : 0;
        e.Lat = a.Points[i % a.Points.size()].Lat;
        e.Lon = a.Points[i % a.Points.size()].Lon;
        a.Elements.push_back(e);
    }
    a.ElementCount = count;
}

// Splits on '\n' and drops empty pieces, so a trailing "\r\n" adds no line; the '\r' stays on each
// piece. For example, "a\r\nb\r\n" gives "a\r" and "b\r".
QList<QByteArray> LinesOf(const QByteArray &bytes)
{
    QList<QByteArray> out;
    for (const QByteArray &l : bytes.split('\n'))
        if (!l.isEmpty())
            out << l;
    return out;
}

// Each test starts from a reset upload state with a 150-point marked airspace, and has one memory
// port under SimPort for the window to open.
class AirspaceUploadWindowTest : public uploadtest::UploadWindowTest {
protected:
    void SetUp() override
    {
        UploadWindowTest::SetUp();
        // Reset before and after each test, so the device, point limit, EraseAll or airspace of
        // one test cannot reach the next.
        uploadAirspace() = UploadAirspaceState{};
        uploadAirspace().MarkedAirspace = Boundary(150);
    }
    void TearDown() override
    {
        uploadAirspace() = UploadAirspaceState{};
        UploadWindowTest::TearDown();
    }
    // Writes device, firmware and port into the "Upload" section of the settings. Every test calls
    // it before FormShow, which lays the window out from these values.
    void Choose(int device, int firmware, int port = SimPort)
    {
        SettingsStore &ini = settingsObjects().SettingsIni;
        ini.WriteInteger(QStringLiteral("Upload"), QStringLiteral("Device"), device);
        ini.WriteInteger(QStringLiteral("Upload"), QStringLiteral("FirmwareVers"), firmware);
        ini.WriteInteger(QStringLiteral("Upload"), QStringLiteral("COM Port"), port);
    }
    static void PickDevice(TFormUploadAirspace &w, int device)
    {
        w.ComboBoxDevice->setCurrentIndex(device);
        w.DeviceChange();
    }
    // Splits the memo into lines, so a test can ask for a whole line with contains rather than a
    // substring.
    static QStringList Memo(const QPlainTextEdit *memo) { return memo->toPlainText().split(u'\n'); }
    // What the window should send for its current choice, with checksums.
    static QList<QByteArray> Expected(TFormUploadAirspace &w)
    {
        // Feeds the sentence builder the same inputs the window uses: the device, firmware,
        // elements mode, name, comment, warn distance and checked entries. If the window's choices
        // change, the expectation follows them.
        CompeoAirspaceUpload u;
        u.Skytraxx = uploadAirspace().UploadDevice == AirspaceDeviceSkytraxx;
        u.FirmwareChoice = uploadAirspace().FirmwareChoice;
        u.ElementsMode = w.ElementsMode();
        u.Name = w.EditName->text();
        u.Comment = w.EditKommentar->text();
        u.WarnDistance = WarnDistanceText(w.ComboBoxWarndist->currentText());
        QList<QByteArray> out;
        for (const QString &s : CompeoAirspaceSentences(uploadAirspace().MarkedAirspace, w.CheckedEntries(), u))
            out << NmeaLine(s).chopped(2);
        return out;
    }

    testkit::MemoryComPort port{SimPort};
};

} // namespace

TEST_F(AirspaceUploadWindowTest, ShownFromTheMapLaidOutWithoutAMatchingPort)
{
    // 150 elements exceed the Compeo's 100 places, so the window opens in elements mode with
    // sending disabled.
    AddElements(uploadAirspace().MarkedAirspace, 150);
    // Compeo with firmware 2, but on a port number no memory port has. The test expects the layout
    // to run with no port open.
    Choose(1, 2, SimPort + 1);
    bool shown = false;
    // Runs when the device menu shows the window as a dialog. Returning w.result() after the close
    // click ends that dialog.
    testkit::prompt().onDialog(QStringLiteral("TFormUploadAirspace"), [&](QDialog &dialog) {
        auto &w = static_cast<TFormUploadAirspace &>(dialog);
        shown = true;
        EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Upload Airspace in Fluginstrument    ")));
        EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
        EXPECT_EQ(uploadAirspace().UploadDevice, AirspaceDeviceCompeo);
        EXPECT_EQ(uploadAirspace().PointLimit, 100);
        // "alle Elemente": the 150 elements, none reduced, one place too many.
        EXPECT_TRUE(w.ElementsMode());
        EXPECT_EQ(w.CheckListBoxAirspace->count(), 150);
        EXPECT_EQ(w.CheckedCount(), 150);
        EXPECT_FALSE(w.bnSendCompeoSKYTRAXX->isEnabled());
        // Switching to polygons reduces the checked points to the limit of 100 out of the 150. The
        // list still shows all 150.
        w.rbPolygone->click();
        EXPECT_EQ(w.CheckListBoxAirspace->count(), 150);
        EXPECT_EQ(w.CheckedCount(), 100);
        EXPECT_EQ(w.lbPunkte->text(), QStringLiteral("100/150 Eckpunkte"));
        EXPECT_EQ(Memo(w.MemoAirspace).mid(0, 4),
                  QStringList({"Bezeichnung: TEST LOW", "Untergrenze: GND", "Obergrenze: FL 95", "Klasse: D"}));
        EXPECT_TRUE(Memo(w.MemoDevice).contains(
            QStringLiteral("Maximale Anzahl Lufträume: 300  Maximale Anzahl von Eckpunkten je Luftraum: 100")));
        // The name is the airspace name plus "lower>upper", cut to 17 characters: "TEST LOW" (8)
        // plus a space plus "GND>FL 9" (8) makes 17. The comment keeps the full "GND>FL 95".
        EXPECT_EQ(w.EditName->text(), QStringLiteral("TEST LOW GND>FL 9"));
        EXPECT_EQ(w.EditKommentar->text(), QStringLiteral("GND>FL 95"));
        EXPECT_EQ(w.LabelName->text(), QStringLiteral("Bezeichnung (17 Zeichen)"));
        EXPECT_TRUE(w.ComboBoxWarndist->isVisibleTo(&w));
        EXPECT_EQ(w.ComboBoxWarndist->currentIndex(), 3);
        EXPECT_FALSE(w.CTR->pixmap().isNull());
        w.BitBtnClose->click();
        return w.result();
    });
    variotest::ShowFromDeviceMenu(ShowRoutines::ShowUploadAirspace);
    EXPECT_TRUE(shown);
}

TEST_F(AirspaceUploadWindowTest, StoredPortMatchesByWholeNumber)
{
    // A port numbered 10 exists while the settings store 1. The combo must stay at -1, so a stored
    // 1 does not select 10 just because 10 begins with the same digit.
    testkit::MemoryComPort com10(10);
    // Device 4 is the SKYTRAXX; its limit of 100 does not depend on the firmware index.
    Choose(4, 1, 1);
    TFormUploadAirspace w;
    w.FormShow();
    EXPECT_EQ(w.ComboBoxCom->currentIndex(), -1);
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
    // The layout ran all the same: the SKYTRAXX takes 100 points whatever the box says.
    EXPECT_EQ(uploadAirspace().PointLimit, 100);
    EXPECT_EQ(w.CheckedCount(), 100);
    EXPECT_FALSE(w.bnSendCompeoSKYTRAXX->isVisibleTo(&w));
    w.FormClose();
}

TEST_F(AirspaceUploadWindowTest, PointLimitsPerFirmwareAndElementsStayWhole)
{
    Choose(1, 1);
    TFormUploadAirspace w;
    w.FormShow();
    // Compeo firmware 1 allows 13 points, so 13 of the 150 come checked.
    EXPECT_EQ(uploadAirspace().PointLimit, 13);
    EXPECT_EQ(w.CheckedCount(), 13);
    EXPECT_TRUE(w.bnSendCompeoSKYTRAXX->isEnabled());
    int unchecked = 0;
    // Finds the first unchecked item; one exists because only 13 of 150 are checked. Checking it
    // makes 14, one over the limit.
    while (w.CheckListBoxAirspace->item(unchecked)->checkState() == Qt::Checked)
        ++unchecked;
    w.CheckListBoxAirspace->item(unchecked)->setCheckState(Qt::Checked);
    EXPECT_EQ(w.CheckedCount(), 14);
    EXPECT_FALSE(w.bnSendCompeoSKYTRAXX->isEnabled());
    EXPECT_EQ(w.lbPunkte->text(), QStringLiteral("14/150 Eckpunkte"));

    // No firmware chosen: nothing may go.
    w.ComboBoxFirmwareVersion->setCurrentIndex(0);
    w.ComboBoxFirmwareVersionChange();
    EXPECT_EQ(uploadAirspace().PointLimit, 0);
    EXPECT_FALSE(w.bnSendCompeoSKYTRAXX->isEnabled());
    EXPECT_TRUE(Memo(w.MemoDevice).contains(QStringLiteral("Bitte wählen Sie die Firmware Version des Geräts aus")));

    // Elements: the list holds them, none may be unchecked, none is reduced.
    AddElements(uploadAirspace().MarkedAirspace, 40);
    // Firmware index 2 with elements present turns on elements mode. The list then holds the 40
    // elements instead of the 150 points.
    w.ComboBoxFirmwareVersion->setCurrentIndex(2);
    w.ComboBoxFirmwareVersionChange();
    ASSERT_TRUE(w.ElementsMode());
    EXPECT_EQ(w.CheckListBoxAirspace->count(), 40);
    EXPECT_TRUE(w.CheckListBoxAirspace->item(3)->text().endsWith(QStringLiteral(" 2500m")));
    EXPECT_TRUE(w.bnSendCompeoSKYTRAXX->isEnabled());
    // In elements mode an uncheck is undone and the memo says why, so no element can be left out.
    w.CheckListBoxAirspace->item(5)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(w.CheckListBoxAirspace->item(5)->checkState(), Qt::Checked);
    EXPECT_EQ(Memo(w.MemoDevice), QStringList{QStringLiteral("Entfernen von Punkten ist nur im Polygonmodus erlaubt!")});

    // 100 elements beginning with a point need 101 places: beyond the limit.
    uploadAirspace().MarkedAirspace.Elements.clear();
    AddElements(uploadAirspace().MarkedAirspace, 100);
    // DeviceChange lays the list out again after the elements were replaced. All 100 are checked,
    // yet sending stays off because they need 101 places.
    w.DeviceChange();
    EXPECT_EQ(w.CheckedCount(), 100);
    EXPECT_FALSE(w.bnSendCompeoSKYTRAXX->isEnabled());
    EXPECT_TRUE(w.MemoDevice->toPlainText().contains(QStringLiteral("Maximale Anzahl von Eckpunkten je Luftraum: 100")));

    // "nur Polygone" goes back to the points, reduced to 100.
    w.rbPolygone->click();
    EXPECT_FALSE(w.ElementsMode());
    EXPECT_EQ(w.CheckListBoxAirspace->count(), 150);
    EXPECT_EQ(w.CheckedCount(), 100);
    EXPECT_TRUE(w.bnSendCompeoSKYTRAXX->isEnabled());
    w.FormClose();
}

TEST_F(AirspaceUploadWindowTest, CompeoUploadHeldByXoffThenListCountsAndErase)
{
    // 40 points give 42 sentences, two more than the points; the 12-point SKYTRAXX test shows the
    // same (14).
    uploadAirspace().MarkedAirspace = Boundary(40);
    flytecsim::CompeoAirspaceOptions options;
    // The simulated Compeo sends XOFF after its fifth line and XON 1200 ms later.
    options.XoffAfter = 5;
    options.XonAfterMs = 1200;
    flytecsim::CompeoAirspaceInstrument compeo(port.line, options);
    Choose(1, 2);
    TFormUploadAirspace w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    // The window sets the Compeo line to 57600 baud.
    EXPECT_EQ(port.line.baudRate(), 57600);
    w.rbPolygone->click();
    ASSERT_TRUE(w.bnSendCompeoSKYTRAXX->isVisibleTo(&w));
    ASSERT_TRUE(w.bnSendCompeoSKYTRAXX->isEnabled());
    const QList<QByteArray> expected = Expected(w);
    ASSERT_EQ(expected.size(), 42);
    w.bnSendCompeoSKYTRAXX->click();
    EXPECT_EQ(compeo.lines(), expected);
    EXPECT_EQ(compeo.badLines(), 0) << qPrintable(compeo.problems().join(u'\n'));
    ASSERT_EQ(compeo.airspaces().size(), 1);
    EXPECT_EQ(compeo.airspaces()[0].Name, "TEST LOW GND>FL 9");
    EXPECT_EQ(compeo.airspaces()[0].Entries.size(), 40);
    // The XOFF after the fifth sentence held the sixth until the XON came;
    // every other sentence followed 50 ms after the one before.
    const QList<qint64> times = compeo.lineTimes();
    ASSERT_EQ(times.size(), 42);
    EXPECT_EQ(compeo.xoffTime(), times[4]);
    // Only gap 5, between the fifth and sixth sentence, includes the hold. It must last at least
    // the 1200 ms until the XON, but less than 1200 plus one pause. Every other gap is exactly one
    // pause, which the virtual clock makes exact.
    for (int i = 1; i < times.size(); ++i) {
        if (i == 5) {
            EXPECT_GE(times[i] - times[i - 1], options.XonAfterMs);
            EXPECT_LT(times[i] - times[i - 1], options.XonAfterMs + PbrAirspaceUpload::PauseMs);
        } else {
            EXPECT_EQ(times[i] - times[i - 1], PbrAirspaceUpload::PauseMs) << i;
        }
    }
    EXPECT_TRUE(w.MemoAirspace->toPlainText().contains(QStringLiteral(" *Acknowledge*")));
    // Panel 4 shows the last flow-control byte seen.
    EXPECT_EQ(w.PanelText(4), QStringLiteral("Xon"));

    // While the list is asked for, the Compeo's three commands wait for its answer.
    bool lockedMeanwhile = false;
    // The click returns only after the request has finished. This callback fires 20 ms into the
    // wait, while the request runs, to see both other Compeo buttons disabled.
    clock.callAt(clock.nowMs() + 20, &w, [&] {
        lockedMeanwhile = !w.bnEraseCompeo->isEnabled() && !w.bnRequestCompeo->isEnabled();
    });
    w.bnRequestCompeo->click();
    EXPECT_TRUE(lockedMeanwhile);
    // After a request the list holds the instrument's names, not points. So the label turns into
    // an erase hint and sending is off.
    ASSERT_EQ(w.CheckListBoxAirspace->count(), 1) << qPrintable(w.MemoAirspace->toPlainText());
    EXPECT_TRUE(w.bnEraseCompeo->isEnabled());
    // An instrument entry reads as name, warn distance, " | " and comment.
    EXPECT_TRUE(w.CheckListBoxAirspace->item(0)->text().startsWith(QStringLiteral("TEST LOW GND>FL 9,1000 | GND>FL 95  ")))
        << qPrintable(w.CheckListBoxAirspace->item(0)->text());
    EXPECT_EQ(w.lbPunkte->text(), QStringLiteral("Lösche nur selektierte Lufträume"));
    EXPECT_FALSE(w.bnSendCompeoSKYTRAXX->isEnabled());

    // Asks for the instrument's capacity. The one stored airspace is counted against its 300
    // slots.
    w.bnReqCTRdataCompeo->click();
    EXPECT_TRUE(Memo(w.MemoAirspace).contains(QStringLiteral("Anzahl CTR: 1/300")));
    EXPECT_TRUE(Memo(w.MemoAirspace).contains(QStringLiteral("Anzahl freie CTR-Elemente: 4000")));

    // Erasing the checked name of the list.
    w.bnRequestCompeo->click();
    ASSERT_EQ(w.CheckListBoxAirspace->count(), 1);
    w.CheckListBoxAirspace->item(0)->setCheckState(Qt::Checked);
    EXPECT_FALSE(uploadAirspace().EraseAll);
    // Queues the Yes for the confirmation box the erase asks.
    testkit::prompt().answer(rtl::Yes);
    w.bnEraseCompeo->click();
    EXPECT_TRUE(port.instrument.received().contains("$PBRCTRD,TEST LOW GND>FL 9*"));
    EXPECT_TRUE(compeo.airspaces().isEmpty());
    EXPECT_EQ(compeo.badLines(), 0) << qPrintable(compeo.problems().join(u'\n'));
    w.FormClose();
}

// A shown list of the instrument's names does not take the erase of all
// away: only a check click limits it to the checked names.
TEST_F(AirspaceUploadWindowTest, EraseAllWhileTheListShowsTheInstrumentsNames)
{
    flytecsim::CompeoAirspace stored;
    // Stored names and comments are padded with spaces, as the instrument keeps them.
    stored.Name = "ALPHA            ";
    stored.WarnDistance = "1000";
    stored.Comment = "GND>FL 95        ";
    flytecsim::CompeoAirspace second = stored;
    second.Name = "BRAVO            ";
    flytecsim::CompeoAirspaceInstrument compeo(port.line, flytecsim::CompeoAirspaceOptions(), {stored, second});
    Choose(1, 2);
    TFormUploadAirspace w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    w.bnRequestCompeo->click();
    ASSERT_EQ(w.CheckListBoxAirspace->count(), 2) << qPrintable(w.MemoAirspace->toPlainText());
    EXPECT_EQ(w.CheckedCount(), 0);
    // Showing the list leaves EraseAll set while nothing is checked. The erase then sends an empty
    // name and asks the erase-all question.
    EXPECT_TRUE(uploadAirspace().EraseAll);
    testkit::prompt().answer(rtl::Yes);
    w.bnEraseCompeo->click();
    EXPECT_EQ(testkit::prompt().texts().last(),
              QStringLiteral("Wollen Sie wirklich alle Airspaces im angeschlossenen Gerät löschen?"));
    EXPECT_TRUE(port.instrument.received().contains("$PBRCTRD,,*"));
    EXPECT_TRUE(compeo.airspaces().isEmpty());
    // The erase button is usable again after the erase ends.
    EXPECT_TRUE(w.bnEraseCompeo->isEnabled());
    w.FormClose();
}

// The list the Compeo sent without its closing "$PBRANS": its names are
// taken, and the window says that the answer is not whole; a line error
// reported meanwhile stays in the memo with the evaluated answer.
TEST_F(AirspaceUploadWindowTest, ListWithoutItsAcknowledgementIsShownAsSuch)
{
    Choose(1, 2);
    TFormUploadAirspace w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    // Answers the list request with one entry and no closing "$PBRANS". Before the entry it raises
    // line error 0x0002 on the window's own port.
    port.line.setLineHandler([&](const QByteArray &l) {
        if (!l.startsWith("$PBRCTR,*"))
            return;
        emit testkit::WindowPort(w)->lineError(0x0002);
        port.line.send(flytecsim::CompeoAirspaceInstrument::Sentence("$PBRCTR,001,000,ALPHA            ,1000"), 5);
    });
    w.bnRequestCompeo->click();
    ASSERT_EQ(w.CheckListBoxAirspace->count(), 1);
    EXPECT_TRUE(w.CheckListBoxAirspace->item(0)->text().startsWith(QStringLiteral("ALPHA")));
    EXPECT_TRUE(Memo(w.MemoDevice).contains(QStringLiteral("Übertragungsfehler!")));
    const QStringList memo = Memo(w.MemoAirspace);
    // The memo holds the entry line and then the text shown for error 0x0002, in that order, with
    // nothing else.
    ASSERT_EQ(memo.size(), 2) << qPrintable(memo.join(u'\n'));
    EXPECT_TRUE(memo[0].startsWith(QStringLiteral("$PBRCTR,001,000,ALPHA")));
    EXPECT_EQ(memo[1], QStringLiteral("A character-buffer overrun has occurred. The next character is lost."));
    EXPECT_TRUE(w.bnRequestCompeo->isEnabled());
    w.FormClose();
}

// Out of its menu mode the Compeo answers with four NULs; a Compeo that says
// nothing gives its commands back after the answer's time; an XOFF without
// XON ends the upload before anything goes out.
TEST_F(AirspaceUploadWindowTest, CompeoOutsideItsMenuSilentOrHeldByAnXoffWithoutXon)
{
    uploadAirspace().MarkedAirspace = Boundary(20);
    Choose(1, 2);
    {
        flytecsim::CompeoAirspaceOptions options;
        options.NotInMenuMode = true;
        // First window: the Compeo is outside its menu mode, and the capacity request gets the
        // menu-mode hint. The simulator ends with this block.
        flytecsim::CompeoAirspaceInstrument compeo(port.line, options);
        TFormUploadAirspace w;
        w.FormShow();
        ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
        w.bnReqCTRdataCompeo->click();
        EXPECT_TRUE(Memo(w.MemoDevice).contains(QStringLiteral("Das Gerät ist möglicherweise nicht im Menü-Modus!")));
        EXPECT_TRUE(w.bnRequestCompeo->isEnabled());
        w.FormClose();
    }
    {
        // Second window: no simulator on the line any more. The request blocks for at least
        // AnswerMs and keeps the button disabled halfway through.
        TFormUploadAirspace w;
        w.FormShow();
        ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
        bool lockedMeanwhile = false;
        clock.callAt(clock.nowMs() + FlytecDriver::AnswerMs / 2, &w,
                     [&] { lockedMeanwhile = !w.bnRequestCompeo->isEnabled(); });
        const qint64 start = clock.nowMs();
        w.bnRequestCompeo->click();
        EXPECT_TRUE(lockedMeanwhile);
        EXPECT_GE(clock.nowMs() - start, FlytecDriver::AnswerMs);
        EXPECT_TRUE(w.bnRequestCompeo->isEnabled());
        EXPECT_TRUE(Memo(w.MemoDevice).contains(QStringLiteral("Bräuniger Compeo, Flytec 5030 antwortet nicht!")));
        w.FormClose();
    }
    TFormUploadAirspace w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    w.rbPolygone->click();
    ASSERT_TRUE(w.bnSendCompeoSKYTRAXX->isEnabled());
    const QByteArray before = port.instrument.received();
    // Third window: a lone XOFF arrives before the send and no XON follows. The upload times out
    // before writing, so the received bytes are unchanged.
    port.line.send(QByteArray(1, PbrXoff));
    w.bnSendCompeoSKYTRAXX->click();
    EXPECT_EQ(w.PanelText(4), QStringLiteral("Xoff"));
    EXPECT_TRUE(Memo(w.MemoDevice).contains(QStringLiteral("Abbruch wegen Timeout")));
    EXPECT_TRUE(w.bnSendCompeoSKYTRAXX->isEnabled());
    EXPECT_EQ(port.instrument.received(), before);
    w.FormClose();
}

TEST_F(AirspaceUploadWindowTest, SkytraxxTakesTheSentencesSilently)
{
    uploadAirspace().MarkedAirspace = Boundary(12);
    // Every write draws a "?" line back. The upload must finish without reading it and without a
    // no-answer message.
    port.line.setBytesHandler([&](const QByteArray &) {
        port.line.send("?\r\n");   // whatever it says, the window does not read it
    });
    // SKYTRAXX with firmware index 0: the firmware box and the Compeo erase are hidden.
    Choose(4, 0);
    TFormUploadAirspace w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    EXPECT_FALSE(w.ComboBoxFirmwareVersion->isVisibleTo(&w));
    EXPECT_FALSE(w.bnEraseCompeo->isVisibleTo(&w));
    const QList<QByteArray> expected = Expected(w);
    ASSERT_EQ(expected.size(), 14);
    // The fields after the tag are the number of sentences and this sentence's zero-based number.
    // With 14 sentences, the third is "014,002", and here it carries a point.
    EXPECT_TRUE(expected[2].startsWith("$PBRCTRW,014,002,P,"));
    w.bnSendCompeoSKYTRAXX->click();
    QByteArray all;
    for (const QByteArray &l : expected)
        all += l + "\r\n";
    EXPECT_EQ(port.instrument.received(), all);
    EXPECT_EQ(w.CheckListBoxAirspace->count(), 12);
    EXPECT_TRUE(w.MemoDevice->toPlainText().indexOf(QStringLiteral("antwortet nicht")) < 0);
    port.line.setBytesHandler(nullptr);
    w.FormClose();
}

TEST_F(AirspaceUploadWindowTest, FlymasterSdAnswersEachSentence)
{
    uploadAirspace().MarkedAirspace = Boundary(5);
    int answers = 0;
    port.line.setLineHandler([&](const QByteArray &l) {
        if (l.startsWith("$PFMCT"))
            port.line.send("$PFMACK," + QByteArray::number(++answers) + "\r\n", 20);
    });
    Choose(5, 1);
    TFormUploadAirspace w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    ASSERT_TRUE(w.bnSendFlymasterSD->isVisibleTo(&w));
    QStringList sentences;
    QString error;
    ASSERT_TRUE(FlymasterAirspaceSentences(uploadAirspace().MarkedAirspace, sentences, error));
    // 5 points give 8 Flymaster SD sentences.
    ASSERT_EQ(sentences.size(), 8);
    w.bnSendFlymasterSD->click();
    EXPECT_FALSE(w.bnSendFlymasterSD->isEnabled());
    QByteArray all;
    for (const QString &s : sentences)
        all += NmeaLine(s);
    EXPECT_EQ(port.instrument.received(), all);
    EXPECT_TRUE(Memo(w.MemoDevice).contains(QStringLiteral("$PFMACK,8")));
    EXPECT_TRUE(Memo(w.MemoDevice).contains(QStringLiteral("$PFMACK,1")));
    port.line.setLineHandler(nullptr);
    w.FormClose();
}

TEST_F(AirspaceUploadWindowTest, FlymasterSdSilentOrWithAnUnreadableLimit)
{
    uploadAirspace().MarkedAirspace = Boundary(5);
    // An upper limit the Flymaster sentence builder cannot read. The memo names it and nothing is
    // sent.
    uploadAirspace().MarkedAirspace.Upper = QStringLiteral("1000M MSL");
    Choose(5, 1);
    TFormUploadAirspace w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    w.bnSendFlymasterSD->click();
    EXPECT_TRUE(w.MemoDevice->toPlainText().contains(QStringLiteral("1000M")));
    EXPECT_TRUE(port.instrument.received().isEmpty());

    uploadAirspace().MarkedAirspace.Upper = QStringLiteral("FL 95");
    // With a readable limit and no answers, each of the 8 sentences waits out the full watchdog.
    // The run therefore takes at least 8 watchdogs and ends as a time-out.
    const qint64 start = clock.nowMs();
    w.bnSendFlymasterSD->click();
    EXPECT_EQ(w.PanelText(1), QStringLiteral("Flymaster SD Timeout"));
    // Every sentence went out after the time-out of the one before; none of
    // them answered is no success.
    EXPECT_GE(clock.nowMs() - start, 8 * FlymasterSdAirspaceUpload::WatchdogMs);
    EXPECT_EQ(LinesOf(port.instrument.received()).size(), 8);
    EXPECT_TRUE(Memo(w.MemoDevice).contains(QStringLiteral("Flymaster SD antwortet nicht!")));
    w.FormClose();
}

TEST_F(AirspaceUploadWindowTest, CablePulledHalfWay)
{
    uploadAirspace().MarkedAirspace = Boundary(100);
    Choose(4, 2);
    TFormUploadAirspace w;
    w.FormShow();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    // The first sentence goes out at the click and one follows each pause. Pulling the cable 20 ms
    // after the tenth pause leaves sentences 0 to 10 sent, which makes 11 lines.
    clock.callAt(clock.nowMs() + 10 * PbrAirspaceUpload::PauseMs + 20, &w, [&] { port.line.pullCable(); });
    w.bnSendCompeoSKYTRAXX->click();
    EXPECT_EQ(LinesOf(port.instrument.received()).size(), 11);
    EXPECT_TRUE(w.LabelComErr->isVisibleTo(&w));
    EXPECT_TRUE(w.MemoDevice->toPlainText().contains(QStringLiteral("Verbindung zum Gerät unterbrochen")));
    EXPECT_TRUE(w.bnSendCompeoSKYTRAXX->isEnabled());
    // The memo must not end with the last of the 102 sentences (number 101), because the upload
    // stopped early.
    EXPECT_FALSE(Memo(w.MemoAirspace).last().startsWith(QStringLiteral("$PBRCTRW,102,101")));
    w.FormClose();
}

// Closing the window in the middle of an upload stops it within one wait
// slice: the port is closed and the instrument took whole sentences only.
TEST_F(AirspaceUploadWindowTest, ClosingTheWindowStopsTheUpload)
{
    uploadAirspace().MarkedAirspace = Boundary(100);
    // Runs both devices on the same port, so received bytes add up across rounds. before marks
    // where this round's bytes start.
    for (const int device : {int(AirspaceDeviceSkytraxx), int(AirspaceDeviceFlymasterSd)}) {
        SCOPED_TRACE(device);
        // The Flymaster SD needs acknowledgements to keep sending. The SKYTRAXX sends no "$PFMCT"
        // lines, so this handler stays silent for it.
        port.line.setLineHandler([&](const QByteArray &l) {
            if (l.startsWith("$PFMCT"))
                port.line.send("$PFMACK*00\r\n", 20);
        });
        const qsizetype before = port.instrument.received().size();
        Choose(device, 2);
        TFormUploadAirspace w;
        w.FormShow();
        // Shown for real, so the close acts on a visible window.
        w.show();
        ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
        QPushButton *send = device == AirspaceDeviceSkytraxx ? w.bnSendCompeoSKYTRAXX : w.bnSendFlymasterSD;
        ASSERT_TRUE(send->isEnabled());
        // The close button is clicked while the send runs. The test expects a non-negative time to
        // stopping of at most one wait slice.
        const qint64 after = uploadtest::CloseDuring(clock, w, w.BitBtnClose, 1000, [&] { send->click(); });
        ASSERT_GE(after, 0);
        EXPECT_LE(after, DeviceWaitSliceMs);
        EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
        const QByteArray taken = port.instrument.received().mid(before);
        const int lines = int(LinesOf(taken).size());
        // More than one and fewer than 100 lines went out. The ending "\r\n" shows the instrument
        // got no cut-off sentence.
        EXPECT_GT(lines, 1);
        EXPECT_LT(lines, 100);
        EXPECT_TRUE(taken.endsWith("\r\n"));
        port.line.setLineHandler(nullptr);
    }
}

// The first sentence of a Flymaster SD send erases the instrument's
// airspaces: closing the window after it says so in a box (the memo goes
// with the window), and the window goes once the send has stopped.
TEST_F(AirspaceUploadWindowTest, ClosingDuringAFlymasterSdSendSaysTheAirspacesAreGone)
{
    uploadAirspace().MarkedAirspace = Boundary(5);
    port.line.setLineHandler([&](const QByteArray &l) {
        if (l.startsWith("$PFMCT"))
            port.line.send("$PFMACK*00\r\n", 20);
    });
    Choose(5, 1);
    TFormUploadAirspace w;
    w.FormShow();
    w.show();
    ASSERT_TRUE(testkit::WindowPort(w)->isOpen());
    // Clears earlier prompt texts, so only the box raised by the close is counted.
    testkit::prompt().clear();
    const qint64 after = uploadtest::CloseDuring(clock, w, w.BitBtnClose, 150, [&] { w.bnSendFlymasterSD->click(); });
    ASSERT_GE(after, 0);
    EXPECT_LE(after, DeviceWaitSliceMs);
    const qsizetype sent = LinesOf(port.instrument.received()).size();
    // At least the first, erasing sentence went out and not all 8 did, so the instrument's
    // airspaces are gone. The box must say so because the memo closes with the window.
    EXPECT_GE(sent, 1);
    EXPECT_LT(sent, 8);
    EXPECT_EQ(testkit::prompt().texts(),
              QStringList{QStringLiteral("Die Lufträume im Flymaster SD sind gelöscht und müssen neu gesendet werden")});
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(testkit::WindowPort(w)->isOpen());
    port.line.setLineHandler(nullptr);
}
