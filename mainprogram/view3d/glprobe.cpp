/*
 * Tries to make a context current on an offscreen surface, false at the first failing step.
 */
#include "mainprogram/view3d/glprobe.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

bool ProbeOpenGL()
{
    QOffscreenSurface surface;
    surface.create();
    if (!surface.isValid())
        return false;
    QOpenGLContext context;
    if (!context.create())
        return false;
    const bool ok = context.makeCurrent(&surface);
    if (ok)
        context.doneCurrent();
    return ok;
}
