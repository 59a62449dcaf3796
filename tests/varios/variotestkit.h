#pragma once
// What the vario window tests share: a clean start, the window opened as
// the device menu of the main window opens it, and the handed-over file
// read back as the main window reads it.

#include "tests/devices/devicetestkit.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/trackreader.h"
#include "mainprogram/varios/registervariowindows.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "mainprogram/windowbase/registry.h"
#include "testkit.h"

#include <gtest/gtest.h>

namespace variotest {

class VarioWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = [] { return QList<SystemSerialPort>(); };
        ClearSettingsStore();
        igcKonfig() = IgcKonfig();
        ResetLoadedFlight();
    }
    void TearDown() override
    {
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = nullptr;
        ResetLoadedFlight();
    }
    void AnswerHeaderDialog() { testkit::AnswerIgcHeaderDialog(dir.path(), &headerDialogs); }

    testkit::TempDir dir;
    int headerDialogs = 0;
};

// Runs the show routine `name` (its window is driven by the dialog handler
// the test installed).
inline void ShowFromDeviceMenu(const char *name)
{
    registerVarioWindows();
    EXPECT_TRUE(showWindow(QLatin1String(name)).has_value()) << name;
    clearRegistries();
}

// The handed-over file is signed, and the track reader takes all its fixes.
inline void ExpectSignedFileTheMainWindowReads(int fixCount)
{
    ASSERT_TRUE(loadedFlight().IgcDownloaded);
    const QString file = loadedFlight().DownloadedIgcFile;
    testkit::ExpectValidIgcSignature(file);
    LoadedFlight &lf = loadedFlight();
    const TrackReadResult read = ReadTrackFile(file, lf);
    EXPECT_EQ(read.Outcome, TrackReadOutcome::Read);
    EXPECT_EQ(read.RecordCount, fixCount);
}

} // namespace variotest
