// The Digifly instrument's operation in the drivers' fault sweep.

#include "sweep.h"

#include "devices/digiflysim.h"
#include "mainprogram/instruments/digifly/digiflydriver.h"

namespace {

// No answer within the window's idle time of 2 s, or an answer that has
// been quiet for 518 ms, ends the request; so does an identification
// whose first line has not ended 2 s after its last byte.
constexpr int AnswerLimitMs = 2000;

const QByteArray Identification = "DIGIFLY CARTESIO V3.1 SN 4711\r\nREADY\r\n";

QByteArray FlightBytes(int day, int points) { return digiflysim::Flight(day, 7, 2024, digiflysim::SimpleTrack(points)); }

// The identification's device text, or the flights the image holds as the
// window decodes them.
QByteArray AnswerDigest(const DigiflyAnswer &a, bool allFlights)
{
    if (a.Identification)
        return a.DeviceText.toLatin1();
    QByteArray d;
    const DigiflyDecodeResult r = DecodeDigiflyImage(a.Image.Bytes, allFlights, rtl::EncodeDate(2030, 1, 1));
    for (const TFlug &f : r.Flights)
        for (int p = 1; p <= f.PointCount; ++p) {
            const TDigiflyPoint &q = f.Points[size_t(p)];
            d += QByteArray::number(q.Time, 'f', 8) + ' ' + QByteArray::number(q.Lat, 'g', 9) + ' '
                 + QByteArray::number(q.Lon, 'g', 9) + ' ' + QByteArray::number(q.PressureAlt) + ' '
                 + QByteArray::number(q.Vario) + ' ' + QByteArray::number(q.Airspeed) + ';';
        }
    return d;
}

// An answer that is not whole is marked.
sweep::Outcome Digest(const DeviceResult<DigiflyAnswer> &got, bool allFlights)
{
    return sweep::Of(
        got, [allFlights](const DigiflyAnswer &a) { return AnswerDigest(a, allFlights); },
        [](const DigiflyAnswer &a) { return !a.Complete; });
}

using Operation = DeviceResult<DigiflyAnswer> (DigiflyDriver::*)(OperationContext &, const std::function<void()> &);

template <Operation Command, bool AllFlights = false>
struct Request : sweep::Run {
    Request(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line, Identification, digiflysim::LastFlightImage(FlightBytes(3, 6)),
              digiflysim::ChainImage({FlightBytes(1, 4), FlightBytes(2, 5)}))
        , digifly(port)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override { return Digest((digifly.*Command)(ctx, {}), AllFlights); }
    DigiflySim sim;
    DigiflyDriver digifly;
};

const sweep::Registrar registrar({
    // The identification has no checksum: a changed character goes
    // unnoticed (and a changed line end makes the text longer), but there
    // must be one.
    sweep::Make<Request<&DigiflyDriver::identify>>("DigiflyDriver", "identify",
                                                   sweep::Limits(AnswerLimitMs).valuesUnchecked([](const QByteArray &text) {
                                                       return QByteArray::number(text.isEmpty() ? 0 : 1);
                                                   })),
    sweep::Make<Request<&DigiflyDriver::readLastFlight>>("DigiflyDriver", "readLastFlight", sweep::Limits(AnswerLimitMs)),
    sweep::Make<Request<&DigiflyDriver::readAllFlights, true>>("DigiflyDriver", "readAllFlights",
                                                               sweep::Limits(AnswerLimitMs)),
});

} // namespace
