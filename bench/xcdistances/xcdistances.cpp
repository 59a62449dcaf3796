// Prints the free distance, flat triangle and FAI triangle that the
// optimiser finds in an IGC file (km, perimeter minus closing for the
// triangles), with the turnpoints as fix numbers and the run time.
//
//   xcdistances [--limit N] [--threads N] [--repeat N] [--route] [--ellipsoid] file.igc ...
//
// The file is read by the program's track reader. With --repeat the
// optimiser runs N times and the shortest time is printed. --ellipsoid
// measures on the WGS84 ellipsoid instead of the sphere.

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/optimiser.h"
#include "mainprogram/flight/trackreader.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void PrintRoute(const char *kind, const XcRoute &r)
{
    std::printf("  %s start %d tp %d %d %d finish %d\n", kind, r.start, r.tp1, r.tp2, r.tp3, r.finish);
}

} // namespace

int main(int argc, char **argv)
{
    OptimiserSettings settings;
    bool route = false;
    int repeat = 1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc)
            settings.pointLimit = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc)
            settings.threads = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--route") == 0)
            route = true;
        else if (std::strcmp(argv[i], "--ellipsoid") == 0)
            geodesy().UseWgs84Ellipsoid = true;
        else
            files.emplace_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr,
                     "usage: xcdistances [--limit N] [--threads N] [--repeat N] [--route] [--ellipsoid] file.igc ...\n");
        return 2;
    }
    std::printf("file\tfixes\tfree_km\ttriangle_km\tfai_km\tseconds\n");
    int status = 0;
    for (const std::string &file : files) {
        LoadedFlight flight;
        ReadTrackFile(QString::fromLocal8Bit(file.c_str()), flight);
        const OptimiserTrack track = OptimiserTrackOf(flight);

        OptimiserResult r;
        double seconds = 0;
        for (int run = 0; run < repeat; ++run) {
            const auto t0 = std::chrono::steady_clock::now();
            r = OptimiseFlight(track, settings);
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            seconds = run == 0 ? s : std::min(seconds, s);
        }
        if (r.outcome != OptimiserOutcome::Done) {
            std::printf("%s\t%d\trefused: %s\n", file.c_str(), track.pointCount,
                        OptimiserMessage(r).toUtf8().constData());
            status = 1;
            continue;
        }
        std::printf("%s\t%d\t%.3f\t%.3f\t%.3f\t%.3f\n", file.c_str(), track.pointCount,
                    r.freeAngle * EarthRadiusKm, (r.triangleAngle - r.triangleClosingAngle) * EarthRadiusKm,
                    (r.faiAngle - r.faiClosingAngle) * EarthRadiusKm, seconds);
        if (route) {
            PrintRoute("free", r.freeRoute);
            PrintRoute("triangle", r.triangle);
            PrintRoute("fai", r.fai);
            std::printf("  stages table %.3f s, search %.3f s, fine %.3f s; k %d m %d; tables %.1f MB\n",
                        r.tableSeconds, r.searchSeconds, r.fineSeconds, r.sampleStep, r.sampleCount,
                        static_cast<double>(r.tableBytes) / 1e6);
            std::printf("  splits free %lld triangle %lld fai %lld\n", static_cast<long long>(r.freeSplits),
                        static_cast<long long>(r.triangleSplits), static_cast<long long>(r.faiSplits));
        }
    }
    return status;
}
