/*
 * Tests loading a language file into the process-wide translation() state, looking up texts by
 * section and key, and applying texts and the language font to forms, single components and menus.
 * translation(), the settings store and the default code page are all shared by the whole process.
 * So each test starts with an empty store and an empty Translation, with a temporary folder made
 * current, and TearDown puts back the folder, the 1252 code page and an empty store. The fixture's
 * load() writes a file there and loads it, then sets LanguageSection to ProgramTextSection so that
 * lookups from forms use the program's section.
 */
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/windowbase/formtranslation.h"
#include "platform/codepage.h"
#include "testkit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The language file of most tests, as a translator would write it.
const char *const SampleFile =
    "; Volantrix language file\r\n"
    "[Version]\r\n"
    "Version=2.12\r\n"
    "[FontDefinition]\r\n"
    "Name=Tahoma\r\n"
    "CharSet=0\r\n"
    "[Volantrix]\r\n"
    "Logger Status lesen=Read logger state\r\n"
    "Leer=\r\n"
    "Blank=~\r\n"
    "Ende=End\r\n"
    "Abbrechen=&Cancel\r\n"
    "Ende=Finish\r\n"
    "ENDE=Stop\r\n"
    "\xD6" "ffnen=Open\r\n"
    "Open=Offen\r\n"
    "Nur=\"  quoted  \"\r\n"
    "[volantrix2]\r\n"
    "Ende=Konec\r\n";

class TranslationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store is cleared before the file is loaded, so a file name left in the settings by
        // an earlier test cannot redirect LoadLanguageFile.
        ClearSettingsStore();
        translation() = Translation{};
        m_savedDir = QDir::currentPath();
        // LoadLanguageFile reads from the current folder, so making the temporary folder current
        // keeps each test's file apart from the others.
        QDir::setCurrent(m_dir.path());
    }
    void TearDown() override
    {
        QDir::setCurrent(m_savedDir);
        translation() = Translation{};
        // A file with charset 238 switches the default code page to 1250; resetting it here keeps
        // later tests reading their bytes in 1252.
        rtl::SetDefaultCodePage(rtl::CodePage::Cp1252);
        ClearSettingsStore();
    }

    // Writes the language file into the current folder and loads it.
    void load(const QByteArray &bytes, const QString &name = QString::fromLatin1(LanguageFileDefaultName))
    {
        m_dir.write(name, bytes);
        LoadLanguageFile();
        // Loading alone leaves LanguageSection to the caller; the font test clears it again to
        // model a user who declined the file.
        translation().LanguageSection = ProgramTextSection;
    }

    // Owns the temporary folder that each test writes its language file into.
    testkit::TempDir m_dir;
    QString m_savedDir;
};

TEST_F(TranslationTest, LoadingKeepsSectionsKeysAndFontInFileOrder)
{
    load(SampleFile);
    const Translation &t = translation();
    ASSERT_TRUE(t.TranslationOn);
    // Sections keep the file's order and letter case, so "volantrix2" is a section of its own and
    // not a repeat of "Volantrix".
    EXPECT_EQ(t.LanguageSections, (QStringList{"Version", "FontDefinition", "Volantrix", "volantrix2"}));
    ASSERT_EQ(t.LanguageKeys.size(), 4u);
    ASSERT_EQ(t.LanguageValues.size(), 4u);
    // Duplicates are kept as separate entries: the ten keys are Logger…, Leer, Blank, Ende,
    // Abbrechen, Ende, ENDE, Öffnen, Open and Nur, so "Ende" sits at indices 3 and 5.
    ASSERT_EQ(t.LanguageKeys[2].size(), 10);
    EXPECT_EQ(t.LanguageKeys[2][3], "Ende");
    EXPECT_EQ(t.LanguageKeys[2][5], "Ende");
    EXPECT_EQ(t.LanguageKeys[2][6], "ENDE");
    // The file's bytes are read in code page 1252 when no font charset asks for another, which
    // turns the first byte of this key into "Ö".
    EXPECT_EQ(t.LanguageKeys[2][7], QStringLiteral("Öffnen"));
    // Every occurrence of a key carries the value read for its name, which
    // is the first occurrence's, whatever its letter case.
    for (int j : {3, 5, 6})
        EXPECT_EQ(t.LanguageValues[2][j], "End") << j;
    EXPECT_EQ(t.LanguageFontName, "Tahoma");
    EXPECT_EQ(t.LanguageFontCharset, 0);
    EXPECT_EQ(t.LanguageFileVersion, "2.12");
    // A successful load records the file's name in the settings under Global/Sprachendatei.
    EXPECT_EQ(SettingsStore().ReadString("Global", "Sprachendatei", ""), "VolxLanguage.ini");
}

TEST_F(TranslationTest, NoFileOrAFileWithoutSectionsTranslatesNothing)
{
    // With no file present, translation stays off, the version stays empty and no file name is
    // written to the settings.
    LoadLanguageFile();
    EXPECT_FALSE(translation().TranslationOn);
    EXPECT_EQ(translation().LanguageFileVersion, "");
    EXPECT_FALSE(SettingsStore().ValueExists("Global", "Sprachendatei"));
    EXPECT_EQ(TranslateText(ProgramTextSection, "Ende"), "Ende");

    // Keys with no section header above them count for nothing: the file holds no section, so
    // translation stays off.
    load("Ende=End\r\n; nothing else\r\n");
    EXPECT_FALSE(translation().TranslationOn);
    EXPECT_EQ(translation().LanguageFileVersion, "");
    EXPECT_EQ(TranslateText(ProgramTextSection, "Ende"), "Ende");
}

TEST_F(TranslationTest, TheFileNameComesFromTheSettings)
{
    // The settings name "english.ini" finds "English.INI" regardless of letter case, and the
    // default-named file with "Wrong" is ignored.
    SettingsStore().WriteString("Global", "Sprachendatei", "english.ini");
    m_dir.write("VolxLanguage.ini", "[Volantrix]\r\nEnde=Wrong\r\n");
    load("[Volantrix]\r\nEnde=End\r\n", "English.INI");
    EXPECT_EQ(TranslateText(ProgramTextSection, "Ende"), "End");
    // A file without a [Version] section reports its version as "none".
    EXPECT_EQ(translation().LanguageFileVersion, "none");
}

TEST_F(TranslationTest, VersionOfTheFileDecidesTheQuestion)
{
    struct Case {
        const char *file;   // nullptr: no file
        const char *version;
        bool differs;
    };
    // Quotes and surrounding blanks are stripped from the version, so the second case reads as
    // "2.12". "none" differs from any version, while the empty version of a missing file does not.
    const Case cases[] = {
        {"[Version]\r\nVersion=2.12\r\n", "2.12", false},
        {"[Version]\r\nVersion=\" \t2.12 \"\r\n", "2.12", false},
        {"[Version]\r\nVersion=2.11\r\n", "2.11", true},
        {"[Volantrix]\r\nEnde=End\r\n", "none", true},
        {nullptr, "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        // Each case writes to the same default file name, so removing it first makes the nullptr
        // case really find no file.
        QFile::remove(m_dir.file("VolxLanguage.ini"));
        if (c.file)
            load(c.file);
        else
            LoadLanguageFile();
        EXPECT_EQ(translation().LanguageFileVersion, c.version);
        EXPECT_EQ(LanguageFileVersionDiffers("2.12"), c.differs);
    }
}

TEST_F(TranslationTest, TranslateTextLooksUpTheTextWithoutItsMarks)
{
    load(SampleFile);
    struct Case {
        const char *section;
        const char *text;
        const char *expected;
    };
    // Lookup drops "&" marks, "&&" included, before matching. An "&" followed by a space, or a
    // text with no entry, comes back unchanged with its marks. A value of "~" yields a single
    // space, an empty value keeps the German text, and a quoted value loses its quotes but keeps
    // its inner spaces. Section names must match in letter case.
    const Case cases[] = {
        {"Volantrix", "Logger &Status lesen", "Read logger state"},
        {"Volantrix", "&Logger Status &lesen", "Read logger state"},
        {"Volantrix", "Logger &&Status lesen", "Read logger state"},
        {"Volantrix", "Logger & Status lesen", "Logger & Status lesen"},
        {"Volantrix", "Logger &Status schreiben", "Logger &Status schreiben"},   // no entry: marks stay
        {"Volantrix", "Blank", " "},
        {"Volantrix", "Leer", "Leer"},                 // empty value keeps the German text
        {"Volantrix", "Ende", "End"},                  // repeated key: the first occurrence's value
        {"Volantrix", "ende", "ende"},                 // the lookup itself minds letter case
        {"Volantrix", "Abbrechen", "&Cancel"},
        {"Volantrix", "Nur", "  quoted  "},
        {"Volantrix", "", ""},
        {"volantrix", "Ende", "Ende"},                 // section names match with letter case
        {"Volantrix2", "Ende", "Ende"},
        {"volantrix2", "Ende", "Konec"},
        {"Fehlt", "Ende", "Ende"},
        {"", "Ende", "Ende"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TranslateText(QString::fromUtf8(c.section), QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.section << " / " << c.text;
}

// Only the 200 characters after a mark are used for the lookup. "&" plus 200 x's plus "yyy"
// therefore matches the 200-x key, while the same text without "&" is compared whole and is not
// found.
TEST_F(TranslationTest, OnlyTwoHundredCharactersAfterAMarkTakePartInTheLookup)
{
    const QByteArray key(200, 'x');
    load("[Volantrix]\r\n" + key + "=found\r\n");
    EXPECT_EQ(TranslateText(ProgramTextSection, "&" + QString(key) + "yyy"), "found");
    EXPECT_EQ(TranslateText(ProgramTextSection, QString(key) + "yyy"), QString(key) + "yyy");
}

TEST_F(TranslationTest, AFileInCodePage1250IsReadInItAndBecomesTheDefault)
{
    // "Höhe" and "Wysokość", "Ende" and "Koniec łódź" in code page 1250.
    load("[FontDefinition]\r\nName=Arial CE\r\nCharSet=238\r\n"
         "[Volantrix]\r\nH\xF6he=Wysoko\x9C\xE6\r\nEnde=Koniec \xB3\xF3\x64\x9F\r\n");
    // Charset 238 makes the file be read in code page 1250 and makes 1250 the program's default.
    EXPECT_EQ(translation().LanguageFontCharset, 238);
    EXPECT_EQ(rtl::DefaultCodePage(), rtl::CodePage::Cp1250);
    EXPECT_EQ(TranslateText(ProgramTextSection, QStringLiteral("Höhe")), QStringLiteral("Wysokość"));
    EXPECT_EQ(TranslateText(ProgramTextSection, "Ende"), QStringLiteral("Koniec łódź"));
}

TEST_F(TranslationTest, AFileInCodePage1252KeepsTheDefault)
{
    // Without a [FontDefinition] section the font falls back to "MS Sans Serif" with charset 1,
    // and 1252 stays the default, in which byte 0x80 reads as the euro sign.
    load("[Volantrix]\r\nPreis=\x80 5\r\n");
    EXPECT_EQ(translation().LanguageFontName, "MS Sans Serif");
    EXPECT_EQ(translation().LanguageFontCharset, 1);
    EXPECT_EQ(rtl::DefaultCodePage(), rtl::CodePage::Cp1252);
    EXPECT_EQ(TranslateText(ProgramTextSection, "Preis"), QStringLiteral("€ 5"));
}

TEST_F(TranslationTest, TranslateStringsReplacesEachLine)
{
    QStringList lines = {"Ende", "Blank", "Unbekannt", ""};
    // With nothing loaded, TranslateStrings leaves every line as it is.
    TranslateStrings(ProgramTextSection, lines);   // nothing loaded yet
    EXPECT_EQ(lines, (QStringList{"Ende", "Blank", "Unbekannt", ""}));
    load(SampleFile);
    TranslateStrings(ProgramTextSection, lines);
    // Each line is looked up on its own: "Blank" becomes a space, and the unknown and empty lines
    // stay unchanged.
    EXPECT_EQ(lines, (QStringList{"End", " ", "Unbekannt", ""}));
}

// A window with one control of every kind, each carrying a German text that
// the sample file translates.
struct SampleWindow {
    QMainWindow window;
    QLabel *label;
    QPushButton *button;
    QToolButton *tool;
    QToolButton *actionTool;
    QCheckBox *check;
    QRadioButton *radio;
    QPlainTextEdit *memo;
    QTextEdit *richMemo;
    QTabWidget *tabs;
    QComboBox *combo;
    QComboBox *fixedCombo;
    QGroupBox *group;
    QLabel *labelInGroup;
    QListWidget *list;
    QFrame *panel;
    QLabel *labelOnPanel;
    QLineEdit *edit;
    QGroupBox *radioGroup;
    QRadioButton *radioInGroup;
    QDialog *childWindow;
    QLabel *labelInChildWindow;
    QAction *fileMenu;
    QAction *level2;
    QAction *level3;
    QAction *level4;
    QAction *shared;
    QMenu *popup;
    QAction *popupItem;

    SampleWindow()
    {
        window.setWindowTitle("Ende");
        auto *central = new QWidget(&window);
        window.setCentralWidget(central);
        auto *layout = new QVBoxLayout(central);
        const auto add = [layout](auto *w) {
            layout->addWidget(w);
            return w;
        };
        label = add(new QLabel("&Ende"));
        button = add(new QPushButton("Abbrechen"));
        tool = add(new QToolButton);
        tool->setText("Ende");
        actionTool = add(new QToolButton);
        // The tool button takes its text from this action, which lies in no menu.
        actionTool->setDefaultAction(new QAction("Ende", actionTool));
        check = add(new QCheckBox("Ende"));
        radio = add(new QRadioButton("Ende"));
        memo = add(new QPlainTextEdit("Ende\nBlank\nUnbekannt"));
        richMemo = add(new QTextEdit);
        richMemo->setPlainText("Ende");
        tabs = add(new QTabWidget);
        tabs->addTab(new QWidget, "Ende");
        tabs->addTab(new QWidget, "Fremd");
        combo = add(new QComboBox);
        combo->setEditable(true);
        combo->addItems({"Öffnen", "Ende"});
        // The edit text must be translated once only; translating "Open" a second time would give
        // "Offen".
        combo->setEditText("Öffnen");   // "Öffnen" -> "Open", never "Offen"
        fixedCombo = add(new QComboBox);
        fixedCombo->addItems({"Ende", "Leer"});
        group = add(new QGroupBox("Ende"));
        labelInGroup = new QLabel("Ende", group);
        list = add(new QListWidget);
        list->addItem("Ende");
        panel = add(new QFrame);
        labelOnPanel = new QLabel("Ende", panel);
        edit = add(new QLineEdit("Ende"));
        radioGroup = add(new QGroupBox("Ende"));
        radioInGroup = new QRadioButton("Ende", radioGroup);
        // Marks the radio group so that TranslateForm leaves it and its children alone.
        KeepUntranslated(radioGroup);
        // A dialog owned by the window is a window of its own; the form's translation does not
        // reach its label.
        childWindow = new QDialog(&window);
        labelInChildWindow = new QLabel("Ende", childWindow);

        // Menu bar: Ende > Ende > Ende > Ende (four levels); "Öffnen" sits in
        // the bar's menu and in a pop-up menu.
        shared = new QAction("Öffnen", &window);
        // Four nested menus; the form's translation reaches only the first three levels below the
        // bar.
        auto *m1 = window.menuBar()->addMenu("&Ende");
        fileMenu = m1->menuAction();
        // The same action sits in the bar's menu and in the pop-up, so a walk that visits both
        // menus could meet it twice.
        m1->addAction(shared);
        auto *m2 = m1->addMenu("Ende");
        level2 = m2->menuAction();
        auto *m3 = m2->addMenu("Ende");
        level3 = m3->menuAction();
        level4 = m3->addAction("Ende");
        popup = new QMenu(&window);
        popupItem = popup->addAction("Ende");
        popup->addAction(shared);
    }
};

TEST_F(TranslationTest, TranslateFormTranslatesEachKindOfControlByItsRule)
{
    load(SampleFile);
    SampleWindow w;
    TranslateForm(ProgramTextSection, &w.window);

    EXPECT_EQ(w.window.windowTitle(), "End");
    EXPECT_EQ(w.label->text(), "End");
    EXPECT_EQ(w.button->text(), "&Cancel");
    EXPECT_EQ(w.tool->text(), "End");
    EXPECT_EQ(w.check->text(), "End");
    EXPECT_EQ(w.radio->text(), "End");
    // A plain memo is translated line by line, like TranslateStrings: "Blank" becomes a space, and
    // "Unbekannt" stays.
    EXPECT_EQ(w.memo->toPlainText(), "End\n \nUnbekannt");
    EXPECT_EQ(w.richMemo->toPlainText(), "End");
    EXPECT_EQ(w.tabs->tabText(0), "End");
    EXPECT_EQ(w.tabs->tabText(1), "Fremd");
    EXPECT_EQ(w.combo->itemText(0), "Open");
    EXPECT_EQ(w.combo->itemText(1), "End");
    // The editable combo's current text follows the translated item instead of being looked up
    // again.
    EXPECT_EQ(w.combo->currentText(), "Open");
    EXPECT_EQ(w.fixedCombo->itemText(0), "End");
    EXPECT_EQ(w.fixedCombo->itemText(1), "Leer");
    EXPECT_EQ(w.group->title(), "End");
    EXPECT_EQ(w.labelInGroup->text(), "End");
    // List items are left untranslated.
    EXPECT_EQ(w.list->item(0)->text(), "Ende");
    EXPECT_EQ(w.labelOnPanel->text(), "End");   // a label is a label, wherever it sits

    // Menus: three levels, each action once.
    EXPECT_EQ(w.fileMenu->text(), "End");
    EXPECT_EQ(w.level2->text(), "End");
    EXPECT_EQ(w.level3->text(), "End");
    EXPECT_EQ(w.level4->text(), "Ende");
    // The action shared by two menus is translated once, giving "Open" and not "Offen".
    EXPECT_EQ(w.shared->text(), "Open");
    EXPECT_EQ(w.popupItem->text(), "End");
    EXPECT_EQ(w.actionTool->text(), "Ende");   // follows its action

    // Never translated.
    EXPECT_EQ(w.edit->text(), "Ende");
    EXPECT_EQ(w.radioGroup->title(), "Ende");
    EXPECT_EQ(w.radioInGroup->text(), "Ende");
    EXPECT_EQ(w.labelInChildWindow->text(), "Ende");
}

TEST_F(TranslationTest, TheLanguageFontGoesToTheListedKindsOnly)
{
    load(SampleFile);
    SampleWindow w;
    // With the section cleared no text is looked up, but the language font is still handed out.
    translation().LanguageSection.clear();   // the user declined the file
    TranslateForm(translation().LanguageSection, &w.window);

    EXPECT_EQ(w.label->text(), "&Ende");
    EXPECT_EQ(w.window.windowTitle(), "Ende");
    for (QWidget *c : std::initializer_list<QWidget *>{&w.window, w.label, w.button, w.tool, w.check, w.radio,
                                                       w.combo, w.list, w.tabs->widget(0)}) {
        EXPECT_TRUE(c->testAttribute(Qt::WA_SetFont)) << c->metaObject()->className();
        EXPECT_EQ(c->font().family(), "Tahoma") << c->metaObject()->className();
    }
    // Memos, group boxes, frames, line edits and the kept-untranslated group get no explicit font.
    for (QWidget *c : std::initializer_list<QWidget *>{w.memo, w.group, w.panel, w.edit, w.radioGroup})
        EXPECT_FALSE(c->testAttribute(Qt::WA_SetFont)) << c->metaObject()->className();
    EXPECT_FALSE(w.radioInGroup->testAttribute(Qt::WA_SetFont));
}

TEST_F(TranslationTest, NothingChangesWithoutALanguageFile)
{
    SampleWindow w;
    TranslateForm(ProgramTextSection, &w.window);
    EXPECT_EQ(w.label->text(), "&Ende");
    // Without a loaded file, TranslateForm sets neither texts nor fonts.
    EXPECT_FALSE(w.label->testAttribute(Qt::WA_SetFont));
    EXPECT_EQ(w.fileMenu->text(), "&Ende");
}

TEST_F(TranslationTest, TranslateComponentTakesOneControlOrAGroupWithItsContents)
{
    load(SampleFile);
    SampleWindow w;
    // A group box is translated together with its children, and controls outside it stay
    // untouched.
    TranslateComponent(ProgramTextSection, w.group);
    EXPECT_EQ(w.group->title(), "End");
    EXPECT_EQ(w.labelInGroup->text(), "End");
    EXPECT_EQ(w.label->text(), "&Ende");

    TranslateComponent(ProgramTextSection, w.popup);
    EXPECT_EQ(w.popupItem->text(), "End");
    // Called on a frame, TranslateComponent leaves the label inside it alone, whereas
    // TranslateForm translates that label.
    TranslateComponent(ProgramTextSection, w.panel);
    EXPECT_EQ(w.labelOnPanel->text(), "Ende");
    TranslateComponent(ProgramTextSection, w.radioGroup);
    EXPECT_EQ(w.radioGroup->title(), "Ende");

    // TranslateMenu on the bar goes down three levels: the third-level menu is translated, the
    // fourth-level action is not.
    TranslateMenu(ProgramTextSection, w.window.menuBar());
    EXPECT_EQ(w.level3->text(), "End");
    EXPECT_EQ(w.level4->text(), "Ende");
}

} // namespace
