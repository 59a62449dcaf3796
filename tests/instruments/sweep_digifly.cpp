// The Digifly instrument's operations in the drivers' fault sweep.

#include "sweep.h"

#include "devices/digiflysim.h"
#include "mainprogram/instruments/digifly/digiflydriver.h"

namespace {

// No answer within the window's idle time of 2 s, or an answer that has
// been quiet for 518 ms, ends the request; so does an identification
// whose first line has not ended 2 s after its last byte.
constexpr int AnswerLimitMs = 2000;
// The driver's line, set when it takes the port and kept.
constexpr int LineBaud = 38400;

const QByteArray Identification = "DIGIFLY CARTESIO V3.1 SN 4711\r\nREADY\r\n";

QByteArray FlightBytes(int day, int points) { return digiflysim::Flight(day, 7, 2024, digiflysim::SimpleTrack(points)); }

// The identification's device text, or an image's echo and checked bytes
// (the tail after them is nobody's but the checksum's).
QByteArray AnswerDigest(const DigiflyAnswer &a)
{
    if (a.Identification)
        return a.DeviceText.toLatin1();
    return a.Bytes.left(a.Bytes.size() - digiflysim::TailBytes);
}

// An answer that is not whole is marked.
sweep::Outcome Digest(const DeviceResult<DigiflyAnswer> &got)
{
    return sweep::Of(got, AnswerDigest, [](const DigiflyAnswer &a) { return !a.Complete; });
}

using Operation = DeviceResult<DigiflyAnswer> (DigiflyDriver::*)(OperationContext &, const std::function<void()> &);

// A flight whose bytes up to a cut at byte 13 (one of the points the sweep
// cuts at) happen to match the one-byte checksum: only its flight's length
// tells that it is not whole.
const QByteArray LastImage = digiflysim::LastFlightImage(digiflysim::Flight(10, 7, 2026, digiflysim::SimpleTrack(20)));
const QByteArray AllImage = digiflysim::ChainImage({FlightBytes(1, 4), FlightBytes(2, 5)});

// `Expected` is what the undisturbed request gives, from the simulator's
// tables: the identification's first line, or an image without its tail.
template <Operation Command>
struct Request : sweep::Run {
    Request(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line, Identification, LastImage, AllImage)
        , digifly(port)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override { return Digest((digifly.*Command)(ctx, {})); }
    std::optional<sweep::Holdings> instrument() const override { return sim.holdings(); }
    std::optional<sweep::Expected> expected() const override;
    DigiflySim sim;
    DigiflyDriver digifly;
};

template <>
std::optional<sweep::Expected> Request<&DigiflyDriver::identify>::expected() const
{
    return sweep::Expected{Identification.left(Identification.indexOf("\r\n")), sim.holdings()};
}
template <>
std::optional<sweep::Expected> Request<&DigiflyDriver::readLastFlight>::expected() const
{
    return sweep::Expected{LastImage.left(LastImage.size() - digiflysim::TailBytes), sim.holdings()};
}
template <>
std::optional<sweep::Expected> Request<&DigiflyDriver::readAllFlights>::expected() const
{
    return sweep::Expected{AllImage.left(AllImage.size() - digiflysim::TailBytes), sim.holdings()};
}

const sweep::Registrar registrar({
    sweep::Make<Request<&DigiflyDriver::identify>>(
        "DigiflyDriver", "identify",
        sweep::Limits(AnswerLimitMs)
            .idleBaud(LineBaud)
            .valuesUnchecked("the identification carries no checksum: a changed character goes unnoticed (and a "
                             "changed line end makes the text longer), but there must be one",
                             [](const QByteArray &text) { return QByteArray::number(text.isEmpty() ? 0 : 1); })),
    sweep::Make<Request<&DigiflyDriver::readLastFlight>>("DigiflyDriver", "readLastFlight",
                                                         sweep::Limits(AnswerLimitMs).idleBaud(LineBaud)),
    sweep::Make<Request<&DigiflyDriver::readAllFlights>>("DigiflyDriver", "readAllFlights",
                                                         sweep::Limits(AnswerLimitMs).idleBaud(LineBaud)),
});

} // namespace
