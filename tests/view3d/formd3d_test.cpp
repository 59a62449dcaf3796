// The 3D view's window without a graphics device: the controls and what
// happens when no OpenGL context can be made. The drawing itself is tested
// under an X server in tests/gl.

#include "mainprogram/flight/commandnames.h"
#include "mainprogram/flight/registry.h"
#include "mainprogram/view3d/formd3d.h"
#include "mainprogram/mainwindow/registermainwindowparts.h"
#include "mainprogram/view3d/terrainmesh.h"

#include "qtprint.h"
#include "scriptedprompt.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

namespace {

// Each test swaps the global WeltOpenGLProbe for one that always returns false. TearDown puts the
// saved probe back, so other tests see the real one.
class NoOpenGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = WeltOpenGLProbe();
        WeltOpenGLProbe() = [] { return false; };
    }
    void TearDown() override { WeltOpenGLProbe() = saved; }
    std::function<bool()> saved;
};

} // namespace

TEST_F(NoOpenGL, ViewSaysSoAndOpensEmpty)
{
    bool ran = false;
    // When ShowWelt opens the dialog named FormWelt, the scripted prompt calls this handler
    // instead of running the dialog. Returning Rejected closes it, and `ran` shows the handler was
    // reached.
    testkit::prompt().onDialog(QStringLiteral("FormWelt"), [&](QDialog &d) {
        auto &form = static_cast<TFormWelt &>(d);
        form.show();
        QCoreApplication::processEvents();
        ran = true;
        // With the probe failing, no scene view is made and the scene is never marked ready.
        EXPECT_EQ(form.SceneView, nullptr);
        EXPECT_FALSE(weltState().SceneReady);
        EXPECT_TRUE(form.windowTitle().startsWith(QStringLiteral("3D Animation    ")));
        // The controls still work; nothing is drawn.
        form.TrackBar1->setValue(30);
        // After the reset, TrackBar3 is expected at 30 rather than the -150 it starts with in
        // ControlsAsDesigned.
        form.ButtonResetPos->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(form.TrackBar3->value(), 30);
        return int(QDialog::Rejected);
    });
    ShowWelt();
    ASSERT_TRUE(ran);
    EXPECT_EQ(testkit::prompt().dialogsRun, QStringList{QStringLiteral("FormWelt")});
    // The scripted prompt records the error message instead of showing it. Exactly one is
    // expected, and it must name OpenGL.
    ASSERT_EQ(testkit::prompt().messages.size(), 1);
    EXPECT_EQ(testkit::prompt().messages[0].kind, rtl::MessageKind::Error);
    EXPECT_TRUE(testkit::prompt().messages[0].text.contains(QStringLiteral("OpenGL")));
}

TEST_F(NoOpenGL, ControlsAsDesigned)
{
    // The form is built directly here, without ShowWelt or the scripted prompt.
    TFormWelt form;
    form.show();
    QCoreApplication::processEvents();
    // Each row gives a slider with its expected minimum, maximum and starting value. On a failure
    // the slider's object name is printed.
    struct Bar {
        QSlider *bar;
        int min, max, value;
    } bars[] = {{form.TrackBar1, 2, 40, 15},      {form.TrackBar2, 1, 40, 10},   {form.TrackBar3, -180, 180, -150},
                {form.TrackBar4, 1, 90, 60},      {form.TrackBar5, -200, 200, 0}, {form.TrackBar6, -200, 200, 0},
                {form.TrackBar7, -200, 200, 0}};
    for (const Bar &b : bars) {
        EXPECT_EQ(b.bar->minimum(), b.min) << qPrintable(b.bar->objectName());
        EXPECT_EQ(b.bar->maximum(), b.max) << qPrintable(b.bar->objectName());
        EXPECT_EQ(b.bar->value(), b.value) << qPrintable(b.bar->objectName());
    }
    EXPECT_EQ(form.Label3->text(), QStringLiteral("Blick aus Richtung [°]"));
    EXPECT_EQ(form.Label4->text(), QStringLiteral("Blick Elevation [°]"));
    EXPECT_EQ(form.ButtonResetPos->text(), QStringLiteral("Rücksetzten"));
    EXPECT_FALSE(form.CheckBox1->isChecked());
    EXPECT_TRUE(form.CheckBox2->isChecked());
    EXPECT_FALSE(form.CheckBox3->isEnabled());

    // The scales and shift follow the bars: 20 / 5 across, 30 / 200 per metre,
    // and the grid centred.
    form.TrackBar1->setValue(20);
    form.TrackBar2->setValue(30);
    form.TrackBar6->setValue(15);
    // Worked numbers: 20/5 gives XScale = ZScale = 4, and 30/200 gives HeightScale 0.15. The
    // offset is -52*4 = -208 in x and z, and y is 15 - 40 = -25.
    const TD3DHeightSurfaceTerrain &t = terrain3DState().Terrain3D;
    EXPECT_FLOAT_EQ(t.XScale, 4);
    EXPECT_FLOAT_EQ(t.ZScale, 4);
    EXPECT_FLOAT_EQ(t.HeightScale, 0.15f);
    EXPECT_FLOAT_EQ(t.Offset.x, -52 * 4);
    EXPECT_FLOAT_EQ(t.Offset.y, 15 - 40);
    EXPECT_FLOAT_EQ(t.Offset.z, -52 * 4);
    form.close();
}

TEST_F(NoOpenGL, MenuEntryOpensTheView)
{
    // The registries are cleared before and after, so registrations from registerMainWindowParts
    // do not carry into other tests.
    clearRegistries();
    registerMainWindowParts();
    testkit::prompt().onDialog(QStringLiteral("FormWelt"), [](QDialog &) { return int(QDialog::Rejected); });
    // Opening the view by its menu name is expected to give false once the dialog is rejected.
    EXPECT_EQ(showWindow(QLatin1String(ShowRoutines::ShowWelt)), std::optional<bool>(false));
    EXPECT_EQ(testkit::prompt().dialogsRun, QStringList{QStringLiteral("FormWelt")});
    clearRegistries();
}
