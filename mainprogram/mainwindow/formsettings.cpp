/*
 * Runs the settings dialog, whose four tab pages hold pilot and glider data for direct server
 * submission, optimisation, XC servers and Google Earth export. Most controls write to the
 * settings store as soon as they change or when focus leaves them. ShowSettings clears SettingsOk,
 * builds the pages, centres the dialog and calls FormShow, which loads the controls mostly with
 * signals blocked. After the first show, FormActivate selects the country and re-checks the
 * optimisation choice. Glider fields pass through ApplyGliderClassRules, which sets red labels,
 * corrects the class and enables OK. Only OK sets SettingsOk.
 */
#include "mainprogram/mainwindow/formsettings.h"

#include "mainprogram/windowbase/handlerguard.h"
#include "mainprogram/flight/optimiser.h"
#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/passwordstore.h"
#include "mainprogram/windowbase/registry.h"
#include "mainprogram/flight/settingskeys/global.h"
#include "mainprogram/flight/settingskeys/olcdirect.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/windowbase/formtranslation.h"
#include "mainprogram/mainwindow/selectionlists.h"
#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/prompt.h"
#include "platform/rtl.h"
#include "platform/stringlist.h"

#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace {

// Design size of the client area.
constexpr int DesignWidth = 665;
constexpr int DesignHeight = 421;

// "MaxOptimierung" positions from this one on need hours and much memory.
constexpr int HeavyOptimisationPosition = 4;
constexpr int DefaultOptimisation = 2;
constexpr int DefaultLineWidth = 3;
constexpr int MinLineWidth = 1;
constexpr int MaxLineWidth = 10;
// Bound, in metres, for both directions of SpinEditDeltaH, giving a range of −500 to 500.
constexpr int MaxHeightShift = 500;
// Track colour used when no GoogleEarth_Farbe is stored, in the packed form that colourOf unpacks.
constexpr int32_t DefaultKmlColour = 255;
// Birth date meaning "none": 1 January 1900.
constexpr char NoBirthDate[] = "01.01.1900";
// Used both for the date field's display and for the text written to PilotGDate.
constexpr char DateFormat[] = "dd.MM.yyyy";

// Positions in the lists that the class rules name.
namespace Cat {
// Positions in ComboBoxGliderCat, which FormShow fills from FaiClassList.
constexpr int None = 0;
constexpr int Paraglider = 1;
constexpr int HgFlexible = 2;
constexpr int HgRigid = 3;
constexpr int Swift = 4;
} // namespace Cat
namespace Cls {
// Positions in ComboBoxCompKlasse, which FormShow fills from GliderClassList. Positions not named
// here are never changed by the class rules.
constexpr int None = 0;
constexpr int HgFlexible = 1;
constexpr int HgRigid = 2;
constexpr int PgPerformance = 3;
constexpr int PgSport = 4;
constexpr int PgFunCup = 6;
constexpr int HgFunCup = 7;
constexpr int PgStandard = 8;
} // namespace Cls
// Position in ComboBoxTurm, filled from HgCategoryList. A flexible hang glider needs this type to
// keep the HgFunCup class.
constexpr int HgKingpost = 1;

const QColor LinkHoverColour(0, 0, 255);
const QColor LinkColour(0, 0, 128);

// Unpacks a colour with red in the lowest byte, green in the next and blue in the third; the top
// byte is ignored. Example: 0xFF8000 → red 0, green 128, blue 255.
QColor colourOf(int32_t value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int32_t valueOf(const QColor &c)
{
    // The inverse of colourOf. Example: (0, 128, 255) → 0 + 128·256 + 255·65536 = 16744448 =
    // 0xFF8000.
    return c.red() + 256 * c.green() + 65536 * c.blue();
}

bool oneOf(int value, std::initializer_list<int> set)
{
    return std::find(set.begin(), set.end(), value) != set.end();
}

// Returns the widget it was given, so creating and naming a control fit into one assignment.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

void setRed(QLabel *label, bool red)
{
    // Clearing the red restores the application palette's text colour for this widget, not
    // whatever colour the label had before.
    setTextColour(label, red ? QColor(Qt::red) : QApplication::palette(label).color(QPalette::WindowText));
}

void fillQuietly(QComboBox *box, const QStringList &items)
{
    // Blocking stops clear() and addItems() from firing currentIndexChanged, whose handlers would
    // write to the settings store while the dialog is still loading.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
}

// Position of the first entry equal to `text` but for case, -1 when none.
int indexOfNoCase(const QStringList &entries, const QString &text)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void selectQuietly(QComboBox *box, int position)
{
    const QSignalBlocker block(box);
    // Any position outside the list, including a stored value that is too large such as 7 for a
    // 5-entry list, gives no selection (−1) instead of an out-of-range index. Signals are blocked
    // as in fillQuietly.
    box->setCurrentIndex(position >= 0 && position < box->count() ? position : -1);
}

QDate dateOf(rtl::TDateTime value)
{
    // The value counts days from 30 December 1899, and its fraction (the time of day) is dropped.
    // Example: 2.75 → Trunc 2 → 1 January 1900.
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(rtl::Trunc(value)));
}

QStringList memoLines(const QPlainTextEdit *memo)
{
    return rtl::SplitLines(memo->toPlainText());
}

} // namespace

SettingsDialogState &settingsDialog()
{
    // One state for the whole program. It outlives each dialog, which lets ShowSettings read
    // SettingsOk after its dialog has been closed.
    static SettingsDialogState state;
    return state;
}

GliderClassOutcome ApplyGliderClassRules(const GliderClassInput &in)
{
    GliderClassOutcome out;
    int cls = in.Class;
    out.CategoryRed = in.Category == Cat::None;
    // Certification position 0, or a list with at most one entry, counts as "not chosen" and
    // colours the label red.
    out.CertificationRed = !(in.Certification != 0 && in.CertificationCount > 1);

    switch (in.Category) {
    case Cat::None:
        cls = Cls::None;
        break;
    case Cat::Paraglider:
        // For a paraglider, the hang-glider classes and "none" are cleared. Each paraglider class
        // then needs a certification position from its own set. Example: class PgSport (4) with
        // certification 4 → 4 is not in {1, 2, 3, 6, 7, 8} → class None.
        if (oneOf(cls, {Cls::None, Cls::HgFlexible, Cls::HgRigid}))
            cls = Cls::None;
        else if (cls == Cls::PgFunCup && !oneOf(in.Certification, {1, 6}))
            cls = Cls::None;
        else if (cls == Cls::PgStandard && !oneOf(in.Certification, {1, 2, 6, 7}))
            cls = Cls::None;
        else if (cls == Cls::PgSport && !oneOf(in.Certification, {1, 2, 3, 6, 7, 8}))
            cls = Cls::None;
        else if (cls == Cls::PgPerformance && !(in.Certification >= 1 && in.Certification <= 9))
            cls = Cls::None;
        break;
    case Cat::HgFlexible:
        // First HgFunCup is dropped without the kingpost type; then anything other than HgFlexible
        // or HgFunCup is dropped. Example: class PgSport with category HgFlexible → None.
        if (cls == Cls::HgFunCup && in.HgType != HgKingpost)
            cls = Cls::None;
        if (cls != Cls::HgFlexible && cls != Cls::HgFunCup)
            cls = Cls::None;
        break;
    case Cat::HgRigid:
    // Rigid hang gliders and the Swift share one rule: only the HgRigid class stays.
    case Cat::Swift:
        if (cls != Cls::HgRigid)
            cls = Cls::None;
        break;
    default:
        break;
    }
    out.Class = cls;
    out.ClassRed = cls == Cls::None;
    // The hang-glider type list is shown only for the DHV server with a flexible hang glider.
    out.HgTypeVisible = in.DhvServer && in.Category == Cat::HgFlexible;
    if (in.DhvServer) {
        // OkEnabled is computed only for the DHV server. For any other server it keeps the value
        // GliderClassOutcome starts with.
        out.OkEnabled = !out.CategoryRed && !out.CertificationRed && !out.ClassRed
                        && !(in.Category == Cat::HgFlexible && cls == Cls::HgFunCup && in.HgType != HgKingpost);
    }
    return out;
}

QString DefaultServerEntry(int n)
{
    // Positions 0 to 2 have built-in entries and every other position gets "-". FormShow uses
    // these when the store has no WebpathN key.
    switch (n) {
    case 0:
        return QLatin1String(DhvServerHost) + QStringLiteral("/xc/modules/leonardo/flight_submit.php");
    case 1:
        return QStringLiteral("www.paraglidingforum.com/modules/leonardo/flight_submit.php");
    case 2:
        return QStringLiteral("www.onlinecontest.org/olc-2.0/para/directannouncement.html");
    default:
        return QStringLiteral("-");
    }
}

bool IsDhvServer(const QString &entry)
{
    const QString text = entry.toLower();
    QString current = QString::fromLatin1(DhvServerHost);
    if (current.startsWith(QLatin1String("www.")))
        current = current.mid(4);
    // Any entry that contains either name anywhere counts as the DHV server, including paths that
    // merely mention it.
    return text.contains(QLatin1String(DhvServerFormerDomain)) || text.contains(current);
}

QString WithCurrentDhvHost(const QString &entry)
{
    // Entries without the former domain come back unchanged, so FormShow writes back only the
    // entries this actually renames.
    if (!entry.toLower().contains(QLatin1String(DhvServerFormerDomain)))
        return entry;
    // An entry without a path is all host.
    const qsizetype slash = entry.indexOf(u'/');
    // Everything before the first '/' is replaced by the current host and the rest is kept.
    // Example: "<former>/xc/a.php" → DhvServerHost + "/xc/a.php".
    return QLatin1String(DhvServerHost) + (slash < 0 ? QString() : entry.mid(slash));
}

int32_t DarkGroundLineColor(int32_t colour)
{
    const QColor c = colourOf(colour);
    // Each channel is divided by 3 using integer division. Example: (255, 128, 0) → (85, 42, 0).
    return valueOf(QColor(c.red() / 3, c.green() / 3, c.blue() / 3));
}

QString DhvRulesUrl()
{
    // Opened by a click on lbRegeln through lbRegelnClick.
    return QStringLiteral("https://") + QLatin1String(DhvWebHost) + QStringLiteral("/web/piloteninfos/sport/dhv-xc/");
}

// ---- The dialog

TFormSettings::TFormSettings(const SelectionLists &lists, QWidget *parent)
    : QDialog(parent)
    , m_lists(lists)
{
    setObjectName(QStringLiteral("FormSettings"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // T translates against ProgramTextSection3. The title ends with the application's display
    // name.
    setWindowTitle(T(QStringLiteral("Einstellungen für")) + u' ' + QGuiApplication::applicationDisplayName());

    auto *layout = new QVBoxLayout(this);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    layout->addWidget(PageControl1, 1);
    // The build order fixes the tab order: pilot, optimisation, servers, Google Earth. FormShow
    // later selects tab 0.
    buildPilotPage();
    buildOptimisationPage();
    buildServerPage();
    buildGoogleEarthPage();

    // OK starts enabled. ClassRules may disable it once FormShow has loaded the glider fields.
    bnOK = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this), "bnOK");
    QFont bold = bnOK->font();
    bold.setBold(true);
    bnOK->setFont(bold);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bnOK);
    layout->addLayout(buttons);
    connect(bnOK, &QPushButton::clicked, this, guarded(this, &TFormSettings::bnOKClick));

    resize(DesignWidth, DesignHeight);
}

QString TFormSettings::T(const QString &text) const
{
    // Uses the same section that FormShow passes to TranslateForm, so texts built in code and
    // control captions translate alike.
    return TranslateText(QLatin1String(ProgramTextSection3), text);
}

void TFormSettings::storeOnFocusOut(QWidget *control, std::function<void()> store)
{
    // One store action per control; registering a control again replaces its earlier action. The
    // filter installed here lets eventFilter see the control's focus-out.
    m_focusStores.insert(control, std::move(store));
    control->installEventFilter(this);
}

void TFormSettings::storeFocusedControl()
{
    // Walks from the focused widget up through its parents, so focus inside a child of a
    // registered control still finds that control's action. At most one action runs.
    for (QWidget *w = focusWidget(); w; w = w->parentWidget()) {
        const auto it = m_focusStores.constFind(w);
        if (it != m_focusStores.constEnd()) {
            it.value()();
            return;
        }
    }
}

bool TFormSettings::eventFilter(QObject *watched, QEvent *event)
{
    // A focus-out of a registered control runs its store action. This is how typed text reaches
    // the store without a write on every keystroke.
    if (event->type() == QEvent::FocusOut) {
        // A drop-down list taking the focus from its own box is no leaving.
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
            const auto it = m_focusStores.constFind(static_cast<QWidget *>(watched));
            if (it != m_focusStores.constEnd())
                it.value()();
        }
    } else if (watched == lbRegeln) {
        if (event->type() == QEvent::Enter) {
            setTextColour(lbRegeln, LinkHoverColour);
        } else if (event->type() == QEvent::Leave) {
            setTextColour(lbRegeln, LinkColour);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            lbRegelnClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormSettings::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show of this dialog object schedules FormActivate, so hiding and showing it
    // again does not repeat the country selection or the optimisation question.
    if (!m_activated) {
        m_activated = true;
        // After the window is on the screen, so that a question it asks
        // appears over it.
        QTimer::singleShot(0, this, &TFormSettings::FormActivate);
    }
}

QWidget *TFormSettings::addPage(const char *name, const QString &title)
{
    // Created without a parent; addTab then makes the tab widget its owner.
    auto *page = named(new QWidget, name);
    PageControl1->addTab(page, title);
    return page;
}

void TFormSettings::buildPilotPage()
{
    using namespace SettingsKeys;
    QWidget *page = addPage("TabSheet1", QStringLiteral("Angaben für XC-Server Direktanmeldung"));
    auto *grid = new QGridLayout(page);
    // Every store action below writes through this reference to the program-wide settings store,
    // which outlives the dialog.
    SettingsStore &ini = settingsObjects().SettingsIni;

    auto label = [&](const QString &name, const QString &text) {
        auto *l = new QLabel(text, page);
        l->setObjectName(name);
        return l;
    };
    auto lineEdit = [&](const QString &name, const char *key) {
        auto *e = new QLineEdit(page);
        e->setObjectName(name);
        // Written only on focus-out (or by OK through storeFocusedControl), under the Global key
        // passed in.
        storeOnFocusOut(e, [e, key, &ini] { ini.WriteString(Global::Section, QLatin1String(key), e->text()); });
        return e;
    };

    edOLC1 = lineEdit(QStringLiteral("edOLC1"), Global::PilotVN);
    edOLC2 = lineEdit(QStringLiteral("edOLC2"), Global::PilotNN);
    DateTimePicker1 = named(new QDateEdit(page), "DateTimePicker1");
    DateTimePicker1->setDisplayFormat(QLatin1String(DateFormat));
    // Lowers the date field's lower bound so dates from year 100 onwards can be shown and picked
    // without clamping.
    DateTimePicker1->setMinimumDate(QDate(100, 1, 1));
    storeOnFocusOut(DateTimePicker1, [this, &ini] {
        ini.WriteString(Global::Section, Global::PilotGDate, DateTimePicker1->date().toString(QLatin1String(DateFormat)));
    });
    edOLC4 = lineEdit(QStringLiteral("edOLC4"), Global::Startplatz);
    ComboBox1 = named(new QComboBox(page), "ComboBox1");
    // The country is stored as its text, not its position. FormActivate finds it again by a
    // case-insensitive name match.
    storeOnFocusOut(ComboBox1, [this, &ini] { ini.WriteString(OLCdirect::Section, OLCdirect::Land, ComboBox1->currentText()); });
    edOLC6 = lineEdit(QStringLiteral("edOLC6"), Global::Kennzeichen);
    ComboBoxBrand = named(new QComboBox(page), "ComboBoxBrand");
    // The maker is written on every index change rather than on focus-out. The blocked fill and
    // selection in FormShow do not trigger it.
    connect(ComboBoxBrand, &QComboBox::currentIndexChanged, this,
            guarded([this, &ini] { ini.WriteString(Global::Section, Global::GleiterBrand, ComboBoxBrand->currentText()); }));
    edOLC7 = lineEdit(QStringLiteral("edOLC7"), Global::GleiterTyp);
    ComboBoxStartart = named(new QComboBox(page), "ComboBoxStartart");
    // Stored as a position in this list of five. A stored position outside it shows no selection.
    ComboBoxStartart->addItems({QStringLiteral("???"), QStringLiteral("Fußstart"), QStringLiteral("Winde"),
                                QStringLiteral("UL-Schlepp"), QStringLiteral("E-Motor")});
    storeOnFocusOut(ComboBoxStartart,
                    [this, &ini] { ini.WriteInteger(Global::Section, Global::StartArt, ComboBoxStartart->currentIndex()); });
    ComboBoxGliderCat = named(new QComboBox(page), "ComboBoxGliderCat");
    connect(ComboBoxGliderCat, &QComboBox::currentIndexChanged, this, guarded(this, &TFormSettings::ComboBoxGliderCatChange));
    ComboBoxCert = named(new QComboBox(page), "ComboBoxCert");
    connect(ComboBoxCert, &QComboBox::currentIndexChanged, this, guarded(this, &TFormSettings::ComboBoxCertChange));
    Memo1 = named(new QPlainTextEdit(page), "Memo1");
    // The comment is stored as comma text of its lines. FormShow turns it back into lines with
    // FromCommaText.
    storeOnFocusOut(Memo1, [this, &ini] {
        ini.WriteString(Global::Section, Global::Pilotenkommentar, rtl::CommaText(memoLines(Memo1)));
    });
    ComboBoxCompKlasse = named(new QComboBox(page), "ComboBoxCompKlasse");
    storeOnFocusOut(ComboBoxCompKlasse,
                    [this, &ini] { ini.WriteInteger(Global::Section, Global::KlasseIndex, ComboBoxCompKlasse->currentIndex()); });
    ComboBoxTurm = named(new QComboBox(page), "ComboBoxTurm");
    connect(ComboBoxTurm, &QComboBox::currentIndexChanged, this, guarded(this, &TFormSettings::ComboBoxTurmChange));

    lbOLC8 = label(QStringLiteral("lbOLC8"), QStringLiteral("Klasse"));
    lbOLC9 = label(QStringLiteral("lbOLC9"), QStringLiteral("Zulassung"));
    Label11 = label(QStringLiteral("Label11"), QStringLiteral("DHV-Wettbewerbsklasse"));
    // Drawn as a link by underline, colour and pointer cursor; the event filter supplies hover and
    // click.
    lbRegeln = label(QStringLiteral("lbRegeln"), QStringLiteral("Regeln nach DHV-XC 2012"));
    QFont underlined = lbRegeln->font();
    underlined.setUnderline(true);
    lbRegeln->setFont(underlined);
    setTextColour(lbRegeln, LinkColour);
    lbRegeln->setCursor(Qt::PointingHandCursor);
    lbRegeln->installEventFilter(this);
    auto *note = label(QStringLiteral("lbOLCHinweis"),
                       QStringLiteral("Achtung: Schreibweise muß exakt mit der Teilnehmeranmeldung beim OLC übereinstimmen!!"));
    note->setWordWrap(true);

    // Bold headings over the pilot's and the glider's fields.
    auto heading = [&label](const QString &name, const QString &text) {
        QLabel *l = label(name, text);
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        return l;
    };
    int row = 0;
    grid->addWidget(heading(QStringLiteral("lbOLCPilot"), QStringLiteral("Pilot")), row++, 0);
    grid->addWidget(label(QStringLiteral("lbOLC1"), QStringLiteral("Vorname")), row, 0);
    grid->addWidget(edOLC1, row, 1);
    // The note spans two rows and two columns, to the right of the first-name and last-name rows.
    grid->addWidget(note, row, 2, 2, 2);
    ++row;
    grid->addWidget(label(QStringLiteral("lbOLC2"), QStringLiteral("Name")), row, 0);
    grid->addWidget(edOLC2, row++, 1);
    grid->addWidget(label(QStringLiteral("lbOLC3"), QStringLiteral("Geburtsdatum")), row, 0);
    grid->addWidget(DateTimePicker1, row, 1);
    grid->addWidget(label(QStringLiteral("lbOLC4"), QStringLiteral("Startplatz")), row, 2);
    grid->addWidget(edOLC4, row++, 3);
    grid->addWidget(heading(QStringLiteral("lbOLCGleiter"), QStringLiteral("Gleiter")), row++, 2);
    grid->addWidget(label(QStringLiteral("lbOLC5"), QStringLiteral("Land")), row, 0);
    grid->addWidget(ComboBox1, row, 1);
    grid->addWidget(label(QStringLiteral("lbOLC6"), QStringLiteral("Kennzeichen")), row, 2);
    grid->addWidget(edOLC6, row++, 3);
    auto *icao = label(QStringLiteral("lbOLCIcao"), QStringLiteral("bitte keine ICAO-Kennung"));
    grid->addWidget(icao, row++, 3);
    grid->addWidget(label(QStringLiteral("lbOLCBrand"), QStringLiteral("Hersteller")), row, 0);
    grid->addWidget(ComboBoxBrand, row, 1);
    grid->addWidget(label(QStringLiteral("lbOLC7"), QStringLiteral("Typ")), row, 2);
    grid->addWidget(edOLC7, row++, 3);
    grid->addWidget(label(QStringLiteral("lbOLCStartart"), QStringLiteral("Startart")), row, 0);
    grid->addWidget(ComboBoxStartart, row, 1);
    grid->addWidget(lbOLC8, row, 2);
    grid->addWidget(ComboBoxGliderCat, row++, 3);
    grid->addWidget(lbOLC9, row, 0);
    grid->addWidget(ComboBoxCert, row, 1);
    grid->addWidget(Label11, row, 2);
    grid->addWidget(ComboBoxCompKlasse, row++, 3);
    grid->addWidget(lbRegeln, row, 1);
    grid->addWidget(ComboBoxTurm, row++, 3);
    grid->addWidget(label(QStringLiteral("lbOLCKommentar"), QStringLiteral("Pilotenkommentar")), row, 0);
    grid->addWidget(Memo1, row, 1, 1, 3);
    ++row;
    grid->addWidget(label(QStringLiteral("lbOLCOptional"), QStringLiteral("optional")), row++, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
}

void TFormSettings::buildOptimisationPage()
{
    using namespace SettingsKeys;
    QWidget *page = addPage("TabSheet2", QStringLiteral("Einstellungen für die Optimierung"));
    auto *form = new QFormLayout(page);
    SettingsStore &ini = settingsObjects().SettingsIni;

    SpinEdit1 = named(new QSpinBox(page), "SpinEdit1");
    // The full int range, so any stored minimum distance is shown as it is rather than clamped.
    SpinEdit1->setRange(INT_MIN, INT_MAX);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, guarded([&ini](int km) {
        // The distance is written and handed to the loaded flight on every change. FormShow's
        // unblocked setValue also runs this, writing the current value back.
        ini.WriteInteger(Global::Section, Global::Mindeststrecke, km);
        loadedFlight().MinDistanceKm = km;
    }));
    form->addRow(new QLabel(QStringLiteral("Mindeststrecke in km"), page), SpinEdit1);

    ComboBoxOpt = named(new QComboBox(page), "ComboBoxOpt");
    // Editable, but with NoInsert typed text never becomes a new entry. Only the "activated"
    // signal below reacts to a user's choice from the list.
    ComboBoxOpt->setEditable(true);
    ComboBoxOpt->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxOpt->addItems({QStringLiteral("512-Punkte-Optimierung"), QStringLiteral("1K-Punkte-Optimierung"),
                           QStringLiteral("2K-Punkte-Optimierung (empfohlen)"),
                           QStringLiteral("4K-Punkte-Optimierung (sehr lange Rechenzeit)"),
                           QStringLiteral("8K-Punkte-Optimierung (extreme Rechenzeit!!)")});
    // "activated" fires only for choices made by the user, so the quiet selection in FormShow does
    // not trigger the memory and time question.
    connect(ComboBoxOpt, &QComboBox::activated, this, guarded(this, &TFormSettings::ComboBoxOptChange));
    // Text typed into the list's field selects no entry.
    connect(ComboBoxOpt->lineEdit(), &QLineEdit::textEdited, this, guarded([this] { ComboBoxOptChange(-1); }));
    auto *optLabel = new QLabel(
        QStringLiteral("Maximale Anzahl von Trackpunten, die bei der Trackoptimierung berücksichtigt werden"), page);
    optLabel->setWordWrap(true);
    form->addRow(optLabel, ComboBoxOpt);

    auto check = [&](const QString &name, const QString &text, const char *key) {
        auto *c = new QCheckBox(text, page);
        c->setObjectName(name);
        // Check boxes are also stored on focus-out. Clicking OK moves the focus, which stores a
        // box that was just ticked.
        storeOnFocusOut(c, [c, key, &ini] { ini.WriteBool(Global::Section, QLatin1String(key), c->isChecked()); });
        form->addRow(c);
        return c;
    };
    cbStartpunkt = check(QStringLiteral("cbStartpunkt"),
                         QStringLiteral("Wartezeit am Track-Anfang nicht berücksichtigen (empfohlen)"), Global::AutoStartpunkt);
    cbAirspace = check(QStringLiteral("cbAirspace"), QStringLiteral("Automatisch auf Luftraumverletzungen prüfen"),
                       Global::AirspaceCheck);
    cb10kmregel = check(QStringLiteral("cb10kmregel"), QStringLiteral("10 km Regel, FAI Sect. 7D aktiv"), Global::FAI10kmCheck);

    ComboBoxGeoid = named(new QComboBox(page), "ComboBoxGeoid");
    ComboBoxGeoid->addItems({QStringLiteral("FAI Kugel"), QStringLiteral("WGS84 Ellipsoid")});
    connect(ComboBoxGeoid, &QComboBox::currentIndexChanged, this, guarded([&ini](int position) {
        // Position 1 means the WGS84 ellipsoid, position 0 the FAI sphere. The choice also
        // switches the program's distance calculation at once. FormShow sets this box with signals
        // blocked.
        const bool ellipsoid = position == 1;
        ini.WriteBool(Global::Section, Global::WGS84Ellipsoid, ellipsoid);
        geodesy().UseWgs84Ellipsoid = ellipsoid;
    }));
    form->addRow(new QLabel(QStringLiteral("Entfernungsberechnung"), page), ComboBoxGeoid);
}

void TFormSettings::buildServerPage()
{
    using namespace SettingsKeys;
    QWidget *page = addPage("TabSheet3", QStringLiteral("XC-Server"));
    auto *grid = new QGridLayout(page);
    SettingsStore &ini = settingsObjects().SettingsIni;

    ComboBoxServer = named(new QComboBox(page), "ComboBoxServer");
    connect(ComboBoxServer, &QComboBox::currentIndexChanged, this, guarded(this, &TFormSettings::ComboBoxServerChange));
    edServer = named(new QLineEdit(page), "edServer");
    // The edit field and "fertig" stay hidden until bnEdServerClick swaps them in for the list and
    // its button.
    edServer->hide();
    connect(edServer, &QLineEdit::textChanged, this, guarded(this, &TFormSettings::edServerChange));
    bnEdServer = named(new QPushButton(QStringLiteral("Diesen Servernamen ändern"), page), "bnEdServer");
    connect(bnEdServer, &QPushButton::clicked, this, guarded(this, &TFormSettings::bnEdServerClick));
    bnSOK = named(new QPushButton(QStringLiteral("fertig"), page), "bnSOK");
    bnSOK->hide();
    connect(bnSOK, &QPushButton::clicked, this, guarded(this, &TFormSettings::bnSOKClick));

    edUname = named(new QLineEdit(page), "edUname");
    // The user name is written under the UsernameN key of the selected server on every change.
    // With no server selected, the key ends in "-1".
    connect(edUname, &QLineEdit::textChanged, this, guarded([this, &ini](const QString &text) {
        ini.WriteString(OLCdirect::Section, QLatin1String(OLCdirect::UsernamePrefix) + QString::number(selectedServer()), text);
    }));
    edPassword = named(new QLineEdit(page), "edPassword");
    edPassword->setEchoMode(QLineEdit::Password);
    connect(edPassword, &QLineEdit::textChanged, this, guarded([this](const QString &text) {
        // ComboBoxServerChange sets m_passwordKept before filling the field, so that fill returns
        // here and only a real user change is passed to WriteServerPassword.
        if (text == m_passwordKept)
            return;
        m_passwordKept = text;
        WriteServerPassword(selectedServer(), text);
    }));

    grid->addWidget(ComboBoxServer, 0, 0, 1, 2);
    grid->addWidget(edServer, 1, 0, 1, 2);
    grid->addWidget(bnEdServer, 2, 0);
    grid->addWidget(bnSOK, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Username:"), page), 3, 0);
    grid->addWidget(edUname, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Password:"), page), 4, 0);
    grid->addWidget(edPassword, 4, 1);
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(1, 1);
}

void TFormSettings::buildGoogleEarthPage()
{
    using namespace SettingsKeys;
    QWidget *page = addPage("TabSheet4", QStringLiteral("GoogleEarth Exporteinstellungen"));
    auto *grid = new QGridLayout(page);
    SettingsStore &ini = settingsObjects().SettingsIni;

    ComboBoxGoogle = named(new QComboBox(page), "ComboBoxGoogle");
    ComboBoxGoogle->addItems({QStringLiteral("nur 3D-Tracklinie"), QStringLiteral("3D-Track- und Bodenlinie"),
                              QStringLiteral("extrudierte 3D-Tracklinie"), QStringLiteral("nur Bodenlinie")});
    // Position 0 ("nur 3D-Tracklinie") has no ground line, so its swatch and label are hidden. Any
    // higher position shows them.
    connect(ComboBoxGoogle, &QComboBox::currentIndexChanged, this, guarded([this, &ini](int position) {
        ini.WriteInteger(Global::Section, Global::GoogleEarth_Option, position);
        Shape2->setVisible(position > 0);
        LabelShape2->setVisible(position > 0);
    }));
    ComboBoxGoogleAir = named(new QComboBox(page), "ComboBoxGoogleAir");
    ComboBoxGoogleAir->addItems({QStringLiteral("keine Lufträume"), QStringLiteral("Lufträume bis 50 km Entfernung"),
                                 QStringLiteral("Lufträume bis 200 km Entfernung"),
                                 QStringLiteral("alle Lufträume (sehr große Datei)")});
    connect(ComboBoxGoogleAir, &QComboBox::currentIndexChanged, this,
            guarded([&ini](int position) { ini.WriteInteger(Global::Section, Global::GoogleEarth_AirspaceOption, position); }));
    cbWendepkte = named(new QCheckBox(QStringLiteral("Wendepunkte zeichnen"), page), "cbWendepkte");
    storeOnFocusOut(cbWendepkte,
                    [this, &ini] { ini.WriteBool(Global::Section, Global::GoogleEarth_Wendepunkte, cbWendepkte->isChecked()); });

    auto swatch = [&](const QString &name) {
        auto *f = new QFrame(page);
        f->setObjectName(name);
        f->setFrameShape(QFrame::Box);
        // Without auto-fill the palette's Window colour set by setSwatch would not be painted, and
        // the swatch would stay blank.
        f->setAutoFillBackground(true);
        f->setFixedSize(64, 20);
        return f;
    };
    Shape1 = swatch(QStringLiteral("Shape1"));
    Shape2 = swatch(QStringLiteral("Shape2"));
    Image1 = named(new QLabel(page), "Image1");
    Image1->setFixedSize(64, 20);
    // Image1 has the same size as Shape1 and replaces it while a colour scale is chosen;
    // showColourScale and bnColorClick swap the two.
    Image1->hide();
    bnColor = named(new QPushButton(QStringLiteral("Farbe wählen"), page), "bnColor");
    connect(bnColor, &QPushButton::clicked, this, guarded(this, &TFormSettings::bnColorClick));
    cbBodenlinie = named(new QCheckBox(QStringLiteral("Bodenlinie dunkel"), page), "cbBodenlinie");
    connect(cbBodenlinie, &QCheckBox::toggled, this, guarded(this, &TFormSettings::cbBodenlinieClick));
    bnPolyColor = named(new QPushButton(QStringLiteral("Höhe in Farbe"), page), "bnPolyColor");
    connect(bnPolyColor, &QPushButton::clicked, this, guarded(this, &TFormSettings::bnPolyColorClick));
    bnSpeedColor = named(new QPushButton(QStringLiteral("Groundspeed in Farbe"), page), "bnSpeedColor");
    connect(bnSpeedColor, &QPushButton::clicked, this, guarded(this, &TFormSettings::bnSpeedColorClick));

    SpinEditLinewidth = named(new QSpinBox(page), "SpinEditLinewidth");
    SpinEditLinewidth->setRange(MinLineWidth, MaxLineWidth);
    connect(SpinEditLinewidth, &QSpinBox::valueChanged, this,
            guarded([&ini](int width) { ini.WriteInteger(Global::Section, Global::GoogleEarth_Linienbreite, width); }));
    SpinEditDeltaH = named(new QSpinBox(page), "SpinEditDeltaH");
    SpinEditDeltaH->setRange(-MaxHeightShift, MaxHeightShift);
    connect(SpinEditDeltaH, &QSpinBox::valueChanged, this,
            guarded([&ini](int metres) { ini.WriteInteger(Global::Section, Global::GoogleEarth_Verschiebung, metres); }));

    auto *colourCell = new QHBoxLayout;
    colourCell->addWidget(Shape1);
    colourCell->addWidget(Image1);
    colourCell->addStretch(1);
    LabelShape2 = named(new QLabel(QStringLiteral("Farbe der Bodenlinie"), page), "LabelShape2");

    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("Linienstil"), page), row, 0);
    grid->addWidget(ComboBoxGoogle, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Exportiere diese Zusatzinformationen"), page), row, 0);
    grid->addWidget(ComboBoxGoogleAir, row++, 1, 1, 2);
    grid->addWidget(cbWendepkte, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Farbe des 3D-Track"), page), row, 0);
    grid->addLayout(colourCell, row, 1);
    grid->addWidget(bnColor, row++, 2);
    grid->addWidget(bnPolyColor, row, 1);
    grid->addWidget(bnSpeedColor, row++, 2);
    grid->addWidget(LabelShape2, row, 0);
    grid->addWidget(Shape2, row, 1);
    grid->addWidget(cbBodenlinie, row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Linienbreite in Pixel"), page), row, 0);
    grid->addWidget(SpinEditLinewidth, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Verschiebung in Meter"), page), row, 0);
    grid->addWidget(SpinEditDeltaH, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Höhe der Tracklinie beim Export in xml-Datei verschieben"), page), row++, 2);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(2, 1);
}

int TFormSettings::selectedServer() const
{
    // −1 when no server is selected, for example when the stored group is out of range.
    return ComboBoxServer->currentIndex();
}

void TFormSettings::setSwatch(QFrame *swatch, int32_t colour)
{
    QPalette p = swatch->palette();
    p.setColor(QPalette::Window, colourOf(colour));
    swatch->setPalette(p);
}

void TFormSettings::FormShow()
{
    using namespace SettingsKeys;
    // Captions are translated from the same section that T uses, before the values are loaded into
    // the controls.
    TranslateForm(QLatin1String(ProgramTextSection3), this);
    SettingsStore &ini = settingsObjects().SettingsIni;

    // Pilot data.
    edOLC1->setText(ini.ReadString(Global::Section, Global::PilotVN, T(QStringLiteral("bitte Namen eingeben"))));
    edOLC2->setText(ini.ReadString(Global::Section, Global::PilotNN, T(QStringLiteral("bitte Namen eingeben"))));
    // Trimmed before parsing. A stored text that StrToDate rejects is reported and replaced by the
    // "none" date, so the field always gets a date.
    const QString birth = ini.ReadString(Global::Section, Global::PilotGDate, QLatin1String(NoBirthDate)).trimmed();
    rtl::TDateTime birthDate = 0;
    try {
        birthDate = rtl::StrToDate(birth);
    } catch (const rtl::EConvertError &e) {
        rtl::ErrorMessage(e.message());
        birthDate = rtl::StrToDate(QLatin1String(NoBirthDate));
    }
    DateTimePicker1->setDate(dateOf(birthDate));
    edOLC4->setText(ini.ReadString(Global::Section, Global::Startplatz, T(QStringLiteral("Startplatz eingeben"))));
    edOLC6->setText(ini.ReadString(Global::Section, Global::Kennzeichen, QString()));
    edOLC7->setText(ini.ReadString(Global::Section, Global::GleiterTyp, QString()));
    // An out-of-range stored StartArt leaves the box without a selection.
    selectQuietly(ComboBoxStartart, ini.ReadInteger(Global::Section, Global::StartArt, 0));
    Memo1->setPlainText(rtl::FromCommaText(ini.ReadString(Global::Section, Global::Pilotenkommentar, QString())).join(u'\n'));
    fillQuietly(ComboBox1, m_lists.CountryList);
    // The country is left unselected here; FormActivate selects it once the window is on the
    // screen.
    selectQuietly(ComboBox1, -1);

    // Makers, sorted without regard to case.
    {
        QStringList brands = m_lists.GliderBrandList;
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        // The sort is case-insensitive and stable, so makers equal but for case keep their list
        // order.
        std::stable_sort(brands.begin(), brands.end(),
                         [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
        const QString stored = ini.ReadString(Global::Section, Global::GleiterBrand, QStringLiteral("???"));
        fillQuietly(ComboBoxBrand, brands);
        // A stored maker not in the list (−1) falls back to position 0. Because the selection is
        // quiet, the stored name is not overwritten until the user picks a maker.
        selectQuietly(ComboBoxBrand, std::max(indexOfNoCase(brands, stored), 0));
    }

    // Optimisation.
    selectQuietly(ComboBoxOpt, ini.ReadInteger(Global::Section, Global::MaxOptimierung, DefaultOptimisation));
    // The stored text is judged by AutoStartpunktOn, not read as a bool; an empty text is what it
    // gets when nothing is stored.
    cbStartpunkt->setChecked(AutoStartpunktOn(ini.ReadString(Global::Section, Global::AutoStartpunkt, QString())));
    cbAirspace->setChecked(ini.ReadBool(Global::Section, Global::AirspaceCheck, true));
    cb10kmregel->setChecked(ini.ReadBool(Global::Section, Global::FAI10kmCheck, false));
    // Not blocked, so the valueChanged handler writes the loaded flight's distance back to
    // Mindeststrecke.
    SpinEdit1->setValue(loadedFlight().MinDistanceKm);

    // Glider data.
    fillQuietly(ComboBoxCert, m_lists.CertificationList);
    // Certification is selected before the category so that the ClassRules run inside
    // ComboBoxGliderCatChange sees it. The class and type lists are still unfilled then; the
    // ClassRules call at the end rechecks everything.
    selectQuietly(ComboBoxCert, ini.ReadInteger(Global::Section, Global::GliderCertification, 0));
    fillQuietly(ComboBoxGliderCat, m_lists.FaiClassList);
    selectQuietly(ComboBoxGliderCat, ini.ReadInteger(Global::Section, Global::GliderKategorie, 0));
    // Called directly because the selection was quiet. It colours lbOLC8 and writes the category
    // back to the store.
    ComboBoxGliderCatChange();
    fillQuietly(ComboBoxCompKlasse, m_lists.GliderClassList);
    selectQuietly(ComboBoxCompKlasse, ini.ReadInteger(Global::Section, Global::KlasseIndex, 0));
    {
        QStringList types;
        // Each hang-glider type is passed through T before it is shown. Only its position is
        // stored, so translation does not affect the stored value.
        for (const QString &type : m_lists.HgCategoryList)
            types.append(T(type));
        fillQuietly(ComboBoxTurm, types);
    }
    selectQuietly(ComboBoxTurm, ini.ReadInteger(Global::Section, Global::HGmitTurm, 0));

    // Google Earth.
    const int lineStyle = ini.ReadInteger(Global::Section, Global::GoogleEarth_Option, 1);
    // Both values are read and written back, so a missing key becomes stored with its default of
    // 1.
    const int airspaces = ini.ReadInteger(Global::Section, Global::GoogleEarth_AirspaceOption, 1);
    selectQuietly(ComboBoxGoogle, lineStyle);
    selectQuietly(ComboBoxGoogleAir, airspaces);
    ini.WriteInteger(Global::Section, Global::GoogleEarth_Option, lineStyle);
    ini.WriteInteger(Global::Section, Global::GoogleEarth_AirspaceOption, airspaces);
    // Repeats the visibility rule of the ComboBoxGoogle handler, which the quiet selection did not
    // run.
    Shape2->setVisible(lineStyle != 0);
    LabelShape2->setVisible(lineStyle != 0);
    cbWendepkte->setChecked(ini.ReadBool(Global::Section, Global::GoogleEarth_Wendepunkte, true));
    settingsDialog().KmlTrackColor = ini.ReadInteger(Global::Section, Global::GoogleEarth_Farbe, DefaultKmlColour);
    setSwatch(Shape1, settingsDialog().KmlTrackColor);
    // Shape2 is first drawn in the dark variant. setChecked below emits toggled only when it
    // changes the box, so cbBodenlinieClick redraws Shape2 here only for a stored true.
    setSwatch(Shape2, DarkGroundLineColor(settingsDialog().KmlTrackColor));
    SpinEditLinewidth->setValue(ini.ReadInteger(Global::Section, Global::GoogleEarth_Linienbreite, DefaultLineWidth));
    SpinEditDeltaH->setValue(ini.ReadInteger(Global::Section, Global::GoogleEarth_Verschiebung, 0));
    cbBodenlinie->setChecked(ini.ReadBool(Global::Section, Global::GoogleEarth_GroundtrackDunkel, true));
    // Replays the stored colour-scale choice through the buttons, which hide Shape1, show the
    // legend and rewrite both flags. If both flags were stored true, the speed call runs last and
    // leaves only SpeedFarbe set.
    if (ini.ReadBool(Global::Section, Global::GoogleEarth_PolyFarbe, false))
        bnPolyColorClick();
    if (ini.ReadBool(Global::Section, Global::GoogleEarth_SpeedFarbe, false))
        bnSpeedColorClick();

    // Servers; entries of the DHV server's former domain take its current host.
    {
        // Signals stay blocked while the entries are added, so no server handler runs per entry.
        // Entries renamed to the current DHV host are written back under their WebpathN key.
        const QSignalBlocker block(ComboBoxServer);
        ComboBoxServer->clear();
        for (int n = 0; n < ServerEntryCount; ++n) {
            const QString key = QLatin1String(OLCdirect::WebpathPrefix) + QString::number(n);
            QString entry = ini.ReadString(OLCdirect::Section, key, DefaultServerEntry(n));
            const QString renamed = WithCurrentDhvHost(entry);
            if (renamed != entry) {
                entry = renamed;
                ini.WriteString(OLCdirect::Section, key, entry);
            }
            ComboBoxServer->addItem(entry);
        }
        // addItem into an empty box selects position 0 even while signals are blocked. Clearing
        // the selection lets the stored group be applied from a clean state.
        ComboBoxServer->setCurrentIndex(-1);
    }
    const int group = ini.ReadInteger(OLCdirect::Section, OLCdirect::SelectetGroup, 0);
    selectQuietly(ComboBoxServer, group);
    // Called directly because the selection was quiet. It loads the user name and password and
    // writes SelectetGroup and Webpath.
    ComboBoxServerChange();

    // The blocker lasts to the end of FormShow. The ellipsoid choice comes from the live geodesy
    // state, not from the store.
    const QSignalBlocker block(ComboBoxGeoid);
    ComboBoxGeoid->setCurrentIndex(geodesy().UseWgs84Ellipsoid ? 1 : 0);

    settingsDialog().DhvServerSelected = IsDhvServer(ComboBoxServer->currentText());
    ComboBoxTurm->setVisible(settingsDialog().DhvServerSelected && ComboBoxGliderCat->currentIndex() == Cat::HgFlexible);
    PageControl1->setCurrentIndex(0);
    // The final check runs with every glider list filled, so OK and the red labels match the
    // loaded values.
    ClassRules();
}

void TFormSettings::FormActivate()
{
    using namespace SettingsKeys;
    SettingsStore &ini = settingsObjects().SettingsIni;
    const QString land = ini.ReadString(OLCdirect::Section, OLCdirect::Land, T(QStringLiteral("bitte auswählen")));
    // A stored name missing from the list, or the default prompt text, leaves the country
    // unselected.
    selectQuietly(ComboBox1, indexOfNoCase(m_lists.CountryList, land));
    // Runs the optimisation rule on the loaded position. Positions below 4 are just written back;
    // 4 and above ask the memory and time question again.
    ComboBoxOptChange(ComboBoxOpt->currentIndex());
}

void TFormSettings::ComboBoxGliderCatChange()
{
    // Position 0 (no category) is shown red.
    setRed(lbOLC8, ComboBoxGliderCat->currentIndex() == Cat::None);
    settingsObjects().SettingsIni.WriteInteger(SettingsKeys::Global::Section, SettingsKeys::Global::GliderKategorie,
                                               ComboBoxGliderCat->currentIndex());
    ClassRules();
}

void TFormSettings::ComboBoxCertChange()
{
    settingsObjects().SettingsIni.WriteInteger(SettingsKeys::Global::Section, SettingsKeys::Global::GliderCertification,
                                               ComboBoxCert->currentIndex());
    ClassRules();
}

void TFormSettings::ComboBoxTurmChange()
{
    // Rechecks the class rules with the new hang-glider type before the type's position is stored.
    ClassRules();
    settingsObjects().SettingsIni.WriteInteger(SettingsKeys::Global::Section, SettingsKeys::Global::HGmitTurm,
                                               ComboBoxTurm->currentIndex());
}

void TFormSettings::ComboBoxOptChange(int position)
{
    using namespace SettingsKeys;
    SettingsStore &ini = settingsObjects().SettingsIni;
    // Every position below 4 is stored without a question, including −1 from text typed into the
    // list's field.
    if (position < HeavyOptimisationPosition) {
        ini.WriteInteger(Global::Section, Global::MaxOptimierung, position);
        return;
    }
    const QString question = T(QStringLiteral("Diese Option benötigt je nach tatsächlicher Anzahl von Datenpunkten bis zu "
                                              "300 MByte Arbeitsspeicher und einige Stunden Rechenzeit auf einem normalen PC"))
                             + QStringLiteral("! ") + T(QStringLiteral("Muss das sein")) + u'?';
    // "No" is preselected as the default button. Only an explicit "Yes" stores a heavy position.
    if (rtl::prompts().ask({question, {}, rtl::MessageKind::Confirmation, rtl::Yes | rtl::No, rtl::NoButton}) == rtl::Yes) {
        ini.WriteInteger(Global::Section, Global::MaxOptimierung, position);
        return;
    }
    // Otherwise the box returns quietly to the stored position, or to DefaultOptimisation (2) when
    // none is stored.
    selectQuietly(ComboBoxOpt, ini.ReadInteger(Global::Section, Global::MaxOptimierung, DefaultOptimisation));
}

void TFormSettings::ComboBoxServerChange()
{
    using namespace SettingsKeys;
    SettingsStore &ini = settingsObjects().SettingsIni;
    const int n = selectedServer();
    const QString suffix = QString::number(n);
    // The shown user name becomes a stored value, the default included.
    const QString userKey = QLatin1String(OLCdirect::UsernamePrefix) + suffix;
    {
        // Blocked so that filling the field does not run the edUname handler. The explicit write
        // below then makes even the default "username" a stored value.
        const QSignalBlocker block(edUname);
        edUname->setText(ini.ReadString(OLCdirect::Section, userKey, QStringLiteral("username")));
    }
    ini.WriteString(OLCdirect::Section, userKey, edUname->text());
    // The field shows what is kept; only a change by the user is written.
    m_passwordKept = ReadServerPassword(ini, n, QLatin1String(PasswordPlaceholder));
    // Not blocked, but the edPassword handler returns at once because the text equals
    // m_passwordKept.
    edPassword->setText(m_passwordKept);
    // The selected position and its text become the current group and Webpath, which bnSOKClick
    // later relies on.
    ini.WriteInteger(OLCdirect::Section, OLCdirect::SelectetGroup, n);
    ini.WriteString(OLCdirect::Section, OLCdirect::Webpath, ComboBoxServer->currentText());
    settingsDialog().DhvServerSelected = IsDhvServer(ComboBoxServer->currentText());
    // The DHV-only fields and the class rules depend on DhvServerSelected, so both are rerun after
    // it is recomputed.
    showServerFields();
    ClassRules();
}

void TFormSettings::showServerFields()
{
    const bool dhv = settingsDialog().DhvServerSelected;
    Label11->setVisible(dhv);
    lbOLC9->setVisible(dhv);
    ComboBoxCert->setVisible(dhv);
    ComboBoxCompKlasse->setVisible(dhv);
    lbRegeln->setVisible(dhv);
    // The type list needs the DHV server and a flexible hang glider, as in ApplyGliderClassRules.
    ComboBoxTurm->setVisible(dhv && ComboBoxGliderCat->currentIndex() == Cat::HgFlexible);
}

void TFormSettings::bnEdServerClick()
{
    edServer->setText(ComboBoxServer->currentText());
    // setText emits textChanged only when the text changes, so the call makes sure DHV_PG_Typ is
    // written even when the field already held this entry.
    edServerChange();
    edServer->show();
    bnSOK->show();
    bnEdServer->hide();
    ComboBoxServer->hide();
}

void TFormSettings::edServerChange()
{
    // The entry being edited decides, not the text typed so far.
    settingsDialog().DhvServerSelected = IsDhvServer(ComboBoxServer->currentText());
    settingsObjects().SettingsIni.WriteBool(SettingsKeys::OLCdirect::Section, SettingsKeys::OLCdirect::DHV_PG_Typ,
                                            settingsDialog().DhvServerSelected);
}

void TFormSettings::bnSOKClick()
{
    using namespace SettingsKeys;
    SettingsStore &ini = settingsObjects().SettingsIni;
    // The entry to rename is the stored SelectetGroup, which ComboBoxServerChange keeps equal to
    // the list's selection.
    const int n = ini.ReadInteger(OLCdirect::Section, OLCdirect::SelectetGroup, 0);
    // For an out-of-range group nothing is renamed or written, but the list and its button are
    // still swapped back.
    if (n >= 0 && n < ComboBoxServer->count()) {
        const QSignalBlocker block(ComboBoxServer);
        // Quiet, so renaming does not run ComboBoxServerChange. The new text is written as that
        // position's WebpathN and as the current Webpath.
        ComboBoxServer->setItemText(n, edServer->text());
        ComboBoxServer->setCurrentIndex(n);
        ini.WriteString(OLCdirect::Section, QLatin1String(OLCdirect::WebpathPrefix) + QString::number(n), edServer->text());
        ini.WriteString(OLCdirect::Section, OLCdirect::Webpath, edServer->text());
    }
    edServer->hide();
    bnSOK->hide();
    bnEdServer->show();
    ComboBoxServer->show();
}

void TFormSettings::ClassRules()
{
    GliderClassInput in;
    in.Category = ComboBoxGliderCat->currentIndex();
    in.Class = ComboBoxCompKlasse->currentIndex();
    in.Certification = ComboBoxCert->currentIndex();
    // The type counts even when ComboBoxTurm is hidden; ApplyGliderClassRules uses it only for a
    // flexible hang glider.
    in.HgType = ComboBoxTurm->currentIndex();
    in.CertificationCount = ComboBoxCert->count();
    in.DhvServer = settingsDialog().DhvServerSelected;
    const GliderClassOutcome out = ApplyGliderClassRules(in);
    setRed(lbOLC9, out.CertificationRed);
    // The corrected class is selected quietly. It reaches KlasseIndex only through the class box's
    // focus-out store.
    if (out.Class != in.Class)
        selectQuietly(ComboBoxCompKlasse, out.Class);
    setRed(Label11, out.ClassRed);
    ComboBoxTurm->setVisible(out.HgTypeVisible);
    bnOK->setEnabled(out.OkEnabled);
}

void TFormSettings::bnColorClick()
{
    using namespace SettingsKeys;
    QColorDialog chooser(colourOf(settingsDialog().KmlTrackColor), this);
    chooser.setObjectName(QStringLiteral("ColorDialog1"));
    if (rtl::prompts().execDialog(chooser) != QDialog::Accepted)
        return;
    SettingsStore &ini = settingsObjects().SettingsIni;
    // An invalid selectedColor falls back to the dialog's current colour.
    settingsDialog().KmlTrackColor = valueOf(chooser.selectedColor().isValid() ? chooser.selectedColor()
                                                                                : chooser.currentColor());
    // A plain colour clears both colour-scale flags, so the legend is hidden and the swatches come
    // back.
    ini.WriteBool(Global::Section, Global::GoogleEarth_PolyFarbe, false);
    ini.WriteBool(Global::Section, Global::GoogleEarth_SpeedFarbe, false);
    ini.WriteInteger(Global::Section, Global::GoogleEarth_Farbe, settingsDialog().KmlTrackColor);
    Image1->hide();
    setSwatch(Shape1, settingsDialog().KmlTrackColor);
    Shape1->show();
    Shape2->show();
    // Redraws Shape2 in the new colour, plain or dark according to the check box.
    cbBodenlinieClick();
}

void TFormSettings::cbBodenlinieClick()
{
    settingsObjects().SettingsIni.WriteBool(SettingsKeys::Global::Section, SettingsKeys::Global::GoogleEarth_GroundtrackDunkel,
                                            cbBodenlinie->isChecked());
    const int32_t colour = settingsDialog().KmlTrackColor;
    // Example: colour (255, 128, 0) with the box ticked → (85, 42, 0). With the box unticked
    // Shape2 shows the track colour itself.
    setSwatch(Shape2, cbBodenlinie->isChecked() ? DarkGroundLineColor(colour) : colour);
}

void TFormSettings::paintLegend()
{
    const int width = Image1->width();
    QImage legend(Image1->size(), QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        // Each pixel column maps evenly onto 0…ColorLegend. Example: column 32 of 64 → index
        // ColorLegend/2, rounded.
        const int index = static_cast<int>(rtl::Round(double(x) * int(ColorLegend) / width));
        const QColor c = colourOf(TrackPointColor(index, ColorLegend));
        for (int y = 0; y < legend.height(); ++y)
            legend.setPixelColor(x, y, c);
    }
    Image1->setPixmap(QPixmap::fromImage(legend));
}

void TFormSettings::showColourScale(bool bySpeed)
{
    using namespace SettingsKeys;
    SettingsStore &ini = settingsObjects().SettingsIni;
    // Exactly one of the two flags ends true: SpeedFarbe for a speed scale, PolyFarbe for a height
    // scale.
    ini.WriteBool(Global::Section, bySpeed ? Global::GoogleEarth_PolyFarbe : Global::GoogleEarth_SpeedFarbe, false);
    ini.WriteBool(Global::Section, bySpeed ? Global::GoogleEarth_SpeedFarbe : Global::GoogleEarth_PolyFarbe, true);
    Shape1->hide();
    Image1->show();
    paintLegend();
}

void TFormSettings::bnPolyColorClick()
{
    showColourScale(false);
}

void TFormSettings::bnSpeedColorClick()
{
    showColourScale(true);
}

void TFormSettings::lbRegelnClick()
{
    // The rules page opens in the desktop's default browser.
    QDesktopServices::openUrl(QUrl(DhvRulesUrl()));
}

void TFormSettings::bnOKClick()
{
    // As the focus moving to the button would: the field being edited keeps
    // its value.
    storeFocusedControl();
    // The only place that sets SettingsOk. A dialog closed by its frame leaves it false, though
    // values already written to the store stay written.
    settingsDialog().SettingsOk = true;
    accept();
}

bool ShowSettings(const SelectionLists &lists)
{
    // Reset before each run, so an earlier OK cannot make this run report success.
    settingsDialog().SettingsOk = false;
    TFormSettings dialog(lists);
    if (const QMainWindow *main = MainWindow())
        dialog.move(main->frameGeometry().center() - QPoint(dialog.width() / 2, dialog.height() / 2));
    // FormShow comes after positioning and before execution; FormActivate then follows from the
    // first showEvent.
    dialog.FormShow();
    rtl::prompts().execDialog(dialog);
    return settingsDialog().SettingsOk;
}
