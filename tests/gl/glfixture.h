#pragma once
// Shared pieces of the OpenGL tests: the skip without a display, the scene
// records, the ground texture file and an open view that has gone idle.

#include "mainprogram/view3d/formd3d.h"
#include "mainprogram/view3d/terrainglwidget.h"
#include "mainprogram/view3d/terrainmesh.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>
#include <memory>

namespace gltest {

// Skips the test unless Qt runs on an X display with a usable OpenGL context.
#define VTX_REQUIRE_OPENGL()                                                                   \
    if (const QString why = gltest::openGLMissing(); !why.isEmpty())                          \
        GTEST_SKIP() << qPrintable(why);
QString openGLMissing();

// Flat ground (all heights 0), the full 104 x 104 grid and no track.
void resetScene();
// Writes the ground texture where the view looks for it; a null image
// removes the file.
void writeTexture(const QImage &picture);

// Runs the event loop until the view is idle: exposed and drawn, no change
// waiting for a frame, the caption back to the application title, and
// nothing of this left to come from Qt or the X server. False only when
// that never happens (after testkit::WaitBoundMs).
bool waitUntilIdle(TFormWelt &form);
// Runs the event loop for this long: for checks that nothing happens.
void processEventsFor(int ms);

// Opens the view in a plain (not maximised) window of this size and waits
// until it is idle.
std::unique_ptr<TFormWelt> openView(int width = 960, int height = 720);

// The scene's picture as drawn last.
QImage grab(TFormWelt &form);
// Where a scene point lands in the picture, with the view's current matrices.
QPointF project(const TFormWelt &form, const TVec3 &p);

} // namespace gltest
