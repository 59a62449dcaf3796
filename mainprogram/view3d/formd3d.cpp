/*
 * Builds the 3D terrain dialog and runs its draw-on-demand loop. The constructor lays out the
 * controls at fixed design positions and connects them; FormShow creates the OpenGL scene widget
 * once, and sceneSetup fills the shared terrain state and camera. Slider handlers rebuild the mesh
 * or the camera into weltState(), mark a redraw and ask for one idle pass; AppOnIdle hands the
 * matrices to the widget and schedules a paint, and while auto-rotation is on a single-shot timer
 * at the display's rate keeps asking. weltState() is one shared instance that the form resets on
 * creation and marks not ready on close and destruction.
 */
#include "mainprogram/view3d/formd3d.h"

#include "mainprogram/flight/translation.h"
#include "mainprogram/map/mapstate.h"
#include "mainprogram/view3d/glprobe.h"
#include "mainprogram/view3d/terrainglwidget.h"
#include "mainprogram/view3d/terrainmesh.h"
#include "mainprogram/views/viewwindows.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QSurfaceFormat>
#include <QTimer>

namespace {

// The size the controls are placed for: the check boxes start at 960 - 96 and FormResize moves
// them to the real width.
constexpr int DesignWidth = 960;
constexpr int DesignHeight = 720;
// The check boxes keep this distance from the right edge.
constexpr int CheckBoxRightMargin = 96;
// The shift that centres the grid on the origin (half of its 104 samples),
// and the base level below the centre.
constexpr int GridCentre = TerrainGridSize / 2;
// Subtracted from TrackBar6 for the offset's height, so the slider at 0 puts the terrain 40 units
// down.
constexpr int BaseLevelDrop = 40;
// The value ButtonResetPosClick gives TrackBar3, in degrees.
constexpr int ResetDirectionDegrees = 30;
// Used when the screen reports no refresh rate; 16 ms is about 60 frames a second.
constexpr int FallbackDisplayIntervalMs = 16;

using Translate::T;

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int x)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    // Labels sit in one row at y 2 above the sliders at y 22, both inside the 56-pixel control
    // strip.
    l->move(x, 2);
    return l;
}

QSlider *makeTrackBar(QWidget *parent, const char *name, int x, int width, int min, int max, int value)
{
    auto *t = new QSlider(Qt::Horizontal, parent);
    t->setObjectName(QLatin1String(name));
    t->setRange(min, max);
    t->setValue(value);
    t->setGeometry(x, 22, width, 26);
    return t;
}

QCheckBox *makeCheckBox(QWidget *parent, const char *name, const QString &text, int y, bool checked)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(name));
    c->setChecked(checked);
    // With the design width the box starts at x 864 and is 92 wide, so it ends 4 pixels before the
    // right edge.
    c->setGeometry(DesignWidth - CheckBoxRightMargin, y, CheckBoxRightMargin - 4, 17);
    return c;
}

} // namespace

// A function-local static: one state shared by every form and the frame loop, created on first use
// and kept after the form closes.
WeltState &weltState()
{
    static WeltState state;
    return state;
}

// A reference is returned so tests can assign another probe; the default is built once.
std::function<bool()> &WeltOpenGLProbe()
{
    static std::function<bool()> probe = [] {
        // Platforms that only show raster pictures cannot compose an OpenGL
        // widget (Qt's offscreen platform makes contexts but crashes when it
        // shows one), whatever the context check below says.
        static const QStringList rasterOnly = {QStringLiteral("offscreen"), QStringLiteral("minimal"),
                                               QStringLiteral("linuxfb"), QStringLiteral("vnc"),
                                               QStringLiteral("vkkhrdisplay")};
        // The platform check comes first, so ProbeOpenGL never runs on a raster-only platform.
        return !rasterOnly.contains(QGuiApplication::platformName()) && ProbeOpenGL();
    };
    return probe;
}

TFormWelt::TFormWelt(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormWelt"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(DesignWidth, DesignHeight);

    Label1 = makeLabel(this, "Label1", QStringLiteral("Zoom Ebene"), 8);
    Label2 = makeLabel(this, "Label2", QStringLiteral("Zoom Höhe"), 128);
    Label3 = makeLabel(this, "Label3", QStringLiteral("Blick aus Richtung"), 248);
    Label4 = makeLabel(this, "Label4", QStringLiteral("Blick Elevation"), 418);
    Label5 = makeLabel(this, "Label5", QStringLiteral("Verschiebung"), 548);
    // TrackBar1's 2..40 becomes a ground scale of value/5 (0.4..8, start 3); TrackBar2's 1..40
    // becomes a height scale of value/200 (0.005..0.2, start 0.05).
    TrackBar1 = makeTrackBar(this, "TrackBar1", 8, 112, 2, 40, 15);
    TrackBar2 = makeTrackBar(this, "TrackBar2", 128, 112, 1, 40, 10);
    TrackBar3 = makeTrackBar(this, "TrackBar3", 248, 162, -180, 180, -150);
    TrackBar4 = makeTrackBar(this, "TrackBar4", 418, 122, 1, 90, 60);
    TrackBar5 = makeTrackBar(this, "TrackBar5", 548, 60, -200, 200, 0);
    TrackBar6 = makeTrackBar(this, "TrackBar6", 612, 60, -200, 200, 0);
    TrackBar7 = makeTrackBar(this, "TrackBar7", 676, 60, -200, 200, 0);
    ButtonResetPos = new QPushButton(QStringLiteral("Rücksetzten"), this);
    ButtonResetPos->setObjectName(QStringLiteral("ButtonResetPos"));
    ButtonResetPos->setGeometry(744, 16, 96, 26);
    CheckBox1 = makeCheckBox(this, "CheckBox1", QStringLiteral("Bildlauf"), 2, false);
    CheckBox2 = makeCheckBox(this, "CheckBox2", QStringLiteral("Lotlinien"), 19, true);
    CheckBox3 = makeCheckBox(this, "CheckBox3", QStringLiteral("Pilotenblick"), 36, false);
    // CheckBox3 is shown disabled and connected to nothing.
    CheckBox3->setEnabled(false);
    for (QLabel *l : {Label1, Label2, Label3, Label4, Label5})
        l->adjustSize();

    // TrackBar3 goes through TrackBarChange as well; the mesh is rebuilt, and the direction itself
    // is read later by applyFrameState.
    for (QSlider *t : {TrackBar1, TrackBar2, TrackBar3, TrackBar5, TrackBar6, TrackBar7})
        connect(t, &QSlider::valueChanged, this, [this] { TrackBarChange(); });
    connect(TrackBar4, &QSlider::valueChanged, this, [this] { TrackBar4Change(); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { TrackBarChange(); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    connect(ButtonResetPos, &QPushButton::clicked, this, [this] { ButtonResetPosClick(); });

    // Single-shot because AppOnIdle restarts it for each turning frame; once auto-rotation is off
    // no new start follows.
    m_displayTimer.setSingleShot(true);
    connect(&m_displayTimer, &QTimer::timeout, this, [this] { AppOnIdle(); });
    // Runs in the constructor, before the window is shown and before any scene widget exists.
    FormCreate();
}

TFormWelt::~TFormWelt()
{
    // The state outlives the form, so it must not keep claiming a drawable scene once the widget
    // is gone.
    weltState().SceneReady = false;
}

void TFormWelt::FormCreate()
{
    m_clock.start();
    WeltState &ws = weltState();
    // Replacing the whole struct drops matrices, rotation and frame counts left by an earlier
    // opening of the view.
    ws = WeltState{};
    ws.Rotation.AccumulatedMs = 0;
    InitSceneTimer(ws.Scene, static_cast<int32_t>(Now()));
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TFormWelt::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // showEvent comes on every show, for example after minimising; m_shown limits FormShow to the
    // first.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFormWelt::FormShow()
{
    TranslateForm(translation().LanguageSection, this);
    m_title = T(QStringLiteral("3D Animation")) + QStringLiteral("    ") + ApplicationTitle();
    setWindowTitle(m_title);
    // The unit is appended after translation, so it is not part of the translated text.
    for (QLabel *l : {Label3, Label4}) {
        l->setText(l->text() + QStringLiteral(" [°]"));
        l->adjustSize();
    }

    WeltState &ws = weltState();
    // Without a context deviceFailed reports it and SceneReady stays false, so AppOnIdle returns
    // at once and only the controls are shown.
    if (!createSceneDevice()) {
        deviceFailed(QString());
        return;
    }
    ws.SceneReady = true;
    sceneSetup();
}

bool TFormWelt::createSceneDevice()
{
    if (!WeltOpenGLProbe()())
        return false;
    SceneView = new TerrainGLWidget(this);
    SceneView->setObjectName(QStringLiteral("SceneView"));
    SceneView->SetMesh(&terrain3DState().Terrain3D);
    // Below the control strip; a window shorter than 56 pixels gives a height of 0, not a negative
    // one.
    SceneView->setGeometry(0, WeltControlHeight, width(), std::max(0, height() - WeltControlHeight));
    connect(SceneView, &TerrainGLWidget::FrameDrawn, this, [this] { frameDrawn(); });
    // Queued, so deviceFailed's message box does not open from inside the widget's OpenGL setup.
    connect(SceneView, &TerrainGLWidget::SetupFailed, this, [this](const QString &why) { deviceFailed(why); },
            Qt::QueuedConnection);
    SceneView->show();
    return true;
}

void TFormWelt::deviceFailed(const QString &reason)
{
    WeltState &ws = weltState();
    ws.SceneReady = false;
    m_displayTimer.stop();
    if (SceneView)
        SceneView->hide();
    QString text = T(QStringLiteral("Die 3D-Darstellung ist nicht möglich: es steht kein OpenGL-Kontext zur Verfügung."));
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason.trimmed();
    rtl::ErrorMessage(text);
}

void TFormWelt::sceneSetup()
{
    WeltState &ws = weltState();
    // The same rectangle as SceneView's geometry.
    MakeViewport(0, WeltControlHeight, width(), height() - WeltControlHeight, 0, 1, ws.Viewport);
    ws.Projection = ViewProjection();

    TD3DHeightSurfaceTerrain &T3 = terrain3DState().Terrain3D;
    // Steps and ranges are set before TrackBarChange builds the first mesh from them.
    T3.XStep = T3.ZStep = 1;
    T3.URange = T3.VRange = 1;
    TrackBarChange();

    SceneView->SetTextureFile(rtl::IncludeTrailingPathDelimiter(rtl::TempFolder())
                              + QLatin1String(MapTextureFileName));
    ws.CameraDistance = CameraStartDistance;
    // CameraDistance is set first because TrackBar4Change builds the view matrix from it.
    TrackBar4Change();
    // The widget gets its matrices now; the idle pass asked for above only runs once the event
    // loop does.
    applyFrameState();
}

void TFormWelt::TrackBarChange()
{
    TD3DHeightSurfaceTerrain &T3 = terrain3DState().Terrain3D;
    // Traced with the start values: scale 15/5 = 3, height 10/200 = 0.05, offset x = 0 - 52 * 3 =
    // -156, so the 104 samples are centred about x 0, and offset y = 0 - 40 = -40.
    T3.XScale = T3.ZScale = TrackBar1->value() / 5.0f;
    T3.HeightScale = TrackBar2->value() / 200.0f;
    T3.Offset = {TrackBar5->value() - GridCentre * T3.XScale, float(TrackBar6->value() - BaseLevelDrop),
                 TrackBar7->value() - GridCentre * T3.ZScale};
    // The whole mesh is rebuilt from the track points; MeshChanged only flags the widget to upload
    // it on its next paint.
    BuildTerrainMesh(T3, mapState().TrackPoints3D);
    if (SceneView)
        SceneView->MeshChanged();
    weltState().RedrawPending = true;
    requestIdle();
}

void TFormWelt::TrackBar4Change()
{
    WeltState &ws = weltState();
    // Only the camera moves: the mesh stays as the other bars built it.
    ws.View = CameraView(TrackBar4->value(), ws.CameraDistance);
    ws.RedrawPending = true;
    requestIdle();
}

void TFormWelt::CheckBox1Click()
{
    // The current clock time goes with the switch; applyFrameState asks the same clock for
    // RotatedMs at Now().
    weltState().Rotation.Switch(CheckBox1->isChecked(), Now());
    requestIdle();
}

void TFormWelt::ButtonResetPosClick()
{
    // One rebuild for the four changes.
    for (QSlider *t : {TrackBar5, TrackBar6, TrackBar7, TrackBar3})
        t->blockSignals(true);
    // The signals are blocked while the four values are set and unblocked before the call below,
    // which reads all four.
    TrackBar5->setValue(0);
    TrackBar6->setValue(0);
    TrackBar7->setValue(0);
    TrackBar3->setValue(ResetDirectionDegrees);
    for (QSlider *t : {TrackBar5, TrackBar6, TrackBar7, TrackBar3})
        t->blockSignals(false);
    TrackBarChange();
}

void TFormWelt::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

void TFormWelt::FormResize()
{
    // The boxes stay anchored to the right edge; their y is kept.
    for (QCheckBox *c : {CheckBox1, CheckBox2, CheckBox3})
        c->move(width() - CheckBoxRightMargin, c->y());
    if (SceneView)
        SceneView->setGeometry(0, WeltControlHeight, width(), std::max(0, height() - WeltControlHeight));
    WeltState &ws = weltState();
    // Before the scene exists only the widgets move; sceneSetup makes the first viewport.
    if (ws.SceneReady) {
        MakeViewport(0, WeltControlHeight, width(), height() - WeltControlHeight, 0, 1, ws.Viewport);
        ws.RedrawPending = true;
        requestIdle();
    }
}

void TFormWelt::requestIdle()
{
    // Coalesces requests: any number of changes within one event-loop pass lead to one AppOnIdle
    // through a zero-delay timer.
    if (m_idlePending)
        return;
    m_idlePending = true;
    QTimer::singleShot(0, this, [this] {
        m_idlePending = false;
        AppOnIdle();
    });
}

void TFormWelt::AppOnIdle()
{
    WeltState &ws = weltState();
    if (!ws.SceneReady || !SceneView)
        return;
    const bool turning = CheckBox1->isChecked();
    // With nothing due the title loses the frame rate that frameDrawn put there.
    if (!turning && !ws.RedrawPending) {
        setWindowTitle(ApplicationTitle());
        return;
    }
    applyFrameState();
    // update only schedules a paint; paintGL then emits FrameDrawn, which reaches frameDrawn.
    SceneView->update();
    ws.RedrawPending = false;
    // While turning, the next frame is asked for at the display's rate even
    // when this one is not drawn (a hidden window paints nothing).
    if (turning)
        m_displayTimer.start(displayIntervalMs());
}

void TFormWelt::applyFrameState()
{
    WeltState &ws = weltState();
    const bool turning = CheckBox1->isChecked();
    // The world turns about the y axis by the angle WorldAngle derives from the direction slider,
    // the auto-rotation flag and the milliseconds turned so far.
    ws.World = MatrixRotationY(
        static_cast<float>(WorldAngle(TrackBar3->value(), turning, ws.Rotation.RotatedMs(Now()))));
    SceneView->SetMatrices(ws.World, ws.View, ws.Projection);
    SceneView->SetPlumbLines(CheckBox2->isChecked());
}

void TFormWelt::frameDrawn()
{
    WeltState &ws = weltState();
    // The scene timer was started in FormCreate with the same clock.
    const int32_t rate = FramesPerSecond(ws.Scene, static_cast<int32_t>(Now()));
    setWindowTitle(ApplicationTitle() + QStringLiteral(": Rendering frames per sec: ") + QString::number(rate));
    // Without rotation one more idle pass follows each drawn frame; with nothing pending it resets
    // the title.
    if (ws.SceneReady && !CheckBox1->isChecked())
        requestIdle();
}

int TFormWelt::displayIntervalMs() const
{
    const QScreen *s = screen();
    const qreal rate = s ? s->refreshRate() : 0;
    // Traced: 60 Hz gives qRound(16.67) = 17 ms, 144 Hz gives 7 ms; no screen or a rate below 1
    // gives 16 ms.
    return rate >= 1 ? std::max(1, qRound(1000.0 / rate)) : FallbackDisplayIntervalMs;
}

void TFormWelt::done(int r)
{
    // done is reached by accept, reject and closing, so the timer always stops before the dialog
    // ends.
    FormClose();
    QDialog::done(r);
}

void TFormWelt::FormClose()
{
    weltState().SceneReady = false;
    m_displayTimer.stop();
}

void ShowWelt()
{
    // The form lives on the stack; when RunModal returns it is destroyed and its destructor clears
    // SceneReady.
    TFormWelt form;
    RunModal(form);
}
