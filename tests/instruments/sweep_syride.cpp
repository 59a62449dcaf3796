// The Syride Sys'Nav's operations in the drivers' fault sweep. The driver
// opens its device's HID port for every operation and closes it after; here
// that port is the sweep's in-memory one, whose bytes are the 64-byte
// reports one after the other, as the HID port gives them (the simulator
// serves such a line).

#include "sweep.h"

#include "devices/syridesim.h"
#include "mainprogram/instruments/hidport.h"
#include "mainprogram/instruments/syride/syridedriver.h"

namespace {

constexpr uint32_t Start = 1783159200;    // 2026-07-04 10:00:00 UTC
constexpr uint32_t Start2 = 1783332000;   // 2026-07-06 10:00:00 UTC
constexpr int Seconds = 20;
constexpr int Seconds2 = 30;
constexpr quint16 NavProductId = 0x5754;   // kind 4, the flights' addresses known
constexpr int NavKind = 4;

// The sweep's port as the device's HID port: the driver opens and closes
// it, the sweep keeps it. Two flights, so that a deletion can hit the wrong
// one.
struct SyrideRun : sweep::Run {
    SyrideRun(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line, NavKind)
    {
        sim.addFlight(Start, 0, syridesim::Track(Seconds));
        sim.addFlight(Start2, 1, syridesim::Track(Seconds2));
        HidDeviceEntry nav;
        nav.Path = QStringLiteral("memory:sysnav");
        nav.VendorId = SyrideVendorId;
        nav.ProductId = NavProductId;
        nav.ProductName = QStringLiteral("SYS'Nav");
        nav.Open = [&port]() -> std::unique_ptr<DevicePort> { return std::make_unique<sweep::BorrowedPort>(port); };
        syride.selectDevice(nav);
    }
    std::optional<sweep::Holdings> instrument() const override { return sim.holdings(); }
    SyrideSim sim;
    SyrideDriver syride;
};

struct ReadDeviceInfo : SyrideRun {
    using SyrideRun::SyrideRun;
    static QByteArray digest(quint32 serial, quint32 major, quint32 minor)
    {
        return QByteArray::number(serial) + ' ' + QByteArray::number(major) + '.' + QByteArray::number(minor);
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        sweep::Outcome o = sweep::Of(syride.readDeviceInfo(ctx));
        if (o.Ok)
            o.Digest = digest(syride.serial(), syride.firmwareMajor(), syride.firmwareMinor());
        return o;
    }
    std::optional<sweep::Expected> expected() const override
    {
        return sweep::Expected{digest(sim.Serial, sim.Major, sim.Minor), sim.holdings()};
    }
};

// The flights as listed: start, address and size of the data, each. The
// listing takes whether the records carry the pressure altitude from the
// firmware read before, here none: sizes without it.
struct ReadSessions : SyrideRun {
    using SyrideRun::SyrideRun;
    static QByteArray flight(quint32 start, quint32 address, quint32 size)
    {
        return QByteArray::number(start) + ' ' + QByteArray::number(address) + ' ' + QByteArray::number(size) + '\n';
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(syride.readSessions(ctx), [this](const QStringList &) {
            QByteArray d;
            for (const TSyrideFlight &f : syride.flights())
                d += flight(f.StartTime, f.FlightAddress, f.FlightSize);
            return d;
        });
    }
    std::optional<sweep::Expected> expected() const override
    {
        QByteArray d;
        for (const SyrideSim::Flight &f : sim.Flights)
            d += flight(f.Start, syridesim::FlightAddressOf(f.Block), syridesim::FlightSizeOf(f.Duration, false));
        return sweep::Expected{d, sim.holdings()};
    }
};

// The first flight as the listing gives it: its block's address, the size
// of its records with pressure altitude (firmware 3.16).
TSyrideFlight Flight()
{
    TSyrideFlight f;
    f.StartTime = Start;
    f.FlightAddress = syridesim::FlightAddressOf(0);
    f.AddressKnown = true;
    f.FlightSize = syridesim::FlightSizeOf(Seconds, true);
    return f;
}

struct Download : SyrideRun {
    using SyrideRun::SyrideRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(syride.download(ctx, Flight()), [](const QByteArray &data) { return data; });
    }
    // The flight's data as the instrument stores it.
    std::optional<sweep::Expected> expected() const override
    {
        return sweep::Expected{sim.Flights[0].Data.left(Flight().FlightSize), sim.holdings()};
    }
};

// The first flight goes; the second, numbered anew, must stay.
struct DeleteSession : SyrideRun {
    using SyrideRun::SyrideRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(syride.deleteSession(ctx, 0)); }
    std::optional<sweep::Expected> expected() const override
    {
        sweep::Holdings after = sim.holdings();
        after.remove("flight " + QByteArray::number(Start));
        return sweep::Expected{{}, after};
    }
};

// The instrument refuses the first delete: the driver asks again.
struct DeleteRefusedOnce : DeleteSession {
    DeleteRefusedOnce(testkit::InstrumentLine &line, DevicePort &port)
        : DeleteSession(line, port)
    {
        sim.DeleteNaks = 1;
    }
};

// A report is answered within 2 s; a memory block and a deletion are asked
// three times before the operation gives up.
constexpr int Tries = 3;

const sweep::Registrar registrar({
    sweep::Make<ReadDeviceInfo>("SyrideDriver", "readDeviceInfo", sweep::Limits(SyrideReadMs).closesPort()),
    sweep::Make<ReadSessions>("SyrideDriver", "readSessions", sweep::Limits(SyrideReadMs).closesPort()),
    sweep::Make<Download>("SyrideDriver", "download", sweep::Limits(Tries * SyrideReadMs).closesPort()),
    sweep::Make<DeleteSession>("SyrideDriver", "deleteSession", sweep::Limits(Tries * SyrideReadMs).closesPort()),
    sweep::Make<DeleteRefusedOnce>("SyrideDriver", "deleteSession", sweep::Limits(Tries * SyrideReadMs).closesPort(),
                                   "refused once"),
});

} // namespace
