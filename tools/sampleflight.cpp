// sampleflight: writes the program's sample flight, an IGC file of a
// cross-country paraglider flight over the Alpstein and the Rhine valley:
// take-off at 1735 m, a declared FAI triangle of about 90 km flown with
// thermals and glides, a landing in the valley at 429 m, one fix a second.
//
//     sampleflight samples/sample.igc
//
// The flight is computed, not recorded: thermals drift with a westerly wind,
// glides hold a course against it, and the altitudes stay above the ridges
// the legs cross (ground heights of the route taken from the SRTM tile
// N47E009). Every run writes the same fixes; the file is sealed with the
// program's own G record, whose signature differs from run to run.

#include "mainprogram/flight/gsigner.h"

#include <QFile>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double MetresPerDegree = 111320.0;

struct Point {
    double lat;
    double lon;
};

// Take-off, the two turnpoints, the closing point above take-off, landing.
constexpr Point Launch{47.2830, 9.4870};
constexpr Point Turn1{47.2200, 9.8500};
constexpr Point Turn2{47.5000, 9.7500};
constexpr Point Landing{47.2950, 9.5650};
constexpr int LaunchGround = 1735;
constexpr int LandingGround = 429;

constexpr double Airspeed = 10.6;        // m/s trimmed glide
constexpr double GlideSink = 1.15;       // m/s
constexpr double WindEast = 2.0;         // m/s from the west
constexpr double WindNorth = 0.4;
constexpr double ThermalFloor = 2150;    // the legs cross ridges up to 1944 m
constexpr double CircleRadius = 45;
constexpr double CirclePeriod = 24;      // s per turn
constexpr double TurnpointRadius = 150;  // m, counts as reached
constexpr int FirstFixSeconds = 10 * 3600 + 28 * 60;   // 10:28:00 UTC
constexpr int GroundSeconds = 120;

// A small deterministic generator: the same sample on every machine.
class Noise {
public:
    double uniform()   // 0 .. 1
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(m_state >> 11) / static_cast<double>(1ULL << 53);
    }
    double between(double a, double b) { return a + (b - a) * uniform(); }

private:
    uint64_t m_state = 0x5eed2023ULL;
};

double distanceM(Point a, Point b)
{
    const double dy = (b.lat - a.lat) * MetresPerDegree;
    const double dx = (b.lon - a.lon) * MetresPerDegree * std::cos(a.lat * Pi / 180);
    return std::hypot(dx, dy);
}

Point moved(Point p, double east, double north)
{
    return {p.lat + north / MetresPerDegree, p.lon + east / (MetresPerDegree * std::cos(p.lat * Pi / 180))};
}

std::string twoDigits(int v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// Degrees as the IGC file writes them: DDMMmmmN / DDDMMmmmE.
std::string igcLat(double lat)
{
    const long thousandths = std::lround(std::fabs(lat) * 60000);
    char b[32];
    std::snprintf(b, sizeof b, "%02ld%05ld%c", thousandths / 60000, thousandths % 60000, lat < 0 ? 'S' : 'N');
    return b;
}

std::string igcLon(double lon)
{
    const long thousandths = std::lround(std::fabs(lon) * 60000);
    char b[32];
    std::snprintf(b, sizeof b, "%03ld%05ld%c", thousandths / 60000, thousandths % 60000, lon < 0 ? 'W' : 'E');
    return b;
}

std::string altitude(int metres)
{
    char b[32];
    if (metres < 0)
        std::snprintf(b, sizeof b, "-%04d", -metres);
    else
        std::snprintf(b, sizeof b, "%05d", metres);
    return b;
}

struct Fix {
    int seconds;
    Point p;
    double alt;     // GNSS altitude, m
    int fxa;        // accuracy, m
};

class Flight {
public:
    std::vector<Fix> fixes;

    void fly()
    {
        m_p = Launch;
        m_alt = LaunchGround + 1.5;
        stand(GroundSeconds);
        // Take-off run down the slope, gathering speed.
        for (int i = 1; i <= 6; ++i)
            step(moved(m_p, 0.8 * i, 0.3 * i), m_alt - 0.5);
        const std::vector<Point> route = {Turn1, Turn2, Launch, Landing};
        for (size_t leg = 0; leg < route.size(); ++leg) {
            const bool final = leg + 1 == route.size();
            while (distanceM(m_p, route[leg]) > (final ? 250 : TurnpointRadius)) {
                if (m_alt < (final ? LandingGround + 350 : ThermalFloor))
                    thermal(final);
                else
                    glideStep(route[leg]);
            }
        }
        land();
    }

private:
    Point m_p{};
    double m_alt = 0;
    int m_t = FirstFixSeconds;
    bool m_right = true;
    Noise m_noise;

    void step(Point p, double alt)
    {
        m_p = p;
        m_alt = alt;
        fixes.push_back({m_t++, p, alt, static_cast<int>(m_noise.between(8, 32))});
    }

    void stand(int seconds)
    {
        for (int i = 0; i < seconds; ++i)
            step(m_p, m_alt + m_noise.between(-0.4, 0.4));
    }

    // One second of straight flight towards the target, crabbing against the wind.
    void glideStep(Point target, double sink = GlideSink)
    {
        const double dy = (target.lat - m_p.lat) * MetresPerDegree;
        const double dx = (target.lon - m_p.lon) * MetresPerDegree * std::cos(m_p.lat * Pi / 180);
        const double d = std::hypot(dx, dy);
        const double ux = dx / d, uy = dy / d;
        const double along = WindEast * ux + WindNorth * uy;
        const double crossX = WindEast - along * ux, crossY = WindNorth - along * uy;
        const double cross2 = crossX * crossX + crossY * crossY;
        const double ground = std::sqrt(Airspeed * Airspeed - cross2) + along;
        const double turbulence = 0.35 * std::sin(m_t / 23.0) + m_noise.between(-0.25, 0.25);
        step(moved(m_p, ux * ground, uy * ground), m_alt - sink - turbulence);
    }

    // Circles in a thermal drifting with the wind up to the cloud base.
    void thermal(bool low)
    {
        const double top = low ? LandingGround + 1200 : m_noise.between(2850, 3150);
        const double strength = m_noise.between(1.6, 3.2);
        const double bottom = m_alt;
        m_right = !m_right;
        Point centre = moved(m_p, CircleRadius, 0);
        double phase = Pi;
        while (m_alt < top) {
            centre = moved(centre, WindEast, WindNorth);
            phase += (m_right ? -1 : 1) * 2 * Pi / CirclePeriod;
            const double share = (m_alt - bottom) / std::max(1.0, top - bottom);
            const double climb = strength * (1.15 - 0.6 * share * share) + 0.6 * std::sin(phase * 0.5)
                + m_noise.between(-0.5, 0.5);
            step(moved(centre, CircleRadius * std::cos(phase), CircleRadius * std::sin(phase)), m_alt + climb);
        }
    }

    // Spirals down over the landing field, lands and stands.
    void land()
    {
        Point centre = moved(m_p, -35, 0);
        double phase = 0;
        while (m_alt > LandingGround + 60) {
            phase += 2 * Pi / 14;
            step(moved(centre, 35 * std::cos(phase), 35 * std::sin(phase)), m_alt - 3.2 + m_noise.between(-0.3, 0.3));
        }
        const Point final = moved(Landing, -400, 0);
        while (distanceM(m_p, final) > 30)
            glideStep(final, 0.2);
        while (m_alt > LandingGround + 1)
            glideStep(moved(Landing, 300, 0), std::min(1.3, m_alt - LandingGround));
        m_alt = LandingGround + 1.2;
        stand(GroundSeconds);
    }
};

std::string bRecord(const Fix &f)
{
    const int gnss = static_cast<int>(std::lround(f.alt));
    // Pressure altitude of the standard atmosphere under a high of 1018 hPa,
    // drifting slowly through the afternoon.
    const int pressure = static_cast<int>(std::lround(f.alt - 42 + 3 * std::sin(f.seconds / 1800.0)));
    char fxa[32];
    std::snprintf(fxa, sizeof fxa, "%03d", f.fxa);
    return "B" + twoDigits(f.seconds / 3600) + twoDigits(f.seconds / 60 % 60) + twoDigits(f.seconds % 60)
        + igcLat(f.p.lat) + igcLon(f.p.lon) + "A" + altitude(pressure) + altitude(gnss) + fxa;
}

std::string cRecord(Point p, const std::string &name)
{
    return "C" + igcLat(p.lat) + igcLon(p.lon) + name;
}

} // namespace

int main(int argc, char **argv)
{
    Flight flight;
    flight.fly();

    std::vector<std::string> lines = {
        "AXVTSMPFLIGHT:1",
        "HFDTEDATE:150723,01",
        "HFPLTPILOTINCHARGE:Sample Pilot",
        "HFCM2CREW2:NIL",
        "HFGTYGLIDERTYPE:Sample Glider",
        "HFGIDGLIDERID:D-0000",
        "HFDTMGPSDATUM:WGS84",
        "HFRFWFIRMWAREVERSION:1.0.0",
        "HFRHWHARDWAREVERSION:1.0",
        "HFFTYFRTYPE:Volantrix,Sample",
        "HFGPSRECEIVER:NIL",
        "HFPRSPRESSALTSENSOR:NIL",
        "HFALGALTGPS:GEO",
        "HFALPALTPRESSURE:ISA",
        "HFCIDCOMPETITIONID:SMP",
        "HFCCLCOMPETITIONCLASS:Paraglider",
        "HFTZNTIMEZONE:2",
        "I013638FXA",
        "C150723101500150723000102FAI triangle Alpstein",
        cRecord(Launch, "Start Hoher Kasten"),
        cRecord(Launch, "Abflug Hoher Kasten"),
        cRecord(Turn1, "Wende 1"),
        cRecord(Turn2, "Wende 2"),
        cRecord(Launch, "Ziel Hoher Kasten"),
        cRecord(Landing, "Landeplatz Rheintal"),
        "LXVTSAMPLE FLIGHT MADE BY TOOLS/SAMPLEFLIGHT, NOT A RECORDED FLIGHT",
    };
    for (const Fix &f : flight.fixes)
        lines.push_back(bRecord(f));

    std::ostringstream out;
    for (const std::string &l : lines)
        out << l << "\r\n";
    if (argc < 2) {
        std::cerr << "usage: sampleflight FILE.igc\n";
        return 2;
    }
    {
        std::ofstream file(argv[1], std::ios::binary);
        file << out.str();
        if (!file) {
            std::cerr << "sampleflight: cannot write " << argv[1] << "\n";
            return 1;
        }
    }
    try {
        SignIgcFile(QFile::decodeName(argv[1]), DefaultSigningKey());
    } catch (const std::exception &e) {
        std::cerr << "sampleflight: cannot sign " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    std::cerr << "sampleflight: " << flight.fixes.size() << " fixes written to " << argv[1] << "\n";
    return 0;
}
