// The Digifly instrument's operations in the drivers' fault sweep.

#include "sweep.h"

#include "devices/digiflysim.h"
#include "mainprogram/instruments/digifly/digiflydriver.h"

#include <QDateTime>

namespace {

// No answer within the window's idle time of 2 s, or an answer that has
// been quiet for 518 ms, ends the request; so does an identification
// whose first line has not ended 2 s after its last byte.
constexpr int AnswerLimitMs = 2000;
// The driver's line, set when it takes the port and kept.
constexpr int LineBaud = 38400;

const QByteArray Identification = "DIGIFLY CARTESIO V3.1 SN 4711\r\nREADY\r\n";

using digiflysim::Point;

// A flight of the chain: its date and its points.
struct Flight {
    QDate Date;
    QList<Point> Points;
    QByteArray bytes() const
    {
        return digiflysim::Flight(Date.day(), Date.month(), Date.year(), Points);
    }
};

// A point with absolute values where given.
Point Absolute(int altitude, int vario, int airspeed, int seconds, int groundSpeed, float lat, float lon)
{
    Point p;
    p.Position = true;
    p.Altitude = altitude;
    p.Vario = vario;
    p.Airspeed = airspeed;
    p.Seconds = seconds;
    p.GroundSpeed = groundSpeed;
    p.Lat = lat;
    p.Lon = lon;
    return p;
}
// A point of changes.
Point Changes(int altitude, int vario, int airspeed, int secondsStep, int groundSpeed, int latSteps, int lonSteps,
              bool position = true)
{
    Point p;
    p.Position = position;
    p.AltitudeChange = altitude;
    p.VarioChange = vario;
    p.AirspeedChange = airspeed;
    p.SecondsStep = secondsStep;
    p.GroundSpeedChange = groundSpeed;
    p.LatSteps = latSteps;
    p.LonSteps = lonSteps;
    return p;
}

// All flights: the first over midnight UTC into the new year (the seconds
// of the day past 86399, with their 17th bit), beside the south pole and
// the date line in radians, at the highest height a fix may have and the
// speeds' largest byte, then every change at its limit down and up; the
// second from 0 m, no climb and no speed in the north-east, below the sea
// and to a negative climb by its changes (the absolute fields hold no
// sign), with a point without a position.
const QList<Flight> AllFlights = {
    {QDate(2025, 12, 31),
     {Absolute(20000, 255, 255, 86398, 255, -1.5707945f, -3.1415908f), Changes(-7, -15, -7, 7, -7, 127, 127),
      Changes(7, 15, 7, 0, 7, -127, -127)}},
    {QDate(2026, 1, 1),
     {Absolute(0, 0, 0, 43200, 0, 0.8f, 0.1f), Changes(-7, -15, 0, 1, 7, -127, 127), Changes(-7, -1, 1, 1, 0, 0, 0, false),
      Changes(-7, -1, 1, 1, 0, 127, -127)}},
};
// A flight whose bytes up to a cut at byte 13 (one of the points the sweep
// cuts at) happen to match the one-byte checksum: only its flight's length
// tells that it is not whole.
const Flight LastFlight = {QDate(2026, 7, 10), digiflysim::SimpleTrack(20)};

const QByteArray LastImage = digiflysim::LastFlightImage(LastFlight.bytes());
const QByteArray AllImage = digiflysim::ChainImage({AllFlights[0].bytes(), AllFlights[1].bytes()});

// The present moment of the decoding, so that the digest does not depend on
// the day the test runs.
const rtl::TDateTime Now = rtl::EncodeDate(2026, 7, 11);

// The points with a position as the file carries them: time, position,
// pressure altitude (no GNSS altitude), and the vario, airspeed and ground
// speed extensions, with the flight each belongs to.
sweep::FileFix FixOf(int flight, qint64 timeMs, double latRad, double lonRad, int altitude, int vario, int airspeed,
                     int groundSpeed)
{
    return {timeMs,
            sweep::E7OfRadians(latRad),
            sweep::E7OfRadians(lonRad),
            true,
            altitude,
            0,
            "flight " + QByteArray::number(flight) + " vario " + QByteArray::number(vario) + " airspeed "
                + QByteArray::number(airspeed) + " ground speed " + QByteArray::number(groundSpeed)};
}

// The image's flights as the read-out decodes them.
QByteArray DecodedDigest(const DigiflyImage &image, bool allFlights)
{
    std::vector<sweep::FileFix> fixes;
    const DigiflyDecodeResult r = DecodeDigiflyImage(image.Bytes, allFlights, Now);
    for (size_t k = 0; k < r.Flights.size(); ++k)
        for (int i = 1; i <= r.Flights[k].PointCount; ++i) {
            const TDigiflyPoint &p = r.Flights[k].Points[size_t(i)];
            if (p.HasPosition)
                fixes.push_back(FixOf(int(k) + 1, sweep::TimeMsOf(p.Time), p.Lat, p.Lon, p.PressureAlt, p.Vario,
                                      p.Airspeed, p.GroundSpeed));
        }
    return sweep::FileFixesDigest(fixes);
}

// The same from the flights' points: the running values as the points
// change them, the coordinates in single precision (each step rounded to a
// float).
QByteArray FlightsDigest(const QList<Flight> &flights)
{
    std::vector<sweep::FileFix> fixes;
    for (qsizetype k = 0; k < flights.size(); ++k) {
        int altitude = 0, vario = 0, airspeed = 0, seconds = 0, groundSpeed = 0;
        float lat = 0, lon = 0;
        for (const Point &p : flights[k].Points) {
            altitude = p.Altitude ? *p.Altitude : altitude + p.AltitudeChange;
            vario = p.Vario ? *p.Vario : vario + p.VarioChange;
            airspeed = p.Airspeed ? *p.Airspeed : airspeed + p.AirspeedChange;
            seconds = p.Seconds ? *p.Seconds : seconds + p.SecondsStep;
            if (!p.Position)
                continue;
            groundSpeed = p.GroundSpeed ? *p.GroundSpeed : groundSpeed + p.GroundSpeedChange;
            lat = p.Lat ? *p.Lat : float(double(lat) + p.LatSteps / 1e7);
            lon = p.Lon ? *p.Lon : float(double(lon) + p.LonSteps / 1e7);
            const QDateTime t = QDateTime(flights[k].Date, QTime(0, 0), Qt::UTC).addSecs(seconds);
            fixes.push_back(
                FixOf(int(k) + 1, t.toMSecsSinceEpoch(), lat, lon, altitude, vario, airspeed, groundSpeed));
        }
    }
    return sweep::FileFixesDigest(fixes);
}

// The identification's device text, or an image's echo and checked bytes
// (the tail after them is nobody's but the checksum's) and its flights.
QByteArray AnswerDigest(const DigiflyAnswer &a)
{
    if (a.Identification)
        return a.DeviceText.toLatin1();
    return a.Bytes.left(a.Bytes.size() - digiflysim::TailBytes) + '\n'
           + DecodedDigest(a.Image, a.Bytes.startsWith('y'));
}

// An answer that is not whole is marked.
sweep::Outcome Digest(const DeviceResult<DigiflyAnswer> &got)
{
    return sweep::Of(got, AnswerDigest, [](const DigiflyAnswer &a) { return !a.Complete; });
}

using Operation = DeviceResult<DigiflyAnswer> (DigiflyDriver::*)(OperationContext &, const std::function<void()> &);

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
    return sweep::Expected{LastImage.left(LastImage.size() - digiflysim::TailBytes) + '\n' + FlightsDigest({LastFlight}),
                           sim.holdings()};
}
template <>
std::optional<sweep::Expected> Request<&DigiflyDriver::readAllFlights>::expected() const
{
    return sweep::Expected{AllImage.left(AllImage.size() - digiflysim::TailBytes) + '\n' + FlightsDigest(AllFlights),
                           sim.holdings()};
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
