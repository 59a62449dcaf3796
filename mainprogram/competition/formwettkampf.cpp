/*
 * Creates, opens or changes a competition task in a four-page wizard. The pages hold the task
 * name, date, UTC offset, distance method and stop time; the connection to a race database; the
 * task type and start mode; and the list of task points. The points live in the competition state,
 * numbered from 1, and every action on the last page edits them there and then rebuilds the grid
 * through Taskupdate. FormShow prepares the fields according to Mode. OK collects every field into
 * a TaskConfirmation that ConfirmTask saves and, when the database is chosen, exports through a
 * connector created on first use.
 */
#include "mainprogram/competition/formwettkampf.h"
#include "mainprogram/windowbase/handlerguard.h"

#include "mainprogram/competition/formcompwpt.h"
#include "mainprogram/competition/taskconfirm.h"
#include "mainprogram/competition/taskroute.h"
#include "mainprogram/flight/mainformvalues.h"
#include "mainprogram/flight/settingskeys/competition.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/windowbase/timefields.h"
#include "platform/datetime.h"
#include "platform/prompt.h"
#include "platform/rtl.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Translation section for tr2.
const QString Section = QStringLiteral("Volantrix2");
// Settings section and keys: the last task file and the folders in which the task and database
// file dialogs start.
const QString Competition = QLatin1String(SettingsKeys::Competition::Section);
const QString TaskFileKey = QLatin1String(SettingsKeys::Competition::TaskFile);
const QString TaskDirKey = QLatin1String(SettingsKeys::Competition::TaskInitialDir);
const QString DbDirKey = QLatin1String(SettingsKeys::Competition::DBInitialDir);
// Filter given as description|pattern pairs, shared by the open and save dialogs for task files.
const QString TaskFilter = QStringLiteral("Task (*.tsk)|*.tsk");

QString tr2(const char *german)
{
    return TranslateText(Section, QString::fromUtf8(german));
}

SettingsStore &settings()
{
    return settingsObjects().SettingsIni;
}

// Names the widget and appends it to the panel's layout, so the panel must already have one;
// panel() gives each page a vertical layout.
template <typename W> W *named(W *w, const char *name, QWidget *panel)
{
    w->setObjectName(QLatin1String(name));
    panel->layout()->addWidget(w);
    return w;
}

// Appends a page to the stack. Pages are numbered in creation order, with page n at index n − 1,
// as showPage expects.
QWidget *panel(QStackedWidget *pages)
{
    auto *w = new QWidget(pages);
    w->setLayout(new QVBoxLayout);
    pages->addWidget(w);
    return w;
}

// Indexed by task type, which is the index in ComboBoxTaskTyp. ShortTypeNames and Instructions
// follow the same order and have the same eight entries, as the bound in showPage relies on.
const char *const TypeNames[] = {"Zielflug", "Speedrun", "Freie Strecke (mit Wendepunkten)",
                                 "Freie Strecke mit Kurslinie (mit Wendepunkten)", "Cats cradle", "Ziel-Rückflug",
                                 "Zwei optimierte Wendepunkte", "Drei optimierte Wendepunkte"};
const char *const ShortTypeNames[] = {"Zielflug", "Speedrun", "Freie Strecke", "Freie Strecke mit Kurslinie",
                                      "CatsCradle", "Ziel-Rückflug", "Zwei optimierte Wendepunkte",
                                      "Drei optimierte Wendepunkte"};
const char *const Instructions[] = {
    "Erstellen Sie die Route dieses Fluges über Wegpunkte", "Erstellen Sie die Route dieses Fluges über Wegpunkte",
    "Sie können Wegpunkte zu Beginn der freien Strecke hinzufügen",
    "Sie können Wegpunkte zu Beginn der freien Strecke hinzufügen",
    "Legen sie einen Startpunkt und die optionalen Wegpunkte fest",
    "Legen sie einen Startpunkt und einen Landepunkt (Bonus) fest",
    "Legen sie einen Startpunkt und einen Landepunkt (Bonus) fest",
    "Legen sie einen Startpunkt und einen Landepunkt (Bonus) fest"};

} // namespace

// A function-local static factory that creates the library connector by default. Returning a
// reference lets a caller replace it before a dialog first asks for a connector.
RaceConnectorFactory &raceConnectorFactory()
{
    static RaceConnectorFactory factory = [] { return std::make_unique<LibraryRaceConnector>(); };
    return factory;
}

bool ShowWettkampf(int mode)
{
    // The dialog is parented to the active window and prepared by FormShow before it runs; the
    // result is true only on accept().
    TFormWettkampf dialog(mode, QApplication::activeWindow());
    dialog.FormShow();
    return rtl::prompts().execDialog(dialog) == QDialog::Accepted;
}

TFormWettkampf::TFormWettkampf(int mode, QWidget *parent) : QDialog(parent), Mode(mode)
{
    setObjectName(QStringLiteral("TFormWettkampf"));
    resize(550, 400);
    // The task in the state is cleared on construction and again in FormShow, so no points of an
    // earlier task reach the grid.
    ClearTask(competitionState());
    auto *layout = new QVBoxLayout(this);
    Pages = new QStackedWidget(this);
    layout->addWidget(Pages);

    // Each field of the task data beside its caption: the UTC offset and the
    // stop time are both bare numbers and must not be taken for each other.
    auto *p1 = new QWidget(Pages);
    auto *form = new QFormLayout(p1);
    Pages->addWidget(p1);
    auto row = [&](const char *caption, QWidget *field, const char *name) {
        field->setObjectName(QLatin1String(name));
        auto *label = new QLabel(tr2(caption));
        label->setBuddy(field);
        form->addRow(label, field);
    };
    auto note = [&](const char *text, const char *name) {
        auto *label = new QLabel(tr2(text));
        label->setObjectName(QLatin1String(name));
        label->setWordWrap(true);
        form->addRow(label);
        return label;
    };
    edTaskName = new QLineEdit;
    row("Name des Tasks", edTaskName, "edTaskName");
    DateTimePicker1 = new QDateEdit;
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    row("Datum", DateTimePicker1, "DateTimePicker1");
    SpinEditUTCoffset = new QSpinBox;
    SpinEditUTCoffset->setRange(-12, 12);
    // Defaults to the local offset in whole hours. offsetFromUtc is in seconds and integer
    // division truncates, so 19800 s gives 5.
    SpinEditUTCoffset->setValue(QDateTime::currentDateTime().offsetFromUtc() / 3600);
    row("Differenz UTC zur Ortszeit", SpinEditUTCoffset, "SpinEditUTCoffset");
    note("Dieses Programm unterstützt nur zylindrische Sektoren", "Label5");
    cbMethod = new QComboBox;
    cbMethod->addItems({tr2("Strecken bis Wendepunkt berechnen"), tr2("minimal mögliche Strecken berechnen")});
    row("Berechnungsmethode für Strecken", cbMethod, "cbMethod");
    Label10 = note("Berechnungsmethode entspricht nicht FAI Section 7", "Label10");
    DateTimePickerAbbruch = new QTimeEdit;
    DateTimePickerAbbruch->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    row("Abbruchzeit", DateTimePickerAbbruch, "DateTimePickerAbbruch");
    TypeOverClickedSection(DateTimePicker1);
    TypeOverClickedSection(DateTimePickerAbbruch);

    QWidget *p2 = panel(Pages);
    named(new QLabel(tr2("Wählen Sie einen Verbindungstyp zwischen RACE und Volantrix aus")), "Label4", p2);
    rbNoDB = named(new QRadioButton(tr2("RACE nicht benutzen")), "rbNoDB", p2);
    rbDB = named(new QRadioButton(tr2("Verbindung mit RACE-Datenbank benutzen (empfohlen)")), "rbDB", p2);
    // Database use is the default; applyDatabaseChoice shows the path and task fields only while
    // this option is checked.
    rbDB->setChecked(true);
    EditNameDB = named(new QLineEdit, "EditNameDB", p2);
    bnNameDB = named(new QPushButton(QStringLiteral("...")), "bnNameDB", p2);
    ComboBoxTask = named(new QComboBox, "ComboBoxTask", p2);

    QWidget *p3 = panel(Pages);
    auto *typeCaption = new QLabel(tr2("Task Typ"));
    p3->layout()->addWidget(typeCaption);
    ComboBoxTaskTyp = named(new QComboBox, "ComboBoxTaskTyp", p3);
    typeCaption->setBuddy(ComboBoxTaskTyp);
    for (const char *t : TypeNames)
        ComboBoxTaskTyp->addItem(tr2(t));
    rbExit = named(new QRadioButton(tr2("Startzeit nehmen, wenn die Piloten den SP verlassen oder starten")), "rbExit", p3);
    rbEnter = named(new QRadioButton(tr2("Startzeit nehmen, wenn die Piloten den SP erreichen")), "rbEnter", p3);
    static_cast<QVBoxLayout *>(p3->layout())->addStretch();   // the caption stays above its field

    QWidget *p4 = panel(Pages);
    lbTaskInfo = named(new QLabel, "lbTaskInfo", p4);
    // Five columns and one row per task point; row r shows point r + 1.
    StringGridWpt = named(new QTableWidget(0, 5), "StringGridWpt", p4);
    StringGridWpt->setHorizontalHeaderLabels({tr2("Nr"), tr2("Art"), tr2("Wegpunkt"),
                                              tr2("Teildistanz") + QStringLiteral(" [km]"),
                                              tr2("Radius") + QStringLiteral(" [m]")});
    StringGridWpt->verticalHeader()->hide();
    // The short columns take what their texts need, the waypoint's name and
    // description all the width that is left.
    constexpr int WaypointColumn = 2;
    for (int c = 0; c < StringGridWpt->columnCount(); ++c)
        StringGridWpt->horizontalHeader()->setSectionResizeMode(
            c, c == WaypointColumn ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    // Whole rows are selected and nothing is edited in place, so points change only through the
    // buttons.
    StringGridWpt->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGridWpt->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bnAddWpt = named(new QPushButton(tr2("Wegpunkt einfügen")), "bnAddWpt", p4);
    bnEditWpt = named(new QPushButton(tr2("Wegpunkt ändern")), "bnEditWpt", p4);
    bnEraseWpt = named(new QPushButton(tr2("Wegpunkt löschen")), "bnEraseWpt", p4);
    BitBtnUp = named(new QPushButton(QStringLiteral("▲")), "BitBtnUp", p4);
    BitBtnDown = named(new QPushButton(QStringLiteral("▼")), "BitBtnDown", p4);
    Label7 = named(new QLabel(tr2("Sollkurs freie Strecke")), "Label7", p4);
    SpinEditKurs = named(new QSpinBox, "SpinEditKurs", p4);
    SpinEditKurs->setRange(0, 360);
    Label8 = named(new QLabel(QStringLiteral("°")), "Label8", p4);
    lbTaskDist = named(new QLabel, "lbTaskDist", p4);
    lbSpeedDist = named(new QLabel, "lbSpeedDist", p4);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    layout->addWidget(ProgressBar1);
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    auto button = [&](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    bnVorher = button(tr2("< vorherige"), "bnVorher");
    bnNext = button(tr2("nächste >"), "bnNext");
    BitBtnOK = button(QStringLiteral("OK"), "BitBtnOK");
    BitBtnCancel = button(QStringLiteral("Cancel"), "BitBtnCancel");

    connect(bnNext, &QPushButton::clicked, this, guarded([this] { bnNextClick(); }));
    connect(bnVorher, &QPushButton::clicked, this, guarded([this] { bnVorherClick(); }));
    connect(BitBtnOK, &QPushButton::clicked, this, guarded([this] { BitBtnOKClick(); }));
    connect(BitBtnCancel, &QPushButton::clicked, this, guarded(this, &QDialog::reject));
    connect(bnNameDB, &QPushButton::clicked, this, guarded([this] { bnNameDBClick(); }));
    connect(rbDB, &QRadioButton::toggled, this, guarded([this] { applyDatabaseChoice(); }));
    // The method goes into the state at once, and Label10 shows for any method other than
    // MethodShortest.
    connect(cbMethod, &QComboBox::currentIndexChanged, this, guarded([this](int m) {
        competitionState().TaskMethod = m;
        Label10->setVisible(m != MethodShortest);
    }));
    connect(bnAddWpt, &QPushButton::clicked, this, guarded([this] { bnAddWptClick(); }));
    connect(bnEditWpt, &QPushButton::clicked, this, guarded([this] { bnEditWptClick(); }));
    connect(bnEraseWpt, &QPushButton::clicked, this, guarded([this] { bnEraseWptClick(); }));
    connect(BitBtnUp, &QPushButton::clicked, this, guarded([this] { BitBtnUpClick(); }));
    connect(BitBtnDown, &QPushButton::clicked, this, guarded([this] { BitBtnDownClick(); }));
    // Up is enabled from the second point on and Down up to the second-to-last. With 3 points, row
    // 2 allows both and row 3 only Up. With no current row, selectedPoint is 0 and both buttons
    // are disabled.
    connect(StringGridWpt, &QTableWidget::currentCellChanged, this, guarded([this] {
        const int row = selectedPoint();
        BitBtnUp->setEnabled(row > 1);
        BitBtnDown->setEnabled(row >= 1 && row < competitionState().TaskPointCount);
    }));
}

// Creates the connector through the factory on first use and reuses it afterwards; only the
// database paths call this.
RaceConnector &TFormWettkampf::race()
{
    if (!Race)
        Race = raceConnectorFactory()();
    return *Race;
}

void TFormWettkampf::FormShow()
{
    const char *modeText = Mode == WettkampfNew ? "Neuen Task erstellen"
                           : Mode == WettkampfOpen ? "Task öffnen" : "Task ändern";
    setWindowTitle(tr2("Wettkampf") + QStringLiteral(" --- ") + tr2(modeText) + QStringLiteral("   ")
                   + QApplication::applicationDisplayName());
    // Both flags start false on every show. FileChosen makes page 1 ask for a save name only once,
    // and FileOpened records a file chosen in open mode.
    FileOpened = FileChosen = false;
    CompetitionState &s = competitionState();
    ClearTask(s);
    showPage(1);
    // A new task gets defaults and change rereads the last saved task file. Open asks for a file
    // and, when the dialog is cancelled, keeps the fields as construction left them.
    if (Mode == WettkampfNew) {
        edTaskName->setText(tr2("Bitte einen Namen eingeben"));
        ComboBoxTaskTyp->setCurrentIndex(0);
        DateTimePicker1->setDate(QDate::currentDate());
        DateTimePickerAbbruch->setTime(QTime(23, 59, 59));
        cbMethod->setCurrentIndex(MethodShortest);
        rbExit->setChecked(true);
    } else if (Mode == WettkampfChange) {
        TaskFileName = settings().ReadString(Competition, TaskFileKey, {});
        readTaskFile();
    } else {
        rtl::FileDialogRequest request;
        request.fileName = settings().ReadString(Competition, TaskFileKey, {});
        request.filter = TaskFilter;
        const rtl::FileDialogResult chosen = rtl::prompts().openFile(request);
        if (chosen.accepted) {
            FileOpened = true;
            TaskFileName = chosen.fileName;
            settings().WriteString(Competition, TaskFileKey, TaskFileName);
            readTaskFile();
        }
    }
    // Synchronised here because the currentIndexChanged handler does not run when the index set
    // was already the current one.
    s.TaskMethod = cbMethod->currentIndex();
    Label10->setVisible(s.TaskMethod != MethodShortest);
    // Cancel is disabled once a file has been opened in open mode.
    BitBtnCancel->setEnabled(!(Mode == WettkampfOpen && FileOpened));
}

void TFormWettkampf::readTaskFile()
{
    // A read error is reported, but the fields that were read are still applied.
    const TaskFileReadResult r = ReadTaskFileAt(TaskFileName);
    if (!r.Ok)
        rtl::ErrorMessage(r.Message);
    // A file that fails to read leaves the fields it did not reach as they are.
    using F = TaskFileField;
    const TaskFileData &d = r.Data;
    if (r.Read(F::TaskName))
        edTaskName->setText(d.TaskName);
    if (r.Read(F::Method))
        cbMethod->setCurrentIndex(d.Method);
    if (r.Read(F::DatabaseUsed)) {
        rbDB->setChecked(d.DatabaseUsed);
        rbNoDB->setChecked(!d.DatabaseUsed);
    }
    if (r.Read(F::TaskType))
        ComboBoxTaskTyp->setCurrentIndex(d.TaskType);
    // The file holds the date as a day count from the base date used here; BitBtnOKClick writes it
    // with daysTo from the same base.
    if (r.Read(F::Date))
        DateTimePicker1->setDate(QDate(1899, 12, 30).addDays(static_cast<qint64>(d.Date)));
    if (r.Read(F::UtcOffset))
        SpinEditUTCoffset->setValue(d.UtcOffsetHours);
    if (r.Read(F::StartMode))
        (d.StartOnEntry ? rbEnter : rbExit)->setChecked(true);
    if (r.Read(F::StopTime))
        DateTimePickerAbbruch->setTime(QTime::fromMSecsSinceStartOfDay(
            static_cast<int>(std::lround(rtl::TimeOf(d.StopTime) * rtl::MSecsPerDay)) % 86400000));
    if (r.Read(F::Course))
        SpinEditKurs->setValue(d.CourseDeg);
    LoadTaskIntoState(r, competitionState());
    // When the file names a database, its path and task list are shown only if BackupTaskFile
    // succeeds; otherwise the path field shows a not-found text.
    if (d.DatabaseUsed && BackupTaskFile(TaskFileName, d.DatabasePath)) {
        EditNameDB->setText(d.DatabasePath);
        ShowTasks();
    } else if (d.DatabaseUsed) {
        EditNameDB->setText(tr2("Race Database nicht gefunden"));
    }
}

// The path field, the browse button and the task list are shown only while the database option is
// checked.
void TFormWettkampf::applyDatabaseChoice()
{
    const bool on = rbDB->isChecked();
    EditNameDB->setVisible(on);
    bnNameDB->setVisible(on);
    ComboBoxTask->setVisible(on);
}

void TFormWettkampf::showPage(int page)
{
    // Pages are numbered from 1. The last page swaps Next for OK, and the first page disables
    // Previous.
    Page = page;
    Pages->setCurrentIndex(page - 1);
    bnNext->setVisible(page != 4);
    BitBtnOK->setVisible(page == 4);
    bnVorher->setEnabled(page != 1);
    if (page == 2)
        applyDatabaseChoice();
    // Entering the last page refreshes what depends on the earlier pages. The course fields show
    // only for free distance with a course line, the instruction follows the chosen type, and
    // Taskupdate rebuilds the grid.
    if (page == 4) {
        const int type = ComboBoxTaskTyp->currentIndex();
        const bool course = type == TaskFreeDistanceCourse;
        Label7->setVisible(course);
        SpinEditKurs->setVisible(course);
        Label8->setVisible(course);
        // Guards the table lookups: no type chosen, or a type beyond the eight entries, shows the
        // not-programmed text.
        lbTaskInfo->setText(type >= 0 && type < 8
                                ? tr2(ShortTypeNames[type]) + QStringLiteral(": ") + tr2(Instructions[type])
                                : tr2("Tasktyp noch nicht programmiert"));
        Taskupdate();
    }
}

void TFormWettkampf::bnNextClick()
{
    // A new task asks for its file name when it leaves page 1, once per show. The folder and the
    // file are remembered in the settings, and the database path is emptied for the new task.
    if (Page == 1 && Mode == WettkampfNew && !FileChosen) {
        rtl::FileDialogRequest request;
        request.initialDir = settings().ReadString(Competition, TaskDirKey, {});
        request.fileName = edTaskName->text() + QStringLiteral(".tsk");
        request.filter = TaskFilter;
        request.defaultExt = QStringLiteral("tsk");
        const rtl::FileDialogResult chosen = rtl::prompts().saveFile(request);
        // Cancelling the save dialog blocks the move to page 2.
        if (!chosen.accepted)
            return;   // stays on the first page
        settings().WriteString(Competition, TaskDirKey, QFileInfo(chosen.fileName).absolutePath());
        TaskFileName = chosen.fileName;
        settings().WriteString(Competition, TaskFileKey, TaskFileName);
        EditNameDB->clear();
        FileChosen = true;
    }
    // Keeps the page within 1 to 4.
    if (Page < 4)
        showPage(Page + 1);
}

void TFormWettkampf::bnVorherClick()
{
    if (Page > 1)
        showPage(Page - 1);
}

void TFormWettkampf::bnNameDBClick()
{
    rtl::FileDialogRequest request;
    request.initialDir = settings().ReadString(Competition, DbDirKey, {});
    request.filter = QStringLiteral("Race Database (*.mdb;*.accdb)|*.mdb;*.accdb|SQLite (*.db;*.sqlite)|*.db;*.sqlite");
    const rtl::FileDialogResult chosen = rtl::prompts().openFile(request);
    if (!chosen.accepted)
        return;
    EditNameDB->setText(chosen.fileName);
    settings().WriteString(Competition, DbDirKey, QFileInfo(chosen.fileName).absolutePath());
    // Lists the tasks of the chosen database at once.
    ShowTasks();
}

void TFormWettkampf::ShowTasks()
{
    // Cleared first, so a task without a database leaves an empty task list.
    ComboBoxTask->clear();
    if (!rbDB->isChecked())
        return;
    ComboBoxTask->addItems(ListRaceTasks(race(), EditNameDB->text()));
    // Preselects the task index held in the state.
    ComboBoxTask->setCurrentIndex(competitionState().RaceTaskIndex);
}

void TFormWettkampf::Taskupdate()
{
    CompetitionState &s = competitionState();
    // The start mode is copied to the state before UpdateTaskRoute reads it.
    s.TaskStartOnEntry = rbEnter->isChecked();
    const std::vector<double> legs = UpdateTaskRoute(s);
    // Points are numbered from 1 in the state and rows from 0 in the grid, so point i goes to row
    // i − 1 and its leg is legs[i]; setRowCount drops the rows of removed points.
    StringGridWpt->setRowCount(s.TaskPointCount);
    for (int i = 1; i <= s.TaskPointCount; ++i) {
        const TTurnpoint &p = s.TaskPoints[i];
        const QStringList cells = {QString::number(i), TurnpointKindText(p.Kind),
                                   p.Wpt.Name + QStringLiteral("   ") + p.Wpt.Description,
                                   rtl::FloatToStrFixed(legs[i], 2), QString::number(p.Radius)};
        for (int c = 0; c < cells.size(); ++c)
            StringGridWpt->setItem(i - 1, c, new QTableWidgetItem(cells[c]));
    }
    lbTaskDist->setText(TaskDistanceText(s));
    lbSpeedDist->setText(SpeedSectionText(s));
    // OK needs at least one point; BitBtnOKClick checks the same condition.
    BitBtnOK->setEnabled(s.TaskPointCount > 0);
}

// Turns the grid's 0-based row into a 1-based point number, giving 0 when no row is current.
int TFormWettkampf::selectedPoint() const
{
    return StringGridWpt->currentRow() + 1;
}

void TFormWettkampf::bnAddWptClick()
{
    // The result is ignored; the grid is rebuilt in any case.
    ShowCompWpt(CompWptAdd);
    Taskupdate();
}

void TFormWettkampf::bnEditWptClick()
{
    // The edit dialog finds its point through TaskPointEdit, so this must be set before it runs.
    competitionState().TaskPointEdit = selectedPoint();
    ShowCompWpt(CompWptEdit);
    Taskupdate();
}

void TFormWettkampf::bnEraseWptClick()
{
    // Removes the selected point from the state and redraws the grid; the up and down handlers
    // below move it the same way.
    RemoveTaskPoint(competitionState(), selectedPoint());
    Taskupdate();
}

void TFormWettkampf::BitBtnUpClick()
{
    MoveTaskPointUp(competitionState(), selectedPoint());
    Taskupdate();
}

void TFormWettkampf::BitBtnDownClick()
{
    MoveTaskPointDown(competitionState(), selectedPoint());
    Taskupdate();
}

void TFormWettkampf::BitBtnOKClick()
{
    CompetitionState &s = competitionState();
    // Guards against saving a task without points.
    if (s.TaskPointCount < 1)
        return;
    if (TaskFileName.isEmpty()) {
        // Opened without a file: ask for one instead of overwriting the last.
        rtl::FileDialogRequest request;
        request.fileName = edTaskName->text() + QStringLiteral(".tsk");
        request.filter = TaskFilter;
        request.defaultExt = QStringLiteral("tsk");
        const rtl::FileDialogResult chosen = rtl::prompts().saveFile(request);
        if (!chosen.accepted)
            return;
        TaskFileName = chosen.fileName;
        settings().WriteString(Competition, TaskFileKey, TaskFileName);
    }
    TaskConfirmation c;
    c.Mode = Mode;
    c.TaskFile = TaskFileName;
    c.ApplicationTitle = QLatin1String(ApplicationTitleBase) + mainFormValues().ProgramVersion;
    c.Fields.TaskName = edTaskName->text();
    c.Fields.Method = cbMethod->currentIndex();
    c.Fields.DatabaseUsed = rbDB->isChecked();
    c.Fields.DatabasePath = EditNameDB->text();
    c.Fields.TaskType = ComboBoxTaskTyp->currentIndex();
    // The date is stored as a day count, which readTaskFile turns back with addDays from the same
    // base.
    c.Fields.Date = QDate(1899, 12, 30).daysTo(DateTimePicker1->date());
    c.Fields.UtcOffsetHours = SpinEditUTCoffset->value();
    c.Fields.StartOnEntry = rbEnter->isChecked();
    c.Fields.StopTime = DateTimePickerAbbruch->time().msecsSinceStartOfDay() / rtl::MSecsPerDay;
    c.Fields.CourseDeg = SpinEditKurs->value();
    // The selected race task and the number of tasks offered go along, with −1 when none is
    // selected.
    c.SelectedTask = ComboBoxTask->currentIndex();
    c.TaskListCount = ComboBoxTask->count();
    // The progress bar is visible only while ConfirmTask runs, and ConfirmTask reports its
    // position and maximum through the callback.
    ProgressBar1->show();
    // The connector is passed only when the database option is checked, so none is created
    // otherwise.
    const RaceExportResult r = ConfirmTask(c.Fields.DatabaseUsed ? &race() : nullptr, s, c, [this](int pos, int max) {
        ProgressBar1->setMaximum(max);
        ProgressBar1->setValue(pos);
    });
    ProgressBar1->hide();
    // On failure the message is shown and the dialog stays open with its fields.
    if (!r.Ok) {
        rtl::ErrorMessage(r.Message);
        return;
    }
    accept();
}
