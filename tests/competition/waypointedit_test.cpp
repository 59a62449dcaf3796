// The waypoint edit dialog: the coordinate fields of both notations, the
// name, the C-record import, and the dialog itself answered offscreen.

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/competition/formeditwpt.h"
#include "mainprogram/competition/waypointedit.h"
#include "mainprogram/competition/waypointlist.h"
#include "mainprogram/flight/geodesy.h"
#include "qtprint.h"
#include "scriptedprompt.h"
#include "testkit.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Angles in TWpt and in the coordinate functions are radians, so each degree value in the tests
// goes through DegToRad first.
double rad(double degrees) { return degrees * DegToRad; }

// Keys typed into an edit, as a user types them.
void typeText(QWidget *edit, const char *text)
{
    // Only ASCII letters give a proper key code: `*c | 0x20` lowers a capital, so 'C' and 'c' both
    // give Qt::Key_A + 2, which is Qt::Key_C, while the event text keeps the case as typed.
    for (const char *c = text; *c; ++c) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (*c | 0x20) - 'a', Qt::NoModifier, QString(QChar(*c)));
        // A key event, unlike setText, passes through the edit's own length limit as real typing
        // would; sendEvent delivers it at once, so the text can be checked with no event loop.
        QApplication::sendEvent(edit, &press);
    }
}

// Registered as the URL handler for chosen schemes, so QDesktopServices hands it the links the
// dialog opens instead of starting a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    // The slot name must match the "open" given to setUrlHandler; each call appends, so Opened
    // counts every attempt.
    void open(const QUrl &url) { Opened << url; }
};

class EditWptDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts from a fresh state with a known waypoint at 47.5° N, 12.25° E and 1829
        // m; the prompt log is emptied so message counts start at zero.
        competitionState() = CompetitionState();
        testkit::prompt().clear();
        TWpt &w = competitionState().EditWpt;
        w.Name = QStringLiteral("Hohe Salve");
        w.Description = QStringLiteral("Gipfel");
        w.Lat = rad(47.5);
        w.Lon = rad(12.25);
        w.Altitude = 1829;
        // Notation 1 shows degrees with decimal minutes; the other tests use 2 for degrees,
        // minutes, seconds and tenths, and -2 to show the import button.
        competitionState().EditWptNotation = 1;
    }
    // Resets the global state so a waypoint stored by a dialog here does not reach later tests.
    void TearDown() override { competitionState() = CompetitionState(); }
};

} // namespace

TEST(WaypointEdit, CoordinateFieldsOfBothNotationsWithTheirCarries)
{
    // Each case gives both notations of one angle. Example: 47° + 12' + 59.96": the minutes
    // 12.99933 round to "12.999", but the seconds round to 60.0, which carries to 13' 00.0". The
    // fourth case gives 59.999994 minutes, which round to "60.000" and carry into 48 degrees as
    // "00.000".
    const struct {
        double degrees;
        bool negative;
        int deg;
        const char *decimalMinutes;
        int dmsDeg, min, sec, tenths;
    } cases[] = {
        {47.5, false, 47, "30.000", 47, 30, 0, 0},
        {47 + 12 / 60.0 + 59.96 / 3600, false, 47, "12.999", 47, 13, 0, 0},   // tenths and seconds carry
        {47 + 59 / 60.0 + 59.96 / 3600, false, 47, "59.999", 48, 0, 0, 0},    // up to the degrees
        {47.9999999, false, 48, "00.000", 48, 0, 0, 0},                        // "60.000" minutes
        {-5.5, true, 5, "30.000", 5, 30, 0, 0},
        {8 + 5.25 / 60, false, 8, "05.250", 8, 5, 15, 0},
    };
    for (const auto &c : cases) {
        const CoordinateFields f = CoordinateFieldsOf(rad(c.degrees));
        // The sign is kept apart from the magnitude: -5.5 gives Negative with 5 degrees, not -5.
        EXPECT_EQ(f.Negative, c.negative) << c.degrees;
        EXPECT_EQ(f.Degrees, c.deg) << c.degrees;
        EXPECT_EQ(f.DecimalMinutes, c.decimalMinutes) << c.degrees;
        EXPECT_EQ(f.DmsDegrees, c.dmsDeg) << c.degrees;
        EXPECT_EQ(f.Minutes, c.min) << c.degrees;
        EXPECT_EQ(f.Seconds, c.sec) << c.degrees;
        EXPECT_EQ(f.Tenths, c.tenths) << c.degrees;
    }
    // The last argument is tenths of a second, so 15 and 5 give 15.5"; true makes the result
    // negative.
    EXPECT_NEAR(RadiansOfDegMinSec(true, 47, 30, 15, 5), -rad(47 + 30 / 60.0 + 15.5 / 3600), 1e-12);
    EXPECT_NEAR(RadiansOfDegMin(false, 46, 12.345), rad(46 + 12.345 / 60), 1e-12);
    // A comma as the decimal separator yields no value.
    EXPECT_FALSE(DecimalMinutesOf("12,5"));
    // A space in the name is stored as a hyphen.
    EXPECT_EQ(StoredWaypointName("AB CD"), "AB-CD");
}

TEST(WaypointEdit, GridTextsOfTheList)
{
    // Latitudes get two degree digits and longitudes three, each after its hemisphere letter; true
    // selects the seconds form. The altitude is right-aligned in six characters followed by " m ".
    EXPECT_EQ(WptLatitudeText(rad(-5.5), false), "S 05°30.000'");
    EXPECT_EQ(WptLongitudeText(rad(8.5), false), "E 008°30.000'");
    EXPECT_EQ(WptLatitudeText(rad(47.5), false), "N 47°30.000'");
    EXPECT_EQ(WptLongitudeText(rad(-123.5), true), "W 123°30'00.0\"");
    EXPECT_EQ(WptAltitudeText(-12), "   -12 m ");
}

TEST(WaypointEdit, CRecordImport)
{
    // Surrounding spaces, tabs and line ends are cut off and the text is upper-cased.
    EXPECT_EQ(ImportedCRecordText("  c4612345n00812345eGoal line\t\r\n"), "C4612345N00812345EGOAL LINE");
    // Layout: C, two latitude degree digits, five minute digits read with three decimals (12345
    // gives "12.345"), N or S, three longitude degree digits, five minute digits, E or W, then the
    // description. The name is the first six characters of the description.
    const CRecordFields r = ReadCRecord("C4612345N00812345EGOAL LINE");
    ASSERT_TRUE(r.Name);
    EXPECT_EQ(*r.LatDegrees, 46);
    EXPECT_EQ(*r.LatMinutes, "12.345");
    EXPECT_FALSE(*r.South);
    EXPECT_EQ(*r.LonDegrees, 8);
    EXPECT_EQ(*r.LonMinutes, "12.345");
    EXPECT_FALSE(*r.West);
    EXPECT_EQ(*r.Description, "GOAL LINE");
    EXPECT_EQ(*r.Name, "GOAL L");
    // A record that does not start with C yields no fields at all.
    EXPECT_FALSE(ReadCRecord("X4612345N00812345E").LatDegrees);
    // Digits missing in the longitude minutes: what stands before is read.
    const CRecordFields part = ReadCRecord("C4612345S0081");
    EXPECT_EQ(*part.LatDegrees, 46);
    EXPECT_TRUE(*part.South);
    EXPECT_EQ(*part.LonDegrees, 8);
    EXPECT_FALSE(part.LonMinutes);
    EXPECT_FALSE(part.Name);
}

TEST_F(EditWptDialog, OpensInTheNotationAndKeepsALongNameWhole)
{
    TFormEditWpt d;
    // FormShow fills the fields from the stored waypoint; in notation 1 the decimal-minutes edit
    // is shown, the seconds spin box is hidden, and the import button stays hidden.
    d.FormShow();
    EXPECT_EQ(d.EditName->text(), "Hohe Salve");
    EXPECT_EQ(d.EditMLat->text(), "30.000");
    EXPECT_FALSE(d.EditMLat->isHidden());
    EXPECT_TRUE(d.SpinEditSLat->isHidden());
    EXPECT_TRUE(d.bnImport->isHidden());
    EXPECT_EQ(d.ComboBoxLat->currentText(), "N");
    EXPECT_EQ(d.SpinEditGLat->value(), 47);
    // OK without a change keeps the waypoint as it was.
    const TWpt before = competitionState().EditWpt;
    d.BitBtnOK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(competitionState().EditWpt.Name, before.Name);
    // Unlike the checks after an edit, the latitude is compared for exact equality here.
    EXPECT_EQ(competitionState().EditWpt.Lat, before.Lat);

    // Typing stops at six characters, a longer name is kept.
    TFormEditWpt e;
    e.FormShow();
    // end(false) puts the cursor at the end without a selection, so a typed key is appended
    // instead of replacing selected text.
    e.EditName->end(false);
    typeText(e.EditName, "x");
    // The ten-character name is already over the limit: the typed key is refused, but the name is
    // not cut.
    EXPECT_EQ(e.EditName->text(), "Hohe Salve");
    e.EditName->setText(QStringLiteral("AB"));
    e.EditName->end(false);
    typeText(e.EditName, "CDEFG");
    // Only four of the five typed letters fit after "AB".
    EXPECT_EQ(e.EditName->text(), "ABCDEF");
    e.EditName->setText(QStringLiteral("Hohe Salve"));
    e.EditBeschreibung->setText(QStringLiteral("Gipfel West"));
    e.BitBtnOK->click();
    // The long name is stored whole, with its space as a hyphen.
    EXPECT_EQ(competitionState().EditWpt.Name, "Hohe-Salve");
    EXPECT_EQ(competitionState().EditWpt.Description, "Gipfel West");
    EXPECT_NEAR(competitionState().EditWpt.Lat, rad(47.5), 1e-12);
}

TEST_F(EditWptDialog, BadFieldsKeepTheDialogOpenAndTheWaypoint)
{
    // Two kinds of bad input are tried in turn, a non-numeric altitude and unreadable minutes.
    // Each must give exactly one message and leave the stored name and altitude as they were,
    // though the name field was changed.
    for (const bool badAltitude : {true, false}) {
        TFormEditWpt d;
        d.FormShow();
        if (badAltitude)
            d.EditAlt->setText(QStringLiteral("12a"));
        else
            d.EditMLon->setText(QStringLiteral("1x.000"));
        d.EditName->setText(QStringLiteral("NEU"));
        // Emptied after FormShow, so only what OK reports is counted.
        testkit::prompt().clear();
        d.BitBtnOK->click();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(testkit::prompt().texts().size(), 1);
        EXPECT_EQ(competitionState().EditWpt.Name, "Hohe Salve");
        EXPECT_EQ(competitionState().EditWpt.Altitude, 1829);
    }
    TFormEditWpt d;
    d.FormShow();
    d.EditName->clear();
    // An empty name disables OK, so no message is needed.
    EXPECT_FALSE(d.BitBtnOK->isEnabled());
}

TEST_F(EditWptDialog, NotationTwoWithItsFieldsAndTheSouth)
{
    competitionState().EditWptNotation = 2;
    // The same angle whose seconds carry in the table, shown as 13' 00" here.
    competitionState().EditWpt.Lat = rad(47 + 12 / 60.0 + 59.96 / 3600);
    TFormEditWpt d;
    d.FormShow();
    EXPECT_TRUE(d.EditMLat->isHidden());
    EXPECT_EQ(d.SpinEditMLat->value(), 13);
    EXPECT_EQ(d.SpinEditSLat->value(), 0);
    d.ComboBoxLat->setCurrentIndex(1);
    // Index 1 of the latitude combo is the south side; with 5 tenths the stored value is -(47° 13'
    // 00.5") in radians.
    d.SpinEditDSLat->setValue(5);
    d.BitBtnOK->click();
    EXPECT_NEAR(competitionState().EditWpt.Lat, -rad(47 + 13 / 60.0 + 0.5 / 3600), 1e-12);
}

TEST_F(EditWptDialog, OnlyWebLinksAreOpened)
{
    UrlCatcher catcher;
    // The catcher is registered for file and javascript as well, so a refused link would show up
    // if the dialog passed it on; only the https link may arrive.
    for (const char *scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "open");
    const struct {
        const char *link;
        bool opened;
    } cases[] = {{"https://example.org/wp", true},
                 {"file:///etc/passwd", false},
                 {"javascript:alert(1)", false}};
    for (const auto &c : cases) {
        competitionState().EditWpt.Link = QLatin1String(c.link);
        catcher.Opened.clear();
        testkit::prompt().clear();
        TFormEditWpt d;
        d.FormShow();
        // The button is enabled for all three links, so a refusal must come from the click, which
        // also shows the German message.
        ASSERT_TRUE(d.bnInfo->isEnabled());
        d.bnInfo->click();
        EXPECT_EQ(catcher.Opened.size(), c.opened ? 1 : 0) << c.link;
        EXPECT_EQ(testkit::prompt().texts(),
                  c.opened ? QStringList() : QStringList{"Internetseite konnte nicht geöffnet werden!"})
            << c.link;
    }
    // The handlers are removed so that no later test routes a URL to the catcher, which is
    // destroyed at the end of this test.
    for (const char *scheme : {"http", "https", "file", "javascript"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    competitionState().EditWpt.Link = QStringLiteral("http://a.b");   // 10 characters
    TFormEditWpt d;
    d.FormShow();
    // With this ten-character link the info button stays disabled.
    EXPECT_FALSE(d.bnInfo->isEnabled());
}

TEST_F(EditWptDialog, HiddenImportFillsTheDecimalMinutes)
{
    competitionState().EditWptNotation = -2;
    TFormEditWpt d;
    d.FormShow();
    EXPECT_FALSE(d.bnImport->isHidden());
    // A negative notation shows the import button, and FormShow stores its absolute value, so -2
    // becomes 2.
    EXPECT_EQ(competitionState().EditWptNotation, 2);
    // The prompt answers the TFormImport dialog offscreen: the callback fills the record edit as a
    // user would and returns Accepted as the dialog's result.
    testkit::prompt().onDialog(QStringLiteral("TFormImport"), [](QDialog &dialog) {
        static_cast<TFormImport &>(dialog).EditCRecord->setText(QStringLiteral(" C4612345N00812345EGOAL LINE "));
        return int(QDialog::Accepted);
    });
    d.bnImport->click();
    // The import switches the form to decimal minutes, as the C record carries them, although the
    // notation was 2.
    EXPECT_FALSE(d.EditMLat->isHidden());
    EXPECT_EQ(d.EditMLat->text(), "12.345");
    EXPECT_EQ(d.SpinEditGLon->value(), 8);
    EXPECT_EQ(d.EditName->text(), "GOAL L");
    d.BitBtnOK->click();
    const TWpt &w = competitionState().EditWpt;
    // The name field holds the first six characters; on OK its space becomes a hyphen, while the
    // description keeps its space.
    EXPECT_EQ(w.Name, "GOAL-L");
    EXPECT_EQ(w.Description, "GOAL LINE");
    EXPECT_NEAR(w.Lat, rad(46 + 12.345 / 60), 1e-12);
    EXPECT_NEAR(w.Lon, rad(8 + 12.345 / 60), 1e-12);

    // Cancel in the import empties the text and changes nothing.
    testkit::prompt().onDialog(QStringLiteral("TFormImport"), [](QDialog &dialog) {
        static_cast<TFormImport &>(dialog).BitBtnCancel->click();
        return int(QDialog::Rejected);
    });
    // The second dialog starts from the waypoint the first one stored, so after the cancel the
    // name field still shows "GOAL-L".
    TFormEditWpt e;
    e.FormShow();
    e.bnImport->click();
    EXPECT_EQ(competitionState().ImportedCRecord, "");
    EXPECT_EQ(e.EditName->text(), "GOAL-L");
}

#include "waypointedit_test.moc"
