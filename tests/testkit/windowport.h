#pragma once
// The port of a device window, for a test to look at: a window keeps its
// port to itself and hands it to its driver; a test finds it by its object
// name.
//
//   EXPECT_TRUE(testkit::WindowPort(w)->isOpen());

#include "mainprogram/instruments/comdeviceport.h"

#include <QObject>
#include <QString>

namespace testkit {

inline ComDevicePort *WindowPort(const QObject &window)
{
    return window.findChild<ComDevicePort *>(QStringLiteral("VaComm1"), Qt::FindDirectChildrenOnly);
}

} // namespace testkit
