// The Syride Sys'Nav's operations in the drivers' fault sweep. The driver
// opens its device's HID port for every operation; here that port is the
// sweep's in-memory one, whose bytes are the 64-byte reports one after the
// other, as the HID port gives them (the simulator serves such a line).

#include "sweep.h"

#include "devices/syridesim.h"
#include "mainprogram/instruments/hidport.h"
#include "mainprogram/instruments/syride/syridedriver.h"

namespace {

constexpr uint32_t Start = 1783159200;   // 2026-07-04 10:00:00 UTC
constexpr int Seconds = 20;
constexpr quint16 NavProductId = 0x5754;   // kind 4, the flights' addresses known

// The sweep's port as the device's HID port: the driver opens and closes
// it, the sweep keeps it.
struct SyrideRun : sweep::Run {
    SyrideRun(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line, 4)
    {
        sim.addFlight(Start, 0, syridesim::Track(Seconds));
        HidDeviceEntry nav;
        nav.Path = QStringLiteral("memory:sysnav");
        nav.VendorId = SyrideVendorId;
        nav.ProductId = NavProductId;
        nav.ProductName = QStringLiteral("SYS'Nav");
        nav.Open = [&port]() -> std::unique_ptr<DevicePort> { return std::make_unique<sweep::BorrowedPort>(port); };
        syride.selectDevice(nav);
    }
    SyrideSim sim;
    SyrideDriver syride;
};

struct ReadDeviceInfo : SyrideRun {
    using SyrideRun::SyrideRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        sweep::Outcome o = sweep::Of(syride.readDeviceInfo(ctx));
        if (o.Ok)
            o.Digest = QByteArray::number(syride.serial()) + ' ' + QByteArray::number(syride.firmwareMajor()) + '.'
                + QByteArray::number(syride.firmwareMinor());
        return o;
    }
};

struct ReadSessions : SyrideRun {
    using SyrideRun::SyrideRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(syride.readSessions(ctx), [](const QStringList &items) { return items.join(u'\n').toUtf8(); });
    }
};

// The flight as the listing gives it: its block's address, the size of
// its records with pressure altitude (firmware 3.16).
TSyrideFlight Flight()
{
    TSyrideFlight f;
    f.StartTime = Start;
    f.FlightAddress = syridesim::FlightAddressOf(0);
    f.AddressKnown = true;
    f.FlightSize = FlightSize(Seconds, true);
    return f;
}

struct Download : SyrideRun {
    using SyrideRun::SyrideRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(syride.download(ctx, Flight()), [](const QByteArray &data) { return data; });
    }
};

struct DeleteSession : SyrideRun {
    using SyrideRun::SyrideRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(syride.deleteSession(ctx, 0)); }
};

// A report is answered within 2 s; a memory block and a deletion are asked
// three times before the operation gives up.
constexpr int ReplyMs = 2000;
constexpr int Tries = 3;

const sweep::Registrar registrar({
    sweep::Make<ReadDeviceInfo>("SyrideDriver", "readDeviceInfo", sweep::Limits(ReplyMs)),
    sweep::Make<ReadSessions>("SyrideDriver", "readSessions", sweep::Limits(ReplyMs)),
    sweep::Make<Download>("SyrideDriver", "download", sweep::Limits(Tries * ReplyMs)),
    sweep::Make<DeleteSession>("SyrideDriver", "deleteSession", sweep::Limits(Tries * ReplyMs)),
});

} // namespace
