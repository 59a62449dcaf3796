#pragma once
// The line a driver sets on the port it is given, whatever the port was left
// at: checked on an in-memory port (baud rate, DTR and RTS as the
// instrument sees them) and on a serial port (flow control and baud rate).
//
//   testkit::ExpectDriverSetsTheLine<MtkDriver>({.Baud = 57600});
//   testkit::ExpectDriverSetsTheLine<GarminDriver>({.Baud = 9600, .Dtr = true, .Rts = true},
//                                                  GarminLineUse::ReadOut);

#include "fakeclock.h"
#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/instruments/memoryport.h"

#include <gtest/gtest.h>
#include <optional>

namespace testkit {

// What an instrument needs on its line.
struct DriverLine {
    int Baud = 0;
    bool Dtr = false;
    bool Rts = false;
    DeviceFlowControl Flow = DeviceFlowControl::None;
};

// A driver sets `line` when it is made; the port had another baud rate,
// DTR, RTS and flow control before. `args` follow the port in the driver's
// constructor.
template <class Driver, class... Args>
void ExpectDriverSetsTheLine(const DriverLine &line, const Args &...args)
{
    // Virtual time: the test's own clock when it has one.
    std::optional<FakeDeviceClock> clock;
    if (!dynamic_cast<FakeDeviceClock *>(&deviceClock()))
        clock.emplace();

    MemoryPortPair pair;
    pair.program.setBaudRate(line.Baud == 9600 ? 57600 : 9600);
    pair.program.setDtr(!line.Dtr);
    pair.program.setRts(!line.Rts);
    Driver onMemory(pair.program, args...);
    EXPECT_EQ(pair.instrument.baudRate(), line.Baud);
    EXPECT_EQ(pair.instrument.dtr(), line.Dtr);
    EXPECT_EQ(pair.instrument.rts(), line.Rts);

    ComDevicePort serial;
    serial.setFlowControl(line.Flow == DeviceFlowControl::None ? DeviceFlowControl::XonXoff : DeviceFlowControl::None);
    Driver onSerial(serial, args...);
    EXPECT_EQ(serial.flowControl(), line.Flow);
    EXPECT_EQ(serial.baudRate(), line.Baud);
}

} // namespace testkit
