#include "mainprogram/competition/formwettkampf.h"

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/competition/taskconfirm.h"
#include "mainprogram/competition/taskfile.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "qtprint.h"
#include "recordingrace.h"
#include "scriptedprompt.h"
#include "testkit.h"
#include "typedfield.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QComboBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

TTurnpoint point(const QString &name, double lon)
{
    TTurnpoint p;
    p.Wpt.Name = name;
    p.Wpt.Lat = 0.8;
    p.Wpt.Lon = lon;
    p.Kind = KindTurnpoint;
    p.Radius = 400;
    return p;
}

QStringList gridNames(const TFormWettkampf &w)
{
    QStringList names;
    for (int r = 0; r < w.StringGridWpt->rowCount(); ++r)
        names << w.StringGridWpt->item(r, 2)->text().trimmed();
    return names;
}

class Wizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettingsStore();
        testkit::prompt().clear();
        competitionState() = CompetitionState();
        raceConnectorFactory() = [] { return std::make_unique<RecordingRace>(); };
    }
    void TearDown() override
    {
        competitionState() = CompetitionState();
        ClearSettingsStore();
    }
    testkit::TempDir dir;
};

} // namespace

TEST_F(Wizard, ANewTaskIsWrittenToItsFileAndActivated)
{
    TFormWettkampf w(WettkampfNew);
    w.FormShow();
    testkit::prompt().cancelFile();
    w.bnNextClick();
    EXPECT_EQ(w.page(), 1);   // no file chosen: the first page stays
    testkit::prompt().answerFile(dir.file("tag1.tsk"));
    w.bnNextClick();
    EXPECT_EQ(w.page(), 2);
    w.rbNoDB->setChecked(true);
    EXPECT_TRUE(w.EditNameDB->isHidden());
    w.bnNextClick();
    w.ComboBoxTaskTyp->setCurrentIndex(TaskSpeedrun);
    w.bnNextClick();
    EXPECT_EQ(w.page(), 4);
    EXPECT_TRUE(w.SpinEditKurs->isHidden());
    EXPECT_FALSE(w.BitBtnOK->isEnabled());   // no point yet

    CompetitionState &s = competitionState();
    AppendTaskPoint(s, point("A", 0.14));
    AppendTaskPoint(s, point("B", 0.141));
    AppendTaskPoint(s, point("C", 0.142));
    w.Taskupdate();
    EXPECT_TRUE(w.BitBtnOK->isEnabled());
    w.StringGridWpt->setCurrentCell(0, 0);
    w.BitBtnDownClick();
    EXPECT_EQ(gridNames(w), QStringList({"B", "A", "C"}));
    w.StringGridWpt->setCurrentCell(2, 0);
    w.BitBtnUpClick();
    EXPECT_EQ(gridNames(w), QStringList({"B", "C", "A"}));
    w.bnEraseWptClick();   // the selected row stayed on the third point
    EXPECT_EQ(gridNames(w), QStringList({"B", "C"}));
    w.StringGridWpt->setCurrentCell(-1, -1);
    w.bnEraseWptClick();   // no row: nothing
    EXPECT_EQ(s.TaskPointCount, 2);

    w.BitBtnOKClick();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(s.TaskActive);
    EXPECT_EQ(s.TaskType, TaskSpeedrun);
    const TaskFileReadResult back = ReadTaskFileAt(dir.file("tag1.tsk"));
    ASSERT_TRUE(back.Ok) << qPrintable(back.Message);
    EXPECT_EQ(back.Data.Points.size(), 2u);
    EXPECT_EQ(settingsObjects().SettingsIni.ReadString("Competition", "TaskFile", ""), dir.file("tag1.tsk"));
}

TEST_F(Wizard, OpeningAndChangingWithoutConfirmingLeaveNoTask)
{
    // A stored task file, changed and then cancelled.
    TaskFileData d;
    d.TaskName = "Tag 2";
    d.TaskType = TaskFreeDistanceCourse;
    d.Date = 46217;
    d.Points = {point("A", 0.14)};
    QString error;
    const QString file = dir.file("tag2.tsk");
    ASSERT_TRUE(WriteTaskFile(file, d, "Volantrix_Comp_1", error));
    settingsObjects().SettingsIni.WriteString("Competition", "TaskFile", file);
    {
        TFormWettkampf w(WettkampfChange);
        w.FormShow();
        EXPECT_EQ(w.edTaskName->text(), "Tag 2");
        EXPECT_EQ(competitionState().TaskPointCount, 1);
        w.showPage(4);
        EXPECT_FALSE(w.SpinEditKurs->isHidden());   // type 3 only
        w.reject();
    }
    EXPECT_FALSE(competitionState().TaskActive);

    // The open dialog cancelled: an empty task, Cancel possible, and OK asks
    // for a file name instead of writing over the last one.
    testkit::prompt().cancelFile();
    TFormWettkampf w(WettkampfOpen);
    w.FormShow();
    EXPECT_TRUE(w.BitBtnCancel->isEnabled());
    EXPECT_EQ(competitionState().TaskPointCount, 0);
    w.rbNoDB->setChecked(true);
    AppendTaskPoint(competitionState(), point("B", 0.15));
    w.showPage(4);
    testkit::prompt().cancelFile();
    w.BitBtnOKClick();
    EXPECT_FALSE(competitionState().TaskActive);
    EXPECT_EQ(ReadTaskFileAt(file).Data.Points[0].Wpt.Name, "A");   // untouched
    EXPECT_EQ(testkit::prompt().fileRequests.size(), 2);
}

// A task file cut short after its task type: the message names the line,
// what was read is shown, and the fields and task values after it keep what
// they held (no date of 30.12.1899, no offset or stop time of 0).
TEST_F(Wizard, AFileCutShortKeepsWhatItDidNotReach)
{
    TaskFileData d;
    d.TaskName = "Tag 3";
    d.TaskType = TaskSpeedrun;
    d.Date = 46217;
    d.UtcOffsetHours = -5;
    d.StopTime = 0.25;
    d.Points = {point("A", 0.14)};
    const QString file = dir.write("tag3.tsk", TaskFileLines(d, "Volantrix_Comp_1").mid(0, 5).join("\r\n").toUtf8() + "\r\n");
    settingsObjects().SettingsIni.WriteString("Competition", "TaskFile", file);
    CompetitionState &s = competitionState();
    s.TaskUtcOffset = 2.0 / 24;
    s.TaskDateUtc = 46200 - 2.0 / 24;

    TFormWettkampf w(WettkampfChange);
    w.DateTimePicker1->setDate(QDate(2026, 7, 16));
    w.SpinEditUTCoffset->setValue(2);
    w.DateTimePickerAbbruch->setTime(QTime(18, 0));
    w.FormShow();
    EXPECT_EQ(testkit::prompt().texts(), QStringList{"Fehler beim Lesen der Taskdatei! (Zeile 6)"});
    EXPECT_EQ(w.edTaskName->text(), "Tag 3");
    EXPECT_EQ(w.ComboBoxTaskTyp->currentIndex(), TaskSpeedrun);
    EXPECT_EQ(s.TaskType, TaskSpeedrun);
    EXPECT_EQ(w.DateTimePicker1->date(), QDate(2026, 7, 16));
    EXPECT_EQ(w.SpinEditUTCoffset->value(), 2);
    EXPECT_EQ(w.DateTimePickerAbbruch->time(), QTime(18, 0));
    EXPECT_DOUBLE_EQ(s.TaskUtcOffset, 2.0 / 24);
    EXPECT_DOUBLE_EQ(s.TaskDateUtc, 46200 - 2.0 / 24);
    EXPECT_EQ(s.TaskPointCount, 0);
}

// A line of megabytes in a task file (the first point's name) is a faulty
// line like any other: the message names its number and nothing of its
// text; what was read before it is shown.
TEST_F(Wizard, AVeryLongLineIsAFaultyLineOfTheTaskFile)
{
    TaskFileData d;
    d.TaskName = "Tag 4";
    d.TaskType = TaskSpeedrun;
    d.Points = {point("A", 0.14), point("B", 0.15)};
    QStringList lines = TaskFileLines(d, "Volantrix_Comp_1");
    ASSERT_EQ(lines[9], "A");
    lines[9] = QString(3 << 20, u'A');
    const QString file = dir.write("tag4.tsk", lines.join("\r\n").toUtf8() + "\r\n");
    settingsObjects().SettingsIni.WriteString("Competition", "TaskFile", file);

    TFormWettkampf w(WettkampfChange);
    w.FormShow();
    EXPECT_EQ(testkit::prompt().texts(), QStringList{"Fehler beim Lesen der Taskdatei! (Zeile 10)"});
    EXPECT_EQ(w.edTaskName->text(), "Tag 4");
    EXPECT_EQ(w.ComboBoxTaskTyp->currentIndex(), TaskSpeedrun);
    EXPECT_EQ(competitionState().TaskPointCount, 0);
}

// An organiser sees what each field of the task data is: the UTC offset and
// the stop time are not two bare numbers. The captions are the wizard's own
// texts of the language file.
TEST_F(Wizard, EveryFieldOfTheTaskDataHasItsCaption)
{
    auto captionOf = [](const QWidget &w, const QWidget *field) {
        for (const QLabel *l : w.findChildren<QLabel *>())
            if (l->buddy() == field)
                return l->text();
        return QString();
    };
    {
        TFormWettkampf w(WettkampfNew);
        const struct {
            const QWidget *field;
            const char *caption;
        } fields[] = {{w.edTaskName, "Name des Tasks"},
                      {w.DateTimePicker1, "Datum"},
                      {w.SpinEditUTCoffset, "Differenz UTC zur Ortszeit"},
                      {w.cbMethod, "Berechnungsmethode für Strecken"},
                      {w.DateTimePickerAbbruch, "Abbruchzeit"},
                      {w.ComboBoxTaskTyp, "Task Typ"}};
        for (const auto &f : fields)
            EXPECT_EQ(captionOf(w, f.field), QString::fromUtf8(f.caption)) << qPrintable(f.field->objectName());
    }
    const Translation saved = translation();
    Translation &t = translation();
    t.TranslationOn = true;
    t.LanguageSection = QLatin1String(ProgramTextSection);
    t.LanguageSections = {QLatin1String(ProgramTextSection), QLatin1String(ProgramTextSection2)};
    t.LanguageKeys = {{"Abbruchzeit"}, {"Abbruchzeit"}};
    t.LanguageValues = {{"main Abbruchzeit"}, {"Stop time"}};
    TFormWettkampf w(WettkampfNew);
    translation() = saved;
    EXPECT_EQ(captionOf(w, w.DateTimePickerAbbruch), "Stop time");
}

// A click into the day, month, hours or minutes lets typed digits replace
// them, as in the pickers users know; before, only the arrow keys did.
TEST_F(Wizard, DateAndStopTimeTakeTypedDigits)
{
    TFormWettkampf w(WettkampfNew);
    w.FormShow();
    w.show();
    w.DateTimePicker1->setDate(QDate(2026, 7, 15));
    clickAndType(w.DateTimePicker1, 4, "08");   // dd.M|M.yyyy
    EXPECT_EQ(w.DateTimePicker1->date(), QDate(2026, 8, 15));
    w.DateTimePickerAbbruch->setTime(QTime(23, 59, 59));
    clickAndType(w.DateTimePickerAbbruch, 0, "1730");   // from the hours on
    EXPECT_EQ(w.DateTimePickerAbbruch->time(), QTime(17, 30, 59));
}

// With the database option on and no database chosen, OK says so instead of
// naming a file that is not there; nothing is written.
TEST_F(Wizard, OkWithoutAChosenDatabaseSaysThatNoneIsChosen)
{
    for (const QString &path : {QString(), QStringLiteral("   ")}) {
        testkit::prompt().clear();
        TFormWettkampf w(WettkampfNew);
        w.FormShow();
        testkit::prompt().answerFile(dir.file("tag5.tsk"));
        w.bnNextClick();
        ASSERT_TRUE(w.rbDB->isChecked());
        w.EditNameDB->setText(path);
        w.bnNextClick();
        w.bnNextClick();
        AppendTaskPoint(competitionState(), point("A", 0.14));
        w.Taskupdate();
        w.BitBtnOKClick();
        EXPECT_EQ(testkit::prompt().texts(), QStringList{"Keine Race Database ausgewählt"});
        EXPECT_NE(w.result(), QDialog::Accepted);
        EXPECT_FALSE(competitionState().TaskActive);
        EXPECT_FALSE(QFile::exists(dir.file("tag5.tsk")));
    }
}

// The turnpoint grid gives the waypoint's name and description the room the
// short columns leave: at the wizard's first size a name with a short
// description is read whole, and every column shows its texts.
TEST_F(Wizard, TheWaypointColumnTakesTheRoomTheOthersLeave)
{
    TFormWettkampf w(WettkampfNew);
    w.FormShow();
    w.show();
    w.showPage(4);
    TTurnpoint p = point("Aconcagua", 0.14);
    p.Wpt.Description = "Highest summit";
    AppendTaskPoint(competitionState(), p);
    AppendTaskPoint(competitionState(), point("B", 0.141));
    w.Taskupdate();
    QTableWidget *grid = w.StringGridWpt;
    grid->doItemsLayout();
    const QHeaderView *header = grid->horizontalHeader();
    int total = 0;
    // A cell's text and the room the grid keeps on either side of it.
    const int padding = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    for (int c = 0; c < grid->columnCount(); ++c) {
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << c;
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QString text = grid->item(r, c)->text();
            EXPECT_GE(header->sectionSize(c), grid->fontMetrics().horizontalAdvance(text) + padding)
                << qPrintable(text);
        }
        total += header->sectionSize(c);
    }
    EXPECT_LE(total, grid->viewport()->width());
}
