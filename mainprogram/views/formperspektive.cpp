/*
 * Builds the perspective dialog. Four sliders set azimuth, elevation, zoom and height, two check
 * boxes set the grid and the plumb lines, and a drag in the view turns and tilts it. Every change
 * ends in FormResize, which lays out the controls, reads the slider values, prepares the
 * projection for the image size and paints the image into the ChartImage. A drag stores its
 * starting point and angles in the shared perspective state. Each move turns these into new slider
 * values with the slider signals blocked, then redraws once.
 */
#include "mainprogram/views/formperspektive.h"

#include "mainprogram/views/chartimage.h"
#include "mainprogram/views/viewwindows.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

namespace {

// Each bar gets tick marks below it every `ticks` units and a page step of `page`.
QSlider *makeBar(QWidget *parent, const QString &name, int min, int max, int value, int page, int ticks)
{
    auto *b = new QSlider(Qt::Horizontal, parent);
    b->setObjectName(name);
    b->setRange(min, max);
    b->setValue(value);
    b->setPageStep(page);
    b->setTickInterval(ticks);
    b->setTickPosition(QSlider::TicksBelow);
    return b;
}

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

TForm3::TForm3(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Volantrix: Perspektivische Ansicht"));
    resize(693, 571);

    Ansicht = new ChartImage(this);
    Ansicht->setObjectName(QStringLiteral("Ansicht"));
    TrackBar3 = makeBar(this, QStringLiteral("TrackBar3"), -180, 180, 20, 30, 15);
    Label3 = makeLabel(this, QStringLiteral("Label3"), QStringLiteral("Blick aus Richtung [°]"));
    TrackBar4 = makeBar(this, QStringLiteral("TrackBar4"), 0, 90, 30, 10, 5);
    Label4 = makeLabel(this, QStringLiteral("Label4"), QStringLiteral("Blick Elevation [°]"));
    // The zoom start of 19 and the height start of 10 are the values FormResize restores when
    // ApplyPerspectiveDefaults asks for it.
    TrackBar1 = makeBar(this, QStringLiteral("TrackBar1"), 3, 23, 19, 1, 1);
    Label1 = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("Zoom3D"));
    TrackBar2 = makeBar(this, QStringLiteral("TrackBar2"), 0, 30, 10, 1, 1);
    Label2 = makeLabel(this, QStringLiteral("Label2"), QStringLiteral("Zoom Höhe"));
    CheckBox1 = new QCheckBox(QStringLiteral("xy-Raster"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    CheckBox2 = new QCheckBox(QStringLiteral("Lotlinien"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));

    // valueChanged also fires on setValue calls, so every unblocked value change redraws.
    for (QSlider *bar : {TrackBar3, TrackBar4, TrackBar1, TrackBar2})
        connect(bar, &QSlider::valueChanged, this, &TForm3::FormResize);
    // CheckBox1 reacts only to user clicks, so checking it here does not set the grid counts.
    // CheckBox2 redraws on any toggle.
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm3::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::toggled, this, &TForm3::FormResize);

    // A press of any button starts a drag, and a release of any button ends it.
    connect(Ansicht, &ChartImage::MousePressed, this, [this](int x, int y, Qt::MouseButton) { AnsichtMouseDown(x, y); });
    connect(Ansicht, &ChartImage::MouseMoved, this, [this](int x, int y, Qt::MouseButtons) { AnsichtMouseMove(x, y); });
    connect(Ansicht, &ChartImage::MouseReleased, this, [this](int, int, Qt::MouseButton) { AnsichtMouseUp(); });
}

PerspectiveControls TForm3::Controls() const
{
    PerspectiveControls c;
    c.Azimuth = TrackBar3->value();
    c.Elevation = TrackBar4->value();
    c.Zoom = TrackBar1->value();
    c.HeightZoom = TrackBar2->value();
    c.PlumbLines = CheckBox2->isChecked();
    return c;
}

void TForm3::FormResize()
{
    // Guards against re-entry. A signal raised while laying out or drawing would otherwise start a
    // second pass inside the first.
    if (m_drawing)
        return;
    m_drawing = true;
    const int cw = width();
    const int ch = height();
    Ansicht->setGeometry(8, 48, std::max(cw - 16, 10), std::max(ch - 58, 10));
    CheckBox1->setGeometry(cw - 90, 4, 85, 18);
    CheckBox2->setGeometry(cw - 90, 24, 85, 18);
    // The four bars share the row left of the check boxes.
    const int barWidth = std::max((cw - 90 - 8 - 3 * 10 - 10) / 4, 40);
    int left = 8;
    for (auto [bar, label] : {std::pair{TrackBar3, Label3}, std::pair{TrackBar4, Label4},
                              std::pair{TrackBar1, Label1}, std::pair{TrackBar2, Label2}}) {
        label->setGeometry(left, 2, barWidth, 16);
        bar->setGeometry(left, 18, barWidth, 26);
        left += barWidth + 10;
    }
    // The blockers keep the reset from calling FormResize again through valueChanged. Controls
    // reads the new values just below.
    if (ApplyPerspectiveDefaults()) {
        const QSignalBlocker b1(TrackBar1);
        const QSignalBlocker b2(TrackBar2);
        TrackBar1->setValue(19);
        TrackBar2->setValue(10);
    }
    const PerspectiveControls c = Controls();
    QImage image(Ansicht->size(), QImage::Format_RGB32);
    // The projection is fitted to this image's size before DrawPerspective paints into it.
    PreparePerspective(c, image.width(), image.height());
    DrawPerspective(image, c);
    Ansicht->Picture = image;
    Ansicht->update();
    m_drawing = false;
}

void TForm3::CheckBox1Click()
{
    PerspectiveState &s = perspectiveState();
    // Shows either 11 grid lines each way or none.
    const int count = CheckBox1->isChecked() ? 11 : 0;
    s.PerspGridLatCount = count;
    s.PerspGridLonCount = count;
    FormResize();
}

void TForm3::AnsichtMouseDown(int x, int y)
{
    PerspectiveState &s = perspectiveState();
    s.MouseDownPoint = QPoint(x, y);
    // Stores the angles at the press, so each move is worked out from the start of the drag rather
    // than adding up step by step.
    s.PerspAzimuthAtDown = s.PerspAzimuth;
    s.PerspElevationAtDown = s.PerspElevation;
    s.PerspDragging = true;
}

void TForm3::AnsichtMouseMove(int x, int y)
{
    if (!perspectiveState().PerspDragging)
        return;
    int a = 0, e = 0;
    // PerspectiveDrag fills a and e from the current mouse point and the stored drag start.
    PerspectiveDrag(x, y, a, e);
    {
        // Blocked, so the two setValue calls do not each redraw; the single FormResize below draws
        // both changes.
        const QSignalBlocker b3(TrackBar3);
        const QSignalBlocker b4(TrackBar4);
        TrackBar3->setValue(a);
        TrackBar4->setValue(e);
    }
    FormResize();
}

void TForm3::AnsichtMouseUp()
{
    perspectiveState().PerspDragging = false;
}

void TForm3::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormResize();
}

void TForm3::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (isVisible())
        FormResize();
}

void ShowPerspektive()
{
    TForm3 form;
    CentreOnMainWindow(form);
    RunModal(form);
    // Clears the drag flag after closing, so a drag still in progress when the window closed does
    // not carry into the next opening.
    perspectiveState().PerspDragging = false;
}
