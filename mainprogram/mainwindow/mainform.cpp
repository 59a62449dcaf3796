/*
 * Builds and drives the program's main window. The constructor creates the labels, the map, the
 * side panels, the timers and the file dialog requests in code, builds the menus and registers the
 * window's own commands, then runs the creation step. The first show event runs FormShow once,
 * which translates the form and resets flight and map values before the FormShow hooks.
 * FormActivate reads the settings store into folders, geodata file names, score factors and menu
 * ticks, reloads the geodata layers, and on its first run applies the stored layout and opens a
 * command-line track. FormResize lays out the client area from mapState's MapAreaFraction, which
 * the split bar changes while it is dragged.
 */
#include "mainprogram/mainwindow/mainform.h"

#include "mainprogram/windowbase/handlerguard.h"
#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/windowbase/commandnames.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/mainformvalues.h"
#include "mainprogram/windowbase/handover.h"
#include "mainprogram/windowbase/registry.h"
#include "mainprogram/flight/settingskeys/eggishorn.h"
#include "mainprogram/flight/settingskeys/global.h"
#include "mainprogram/flight/settingskeys/hauptfenster.h"
#include "mainprogram/flight/settingskeys/hoehendaten.h"
#include "mainprogram/flight/settingskeys/hotspot.h"
#include "mainprogram/flight/settingskeys/landkarte.h"
#include "mainprogram/flight/settingskeys/luftraum.h"
#include "mainprogram/flight/settingskeys/olcsettings.h"
#include "mainprogram/flight/settingskeys/wegpunkte.h"
#include "mainprogram/flight/settingskeys/zeichnen.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/windowbase/formtranslation.h"
#include "mainprogram/mainwindow/aboutbox.h"
#include "mainprogram/geodata/airspaces.h"
#include "mainprogram/geodata/calibratedmap.h"
#include "mainprogram/map/cursors.h"
#include "mainprogram/geodata/elevationgrid.h"
#include "mainprogram/geodata/hotspotreader.h"
#include "mainprogram/mainwindow/mainmenu.h"
#include "mainprogram/map/mapstate.h"
#include "mainprogram/map/mapview.h"
#include "mainprogram/mainwindow/startpicture.h"
#include "mainprogram/mainwindow/startupprobes.h"
#include "mainprogram/mainwindow/textlinelist.h"
#include "mainprogram/map/timage.h"
#include "mainprogram/views/viewwindows.h"
#include "mainprogram/geodata/waypointreader.h"
#include "platform/desktop/application.h"
#include "platform/paths.h"
#include "platform/rtl.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTimer>

namespace {

using Translate::T;

constexpr int LabelLeft = 8;
// Tops of Label1 to Label7 in order. The last step is 18 instead of 24 because Label6, above
// Label7, uses the small font.
constexpr int LabelTops[] = {8, 32, 56, 80, 104, 128, 146};
constexpr int LargeLabelPixels = 15;
constexpr int SmallLabelPixels = 11;
// Top of the left panel, from which Wertung, ListBox1, the clock controls and the pilot controls
// are placed.
constexpr int PanelTop = 170;
// The map's position line at the top of the panel: the text list's rows and
// the text box begin below it.
constexpr int PositionLineHeight = 20;
constexpr QSize WertungSize(265, 330);
constexpr QSize PunktinfoSize(137, 92);
constexpr int FarbkeilHeight = 10;
constexpr int SplitWidth = 3;
constexpr int ASInfoWidth = 120;
constexpr int ProgressLabelWidth = 120;
// Timer1 is only configured in buildControls and starts stopped, as a new QTimer does.
// TimerAirspace is started there at once.
constexpr int Timer1IntervalMs = 300;
constexpr int TimerAirspaceIntervalMs = 100;
// Colour value 255 of the warnings: pure red.
const QColor WarningRed(255, 0, 0);

constexpr char InitText[] = "Initialisiere Programm";
constexpr char StartHint1[] = "Zum Start igc-Datei öffnen";
constexpr char StartHint2[] = "oder ein Gerät auslesen";
constexpr char NoDemText1[] = "Achtung: Keine Höhendaten gefunden";
constexpr char NoDemText2[] = "Entsprechende Funktionen blockiert";
constexpr char GalileoCaption[] = "Bräuniger Compeo/Competino, Flytec 6030/5030/5020";
constexpr char GalileoBlocked[] = "Bräuniger/Flytec blockiert, VALI-BRA.EXE fehlt";
// Appended to the window title when the ForceVali setting is off.
constexpr char ForceValiOffMark[] = "   ***ForceVali disabled***";
// The validation program of the Bräuniger and Flytec instruments, in the
// names it may have beside the program.
constexpr const char *ValiBraNames[] = {"Vali-Bra.Exe", "vali-bra"};

// Entries the activation enables; their design holds them disabled until
// the settings are read.
constexpr const char *DeviceEntries[] = {
    "GarminGPS", "Galileo", "Flytec6015", "MLR", "Renschler", "aircotec", "MTKlogger",
    "Digifly", "wintec201", "FlymasterB1", "NAVINminiHomer", "SkytraqVenus", "SyrideSysnavV31",
    "FlymasterSDSerie"};
// Track colour entries by the setting's value 1 .. 6.
constexpr const char *TrackColourEntries[] = {"Hoehe", "Groundspeed", "Vario", "Drehrichtung", "schwarz", "TrLr"};
// Links a map-over-relief menu entry to its settings key and to the raster operation that goes
// into MapReliefRop while that entry is ticked.
struct Combination {
    const char *Entry;
    const char *Key;
    uint32_t Rop;
};
// If several entries are ticked, FormActivate's loop leaves the Rop of the last ticked one in this
// order.
constexpr Combination Combinations[] = {
    {"KarteaufRelief1", SettingsKeys::Zeichnen::Beides1, RopSrcCopy},
    {"KarteORRelief1", SettingsKeys::Zeichnen::Beides2, RopSrcPaint},
    {"KarteXORRelief1", SettingsKeys::Zeichnen::Beides3, RopSrcInvert},
    {"KarteANDRelief1", SettingsKeys::Zeichnen::Beides4, RopSrcAnd},
    {"KarteANDReliefmerge1", SettingsKeys::Zeichnen::Beides5, RopMergePaint},
};

// The bar between the left panel and the map; dragging it moves the map's
// left edge.
class SplitBar : public QWidget {
public:
    // The callback gets the horizontal mouse movement in pixels since the last reported position.
    // It is positive when the bar is dragged to the right.
    SplitBar(QWidget *parent, std::function<void(int)> moved)
        : QWidget(parent)
        , m_moved(std::move(moved))
    {
        setCursor(Qt::SplitHCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *e) override { m_start = e->globalPosition().toPoint().x(); }
    // Reports only while the left button is held. The start is reset after each report, so each
    // call gets only the step since the previous one. For example, a press at x 400 and moves to
    // 403 and 405 report 3, then 2.
    void mouseMoveEvent(QMouseEvent *e) override
    {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        const int x = e->globalPosition().toPoint().x();
        if (x != m_start) {
            m_moved(x - m_start);
            m_start = x;
        }
    }

private:
    std::function<void(int)> m_moved;
    int m_start = 0;
};

// Draws the 24-pixel sign that ASVerlInfo shows: a red antialiased triangle with a white bar and
// dot on a transparent background.
QImage airspaceViolationSign()
{
    QImage img(24, 24, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 0, 0));
    p.drawPolygon(QPolygonF({{12, 1}, {23, 22}, {1, 22}}));
    p.setPen(QPen(Qt::white, 3));
    p.drawLine(12, 8, 12, 15);
    p.drawPoint(12, 19);
    return img;
}

// Paints the 32-pixel window icon in code on a filled pixmap.
QIcon programIcon()
{
    QPixmap pm(32, 32);
    pm.fill(QColor(40, 90, 170));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 220, 0));
    QPainterPath wing;
    wing.moveTo(3, 20);
    wing.quadTo(16, 6, 29, 20);
    wing.quadTo(16, 13, 3, 20);
    p.drawPath(wing);
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(16, 13, 16, 27);
    return QIcon(pm);
}

// Sets both the WindowText and the Text roles, so labels and text-editing widgets both take the
// colour.
void setFontColor(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::Text, color);
    w->setPalette(pal);
}

// A file named by a folder and a name from the settings, joined as they
// stand; settings written on Windows may spell its letter case otherwise.
bool settingsFileExists(const QString &folder, const QString &name)
{
    // An empty name counts as missing whatever the folder is. Otherwise the joined path is looked
    // up without regard to letter case.
    return !name.isEmpty() && rtl::FileExists(rtl::FindFileNoCase(folder + name));
}

} // namespace

// The title is the application's name only. A display name set beside it
// would be joined by the window system to every caption and file dialog
// title that does not end with it ("... Datei: a.igc — Volantrix_Comp_..."),
// and the captions name the program already; unset, the display name reads
// as the application name.
void SetApplicationTitle(const QString &title)
{
    QCoreApplication::setApplicationName(title);
}

// Rounds the map's share of the client width to thousandths. For example, 600 of 800 gives 750 +
// 0.5, which truncates to 750.
int MapAreaThousandths(int mapWidth, int clientWidth)
{
    // A zero or negative client width gives 0 instead of dividing by it.
    if (clientWidth <= 0)
        return 0;
    return static_cast<int>(rtl::Trunc(mapWidth * 1000.0 / clientWidth + 0.5));
}

// Null when no main window is registered, or when the registered one is not a TMainForm.
TMainForm *MainForm()
{
    return dynamic_cast<TMainForm *>(MainWindow());
}

// Null while no main form exists; otherwise whatever the form's Entry gives for the name.
QAction *MainMenuEntry(const char *name)
{
    TMainForm *f = MainForm();
    return f ? f->Entry(QLatin1String(name)) : nullptr;
}

// False both for an unticked entry and for a name that yields no action.
bool MainMenuTicked(const char *name)
{
    const QAction *a = MainMenuEntry(name);
    return a && a->isChecked();
}

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    // Registered as the main window first, so MainForm() already finds this form during the build
    // steps and FormCreate.
    SetMainWindow(this);
    // Controls come before menus and commands, and FormCreate at the end uses Karte and the labels
    // built here.
    buildControls();
    buildMenus();
    registerOwnCommands();
    // Adds the menu bar's preferred height, so the area below the bar starts at the client design
    // size.
    resize(MainClientWidth, MainClientHeight + MainMenu->sizeHint().height());
    // Each change in the registered show routines re-evaluates which window entries are enabled.
    setShowRoutineListener([this] { RefreshWindowEntries(); });
    setDownloadReceiver([this](const QString &fileName) { m_handedOverFile = fileName; });
    FormCreate();
}

TMainForm::~TMainForm()
{
    // Both listeners capture this form, so they are cleared before it is destroyed.
    setShowRoutineListener({});
    setDownloadReceiver({});
    // Removes exactly the names recorded by registerOwnCommands.
    for (const QString &name : std::as_const(m_ownCommands))
        unregisterCommand(name);
    // The global pointer is cleared only if it still names this form, so a window registered later
    // is left in place.
    if (MainWindow() == this)
        SetMainWindow(nullptr);
}

QLabel *TMainForm::LabelN(int n) const
{
    // Slot 0 is a placeholder, so n maps straight onto Label1 to Label7; any n outside 1..7 gives
    // null.
    const QLabel *const labels[] = {nullptr, Label1, Label2, Label3, Label4, Label5, Label6, Label7};
    return (n >= 1 && n <= 7) ? const_cast<QLabel *>(labels[n]) : nullptr;
}

void TMainForm::buildControls()
{
    setMinimumSize(MainMinWidth, MainMinHeight);
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    Client->setFont(QFont(QStringLiteral("MS Sans Serif")));
    Client->setAutoFillBackground(true);
    setCentralWidget(Client);

    // Sets the object name and returns the same widget, so creating, naming and casting fit in one
    // expression.
    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };

    QLabel **labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7};
    // Labels 1 to 5 get the large pixel size and 6 and 7 the small one. Each is its font's height
    // plus 2 pixels tall, and 260 wide until FormResize sets the width.
    for (int i = 0; i < 7; ++i) {
        auto *l = new QLabel(Client);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        QFont f = Client->font();
        f.setBold(true);
        f.setPixelSize(i < 5 ? LargeLabelPixels : SmallLabelPixels);
        l->setFont(f);
        l->setAutoFillBackground(true);
        // The labels carry a font of their own: the window's red does not reach them.
        setFontColor(l, QApplication::palette().color(QPalette::WindowText));
        l->move(LabelLeft, LabelTops[i]);
        l->resize(260, QFontMetrics(f).height() + 2);
        *labels[i] = l;
    }

    // Karte is created as a MapView and then used through its TImage base.
    Karte = static_cast<TImage *>(named(new MapView(Client), "Karte"));
    Karte->setStretch(true);
    // Design size only; FormResize gives the map its real place and size.
    Karte->resize(MapDesignSize, MapDesignSize);

    Wertung = static_cast<TImage *>(named(new TImage(Client), "Wertung"));
    Wertung->setGeometry(QRect(QPoint(LabelLeft, PanelTop), WertungSize));
    Punktinfo = static_cast<TImage *>(named(new TImage(Client), "Punktinfo"));
    Punktinfo->resize(PunktinfoSize);
    Punktinfo->setAttribute(Qt::WA_TranslucentBackground);
    Punktinfo->hide();
    Farbkeil = static_cast<TImage *>(named(new TImage(Client), "Farbkeil"));
    Farbkeil->resize(MapDesignSize, FarbkeilHeight);
    Farbkeil->hide();
    ASInfo = static_cast<TImage *>(named(new TImage(Client), "ASInfo"));
    ASInfo->hide();
    ASVerlInfo = static_cast<TImage *>(named(new TImage(Client), "ASVerlInfo"));
    ASVerlInfo->setPicture(airspaceViolationSign());
    // The violation panel takes exactly the size of the sign drawn for it.
    ASVerlInfo->resize(ASVerlInfo->Picture().size());
    ASVerlInfo->hide();

    LabelProgress = static_cast<QLabel *>(named(new QLabel(Client), "LabelProgress"));
    LabelProgress->hide();
    // Lets eventFilter refit the progress line whenever a child of the client area asks for a new
    // layout, for example LabelProgress after a text change.
    Client->installEventFilter(this);
    ProgressBar1 = static_cast<QProgressBar *>(named(new QProgressBar(Client), "ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    // Each drag step goes to moveSplitter as a pixel difference.
    Split = named(new SplitBar(Client, [this](int dx) { moveSplitter(dx); }), "Split");
    Split->resize(SplitWidth, MapDesignSize);

    ListBox1 = static_cast<TextLineList *>(named(new TextLineList(Client), "ListBox1"));
    ListBox1->move(LabelLeft, PanelTop);
    // The rows begin below the map's position line, which shares the top of
    // the panel with the list (as with RichEdit1 below it).
    ListBox1->setTopStrip(PositionLineHeight);
    ListBox1->hide();
    RichEdit1 = static_cast<QTextEdit *>(named(new QTextEdit(Client), "RichEdit1"));
    RichEdit1->hide();
    CheckListBoxTrk = static_cast<QListWidget *>(named(new QListWidget(Client), "CheckListBoxTrk"));
    CheckListBoxTrk->hide();

    DateTimePicker1 = static_cast<QTimeEdit *>(named(new QTimeEdit(Client), "DateTimePicker1"));
    DateTimePicker1->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    DateTimePicker1->setGeometry(LabelLeft, PanelTop - 4, 90, 22);
    DateTimePicker1->hide();
    rbClkVor = static_cast<QRadioButton *>(named(new QRadioButton(QStringLiteral("Barozeit geht nach"), Client), "rbClkVor"));
    rbClkVor->setGeometry(110, PanelTop - 8, 160, 18);
    // The first of the two clock radio buttons starts as the selected choice.
    rbClkVor->setChecked(true);
    rbClkVor->hide();
    rbClkNach = static_cast<QRadioButton *>(named(new QRadioButton(QStringLiteral("Barozeit geht vor"), Client), "rbClkNach"));
    rbClkNach->setGeometry(110, PanelTop + 8, 160, 18);
    rbClkNach->hide();

    ComboBoxPilots = static_cast<QComboBox *>(named(new QComboBox(Client), "ComboBoxPilots"));
    // The pilot controls sit below the area reserved for Wertung, with a gap of 8 pixels.
    ComboBoxPilots->setGeometry(LabelLeft, PanelTop + WertungSize.height() + 8, 180, 22);
    ComboBoxPilots->hide();
    bnExpPilRace = static_cast<QPushButton *>(
        named(new QPushButton(QStringLiteral("=> Race"), Client), "bnExpPilRace"));
    bnExpPilRace->setGeometry(LabelLeft, PanelTop + WertungSize.height() + 36, 180, 24);
    // The button runs the registered command of the same name, wrapped by guarded.
    connect(bnExpPilRace, &QPushButton::clicked, this, guarded([] { runCommand(QStringLiteral("bnExpPilRace")); }));
    bnExpPilRace->hide();
    bnNextPilot = static_cast<QPushButton *>(named(new QPushButton(QStringLiteral("neuer Pilot"), Client), "bnNextPilot"));
    bnNextPilot->setGeometry(LabelLeft + 188, PanelTop + WertungSize.height() + 36, 80, 24);
    bnNextPilot->hide();
    // This button runs the program reset command.
    connect(bnNextPilot, &QPushButton::clicked, this, guarded([] { runCommand(MainCommands::Programmzurcksetzen1Click); }));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(Timer1IntervalMs);
    connect(Timer1, &QTimer::timeout, this, guarded([] { runCommand(MainCommands::Timer1Timer); }));
    TimerAirspace = new QTimer(this);
    TimerAirspace->setObjectName(QStringLiteral("TimerAirspace"));
    TimerAirspace->setInterval(TimerAirspaceIntervalMs);
    // TimerAirspace fires every 100 ms from construction on and runs its command each time.
    connect(TimerAirspace, &QTimer::timeout, this, guarded([] { runCommand(MainCommands::TimerAirspaceTimer); }));
    TimerAirspace->start();

    // File dialogs; the Parts that use the others give them their filters.
    rtl::FileDialogRequest d1;
    d1.title = QStringLiteral("Öffnen einer igc-Datei");
    d1.filter = QStringLiteral("IGC-File (*.igc)|*.IGC|Comma separated value file (*.csv)|*.CSV|GPX-File (*.gpx)|*.GPX");
    rtl::FileDialogRequest d2;
    d2.title = QStringLiteral("Öffnen einer Datei mit Barograf Daten");
    d2.filter = QStringLiteral("PC-Graph für DOS Datei (Bräuniger) (*.cmp)|*.CMP|Flychart Datei (Flytec) (*.fcm)|*.FCM");
    rtl::FileDialogRequest d5;
    d5.title = QStringLiteral("Laden neuer Einstellungen");
    d5.fileName = QStringLiteral("*.vtx");
    d5.filter = QStringLiteral("Einstellungen von Volantrix (*.vtx)|*.vtx");
    m_dialogs.insert(QStringLiteral("OpenDialog1"), d1);
    m_dialogs.insert(QStringLiteral("OpenDialog2"), d2);
    m_dialogs.insert(QStringLiteral("OpenDialog5"), d5);
    // Every named dialog gets an entry, so FileDialog returns a request for each of these names,
    // even if it is still empty.
    for (const char *name : {"OpenDialog3", "OpenDialog4", "SaveDialog1", "SaveDialog2", "SaveDialog3",
                             "SaveDialogCSV", "SaveDialogWPT", "OpenPictureDialog1"})
        m_dialogs.insert(QLatin1String(name), rtl::FileDialogRequest{});
}

void TMainForm::buildMenus()
{
    // Each menu entry's command is run by name through the command registry.
    BuiltMenus built = BuildMenus(this, [](const QString &command) { runCommand(command); });
    MainMenu = built.MainMenu;
    PopupMenu1 = built.PopupMenu1;
    setMenuBar(MainMenu);
    m_menus = built.Entries;
    // Each window entry gets a one-action group with no exclusion, used as a gate: disabling the
    // group disables the entry whatever the entry's own setting is.
    for (const WindowCommandDesign &w : WindowCommandTable()) {
        auto *gate = new QActionGroup(this);
        gate->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
        gate->addAction(m_menus.value(QLatin1String(w.Entry)));
        m_windowGates.insert(QLatin1String(w.Entry), gate);
    }
    // The first gating sees only the show routines registered so far; the listener from the
    // constructor updates it later.
    RefreshWindowEntries();
}

void TMainForm::registerOwnCommands()
{
    // Every name registered here is also recorded, so the destructor can unregister exactly these.
    auto own = [this](const QString &name, CommandHandler handler) {
        registerCommand(name, std::move(handler));
        m_ownCommands << name;
    };
    own(QLatin1String(MainCommands::oeffnen1Click), [this] { oeffnen1Click(); });
    // The two validation commands receive their own menu action as an argument.
    own(QLatin1String(MainCommands::PruefeVALI1Click), [this] { PruefeVALI1Click(Entry(QStringLiteral("PruefeVALI1"))); });
    own(QLatin1String(MainCommands::PruefeVALIonline1Click),
        [this] { PruefeVALIonline1Click(Entry(QStringLiteral("PruefeVALIonline1"))); });
    own(QLatin1String(MainCommands::Programmzurcksetzen1Click), [this] { Programmzurcksetzen1Click(); });
    own(QStringLiteral("Beenden"), [this] { BeendenClick(); });
    own(QStringLiteral("SaveAndExit"), [this] { SaveAndExitClick(); });
    own(QStringLiteral("Benutzerwechseln1"), [this] { Benutzerwechseln1Click(); });
    own(QStringLiteral("Hilfe1"), [this] { Hilfe1Click(); });
    for (const WindowCommandDesign &w : WindowCommandTable()) {
        const QString entry = QLatin1String(w.Entry);
        // The entry's name is captured by value, so each command opens the window named by its own
        // entry.
        own(entry, [this, entry] { OpenWindowCommand(entry); });
    }
}

void TMainForm::RefreshWindowEntries()
{
    // An entry is usable only while a show routine is registered under its design's ShowRoutine
    // name.
    for (const WindowCommandDesign &w : WindowCommandTable())
        if (QActionGroup *gate = m_windowGates.value(QLatin1String(w.Entry)))
            gate->setEnabled(hasShowRoutine(QLatin1String(w.ShowRoutine)));
}

// An unknown name gives a default request. A title translated in FormShow replaces the design
// title; before FormShow, and for dialogs not translated there, the design title stays.
rtl::FileDialogRequest TMainForm::FileDialog(const QString &name) const
{
    rtl::FileDialogRequest r = m_dialogs.value(name);
    if (m_dialogTitles.contains(name))
        r.title = m_dialogTitles.value(name);
    return r;
}

void TMainForm::setBackground(QWidget *w, const QColor &color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, color);
    w->setPalette(pal);
    // Auto-fill is what makes the Window colour actually paint behind the widget.
    w->setAutoFillBackground(true);
}

void TMainForm::setLabelsBackground(const QColor &color)
{
    for (int i = 1; i <= 7; ++i)
        setBackground(LabelN(i), color);
}

// ---------------------------------------------------------------- creation

void TMainForm::FormCreate()
{
    MainFormValues &v = mainFormValues();
    // Cleared so the next FormActivate runs its first-activation steps: centring, layout, the
    // command-line track and the folder record.
    v.FirstActivationDone = false;

    v.ProgramVersion = ProgramVersionText(ProgramFileVersion());
    v.ProgramVersionShort = VersionShortText(v.ProgramVersion);
    SetApplicationTitle(QLatin1String(ApplicationTitleBase) + v.ProgramVersion);

    aboutBoxState().ConnectorVersion = ConnectorVersionText();

    // The map starts out showing a picture drawn from the two version texts.
    Karte->setPicture(DrawStartPicture(v.ProgramVersionShort, v.ProgramVersion));
    translation().LanguageSection2 = QLatin1String(ProgramTextSection2);

    // Lays out the controls at the size set in the constructor, before the window is ever shown.
    FormResize();
    for (int i = 1; i <= 7; ++i)
        LabelN(i)->clear();

    LoadDirectionCursors();
    mapState().IgnoreNextMapMouseDown = false;

    LoadLanguageFile();
    translation().LanguageSection = QLatin1String(ProgramTextSection);
    if (LanguageFileVersionDiffers(v.ProgramVersionShort)) {
        // Asked in English: the user may not read the language the file is for.
        const rtl::Button answer = rtl::prompts().ask(
            {QStringLiteral("Your language file does not correspond to ") + ApplicationTitle()
                 + QStringLiteral(".\nLanguage file version is: ") + translation().LanguageFileVersion
                 + QStringLiteral("   Use anyway?"),
             {}, rtl::MessageKind::Confirmation, rtl::Yes | rtl::No | rtl::Abort, rtl::NoButton});
        // No keeps running without the language file's section. Abort, or any answer other than
        // Yes, sets m_terminated and returns early, which skips the icon and the probes below.
        if (answer == rtl::No) {
            translation().LanguageSection.clear();
        } else if (answer != rtl::Yes) {
            m_terminated = true;
            return;
        }
    }
    // Without a language file in use the program speaks German, and so do
    // Qt's own dialogs.
    rtl::UseGermanQtTexts(!translation().TranslationOn || translation().LanguageSection.isEmpty());

    setWindowIcon(programIcon());
    QApplication::setWindowIcon(windowIcon());
    // The result of the OpenGL probe is stored in Direct3DAvailable.
    v.Direct3DAvailable = ProbeOpenGL();
    // The walking speed limit is stored divided by the earth radius, not as a plain speed.
    competitionState().WalkSpeedLimit = WalkSpeedKmPerDay / EarthRadiusKm;
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // FormShow runs only at the first show event; later show events only reach QMainWindow.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

// ---------------------------------------------------------------- show

void TMainForm::FormShow()
{
    MainFormValues &v = mainFormValues();
    LoadedFlight &flight = loadedFlight();
    MapState &map = mapState();

    flight.TdsIndex = 0;
    rtl::UseDotDecimalSeparator();
    v.FormColor = QApplication::palette().color(QPalette::Button);
    v.DimColor = QApplication::palette().color(QPalette::Dark);

    // Translation runs before the title and the dialog titles below, which call T themselves.
    TranslateForm(translation().LanguageSection, this);
    setWindowTitle(ApplicationTitle());
    ListBox1->setFont(QFont(QStringLiteral("Courier New")));

    setBackground(Client, v.FormColor);
    setLabelsBackground(v.FormColor);
    {
        QFont f = Client->font();
        f.setBold(true);
        Client->setFont(f);
        // The client area gets bold red text; the labels carry their own fonts and colours and are
        // not affected.
        setFontColor(Client, Qt::red);
    }

    flight.LongGapFound = false;
    DateTimePicker1->hide();
    rbClkVor->hide();
    rbClkNach->hide();
    // Labels 1 and 2 show status in blue; the other labels keep the palette colour set in
    // buildControls.
    setFontColor(Label1, Qt::blue);
    setFontColor(Label2, Qt::blue);

    Label1->setText(T(QString::fromUtf8(InitText)));
    for (int i = 2; i <= 7; ++i)
        LabelN(i)->clear();
    // Repaints at once, so the initialisation text is visible before the remaining steps run.
    repaint();

    map.MapDrawn = false;
    map.ZoomAllPending = true;
    flight.PressureAltMax = 0;
    v.PressureSensorHeader.clear();
    flight.InvalidFixCount = 0;
    flight.TrackPointCount = 0;
    // Flight and map counters are reset before the FormShow hooks, so the hooks start from that
    // state.
    runHooks(MainHooks::FormShow);

    map.VarioLegendText = T(QStringLiteral("Vario"));
    map.GroundspeedLegendText = T(QStringLiteral("Groundspeed"));

    // Only these eight dialogs get translated titles; the CSV, waypoint and picture dialogs keep
    // the title set on their request.
    for (const char *name : {"OpenDialog1", "OpenDialog2", "OpenDialog3", "OpenDialog4", "OpenDialog5",
                             "SaveDialog1", "SaveDialog2", "SaveDialog3"})
        m_dialogTitles.insert(QLatin1String(name), T(m_dialogs.value(QLatin1String(name)).title));

    v.ConnectorPresent = ConnectorLoadable();
    // Without the connector, the WettkampfMenu and Taskwertung1 entries are hidden.
    if (!v.ConnectorPresent) {
        Entry(QStringLiteral("WettkampfMenu"))->setVisible(false);
        Entry(QStringLiteral("Taskwertung1"))->setVisible(false);
    }
    RefreshWindowEntries();
}

// ---------------------------------------------------------------- activation

void TMainForm::FormActivate()
{
    using namespace SettingsKeys;
    MainFormValues &v = mainFormValues();
    MapState &map = mapState();
    LoadedFlight &flight = loadedFlight();

    // 1. The airspace information panel holds three lines of the window font.
    ASInfo->resize(ASInfoWidth, 3 * QFontInfo(Client->font()).pixelSize() + 10);

    // 2. - 4. Settings object and folders.
    settingsObjects().MainSettingsIni = SettingsStore{};
    SettingsStore &ini = settingsObjects().MainSettingsIni;
    v.DocumentsFolder = rtl::DocumentsFolder();
    v.TempFolder = ini.ReadString(Global::Section, Global::TemporaryFilesFolder, QString());
    // An empty stored temporary folder is replaced by the system's, and written back so later
    // reads find it.
    if (v.TempFolder.isEmpty()) {
        v.TempFolder = rtl::TempFolder();
        ini.WriteString(Global::Section, Global::TemporaryFilesFolder, v.TempFolder);
    }

    // 5. The first activation centres the window, made as wide as its menu
    // bar where the screen allows, so that no menu hides behind the bar's
    // overflow button (a stored width still wins, step 20).
    if (!v.FirstActivationDone) {
        // Falls back to a 1024x768 rectangle when the window has no screen.
        const QRect screenRect = screen() ? screen()->geometry() : QRect(0, 0, 1024, 768);
        // The frame's extra width is subtracted from the available width, so the widened outer
        // window still fits on the screen.
        const int frameWidth = frameGeometry().width() - width();
        const int room = (screen() ? screen()->availableGeometry().width() : screenRect.width()) - frameWidth;
        const int menus = MainMenu->sizeHint().width();
        // Only ever widens the window. For example, width 800 with menus at 950 and room for 1900
        // gives 950; with room for 900 it gives max(800, 900) = 900.
        if (width() < menus)
            resize(std::max(width(), std::min(menus, room)), height());
        const QRect frame = frameGeometry();
        // Centred on the full screen rectangle, clamped at 0, so a window larger than the screen
        // starts at the top-left corner.
        move(std::max(0, (screenRect.width() - frame.width()) / 2), std::max(0, (screenRect.height() - frame.height()) / 2));
    }

    // 6. - 8.
    runCommand(MainCommands::optText);
    Label4->clear();
    // Each name in DeviceEntries must be a menu entry, because the result is used without a null
    // check.
    for (const char *name : DeviceEntries)
        Entry(QLatin1String(name))->setEnabled(true);

    // 9. - 11. Geodata files, minimum distance, airspace precision, Eggishorn radius.
    MapCalibration &mapFile = mapCalibration();
    DemData &dem = demData();
    AirspaceData &air = airspaceData();
    WaypointData &wpt = waypointData();
    HotspotData &hot = hotspotData();
    mapFile.MapFilePath = ini.ReadString(Landkarte::Section, Landkarte::Pfad, QString());
    mapFile.MapFileName = ini.ReadString(Landkarte::Section, Landkarte::Datei, QString());
    // The Map entry is enabled only when the configured map file is found in some letter case.
    Entry(QStringLiteral("Map"))->setEnabled(settingsFileExists(mapFile.MapFilePath, mapFile.MapFileName));
    dem.DemFilePath = ini.ReadString(Hoehendaten::Section, Hoehendaten::Pfad, QString());
    // The DEM file name falls back to a default-constructed DemData's name.
    dem.DemFileName = ini.ReadString(Hoehendaten::Section, Hoehendaten::Datei, DemData{}.DemFileName);
    air.AirspaceFilePath = ini.ReadString(Luftraum::Section, Luftraum::Pfad, QString());
    air.AirspaceFileName = ini.ReadString(Luftraum::Section, Luftraum::Datei, QString());
    wpt.WptFilePath = ini.ReadString(Wegpunkte::Section, Wegpunkte::Pfad, QString());
    wpt.WptFileName = ini.ReadString(Wegpunkte::Section, Wegpunkte::Datei, QString());
    hot.HotspotFilePath = ini.ReadString(Hotspot::Section, Hotspot::Pfad, QString());
    hot.HotspotFileName = ini.ReadString(Hotspot::Section, Hotspot::Datei, QString());
    flight.MinDistanceKm = ini.ReadInteger(Global::Section, Global::Mindeststrecke, 15);
    air.AirspacePrecision = ini.ReadInteger(Global::Section, Global::LuftraumPraezision, 1);
    CompetitionState &competition = competitionState();
    // The stored integer is a thousandth of the radius. The default 400 gives 0.4, written back as
    // trunc(400 + 0.5) = 400.
    competition.EggishornRadiusKm = ini.ReadInteger(Eggishorn::Section, Eggishorn::Radius, 400) / 1000.0;
    ini.WriteInteger(Eggishorn::Section, Eggishorn::Radius,
                     static_cast<int>(rtl::Trunc(competition.EggishornRadiusKm * 1000 + 0.5)));
    // The DEM and map names and paths are written back, so defaults read above become stored
    // settings.
    ini.WriteString(Hoehendaten::Section, Hoehendaten::Pfad, dem.DemFilePath);
    ini.WriteString(Hoehendaten::Section, Hoehendaten::Datei, dem.DemFileName);
    ini.WriteString(Landkarte::Section, Landkarte::Pfad, mapFile.MapFilePath);
    ini.WriteString(Landkarte::Section, Landkarte::Datei, mapFile.MapFileName);

    // 12.
    Entry(QStringLiteral("Exportcsv1"))->setVisible(ini.ReadBool(Global::Section, Global::ExportCSV, false));

    // 13. Score factors: a stored text that is no number gives the factor's
    // default, and the rest of the activation still runs.
    struct Factor {
        const char *Key;
        const char *Default;
        double *Target;
    };
    for (const Factor &f : {Factor{OLCsettings::Faktor_FS, "1.5", &v.FactorFree},
                            Factor{OLCsettings::Faktor_Dreieck, "1.75", &v.FactorTriangle},
                            Factor{OLCsettings::Faktor_FAI, "2.0", &v.FactorFai}}) {
        const QString text = ini.ReadString(OLCsettings::Section, f.Key, QLatin1String(f.Default));
        double value = 0;
        if (!rtl::TryStrToFloat(text, value))
            value = rtl::StrToFloat(QLatin1String(f.Default));
        *f.Target = value;
        // Written back with two decimals, so a stored text that is not a number is replaced, for
        // example by 1.75 for the triangle factor.
        ini.WriteString(OLCsettings::Section, f.Key, rtl::FloatToStrFixed(value, 2));
    }

    // 14. - 15.
    Entry(QStringLiteral("ffen1"))->setEnabled(true);
    Entry(QStringLiteral("VolLogger"))->setEnabled(true);
    flight.SigningAllowed = true;
    flight.AutoStartPoint = 1;
    Entry(QStringLiteral("AuswertungUL2003Beilrode1"))->setVisible(ini.ReadBool(Global::Section, Global::ULBeilrode, false));
    geodesy().UseWgs84Ellipsoid = ini.ReadBool(Global::Section, Global::WGS84Ellipsoid, false);

    // 16. Track colour.
    map.TrackColorSetting = ini.ReadInteger(Zeichnen::Section, Zeichnen::Trackfarbmodell, 1);
    applyTrackColourTicks(map.TrackColorSetting);

    // 17. - 18. Drawing switches and the map-over-relief combination.
    Entry(QStringLiteral("Map"))->setChecked(ini.ReadBool(Zeichnen::Section, Zeichnen::Karte, false));
    Entry(QStringLiteral("Gelaende"))->setChecked(ini.ReadBool(Zeichnen::Section, Zeichnen::Relief, false));
    for (const Combination &c : Combinations)
        Entry(QLatin1String(c.Entry))->setChecked(ini.ReadBool(Zeichnen::Section, c.Key, false));
    Entry(QStringLiteral("Luftraeume1"))->setChecked(ini.ReadBool(Zeichnen::Section, Zeichnen::AirSpace, true));
    Entry(QStringLiteral("LuftraumInfo1"))->setChecked(ini.ReadBool(Zeichnen::Section, Zeichnen::AirspaceInfo, true));
    // MarkiertenLuftraum1 is shown only while both LuftraumInfo1 and Luftraeume1 are ticked.
    Entry(QStringLiteral("MarkiertenLuftraum1"))
        ->setVisible(Entry(QStringLiteral("LuftraumInfo1"))->isChecked() && Entry(QStringLiteral("Luftraeume1"))->isChecked());
    // Runs after all ticks are restored. If no combination is ticked, MapReliefRop keeps whatever
    // value it had.
    for (const Combination &c : Combinations)
        if (Entry(QLatin1String(c.Entry))->isChecked())
            map.MapReliefRop = c.Rop;

    // 19. Geodata layers.
    reloadGeodata();

    // 20. Window layout of the first activation.
    if (!v.FirstActivationDone)
        applyFirstActivationLayout();

    // 21.
    if (ini.ReadString(Global::Section, Global::PilotNN, QString()).isEmpty())
        rtl::ShowMessage(T(QStringLiteral("Bitte geben Sie zunächst Ihre perönlichen Daten ein")) + QStringLiteral("\n=> ")
                         + T(QStringLiteral("Optionen")) + QStringLiteral("   => ") + T(QStringLiteral("Einstellungen")));

    // 22. - 23. The folder of the validation programs is the current folder at
    // the first activation for the whole run: a "Programmverzeichnis" taken
    // from an imported settings file never redirects where they are run from.
    // The command-line track is already judged there, under the stored
    // validity demand.
    v.ForceVali = ini.ReadBool(Global::Section, Global::ForceVali, true);
    if (!v.FirstActivationDone) {
        v.ProgramFolder = rtl::CurrentDir();
        if (!v.CommandLineTrack.isEmpty()) {
            // StartupTrackOpen is true only for the length of the open command.
            v.StartupTrackOpen = true;
            runCommand(MainCommands::oeffnen1Click);
            v.StartupTrackOpen = false;
        }
        // The current folder is stored only after a command-line track has been opened.
        ini.WriteString(Global::Section, Global::Programmverzeichnis, v.ProgramFolder);
        // Set last, so the layout, the track opening and the folder record run only once per form.
        v.FirstActivationDone = true;
    }

    // 24. Validation programs.
    QAction *galileo = Entry(QStringLiteral("Galileo"));
    if (v.ForceVali) {
        bool valiBraThere = false;
        for (const char *name : ValiBraNames)
            valiBraThere = valiBraThere || !rtl::FindInFolderNoCase(v.ProgramFolder, QLatin1String(name)).isEmpty();
        // Step 8 has just enabled this entry, so without the validation program it is disabled and
        // gets the blocked caption.
        if (galileo->isEnabled() && !valiBraThere) {
            galileo->setEnabled(false);
            galileo->setText(T(QString::fromUtf8(GalileoBlocked)));
        } else {
            galileo->setText(T(QString::fromUtf8(GalileoCaption)));
        }
    } else {
        setWindowTitle(windowTitle() + QString::fromUtf8(ForceValiOffMark));
        galileo->setText(T(QString::fromUtf8(GalileoCaption)));
    }
    RefreshWindowEntries();
}

void TMainForm::applyTrackColourTicks(int setting)
{
    // All six are cleared first, so at most one stays ticked.
    for (const char *name : TrackColourEntries)
        Entry(QLatin1String(name))->setChecked(false);
    // For example, setting 3 ticks Vario; any value outside 1..6 leaves every entry unticked.
    if (setting >= 1 && setting <= static_cast<int>(std::size(TrackColourEntries)))
        Entry(QLatin1String(TrackColourEntries[setting - 1]))->setChecked(true);
}

void TMainForm::reloadGeodata()
{
    const AirspaceData &air = airspaceData();
    const WaypointData &wpt = waypointData();
    const HotspotData &hot = hotspotData();
    if (settingsFileExists(air.AirspaceFilePath, air.AirspaceFileName))
        runCommand(MainCommands::AirInit);
    // Changes of the waypoint list not yet saved outlive a reset.
    if (settingsFileExists(wpt.WptFilePath, wpt.WptFileName)) {
        if (!wpt.Unsaved)
            runCommand(MainCommands::WptInit);
    } else
        Entry(QStringLiteral("WegpunkteMenu"))->setEnabled(false);
    if (settingsFileExists(hot.HotspotFilePath, hot.HotspotFileName))
        runCommand(MainCommands::HotspotInit);
    // Loads the elevation model or shows the warning; LandkarteInit then runs whether or not a map
    // file exists.
    loadElevationModel();
    runCommand(MainCommands::LandkarteInit);
}

void TMainForm::loadElevationModel()
{
    // The configured file, or a header and a grid of its base name as the
    // tile merger writes them, in whatever letter case.
    if (DemFilesPresent(demData())) {
        runCommand(MainCommands::DEMinit);
        return;
    }
    for (QLabel *l : {Label3, Label4}) {
        // Labels 3 and 4 turn red and are shown with the warning. MapReliefRop keeps the value
        // FormActivate chose, though no combination stays ticked.
        setBackground(l, WarningRed);
        l->show();
    }
    Label3->setText(T(QString::fromUtf8(NoDemText1)));
    Label4->setText(T(QString::fromUtf8(NoDemText2)));
    QAction *relief = Entry(QStringLiteral("Gelaende"));
    relief->setEnabled(false);
    relief->setChecked(false);
    for (const Combination &c : Combinations)
        Entry(QLatin1String(c.Entry))->setChecked(false);
}

void TMainForm::applyFirstActivationLayout()
{
    using namespace SettingsKeys;
    SettingsStore &ini = settingsObjects().MainSettingsIni;
    MapState &map = mapState();
    const int stored = ini.ReadInteger(Hauptfenster::Section, Hauptfenster::Kartenbereich, 0);
    // A stored 0 means unset and gives DefaultMapAreaFraction; for example, a stored 650 gives
    // 0.65.
    map.MapAreaFraction = stored == 0 ? DefaultMapAreaFraction : stored / 1000.0;

    // -1 marks a missing value; each missing coordinate or size keeps the window's current one.
    const int left = ini.ReadInteger(Hauptfenster::Section, Hauptfenster::Links, -1);
    const int top = ini.ReadInteger(Hauptfenster::Section, Hauptfenster::Oben, -1);
    const int width = ini.ReadInteger(Hauptfenster::Section, Hauptfenster::Breite, -1);
    const int height = ini.ReadInteger(Hauptfenster::Section, Hauptfenster::Hoehe, -1);
    // The stored size is the window's outer size, as its position is.
    const QSize frameExtra = frameGeometry().size() - size();
    move(left >= 0 ? left : x(), top >= 0 ? top : y());
    // For example, a stored width of 1200 with 16 pixels of frame gives an inner width of 1184.
    resize(width >= 0 ? width - frameExtra.width() : this->width(), height >= 0 ? height - frameExtra.height() : this->height());

    Label1->setText(T(QString::fromUtf8(StartHint1)));
    Label2->setText(T(QString::fromUtf8(StartHint2)));
    // Only the maximized bit is set or cleared; other window state bits are kept.
    if (ini.ReadBool(Hauptfenster::Section, Hauptfenster::Maximized, false))
        setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowMaximized);
    else
        setWindowState(windowState() & ~Qt::WindowMaximized);
    // Lays out again after the resize and maximize, so the map follows the MapAreaFraction read
    // above.
    FormResize();
    repaint();
}

// ---------------------------------------------------------------- layout

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::FormResize()
{
    // Returns early while Client has not yet been created.
    if (!Client)
        return;
    const int cw = Client->width();
    const int ch = Client->height();
    const MapState &map = mapState();
    // For example, a client width of 1000 and a fraction of 0.65 give 650.5, which truncates to
    // 650, so the map spans x 350 to 999 at full height.
    const int mapWidth = std::clamp(static_cast<int>(rtl::Trunc(cw * map.MapAreaFraction + 0.5)), 0, cw);
    Karte->setGeometry(cw - mapWidth, 0, mapWidth, ch);
    // The bar leaves a one-pixel gap before the map; in that example it covers x 346 to 348.
    Split->setGeometry(cw - mapWidth - SplitWidth - 1, 0, SplitWidth, ch);
    // The track check list covers exactly the map's rectangle.
    CheckListBoxTrk->setGeometry(Karte->geometry());
    // Punktinfo sits 10 pixels in from the map's bottom-right corner.
    Punktinfo->move(Karte->x() + mapWidth - Punktinfo->width() - 10, ch - Punktinfo->height() - 10);

    // Labels take the panel width less 16, and never less than 0.
    const int leftWidth = std::max(0, cw - mapWidth - 16);
    for (int i = 1; i <= 7; ++i)
        LabelN(i)->resize(leftWidth, LabelN(i)->height());
    // Runs before Farbkeil is placed, because Farbkeil takes its top from the progress bar.
    fitProgressLine();
    // Farbkeil's top is 2 pixels above the bar's top, and its right edge ends 8 pixels before the
    // map.
    Farbkeil->setGeometry(Farbkeil->x(), ProgressBar1->y() - 2, std::max(0, cw - Farbkeil->x() - mapWidth - 8),
                          Farbkeil->height());
    // ListBox1 is at most 500 wide, with a margin equal to its x on both sides of the panel; its
    // height leaves 20 pixels at the bottom.
    ListBox1->resize(std::min(500, cw - mapWidth - 2 * ListBox1->x()), std::max(0, ch - ListBox1->y() - 20));
    Wertung->resize(std::min(WertungSize.width(), cw - mapWidth - 16), Wertung->height());
    // Takes ListBox1's new size, so ListBox1 must be resized first.
    RichEdit1->setGeometry(ListBox1->x(), ListBox1->y() + PositionLineHeight, ListBox1->width(),
                           std::max(0, ListBox1->height() - PositionLineHeight));
    // The FormResize hooks run after this layout, so they see the final geometry.
    runHooks(MainHooks::FormResize);
}

void TMainForm::fitProgressLine()
{
    const int cw = Client->width();
    const int ch = Client->height();
    // The stage text is as wide as it needs (at least its design width); the
    // bar follows it up to the map.
    const int textWidth = std::max(ProgressLabelWidth, LabelProgress->sizeHint().width());
    // The stage text sits 16 pixels above the client bottom. With the design width of 120, the bar
    // starts at 8 + 120 + 18 = 146.
    LabelProgress->setGeometry(8, ch - 12 - 4, textWidth, 16);
    const int barLeft = LabelProgress->x() + LabelProgress->width() + 18;
    // Uses the map's current width, so within FormResize it must run after Karte is placed. The
    // bar ends 8 pixels before the map, and never gets a negative width.
    ProgressBar1->setGeometry(barLeft, ch - 12, std::max(0, cw - barLeft - Karte->width() - 8), 10);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // A label of the client area asks for another size when its text changed.
    if (watched == Client && event->type() == QEvent::LayoutRequest)
        fitProgressLine();
    // The event still passes on to QMainWindow unchanged.
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::moveSplitter(int dx)
{
    const int cw = Client->width();
    if (cw <= 0)
        return;
    // A drag to the right narrows the map. For example, a map 650 wide in a 1000-wide client
    // dragged by 20 becomes 630, with a fraction of 0.63.
    const int mapWidth = std::clamp(Karte->width() - dx, 0, cw);
    // Stored as a fraction, so later window resizes keep the map's share rather than its pixel
    // width.
    mapState().MapAreaFraction = static_cast<double>(mapWidth) / cw;
    FormResize();
    // The SplitMoved hooks run after the new layout is in place.
    runHooks(MainHooks::SplitMoved);
}
