#pragma once
// A minimal B-record scanner for the optimiser's benchmark, its comparison
// tool and tests: position, time and validity of every fix, nothing else.
// The program's IGC reader takes its place once it exists.

#include <fstream>
#include <numbers>
#include <string>
#include <vector>

struct ScannedFix {
    double lat = 0;    // radians, north positive
    double lon = 0;    // radians, east positive
    double time = 0;   // days: time of day plus day roll-overs
    bool valid = false;
};

inline std::vector<ScannedFix> ScanIgcFixes(const std::string &path)
{
    std::vector<ScannedFix> fixes;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    double previous = 0;
    double days = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() < 25 || line[0] != 'B')
            continue;
        const auto number = [&line](std::size_t from, std::size_t count) {
            int v = 0;
            for (std::size_t i = from; i < from + count; ++i) {
                if (line[i] < '0' || line[i] > '9')
                    return -1;
                v = v * 10 + (line[i] - '0');
            }
            return v;
        };
        const int hh = number(1, 2), mm = number(3, 2), ss = number(5, 2);
        const int latDeg = number(7, 2), latMin = number(9, 5);
        const int lonDeg = number(15, 3), lonMin = number(18, 5);
        if (hh < 0 || mm < 0 || ss < 0 || latDeg < 0 || latMin < 0 || lonDeg < 0 || lonMin < 0)
            continue;
        constexpr double degToRad = std::numbers::pi / 180;
        ScannedFix f;
        f.lat = (latDeg + latMin / 60000.0) * degToRad * (line[14] == 'S' ? -1 : 1);
        f.lon = (lonDeg + lonMin / 60000.0) * degToRad * (line[23] == 'W' ? -1 : 1);
        const double t = (hh * 3600 + mm * 60 + ss) / 86400.0;
        if (t < previous && previous > 0.99)
            days += 1;
        previous = t;
        f.time = days + t;
        f.valid = line[24] == 'A';
        fixes.push_back(f);
    }
    return fixes;
}
