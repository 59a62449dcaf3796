// Changes of the waypoint list (the list window, the map's new waypoint) are
// the list every window reads, outlive a reset, and are never dropped
// without a question: not by choosing another waypoint file, not by ending
// the program.

#include "mainwindowfixture.h"

#include "mainprogram/competition/formcompwpt.h"
#include "mainprogram/competition/formeditwpt.h"
#include "mainprogram/competition/formwptlist.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <functional>

namespace {

const QByteArray Points = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
                          "\"Hoher Kasten\",HK,CH,4717.000N,00929.000E,1795m,1,,,,\"Gipfel\"\r\n"
                          "\"Altstaetten\",AL,CH,4722.000N,00932.000E,450m,1,,,,\"Tal\"\r\n";
const QByteArray OtherPoints = "name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
                               "\"Kamor\",KA,CH,4718.500N,00926.000E,1751m,1,,,,\"Gipfel\"\r\n";
const QString Question = QStringLiteral("Die Wegpunktliste wurde geändert. Änderungen speichern?");

class WaypointEdits : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        dir.write(QStringLiteral("points.cup"), Points);
        dir.write(QStringLiteral("other.cup"), OtherPoints);
        SettingsStore s;
        s.WriteString(QStringLiteral("Wegpunkte"), QStringLiteral("Pfad"), dir.path() + u'/');
        s.WriteString(QStringLiteral("Wegpunkte"), QStringLiteral("Datei"), QStringLiteral("points.cup"));
        s.WriteString(QStringLiteral("Global"), QStringLiteral("PilotNN"), QStringLiteral("Muster"));
    }

    // The edit dialog takes the name and latitude it is given and confirms.
    void answerEditDialog()
    {
        prompt().onDialog(QStringLiteral("TFormEditWpt"), [this](QDialog &dialog) {
            auto &d = static_cast<TFormEditWpt &>(dialog);
            if (!newName.isEmpty())
                d.EditName->setText(newName);
            if (latitudeDegrees >= 0)
                d.SpinEditGLat->setValue(latitudeDegrees);
            d.BitBtnOK->click();
            return d.result();
        });
    }

    // "Neuen Wegpunkt erstellen" on the map.
    void addWaypoint(const QString &name)
    {
        answerEditDialog();
        newName = name;
        entry("NeuenWegpunkterstellen1")->trigger();
        newName.clear();
    }

    QStringList names() const
    {
        QStringList n;
        for (int i = 1; i <= waypointData().WptCount; ++i)
            n << waypointData().WptList[i].Name;
        return n;
    }

    QString newName;
    int latitudeDegrees = -1;
};

// The organiser moves a waypoint and adds one in the list window, then opens
// the next pilot's track with the task open, which resets the program: the
// task point dialog offers the list as it was edited.
TEST_F(WaypointEdits, ListChangesOutliveAResetAndReachTheTaskPointDialog)
{
    start();
    ASSERT_EQ(waypointData().WptCount, 2);
    prompt().onDialog(QStringLiteral("TFormWPTlist"), [this](QDialog &dialog) {
        auto &d = static_cast<TFormWPTlist &>(dialog);
        d.StringGridWpt->setCurrentCell(1, 0);
        latitudeDegrees = 46;
        d.bnModify->click();
        latitudeDegrees = -1;
        newName = QStringLiteral("NEU");
        d.bnAdd->click();
        newName.clear();
        return int(QDialog::Accepted);
    });
    answerEditDialog();
    entry("Wegpunktlisteanzeigen1")->trigger();
    ASSERT_EQ(names(), (QStringList{"Hoher Kasten", "Altstaetten", "NEU"}));

    competitionState().TaskActive = true;
    prompt().cancelFile();
    form->oeffnen1Click();
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Track reset, Task aktiv"));
    EXPECT_EQ(names(), (QStringList{"Hoher Kasten", "Altstaetten", "NEU"}));

    QStringList offered;
    QString latitude;
    prompt().onDialog(QStringLiteral("TFormCompWpt"), [&](QDialog &dialog) {
        auto *choice = dialog.findChild<QComboBox *>(QStringLiteral("ComboBoxWpt"));
        for (int i = 1; i < choice->count(); ++i)
            offered << choice->itemText(i).section(QStringLiteral("   "), 0, 0);
        choice->setCurrentIndex(2);
        latitude = dialog.findChild<QLabel *>(QStringLiteral("lbLat"))->text();
        return int(QDialog::Rejected);
    });
    ShowCompWpt(CompWptAdd);
    EXPECT_EQ(offered, (QStringList{"Hoher Kasten", "Altstaetten", "NEU"}));
    EXPECT_EQ(latitude, QStringLiteral("N 46°22.000'"));
    EXPECT_TRUE(prompt().texts().filter(Question).isEmpty());
}

// "Datei für Wegpunkte wählen" with a changed list: Cancel keeps the list
// and the file, No drops the changes, Yes saves them first (a SeeYou file is
// saved as the program's own file under a name asked for).
TEST_F(WaypointEdits, AnotherWaypointFileAsksBeforeTheChangesAreDropped)
{
    start();
    addWaypoint(QStringLiteral("NEU"));
    ASSERT_TRUE(waypointData().Unsaved);

    prompt().clear();
    prompt().answerFile(dir.file(QStringLiteral("other.cup")));
    prompt().answer(rtl::Cancel);
    entry("DateifuerWegpunktewaehlen1")->trigger();
    ASSERT_EQ(prompt().messages.size(), 1);
    EXPECT_TRUE(prompt().messages[0].text.startsWith(Question)) << qPrintable(prompt().messages[0].text);
    EXPECT_EQ(prompt().messages[0].buttons, unsigned(rtl::Yes | rtl::No | rtl::Cancel));
    EXPECT_EQ(names(), (QStringList{"Hoher Kasten", "Altstaetten", "NEU"}));
    EXPECT_EQ(stored("Wegpunkte", "Datei"), QStringLiteral("points.cup"));

    prompt().answerFile(dir.file(QStringLiteral("other.cup")));
    prompt().answer(rtl::No);
    entry("DateifuerWegpunktewaehlen1")->trigger();
    EXPECT_EQ(names(), QStringList{"Kamor"});
    EXPECT_EQ(stored("Wegpunkte", "Datei"), QStringLiteral("other.cup"));
    EXPECT_EQ(testkit::readFile(dir.file(QStringLiteral("points.cup"))), Points);

    addWaypoint(QStringLiteral("NEU2"));
    prompt().clear();
    prompt().answerFile(dir.file(QStringLiteral("points.cup")));
    prompt().answer(rtl::Yes);
    prompt().answerFile(dir.file(QStringLiteral("saved")));
    entry("DateifuerWegpunktewaehlen1")->trigger();
    ASSERT_EQ(prompt().fileRequests.size(), 2);
    const WptReadResult saved = ReadWptWaypoints(testkit::readFile(dir.file(QStringLiteral("saved.wpt"))), QString());
    ASSERT_EQ(saved.Count, 2);
    EXPECT_EQ(saved.List[2].Name, QStringLiteral("NEU2__"));
    EXPECT_EQ(testkit::readFile(dir.file(QStringLiteral("other.cup"))), OtherPoints);
    EXPECT_EQ(names(), (QStringList{"Hoher Kasten", "Altstaetten"}));
    EXPECT_FALSE(waypointData().Unsaved);
}

// Every way out of the program asks; Cancel stays, No ends without saving.
TEST_F(WaypointEdits, EndingTheProgramAsksForUnsavedChanges)
{
    const struct {
        const char *way;
        std::function<void(TMainForm &)> end;
    } ways[] = {
        {"Beenden", [](TMainForm &f) { f.Entry(QStringLiteral("Beenden"))->trigger(); }},
        {"SaveAndExit", [](TMainForm &f) { f.Entry(QStringLiteral("SaveAndExit"))->trigger(); }},
        {"window closed", [](TMainForm &f) { f.close(); }},
    };
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        clearRegistries();
        TMainForm &f = start();
        const int before = terminated;
        addWaypoint(QStringLiteral("NEU"));
        prompt().clear();
        prompt().answer(rtl::Cancel);
        w.end(f);
        EXPECT_EQ(prompt().texts().filter(Question).size(), 1);
        EXPECT_EQ(terminated, before);
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(waypointData().Unsaved);

        prompt().answer(rtl::No);
        w.end(f);
        EXPECT_EQ(prompt().texts().filter(Question).size(), 2);
        EXPECT_TRUE(terminated > before || !f.isVisible());
        EXPECT_EQ(testkit::readFile(dir.file(QStringLiteral("points.cup"))), Points);
        form.reset();
    }
}

} // namespace
