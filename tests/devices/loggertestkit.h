#pragma once
// The fixture of the logger window tests: a simulated instrument on a
// pseudo-terminal registered as the window's stored port, fresh settings,
// IGC header and loaded flight, a clock five times faster than real time.

#include "flymaster_testkit.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "testkit.h"

#include <gtest/gtest.h>

namespace loggertest {

class LoggerWindowTest : public ::testing::Test {
protected:
    LoggerWindowTest(const char *section, int port)
        : Section(QLatin1String(section))
        , Port(port)
    {
    }
    void SetUp() override
    {
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = [] { return QList<SystemSerialPort>(); };
        ClearSettingsStore();
        igcKonfig() = IgcKonfig();
        ResetLoadedFlight();
        settingsObjects().SettingsIni.WriteInteger(Section, QStringLiteral("COM Port"), Port);
        line.registerComPort(Port, QStringLiteral("Prolific USB-to-Serial Comm Port"));
    }
    void TearDown() override
    {
        qunsetenv(ExtraComPortsVariable);
        portCatalogState().Scan = nullptr;
        ResetLoadedFlight();
    }

    const QString Section;
    const int Port;
    testkit::ScaledDeviceClock clock{5};
    testkit::PtyInstrument line;
    testkit::TempDir dir;
    int headerDialogs = 0;
};

} // namespace loggertest
