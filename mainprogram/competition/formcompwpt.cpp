/*
 * A fixed-layout dialog for adding a task point or editing one. ShowCompWpt refuses an edit index
 * outside the task, then builds the dialog and runs it. FormShow fills the waypoint list and
 * resets the fields, or loads the edited point's values. Every change of waypoint, kind, time or
 * number runs CheckIt, which asks TaskPointProblem and enables OK only when it reports nothing. OK
 * writes the point into competitionState, replacing point TaskPointEdit or appending.
 */
#include "mainprogram/competition/formcompwpt.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "mainprogram/windowbase/timefields.h"

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/competition/taskpointrules.h"
#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/translation.h"
#include "platform/prompt.h"
#include "platform/rtl.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

#include <algorithm>
#include <cmath>

using Translate::T;

namespace {

// The radius in metres a new point starts with.
constexpr int DefaultRadius = 400;
// The starting gate count, equal to the lowest value SpinEdit4 accepts.
constexpr int DefaultGateCount = 2;
const QString Section = QStringLiteral("Volantrix2");

QString tr2(const char *german)
{
    return TranslateText(Section, QString::fromUtf8(german));
}

// Milliseconds since midnight divided by a day's milliseconds give the fraction the task points
// store, so 12:00:00 gives 0.5.
double timeOfDay(const QTimeEdit *edit)
{
    return edit->time().msecsSinceStartOfDay() / rtl::MSecsPerDay;
}

QTime asTime(double fraction)
{
    // Rounding to the millisecond can reach a full day (a fraction just below 1), and the modulo
    // turns that into 00:00:00 instead of an invalid time.
    const long ms = std::lround(rtl::Frac(fraction) * rtl::MSecsPerDay);
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms % static_cast<long>(rtl::MSecsPerDay)));
}

// Sets the object name and returns the widget, so creation and naming fit in one expression.
template <typename W> W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

bool ShowCompWpt(int mode)
{
    const CompetitionState &s = competitionState();
    // In edit mode the dialog reads and writes TaskPoints[TaskPointEdit], so it is not shown at
    // all when that index lies outside 1 .. TaskPointCount.
    if (mode == CompWptEdit && (s.TaskPointEdit < 1 || s.TaskPointEdit > s.TaskPointCount))
        return false;
    TFormCompWpt dialog(mode, QApplication::activeWindow());
    // The fields are filled before the dialog runs; the result is true only when OK accepted it.
    dialog.FormShow();
    return rtl::prompts().execDialog(dialog) == QDialog::Accepted;
}

TFormCompWpt::TFormCompWpt(int mode, QWidget *parent) : QDialog(parent), Mode(mode)
{
    setObjectName(QStringLiteral("TFormCompWpt"));
    setWindowTitle(tr2("Wegpunkteigenschaften") + QStringLiteral("     %1").arg(QApplication::applicationDisplayName()));
    setFixedSize(520, 420);

    ComboBoxWpt = named(new QComboBox(this), "ComboBoxWpt");
    ComboBoxWpt->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    ComboBoxWpt->setGeometry(8, 8, 504, 24);
    auto *coords = new QGroupBox(tr2("WGS84 Koordinaten"), this);
    coords->setGeometry(8, 40, 200, 90);
    lbLat = named(new QLabel(coords), "lbLat");
    lbLat->setGeometry(8, 20, 180, 20);
    lbLon = named(new QLabel(coords), "lbLon");
    lbLon->setGeometry(8, 42, 180, 20);
    lbAlt = named(new QLabel(coords), "lbAlt");
    lbAlt->setGeometry(8, 64, 180, 20);

    auto *kinds = new QGroupBox(tr2("Art des Wegpunkts"), this);
    kinds->setGeometry(216, 40, 296, 120);
    Kinds = new QButtonGroup(this);
    const char *kindTexts[] = {"Startplatz / Abflug", "Anfang des Geschwindigkeitsbereichs", "Wendepunkt",
                               "Ende des Geschwindigkeitsbereichs"};
    QRadioButton **buttons[] = {&RadioButton1, &RadioButton2, &RadioButton3, &RadioButton4};
    for (int k = 0; k < 4; ++k) {
        *buttons[k] = new QRadioButton(tr2(kindTexts[k]), kinds);
        (*buttons[k])->setObjectName(QStringLiteral("RadioButton%1").arg(k + 1));
        (*buttons[k])->setGeometry(8, 20 + 24 * k, 280, 22);
        // Button ids 1 to 4 equal the TurnpointKinds values, so checkedId is the kind and
        // button(p.Kind) finds the stored kind's button.
        Kinds->addButton(*buttons[k], k + 1);
    }

    auto label = [this](const char *text, int x, int y, int w) {
        auto *l = new QLabel(tr2(text), this);
        l->setGeometry(x, y, w, 22);
        return l;
    };
    label("Eröffnungszeit", 8, 170, 120);
    DateTimePickerOpen = named(new QTimeEdit(this), "DateTimePickerOpen");
    DateTimePickerOpen->setGeometry(136, 170, 100, 24);
    label("Schlusszeit", 8, 200, 120);
    DateTimePickerClose = named(new QTimeEdit(this), "DateTimePickerClose");
    DateTimePickerClose->setGeometry(136, 200, 100, 24);
    for (QTimeEdit *t : {DateTimePickerOpen, DateTimePickerClose}) {
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        TypeOverClickedSection(t);
    }

    LabelInterval = label("Start Intervall", 8, 230, 120);
    SpinEdit3 = named(new QSpinBox(this), "SpinEdit3");
    // The start interval in minutes; at 0 CheckIt hides the gate count.
    SpinEdit3->setRange(0, 200);
    SpinEdit3->setGeometry(136, 230, 70, 24);
    LabelMin = label("min", 212, 230, 40);
    LabelGates = label("Anzahl", 8, 260, 120);
    SpinEdit4 = named(new QSpinBox(this), "SpinEdit4");
    SpinEdit4->setRange(2, 20);
    SpinEdit4->setGeometry(136, 260, 70, 24);

    label("Radius", 260, 170, 120)->setText(tr2("Radius") + QStringLiteral(" [m]"));
    SpinEdit1 = named(new QSpinBox(this), "SpinEdit1");
    SpinEdit1->setRange(0, 100000);
    SpinEdit1->setGeometry(388, 170, 100, 24);
    QLabel *errorLabel = label("Abstandsfehler", 260, 200, 120);
    errorLabel->setText(tr2("Abstandsfehler") + QStringLiteral(" [m]"));
    // The distance error label and field stay disabled; the field still carries a value into the
    // saved point, the stored one when editing.
    errorLabel->setEnabled(false);
    SpinEdit2 = named(new QSpinBox(this), "SpinEdit2");
    SpinEdit2->setRange(0, 10000);
    SpinEdit2->setGeometry(388, 200, 100, 24);
    SpinEdit2->setEnabled(false);

    auto *shape = new QGroupBox(tr2("Form des Wegpunkts"), this);
    shape->setGeometry(260, 230, 252, 60);
    rbKreis = named(new QRadioButton(tr2("Kreis"), shape), "rbKreis");
    rbKreis->setGeometry(8, 24, 100, 22);
    rbLinie = named(new QRadioButton(tr2("Linie"), shape), "rbLinie");
    rbLinie->setGeometry(120, 24, 100, 22);

    lbToDo = named(new QLabel(this), "lbToDo");
    lbToDo->setStyleSheet(QStringLiteral("color: red"));
    lbToDo->setGeometry(8, 300, 504, 22);
    BitBtncancel = named(new QPushButton(QStringLiteral("Cancel"), this), "BitBtncancel");
    BitBtncancel->setGeometry(8, 380, 100, 28);
    BitBtnOK = named(new QPushButton(QStringLiteral("OK"), this), "BitBtnOK");
    BitBtnOK->setGeometry(412, 380, 100, 28);
    // OK stays disabled until CheckIt finds no problem.
    BitBtnOK->setEnabled(false);

    connect(BitBtnOK, &QPushButton::clicked, this, guarded([this] { BitBtnOKClick(); }));
    connect(BitBtncancel, &QPushButton::clicked, this, guarded(this, &QDialog::reject));
    connect(ComboBoxWpt, &QComboBox::currentIndexChanged, this, guarded([this] { ComboBoxWptChange(); }));
    connect(Kinds, &QButtonGroup::idClicked, this, guarded([this] { CheckIt(); }));
    for (QTimeEdit *t : {DateTimePickerOpen, DateTimePickerClose})
        connect(t, &QTimeEdit::timeChanged, this, guarded([this] { CheckIt(); }));
    for (QSpinBox *b : {SpinEdit1, SpinEdit2, SpinEdit3, SpinEdit4})
        connect(b, &QSpinBox::valueChanged, this, guarded([this] { CheckIt(); }));
}

void TFormCompWpt::FormShow()
{
    const WaypointData &w = waypointData();
    {
        // The blocker keeps the clearing and refilling from running ComboBoxWptChange on a
        // half-built list; it is called once at the end instead.
        const QSignalBlocker block(ComboBoxWpt);
        ComboBoxWpt->clear();
        // The prompt fills entry 0, so entry k is waypoint k of the 1-based list and an index
        // below 1 means no waypoint is chosen.
        ComboBoxWpt->addItem(tr2("Bitte Wegpunkt auswählen"));
        for (int k = 1; k <= w.WptCount; ++k)
            ComboBoxWpt->addItem(w.WptList[k].Name + QStringLiteral("   ") + w.WptList[k].Description);
        ComboBoxWpt->setCurrentIndex(0);
    }
    // Every field gets its add-mode default first; edit mode then overwrites them.
    DateTimePickerOpen->setTime(QTime(0, 0));
    DateTimePickerClose->setTime(QTime(0, 0));
    SpinEdit1->setValue(DefaultRadius);
    SpinEdit2->setValue(0);
    SpinEdit3->setValue(0);
    SpinEdit4->setValue(DefaultGateCount);
    if (Mode == CompWptEdit) {
        const CompetitionState &s = competitionState();
        const TTurnpoint &p = s.TaskPoints[s.TaskPointEdit];
        // A kind outside 1 to 4 has no button and leaves the kind unchecked, which checkedKind
        // reads as 0.
        if (QAbstractButton *b = Kinds->button(p.Kind))
            b->setChecked(true);
        DateTimePickerOpen->setTime(asTime(p.OpenTime));
        DateTimePickerClose->setTime(asTime(p.CloseTime));
        SpinEdit1->setValue(p.Radius);
        SpinEdit2->setValue(p.DistanceError);
        SpinEdit3->setValue(p.StartInterval);
        SpinEdit4->setValue(p.StartGateCount);
        (p.Shape == ShapeCircle ? rbKreis : rbLinie)->setChecked(true);
        const QSignalBlocker block(ComboBoxWpt);
        // Selecting the stored waypoint is blocked as well, so the refresh that follows runs once
        // with all fields loaded.
        ComboBoxWpt->setCurrentIndex(WaypointEntryOf(w.WptList, w.WptCount, p.Wpt.Name));
    }
    ComboBoxWptChange();
}

void TFormCompWpt::ComboBoxWptChange()
{
    CompWptIndex = ComboBoxWpt->currentIndex();
    if (CompWptIndex < 1) {
        lbLat->clear();
        lbLon->clear();
        lbAlt->clear();
    } else {
        const TWpt &p = waypointData().WptList[CompWptIndex];
        lbLat->setText((p.Lat < 0 ? QStringLiteral("S ") : QStringLiteral("N ")) + FormatDegMin(std::fabs(p.Lat)));
        lbLon->setText((p.Lon < 0 ? QStringLiteral("W ") : QStringLiteral("E ")) + FormatDegMin(std::fabs(p.Lon)));
        lbAlt->setText(QString::number(p.Altitude) + QStringLiteral(" m"));
        // The first point of an empty task is preset to take-off.
        if (competitionState().TaskPointCount == 0)
            RadioButton1->setChecked(true);
    }
    CheckIt();
}

int TFormCompWpt::checkedKind() const
{
    // checkedId is -1 while no kind is chosen, which is read as 0.
    return std::max(Kinds->checkedId(), 0);
}

void TFormCompWpt::CheckIt()
{
    BitBtnOK->setEnabled(false);
    const int kind = checkedKind();
    const bool interval = kind == KindSsStart;
    LabelInterval->setVisible(interval);
    LabelMin->setVisible(interval);
    SpinEdit3->setVisible(interval);
    // Gate count fields appear only for a start of the speed section with an interval above 0.
    LabelGates->setVisible(interval && SpinEdit3->value() > 0);
    SpinEdit4->setVisible(interval && SpinEdit3->value() > 0);
    // Only the end of the speed section may choose circle or line; the saved shape still comes
    // from whichever button is checked, and with neither checked it is a circle.
    rbKreis->setEnabled(kind == KindSsEnd);
    rbLinie->setEnabled(kind == KindSsEnd);
    // The waypoint index, kind, both times, radius and distance error are checked together; an
    // empty text means the point is acceptable, any other text is shown in red.
    const QString problem = TaskPointProblem({CompWptIndex, kind, timeOfDay(DateTimePickerOpen),
                                              timeOfDay(DateTimePickerClose), SpinEdit1->value(), SpinEdit2->value()});
    lbToDo->setText(problem);
    BitBtnOK->setEnabled(problem.isEmpty());
}

void TFormCompWpt::BitBtnOKClick()
{
    // The entries are checked again, so a click never saves a point that fails the check.
    CheckIt();
    if (!BitBtnOK->isEnabled())
        return;
    TTurnpoint p;
    // The waypoint is copied whole into the task point.
    p.Wpt = waypointData().WptList[CompWptIndex];
    p.Radius = SpinEdit1->value();
    p.DistanceError = SpinEdit2->value();
    p.Shape = rbLinie->isChecked() ? ShapeLine : ShapeCircle;
    p.Kind = checkedKind();
    p.OpenTime = timeOfDay(DateTimePickerOpen);
    p.CloseTime = timeOfDay(DateTimePickerClose);
    p.StartInterval = SpinEdit3->value();
    p.StartGateCount = SpinEdit4->value();
    CompetitionState &s = competitionState();
    if (Mode == CompWptEdit) {
        // Editing keeps the touch position the route computation left on the old point and
        // replaces every other field; an appended point starts with a touch position of 0.
        TTurnpoint &old = s.TaskPoints[s.TaskPointEdit];
        p.TouchLat = old.TouchLat;
        p.TouchLon = old.TouchLon;
        old = p;
    } else {
        AppendTaskPoint(s, p);
    }
    accept();
}
