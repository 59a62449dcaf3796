#pragma once
// The fixtures of the logger window tests: fresh settings, IGC header and
// loaded flight, and a simulated instrument's line registered as the
// window's stored port:
// - LoggerMemoryTest: an in-memory instrument on virtual time (the fake
//   clock's schedule), for every test of what the window and its driver do;
// - LoggerSerialTest: a pseudo-terminal on the system clock, for the
//   end-to-end test of the serial path.

#include "devicetestkit.h"
#include "fakeclock.h"
#include "flymaster_testkit.h"
#include "memorycomport.h"
#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/instruments/memoryport.h"
#include "ptyinstrument.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "scriptedprompt.h"
#include "testkit.h"
#include "mainprogram/windowbase/registry.h"

#include <QPushButton>
#include <functional>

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

// A logger window's read-out and erase, for
// testkit::ExpectACompletedEraseEndsTheWarning.
template <class Window>
testkit::EraseWarningSteps<Window> EraseSteps()
{
    return {[](Window &w) { w.bnDownload->click(); }, [](Window &w) { w.bnErase->click(); },
            [](Window &w) -> QPushButton & { return *w.bnErase; },
            QStringLiteral("Sollen alle Trackdaten im GPS wirklich gelöscht werden?")};
}

// The verdict of a logger window's last read-out outlives the window:
// through its show routine (which the test registered), a read-out in one
// showing and the erase in the next, which asks with the warning first
// after one that did not come whole (`instrument(false)` makes the next
// read-out so) and without it after a whole one (`instrument(true)`). And
// the warning lasts until an erase has completed
// (testkit::ExpectACompletedEraseEndsTheWarning, with the logger silent
// for `silence(true)`).
template <class Window>
void ExpectTheVerdictOutlivesTheWindow(const char *routine, const std::function<void(bool whole)> &instrument,
                                       const std::function<void(bool silent)> &silence)
{
    const auto show = [routine](const std::function<void(Window &)> &drive) {
        testkit::ShowThroughRoutine<Window>(routine, drive);
    };
    const QString question = QStringLiteral("Sollen alle Trackdaten im GPS wirklich gelöscht werden?");
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole" : "not whole");
        instrument(whole);
        show([](Window &w) { w.bnDownload->click(); });
        QString asked;
        show([&asked](Window &w) { asked = testkit::EraseQuestionOf(*w.bnErase); });
        EXPECT_EQ(asked, whole ? question : testkit::IncompleteReadOutNotice() + question);
    }
    const auto answering = [&](testkit::Answering how) {
        instrument(true);
        silence(how != testkit::Answering::Whole);
    };
    testkit::ExpectACompletedEraseEndsTheWarning<Window>(routine, EraseSteps<Window>(), answering);
    silence(false);
}

} // namespace loggertest
