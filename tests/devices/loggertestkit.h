#pragma once
// The fixtures of the logger window tests: fresh settings, IGC header and
// loaded flight, and a simulated instrument's line registered as the
// window's stored port:
// - LoggerMemoryTest: an in-memory instrument on virtual time (the fake
//   clock's schedule), for every test of what the window and its driver do;
// - LoggerSerialTest: a pseudo-terminal on the system clock, for the
//   end-to-end test of the serial path.

#include "fakeclock.h"
#include "flymaster_testkit.h"
#include "memorycomport.h"
#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/instruments/memoryport.h"
#include "ptyinstrument.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "testkit.h"

#include <gtest/gtest.h>

namespace loggertest {

class LoggerSerialTest : public ::testing::Test {
protected:
    LoggerSerialTest(const char *section, int port)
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
    testkit::PtyInstrument line;
    testkit::TempDir dir;
    int headerDialogs = 0;
};

class LoggerMemoryTest : public ::testing::Test {
protected:
    LoggerMemoryTest(const char *section, int port)
        : Section(QLatin1String(section))
        , Port(port)
        , comPort(port, QStringLiteral("Prolific USB-to-Serial Comm Port"))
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
    }
    void TearDown() override
    {
        portCatalogState().Scan = nullptr;
        ResetLoadedFlight();
    }

    const QString Section;
    const int Port;
    testkit::FakeDeviceClock clock;
    testkit::MemoryComPort comPort;
    testkit::InstrumentLine &line = comPort.line;
    testkit::TempDir dir;
    int headerDialogs = 0;
};

} // namespace loggertest
