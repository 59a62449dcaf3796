#pragma once
// What the two Flymaster window tests share: the window opened as the
// device menu of the main window opens it, and the file it wrote read back
// as the main window reads it.

#include "devicetestkit.h"
#include "mainprogram/devices/registerdevicewindows.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/windowbase/registry.h"
#include "mainprogram/flight/trackreader.h"

#include <gtest/gtest.h>

namespace flymastertest {

// Runs the show routine `name` (its window is driven by the dialog handler
// the test installed).
inline void ShowFromDeviceMenu(const char *name)
{
    registerDeviceWindows();
    EXPECT_TRUE(showWindow(QLatin1String(name)).has_value()) << name;
    clearRegistries();
}

// The handed-over file is signed, and the track reader takes all its fixes.
inline void ExpectSignedFileTheMainWindowReads(const QString &file, int fixCount)
{
    ASSERT_TRUE(loadedFlight().IgcDownloaded);
    EXPECT_EQ(loadedFlight().DownloadedIgcFile, file);
    testkit::ExpectValidIgcSignature(file);
    LoadedFlight &lf = loadedFlight();
    const TrackReadResult read = ReadTrackFile(lf.DownloadedIgcFile, lf);
    EXPECT_EQ(read.Outcome, TrackReadOutcome::Read);
    EXPECT_EQ(read.RecordCount, fixCount);
}

} // namespace flymastertest
