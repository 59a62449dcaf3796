#include "glfixture.h"

#include "mainprogram/views/viewwindows.h"
#include "platform/paths.h"
#include "testkit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QWindow>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace {

// Before the test main builds the application object: with xcb chosen, fall
// back to offscreen when no X display answers, so that the tests can skip
// instead of the program aborting.
const bool platformFallback = [] {
    if (qgetenv("QT_QPA_PLATFORM") == "xcb")
        qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
    return true;
}();

// The OpenGL driver is unloaded when the last context goes, before the
// leak check at exit; what it keeps would then be reported from an unknown
// module that no suppression can name. Loaded once more and never unloaded,
// it stays nameable (the project's leak suppressions name it).
void keepOpenGLDriverLoaded()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
    context.doneCurrent();
}

} // namespace

namespace gltest {

QString openGLMissing()
{
    (void)platformFallback;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QStringLiteral("needs an X display with OpenGL (run under xvfb-run, as scripts/test does); "
                              "the platform is \"%1\"").arg(QGuiApplication::platformName());
    if (!WeltOpenGLProbe()())
        return QStringLiteral("no OpenGL context can be made on this display");
    static const bool pinned = (keepOpenGLDriverLoaded(), true);
    (void)pinned;
    return {};
}

void resetScene()
{
    Terrain3DState &s = terrain3DState();
    for (auto &row : s.Terrain3D.Heights)
        row.fill(0);
    s.Terrain3D.XCount = s.Terrain3D.ZCount = TerrainGridSize;
    mapState().TrackPoints3D.assign(1, T3DPoint{});
}

void writeTexture(const QImage &picture)
{
    const QString folder = rtl::TempFolder();
    QDir().mkpath(folder);
    const QString file = rtl::IncludeTrailingPathDelimiter(folder) + QLatin1String(MapTextureFileName);
    QFile::remove(file);
    if (!picture.isNull()) {
        ASSERT_TRUE(picture.save(file, "BMP")) << qPrintable(file);
    }
}

void processEventsFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

namespace {

// What shows whether the view has work left.
struct ViewState {
    bool exposed = false;
    int frames = 0;
    bool redrawPending = false;
    QString title;
    bool operator==(const ViewState &) const = default;
    // On the screen, drawn, no change waiting for its frame and the caption
    // back (the form's idle pass found nothing to draw).
    bool idle() const { return exposed && frames > 0 && !redrawPending && title == ApplicationTitle(); }
};

ViewState viewState(TFormWelt &form)
{
    const QWindow *window = form.windowHandle();
    return {window && window->isExposed(), form.SceneView ? form.SceneView->FramesDrawn() : 0,
            weltState().RedrawPending, form.windowTitle()};
}

} // namespace

bool waitUntilIdle(TFormWelt &form)
{
    // Idle is a state, not a quiet time: each pass handles the events Qt
    // has queued and makes a round trip to the X server, which brings in
    // every expose and resize it sent before. A frame that a pass asked for
    // (the form's idle pass posts the widget's update) is drawn in the next
    // one, so an idle state that a whole pass left as it was has nothing
    // more to come. A busy machine only makes the passes slower.
    QDeadlineTimer bound(testkit::WaitBoundMs);
    ViewState before = viewState(form);
    while (!bound.hasExpired()) {
        QGuiApplication::sync();
        const ViewState now = viewState(form);
        if (now.idle() && now == before)
            return true;
        before = now;
    }
    return false;
}

std::unique_ptr<TFormWelt> openView(int width, int height)
{
    auto form = std::make_unique<TFormWelt>();
    form->setWindowState(Qt::WindowNoState);
    form->resize(width, height);
    form->show();
    EXPECT_TRUE(waitUntilIdle(*form)) << "the view did not settle";
    return form;
}

QImage grab(TFormWelt &form)
{
    return form.SceneView ? form.SceneView->grabFramebuffer() : QImage();
}

QPointF project(const TFormWelt &form, const TVec3 &p)
{
    const WeltState &ws = weltState();
    const TMatrix wvp = MatrixMultiply(MatrixMultiply(ws.World, ws.View), ws.Projection);
    TViewport vp;
    MakeViewport(0, 0, form.SceneView->width(), form.SceneView->height(), 0, 1, vp);
    TScreenPoint s;
    EXPECT_TRUE(ProjectToViewport(p, wvp, vp, s));
    return {s.X, s.Y};
}

} // namespace gltest
