/*
 * Tests the settings dialog in two ways: a table of cases for the pure glider-class rule function,
 * and TFormSettings driven through its widgets and slot methods. The dialog works against an
 * in-memory settings store, an in-memory password store and the scripted prompt. Before each test
 * the fixture clears the store and session passwords, installs the keyring, and resets the dialog
 * state and two flight globals; teardown undoes this. Each open() replaces the previous dialog.
 * Focus-out events stand in for the user leaving a field, because several fields store their value
 * only then.
 */
#include "mainprogram/mainwindow/formsettings.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/passwordstore.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/mainwindow/selectionlists.h"
#include "scriptedprompt.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The lists at the positions the class rules name (the program's own lists
// are built by the main window's library).
SelectionLists testLists()
{
    // The entries sit at the indices that the rule table and the dialog tests rely on, for example
    // class 4 as sport, certification 7 and 9 as LTF B and LTF D, and hang-glider type 1 as
    // kingpost.
    SelectionLists l;
    l.CountryList = {"CH Switzerland / Schweiz", "DE Germany / Deutschland", "FR France / France"};
    l.GliderBrandList = {"???", "Nova", "advance", "Ozone"};
    l.GliderClassList = {"???", "Hangglider flexible", "Hangglider rigid", "Paraglider performance", "Paraglider sport",
                         "Paraglider Tandem", "Paraglider Fun Cup", "Hangglider Fun Cup", "Paraglider Standard",
                         "Flight book only"};
    l.CertificationList = {"???", "LTF 1", "LTF 1/2", "LFT 2", "LFT 2/3", "LFT 3",
                           "LTF A", "LTF B", "LTF C", "LTF D", "Proto"};
    l.FaiClassList = {"???", "Paraglider FAI-3", "Hangglider flexi FAI-1", "Hangglider rigid FAI-5", "Swift... FAI-2"};
    l.HgCategoryList = {"???", "HG_Kingpost", "HG_Topless", "???", "???", "???", "Flight book"};
    return l;
}

// Takes the links the program opens instead of the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
    // Q_INVOKABLE lets QDesktopServices call this slot by its name "open", so links are recorded
    // instead of being launched.
    Q_INVOKABLE void open(const QUrl &u) { urls << u; }
};

// These are indices into the server list. Selecting DhvEntry switches on the DhvServer class
// rules.
constexpr int DhvEntry = 0;
constexpr int OnlineContestEntry = 2;

class SettingsDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting the session passwords and pointing the store at the fixture's keyring keeps
        // passwords from one test out of the next. MinDistanceKm and the ellipsoid flag get known
        // values because the tests check that the dialog changes them.
        ClearSettingsStore();
        ResetSessionPasswords();
        setPasswordStore(&keyring);
        settingsDialog() = SettingsDialogState();
        loadedFlight().MinDistanceKm = 15;
        geodesy().UseWgs84Ellipsoid = false;
    }
    void TearDown() override
    {
        // The dialog is destroyed first, while its password store is still installed.
        dialog.reset();
        setPasswordStore(nullptr);
        ResetSessionPasswords();
        ClearSettingsStore();
    }

    TFormSettings &open(int server = DhvEntry)
    {
        // The server index is written before the dialog is built and shown, so the dialog opens on
        // that server.
        store.WriteInteger("OLCdirect", "SelectetGroup", server);
        dialog = std::make_unique<TFormSettings>(lists);
        dialog->FormShow();
        dialog->FormActivate();
        return *dialog;
    }
    static void leave(QWidget *w)
    {
        // This synthetic tab-away focus-out triggers the same store-on-leave handling as a real
        // user leaving the field.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(w, &out);
    }
    // A red label is how the dialog marks a field whose value breaks the rules.
    static bool red(const QLabel *l) { return l->palette().color(QPalette::WindowText) == QColor(Qt::red); }

    SelectionLists lists = testLists();
    SettingsStore store;
    MemoryPasswordStore keyring;
    std::unique_ptr<TFormSettings> dialog;
};

} // namespace

TEST(GliderClassRules, ClassCertificationAndOkFollowTheRules)
{
    // Each case holds the rule inputs and the expected outcome. CategoryRed is expected exactly
    // when the category is 0.
    struct Case {
        int category, cls, cert, hg;
        bool dhv;
        int classAfter;
        bool certRed, classRed, hgVisible, ok;
    };
    const Case cases[] = {
        // Not the DHV server: the class still falls back, OK stays enabled.
        {0, 4, 0, 0, false, 0, true, true, false, true},
        {1, 4, 9, 0, false, 0, false, true, false, true},
        // Paraglider: the class needs a certification it admits.
        {1, 4, 9, 0, true, 0, false, true, false, false},   // sport with LTF D
        {1, 4, 7, 0, true, 4, false, false, false, true},   // sport with LTF B
        {1, 6, 6, 0, true, 6, false, false, false, true},   // Fun Cup with LTF A
        {1, 6, 7, 0, true, 0, false, true, false, false},   // Fun Cup with LTF B
        {1, 8, 7, 0, true, 8, false, false, false, true},   // Standard with LTF B
        {1, 8, 8, 0, true, 0, false, true, false, false},   // Standard with LTF C
        {1, 3, 9, 0, true, 3, false, false, false, true},   // performance with LTF D
        {1, 3, 10, 0, true, 0, false, true, false, false},  // performance with Proto
        {1, 5, 10, 0, true, 5, false, false, false, true},  // Tandem with anything
        {1, 1, 1, 0, true, 0, false, true, false, false},   // a hang-glider class
        {1, 4, 0, 0, true, 0, true, true, false, false},    // no certification
        {1, 4, -1, 0, true, 0, false, true, false, false},  // nothing selected is no "???"
        // Flexible hang glider: Fun Cup only with a kingpost.
        {2, 7, 1, 0, true, 0, false, true, true, false},
        {2, 7, 1, 1, true, 7, false, false, true, true},
        {2, 1, 1, 2, true, 1, false, false, true, true},
        {2, 2, 1, 0, true, 0, false, true, true, false},
        // Rigid and Swift: only the rigid class.
        {3, 2, 1, 0, true, 2, false, false, false, true},
        {4, 1, 1, 0, true, 0, false, true, false, false},
        {0, 4, 1, 0, true, 0, false, true, false, false},
    };
    for (const Case &c : cases) {
        GliderClassInput in;
        in.Category = c.category;
        in.Class = c.cls;
        in.Certification = c.cert;
        in.HgType = c.hg;
        // The count of 11 matches the size of the test certification list.
        in.CertificationCount = 11;
        in.DhvServer = c.dhv;
        const GliderClassOutcome out = ApplyGliderClassRules(in);
        const std::string what = "category " + std::to_string(c.category) + " class " + std::to_string(c.cls) + " cert "
                                 + std::to_string(c.cert) + " hg " + std::to_string(c.hg);
        EXPECT_EQ(out.Class, c.classAfter) << what;
        EXPECT_EQ(out.CategoryRed, c.category == 0) << what;
        EXPECT_EQ(out.CertificationRed, c.certRed) << what;
        EXPECT_EQ(out.ClassRed, c.classRed) << what;
        EXPECT_EQ(out.HgTypeVisible, c.hgVisible) << what;
        EXPECT_EQ(out.OkEnabled, c.ok) << what;
    }
    // A certification list of one entry is never a certification.
    GliderClassInput single;
    single.Certification = 1;
    single.CertificationCount = 1;
    EXPECT_TRUE(ApplyGliderClassRules(single).CertificationRed);
}

TEST_F(SettingsDialog, OtherServerHidesTheDhvFieldsAndAllowsOk)
{
    // The category stays 0, so its label lbOLC8 is red, yet OK stays enabled away from the DHV
    // server.
    TFormSettings &d = open(OnlineContestEntry);
    EXPECT_FALSE(settingsDialog().DhvServerSelected);
    for (QWidget *w : std::initializer_list<QWidget *>{d.ComboBoxCert, d.ComboBoxCompKlasse, d.lbRegeln, d.Label11,
                                                       d.lbOLC9, d.ComboBoxTurm})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    EXPECT_EQ(d.ComboBoxGliderCat->currentIndex(), 0);
    EXPECT_TRUE(d.bnOK->isEnabled());
    EXPECT_TRUE(red(d.lbOLC8));
}

TEST_F(SettingsDialog, DhvServerDemandsAFittingClass)
{
    TFormSettings &d = open(DhvEntry);
    EXPECT_TRUE(settingsDialog().DhvServerSelected);
    EXPECT_FALSE(d.ComboBoxCompKlasse->isHidden());
    EXPECT_FALSE(d.bnOK->isEnabled());

    // Sport with LTF D is rejected by the table, so setting the certification resets the class to
    // 0. The category and the certification are stored at once.
    d.ComboBoxGliderCat->setCurrentIndex(1);   // Paraglider FAI-3
    d.ComboBoxCompKlasse->setCurrentIndex(4);  // Paraglider sport (no rules run on the class itself)
    d.ComboBoxCert->setCurrentIndex(9);        // LTF D
    EXPECT_EQ(d.ComboBoxCompKlasse->currentIndex(), 0);
    EXPECT_TRUE(red(d.Label11));
    EXPECT_FALSE(d.bnOK->isEnabled());
    EXPECT_EQ(store.ReadInteger("Global", "GliderKategorie", -5), 1);
    EXPECT_EQ(store.ReadInteger("Global", "GliderCertification", -5), 9);
    // The class reset is stored only when its list loses the focus.
    EXPECT_EQ(store.ReadInteger("Global", "KlasseIndex", -5), -5);
    leave(d.ComboBoxCompKlasse);
    EXPECT_EQ(store.ReadInteger("Global", "KlasseIndex", -5), 0);

    // Flexible hang glider in the Fun Cup: only with a kingpost.
    d.ComboBoxCert->setCurrentIndex(1);
    d.ComboBoxGliderCat->setCurrentIndex(2);
    EXPECT_FALSE(d.ComboBoxTurm->isHidden());
    d.ComboBoxCompKlasse->setCurrentIndex(7);
    EXPECT_FALSE(d.bnOK->isEnabled());
    d.ComboBoxTurm->setCurrentIndex(1);   // HG_Kingpost
    EXPECT_EQ(d.ComboBoxCompKlasse->currentIndex(), 7);
    EXPECT_FALSE(red(d.Label11));
    EXPECT_TRUE(d.bnOK->isEnabled());
    EXPECT_EQ(store.ReadInteger("Global", "HGmitTurm", -5), 1);

    // Going back to a paraglider hides the hang-glider type list again.
    d.ComboBoxGliderCat->setCurrentIndex(1);
    EXPECT_TRUE(d.ComboBoxTurm->isHidden());
}

TEST_F(SettingsDialog, HighOptimisationDegreeNeedsConfirmation)
{
    TFormSettings &d = open();
    EXPECT_TRUE(testkit::prompt().messages.isEmpty());   // the stored 2 asks nothing

    // The list index is set and then the change slot is called directly. Answering No puts both
    // the stored value and the list back to 2.
    d.ComboBoxOpt->setCurrentIndex(4);
    testkit::prompt().answer(rtl::No);
    d.ComboBoxOptChange(4);
    EXPECT_EQ(store.ReadInteger("Global", "MaxOptimierung", -5), 2);
    EXPECT_EQ(d.ComboBoxOpt->currentIndex(), 2);
    ASSERT_EQ(testkit::prompt().messages.size(), 1);
    EXPECT_TRUE(testkit::prompt().messages[0].text.endsWith(QStringLiteral("normalen PC! Muss das sein?")));

    d.ComboBoxOpt->setCurrentIndex(4);
    testkit::prompt().answer(rtl::Yes);
    d.ComboBoxOptChange(4);
    EXPECT_EQ(store.ReadInteger("Global", "MaxOptimierung", -5), 4);

    // Stored that high, every opening asks again.
    testkit::prompt().clear();
    testkit::prompt().answer(rtl::No);
    // Reopening with 4 stored prompts exactly once and keeps index 4.
    open();
    EXPECT_EQ(testkit::prompt().messages.size(), 1);
    EXPECT_EQ(dialog->ComboBoxOpt->currentIndex(), 4);

    // Text typed into the list's field is no entry.
    QTest::keyClicks(dialog->ComboBoxOpt->lineEdit(), "9K");
    EXPECT_EQ(store.ReadInteger("Global", "MaxOptimierung", -5), -1);
}

TEST_F(SettingsDialog, ServerEntriesAreRenamedAndEdited)
{
    // Stored entries naming the old host are rewritten on opening, in both the list and the store.
    // Webpath takes the default for the selected entry, and Username2 receives its default.
    store.WriteString("OLCdirect", "Webpath1", "www.DHV.de/xc/modules/leonardo/flight_submit.php");
    store.WriteString("OLCdirect", "Webpath3", "dhv.de");
    TFormSettings &d = open(OnlineContestEntry);
    EXPECT_EQ(d.ComboBoxServer->itemText(1), QStringLiteral("www.dhv-xc.de/xc/modules/leonardo/flight_submit.php"));
    EXPECT_EQ(store.ReadString("OLCdirect", "Webpath1", ""), d.ComboBoxServer->itemText(1));
    EXPECT_EQ(store.ReadString("OLCdirect", "Webpath3", ""), QStringLiteral("www.dhv-xc.de"));
    EXPECT_EQ(store.ReadString("OLCdirect", "Webpath", ""), DefaultServerEntry(OnlineContestEntry));
    EXPECT_EQ(store.ReadString("OLCdirect", "Username2", ""), QStringLiteral("username"));

    // Editing: the entry being edited decides, whatever is typed.
    d.bnEdServerClick();
    EXPECT_FALSE(d.edServer->isHidden());
    EXPECT_TRUE(d.ComboBoxServer->isHidden());
    EXPECT_FALSE(store.ReadBool("OLCdirect", "DHV-PG-Typ", true));
    d.edServer->setText("www.dhv-xc.de/anders.php");
    EXPECT_FALSE(store.ReadBool("OLCdirect", "DHV-PG-Typ", true));
    d.bnSOKClick();
    EXPECT_TRUE(d.edServer->isHidden());
    EXPECT_FALSE(d.ComboBoxServer->isHidden());
    EXPECT_EQ(d.ComboBoxServer->currentIndex(), OnlineContestEntry);
    EXPECT_EQ(d.ComboBoxServer->itemText(OnlineContestEntry), QStringLiteral("www.dhv-xc.de/anders.php"));
    EXPECT_EQ(store.ReadString("OLCdirect", "Webpath2", ""), QStringLiteral("www.dhv-xc.de/anders.php"));
    EXPECT_EQ(store.ReadString("OLCdirect", "Webpath", ""), QStringLiteral("www.dhv-xc.de/anders.php"));

    // On DhvEntry the flag turns true even though the typed text names another host.
    d.ComboBoxServer->setCurrentIndex(DhvEntry);
    d.bnEdServerClick();
    d.edServer->setText("www.example.org/x");
    EXPECT_TRUE(store.ReadBool("OLCdirect", "DHV-PG-Typ", false));
}

TEST_F(SettingsDialog, PasswordsLiveInTheKeyringOnly)
{
    // Server 1 shows a masked placeholder, which is never written to the keyring.
    TFormSettings &d = open(1);
    EXPECT_EQ(d.edPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.edPassword->text(), QString::fromLatin1(PasswordPlaceholder));
    EXPECT_TRUE(keyring.Entries.isEmpty());   // the placeholder is not kept

    d.edPassword->clear();
    // The password goes to the keyring under PasswordN, with N the server index, and never to the
    // store. The typed "x" is appended to the default user name.
    QTest::keyClicks(d.edPassword, "geheim");
    QTest::keyClicks(d.edUname, "x");
    EXPECT_EQ(keyring.Entries.value("Password1"), QStringLiteral("geheim"));
    EXPECT_FALSE(store.ValueExists("OLCdirect", "Password1"));
    EXPECT_EQ(store.ReadString("OLCdirect", "Username1", ""), QStringLiteral("usernamex"));

    // On reopening, the password is read from the keyring, and every section and key of the store
    // is scanned to make sure the password appears in none of them.
    open(1);
    EXPECT_EQ(dialog->edPassword->text(), QStringLiteral("geheim"));
    for (const QString &section : store.ReadSections())
        for (const QString &key : store.ReadSection(section))
            EXPECT_NE(store.ReadString(section, key, ""), QStringLiteral("geheim")) << key.toStdString();
    EXPECT_TRUE(testkit::prompt().messages.isEmpty());
}

TEST_F(SettingsDialog, StoredPasswordMovesIntoTheKeyring)
{
    // A password left in the store is moved on opening: the keyring gains it and the store entry
    // is removed.
    store.WriteString("OLCdirect", "Password0", "alt");
    TFormSettings &d = open(DhvEntry);
    EXPECT_EQ(d.edPassword->text(), QStringLiteral("alt"));
    EXPECT_EQ(keyring.Entries.value("Password0"), QStringLiteral("alt"));
    EXPECT_FALSE(store.ValueExists("OLCdirect", "Password0"));
}

TEST_F(SettingsDialog, WithoutKeyringPasswordsLastTheSession)
{
    // An unavailable keyring gives one warning. The password then lives only for the session, so
    // the reopened dialog shows it without a second warning.
    keyring.Available = false;
    TFormSettings &d = open(1);
    ASSERT_EQ(testkit::prompt().messages.size(), 1);   // told once
    EXPECT_EQ(testkit::prompt().messages[0].kind, rtl::MessageKind::Warning);
    d.edPassword->clear();
    QTest::keyClicks(d.edPassword, "geheim");
    EXPECT_EQ(testkit::prompt().messages.size(), 1);
    EXPECT_FALSE(store.ValueExists("OLCdirect", "Password1"));

    open(1);
    EXPECT_EQ(dialog->edPassword->text(), QStringLiteral("geheim"));
    EXPECT_EQ(testkit::prompt().messages.size(), 1);
}

TEST_F(SettingsDialog, PilotFieldsStoreWhenLeft)
{
    // Loosely stored values are matched on opening: the date is trimmed, and brand and country are
    // matched without regard to case. The name field shows a prompt text that is not stored until
    // the field is left.
    store.WriteString("Global", "PilotGDate", " 5.3.1971 ");
    store.WriteString("Global", "GleiterBrand", "OZONE");
    store.WriteString("OLCdirect", "Land", "de germany / deutschland");
    TFormSettings &d = open();
    EXPECT_EQ(d.DateTimePicker1->date(), QDate(1971, 3, 5));
    EXPECT_EQ(d.ComboBox1->currentText(), QStringLiteral("DE Germany / Deutschland"));
    EXPECT_EQ(d.ComboBoxBrand->currentText(), QStringLiteral("Ozone"));
    EXPECT_EQ(d.ComboBoxBrand->itemText(1), QStringLiteral("advance"));   // sorted without regard to case
    EXPECT_EQ(d.edOLC1->text(), QStringLiteral("bitte Namen eingeben"));
    EXPECT_FALSE(store.ValueExists("Global", "PilotVN"));

    d.edOLC1->setText("Hans");
    leave(d.edOLC1);
    EXPECT_EQ(store.ReadString("Global", "PilotVN", ""), QStringLiteral("Hans"));
    leave(d.DateTimePicker1);
    EXPECT_EQ(store.ReadString("Global", "PilotGDate", ""), QStringLiteral("05.03.1971"));
    // The memo is stored as comma-separated text. A line containing a space is quoted.
    d.Memo1->setPlainText("kein Kommentar\nx");
    leave(d.Memo1);
    EXPECT_EQ(store.ReadString("Global", "Pilotenkommentar", ""), QStringLiteral("\"kein Kommentar\",x"));
    d.ComboBoxBrand->setCurrentIndex(2);
    EXPECT_EQ(store.ReadString("Global", "GleiterBrand", ""), QStringLiteral("Nova"));
    // The spin box and the geoid list apply to the flight globals immediately, and the geoid
    // choice is also stored.
    d.SpinEdit1->setValue(25);
    EXPECT_EQ(loadedFlight().MinDistanceKm, 25);
    d.ComboBoxGeoid->setCurrentIndex(1);
    EXPECT_TRUE(geodesy().UseWgs84Ellipsoid);
    EXPECT_TRUE(store.ReadBool("Global", "WGS84Ellipsoid", false));

    // OK stores the field that still has the focus, as leaving it would.
    d.show();
    d.edOLC2->setFocus();
    QCoreApplication::processEvents();
    d.edOLC2->setText("Muster");
    d.bnOKClick();
    EXPECT_EQ(store.ReadString("Global", "PilotNN", ""), QStringLiteral("Muster"));
    EXPECT_TRUE(settingsDialog().SettingsOk);
    // Teardown does not reset this global, so the test puts it back itself.
    geodesy().UseWgs84Ellipsoid = false;

    open();
    EXPECT_EQ(dialog->Memo1->toPlainText(), QStringLiteral("kein Kommentar\nx"));
}

TEST_F(SettingsDialog, FirstPageHeadsThePilotAndTheGliderFields)
{
    TFormSettings &d = open();
    // Collects every label on the first tab page and expects the two section headings among them.
    QWidget *page = d.findChild<QWidget *>(QStringLiteral("TabSheet1"));
    ASSERT_NE(page, nullptr);
    QStringList captions;
    for (const QLabel *l : page->findChildren<QLabel *>())
        captions << l->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("Pilot"))) << qPrintable(captions.join(u'|'));
    EXPECT_TRUE(captions.contains(QStringLiteral("Gleiter"))) << qPrintable(captions.join(u'|'));
}

TEST_F(SettingsDialog, BadBirthDateTakesTheDefaultAndTheSetUpCompletes)
{
    // An unknown country and an impossible date produce a single message naming the date. The
    // picker falls back to its default date. A full server list and the stored GoogleEarth Option
    // default show that the rest of setup still ran.
    store.WriteString("OLCdirect", "Land", "XX Nowhere");
    store.WriteString("Global", "PilotGDate", "31.02.1980");
    TFormSettings &d = open(OnlineContestEntry);
    ASSERT_EQ(testkit::prompt().messages.size(), 1);
    EXPECT_TRUE(testkit::prompt().messages[0].text.contains(QStringLiteral("31.02.1980")));
    EXPECT_EQ(d.DateTimePicker1->date(), QDate(1900, 1, 1));
    EXPECT_EQ(d.ComboBoxServer->count(), ServerEntryCount);
    EXPECT_EQ(store.ReadInteger("Global", "GoogleEarth Option", -5), 1);

    // An unknown country selects nothing and is written back empty.
    EXPECT_EQ(d.ComboBox1->currentIndex(), -1);
    leave(d.ComboBox1);
    EXPECT_EQ(store.ReadString("OLCdirect", "Land", "x"), QString());
}

TEST_F(SettingsDialog, GoogleEarthColours)
{
    TFormSettings &d = open();
    // With the dark ground-track option on, Shape2 shows a darker shade of the track colour.
    // Turning the option off makes both shapes the same colour and stores false.
    EXPECT_EQ(d.Shape1->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(d.Shape2->palette().color(QPalette::Window), QColor(85, 0, 0));
    EXPECT_TRUE(store.ReadBool("Global", "GoogleEarth GroundtrackDunkel", false));
    d.cbBodenlinie->setChecked(false);
    EXPECT_EQ(d.Shape2->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_FALSE(store.ReadBool("Global", "GoogleEarth GroundtrackDunkel", true));

    // The poly and speed colour modes replace the colour swatch with an image and exclude each
    // other in the store.
    d.bnPolyColorClick();
    EXPECT_TRUE(d.Shape1->isHidden());
    EXPECT_FALSE(d.Image1->isHidden());
    EXPECT_TRUE(store.ReadBool("Global", "GoogleEarth PolyFarbe", false));
    EXPECT_FALSE(d.Image1->pixmap().isNull());
    d.bnSpeedColorClick();
    EXPECT_FALSE(store.ReadBool("Global", "GoogleEarth PolyFarbe", true));
    EXPECT_TRUE(store.ReadBool("Global", "GoogleEarth SpeedFarbe", false));

    testkit::prompt().onDialog("ColorDialog1", [](QDialog &dlg) {
        static_cast<QColorDialog &>(dlg).setCurrentColor(QColor(0, 90, 210));
        return int(QDialog::Accepted);
    });
    d.bnColorClick();
    // The colour is stored as R + 256·G + 65536·B, so (0, 90, 210) becomes 0 + 23040 + 13762560 =
    // 13785600. Picking a colour clears the speed mode and shows the swatches again.
    EXPECT_EQ(store.ReadInteger("Global", "GoogleEarth Farbe", 0), 0 + 256 * 90 + 65536 * 210);
    EXPECT_FALSE(store.ReadBool("Global", "GoogleEarth SpeedFarbe", true));
    EXPECT_TRUE(d.Image1->isHidden());
    EXPECT_EQ(d.Shape1->palette().color(QPalette::Window), QColor(0, 90, 210));
    EXPECT_EQ(d.Shape2->palette().color(QPalette::Window), QColor(0, 90, 210));

    // Option 0 hides the ground-track swatch and is stored.
    d.ComboBoxGoogle->setCurrentIndex(0);
    EXPECT_TRUE(d.Shape2->isHidden());
    EXPECT_EQ(store.ReadInteger("Global", "GoogleEarth Option", -5), 0);
}

TEST_F(SettingsDialog, RulesLinkOpensTheRulesPageOverHttps)
{
    UrlCatcher catcher;
    // The handler catches https links so no browser opens. It is removed right after the click,
    // before the asserts, so an early return cannot leave it pointing at the local catcher.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    TFormSettings &d = open();
    d.lbRegelnClick();
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(DhvRulesUrl()));
    EXPECT_EQ(catcher.urls[0].scheme(), QStringLiteral("https"));
}

TEST_F(SettingsDialog, ShowSettingsReportsOk)
{
    // The scripted dialog run clicks OK, and ShowSettings then reports true. A plain rejection
    // reports false.
    testkit::prompt().onDialog("FormSettings", [](QDialog &dlg) {
        static_cast<TFormSettings &>(dlg).bnOK->click();
        return int(QDialog::Accepted);
    });
    store.WriteInteger("OLCdirect", "SelectetGroup", OnlineContestEntry);
    EXPECT_TRUE(ShowSettings(lists));
    testkit::prompt().onDialog("FormSettings", [](QDialog &) { return int(QDialog::Rejected); });
    EXPECT_FALSE(ShowSettings(lists));
}


TEST(SystemKeyring, RoundTripWhereAKeyringServiceRuns)
{
    // This test uses the real system keyring and is skipped where none answers. The entry is
    // removed at the end, so a later NotFound proves the removal worked.
    KeyringPasswordStore keyring(QStringLiteral("VolantrixTest"));
    const PasswordStore::Status written = keyring.Write(QStringLiteral("Password9"), QStringLiteral("s3cret"));
    if (written == PasswordStore::Status::Unavailable || written == PasswordStore::Status::Failed)
        GTEST_SKIP() << "no keyring service on this machine";
    ASSERT_EQ(written, PasswordStore::Status::Ok);
    QString read;
    EXPECT_EQ(keyring.Read(QStringLiteral("Password9"), read), PasswordStore::Status::Ok);
    EXPECT_EQ(read, QStringLiteral("s3cret"));
    EXPECT_EQ(keyring.Remove(QStringLiteral("Password9")), PasswordStore::Status::Ok);
    EXPECT_EQ(keyring.Read(QStringLiteral("Password9"), read), PasswordStore::Status::NotFound);
}

#include "formsettings_test.moc"
