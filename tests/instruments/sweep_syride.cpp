// The Syride Sys'Nav's operations in the drivers' fault sweep. The driver
// opens its device's HID port for every operation and closes it after; here
// that port is the sweep's in-memory one, whose bytes are the 64-byte
// reports one after the other, as the HID port gives them (the simulator
// serves such a line).

#include "sweep.h"

#include "devices/syridesim.h"
#include "mainprogram/instruments/hidport.h"
#include "mainprogram/instruments/syride/syridedriver.h"
#include "mainprogram/instruments/syride/syrideflight.h"

namespace {

constexpr uint32_t Start = 1783209590;    // 2026-07-04 23:59:50 UTC
constexpr uint32_t Start2 = 1783332000;   // 2026-07-06 10:00:00 UTC
constexpr int Seconds = 20;
constexpr int Seconds2 = 30;

// The first flight, a record a second over midnight UTC: from beside the
// date line in the west and just south of the equator over it to the
// north; the changes of the first records at their limits (32768 and
// -32767 of the positions, 128 and -127 of the heights); the pressure
// altitude from the lowest height a fix may have, the speed's, the
// temperature's and the climb's extremes, the satellites as many as the
// file's two digits hold. The GPS altitude's field holds no sign (a
// change below 0 wraps to 65535): a height below the sea cannot be
// recorded.
QList<syridesim::Record> FirstFlight()
{
    QList<syridesim::Record> records = {{-90000, -1799999999, 0, -1000, 255, 99, -128, -128},
                                        {-57232, -1799967231, 128, -872, 0, 0, 127, 127},
                                        {-89999, -1799999998, 1, -999, 30, 12, -5, -3}};
    while (records.size() < Seconds) {
        syridesim::Record r = records.last();
        r.Lat += 10000;
        r.Lon += 1000;
        r.GpsAlt = uint16_t(r.GpsAlt + 1);
        r.PressureAlt = int16_t(r.PressureAlt + 1);
        r.Speed = uint8_t(r.Speed + 1);
        records << r;
    }
    return records;
}

// The present moment of the decoding, so that the digest does not depend on
// the day the test runs.
const rtl::TDateTime Now = rtl::EncodeDate(2026, 7, 7);
constexpr quint16 NavProductId = 0x5754;   // kind 4, the flights' addresses known
constexpr int NavKind = 4;

// The sweep's port as the device's HID port: the driver opens and closes
// it, the sweep keeps it. Two flights, so that a deletion can hit the wrong
// one.
struct SyrideRun : sweep::Run {
    SyrideRun(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line, NavKind)
    {
        sim.addFlight(Start, 0, FirstFlight());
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

// Fixes in the fields the file carries (the speed and the satellites as
// extensions) and those the fix holds besides.
sweep::FileFix FixOf(qint64 timeMs, qint64 lat, qint64 lon, int pressureAlt, int gpsAlt, int speed, int satellites,
                     int temperature, int climb)
{
    return {timeMs,      lat,   lon, true, pressureAlt, gpsAlt,
            "speed " + QByteArray::number(speed) + " satellites " + QByteArray::number(satellites) + " temperature "
                + QByteArray::number(temperature) + " climb " + QByteArray::number(climb)};
}

// The flight's data as it came, then its fixes as the read-out expands and
// decodes them.
QByteArray DownloadDigest(const QByteArray &data)
{
    const SyrideExpansion e = ExpandSyrideFlight(data, NavKind, Start, false);
    std::vector<sweep::FileFix> fixes;
    for (const TSyrideFix &f : DecodeSyrideFlight(e.Expanded, e.Qne, false, Now).Fixes)
        fixes.push_back(FixOf(sweep::TimeMsOf(f.Time), sweep::E7OfDegrees(f.Lat), sweep::E7OfDegrees(f.Lon),
                              f.PressureAlt, f.GpsAlt, f.Speed, f.Satellites, f.Temperature, f.Climb));
    return data + '\n' + sweep::FileFixesDigest(fixes);
}

struct Download : SyrideRun {
    using SyrideRun::SyrideRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return sweep::Of(syride.download(ctx, Flight()), DownloadDigest);
    }
    // The flight's data as the instrument stores it, and its records: one a
    // second from the start. The size the listing gives a flight counts a
    // full record for each whole minute only: one shorter than a minute is
    // read up to its last record.
    std::optional<sweep::Expected> expected() const override
    {
        std::vector<sweep::FileFix> fixes;
        qint64 timeMs = 1000 * qint64(Start);
        for (const syridesim::Record &r : FirstFlight().mid(0, Seconds - 1)) {
            fixes.push_back(
                FixOf(timeMs, r.Lat, r.Lon, r.PressureAlt, r.GpsAlt, r.Speed, r.Satellites, r.Temperature, r.Climb));
            timeMs += 1000;
        }
        return sweep::Expected{sim.Flights[0].Data.left(Flight().FlightSize) + '\n' + sweep::FileFixesDigest(fixes),
                               sim.holdings()};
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
