#pragma once
// The 3D terrain view ("Extras" -> "3D Animation"): the terrain of the
// current map view as a lit, textured surface with the flight track above
// it, plumb lines, a height scale, and controls to zoom, turn, tilt, shift
// and let the scene turn by itself.
//
// The view reads what the map left for it: the heights in terrain3DState(),
// the track in mapState().TrackPoints3D and the ground texture "~Karte.bmp"
// in the temporary folder (written, mirrored, by the map just before the
// view opens).
//
// Frames are drawn only when something changed, and at the display's rate
// while auto-rotation is on. Without a usable OpenGL context the window says
// so and opens empty.

#include "mainprogram/view3d/viewmatrices.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class TerrainGLWidget;

inline constexpr char MapTextureFileName[] = "~Karte.bmp";
// Height of the control strip above the scene.
constexpr int WeltControlHeight = 56;

struct WeltState {
    bool SceneReady = false;      // a device exists and may be drawn with
    bool RedrawPending = false;   // something changed: one frame is due
    float CameraDistance = CameraStartDistance;
    TRotationClock Rotation;
    TScene Scene;
    TMatrix World = MatrixIdentity();
    TMatrix View = MatrixIdentity();
    TMatrix Projection = MatrixIdentity();
    // Scene area in window pixels (below the controls).
    TViewport Viewport;
};
WeltState &weltState();

// Whether an OpenGL context can be made; tests replace it.
std::function<bool()> &WeltOpenGLProbe();

class TFormWelt : public QDialog {
    Q_OBJECT
public:
    explicit TFormWelt(QWidget *parent = nullptr);
    ~TFormWelt() override;

    void FormCreate();
    void FormShow();
    void FormClose();
    void FormResize();
    // Scales, shift and plumb lines: handler of TrackBar1-3, 5-7 and CheckBox2.
    void TrackBarChange();
    // The camera's elevation.
    void TrackBar4Change();
    void CheckBox1Click();
    void ButtonResetPosClick();
    // The render loop: draws a frame when one is due or while rotating.
    void AppOnIdle();

    QLabel *Label1;   // "Zoom Ebene"
    QLabel *Label2;   // "Zoom Höhe"
    QLabel *Label3;   // "Blick aus Richtung"
    QLabel *Label4;   // "Blick Elevation"
    QLabel *Label5;   // "Verschiebung"
    QSlider *TrackBar1;
    QSlider *TrackBar2;
    QSlider *TrackBar3;
    QSlider *TrackBar4;
    QSlider *TrackBar5;
    QSlider *TrackBar6;
    QSlider *TrackBar7;
    QPushButton *ButtonResetPos;
    QCheckBox *CheckBox1;   // "Bildlauf": auto-rotation
    QCheckBox *CheckBox2;   // "Lotlinien": plumb lines
    QCheckBox *CheckBox3;   // "Pilotenblick": no function
    // The scene; nullptr when no OpenGL context could be made.
    TerrainGLWidget *SceneView = nullptr;

    // The milliseconds clock of the render loop.
    int64_t Now() const { return m_clock.elapsed(); }

    // Closing runs FormClose.
    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool createSceneDevice();
    void sceneSetup();
    // World turn, matrices and plumb switch of the next frame.
    void applyFrameState();
    void requestIdle();
    void frameDrawn();
    void deviceFailed(const QString &reason);
    int displayIntervalMs() const;

    QElapsedTimer m_clock;
    QTimer m_displayTimer;   // paces the turning scene
    bool m_idlePending = false;
    bool m_shown = false;
    QString m_title;
};

// Opens the view modally and frees it when closed.
void ShowWelt();
