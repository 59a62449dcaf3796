#pragma once
// The best free distance, flat triangle and FAI triangle over every fix of a
// flight, with bounds that prove it.
//
// A binary tree over the fixes in flight order holds, for every run of 2^l
// fixes, its middle fix and its shape: how far the run's fixes lie from the
// middle, along the run and across it. Three runs, one per turnpoint, bound
// every route through them: on the sphere each leg is at most the distance
// of the middles less how far the fixes move toward each other, plus terms
// of the parts across the leg (exact along a great circle), for another
// distance the distance of the middles plus both radii; the closing
// distance is at least the shortest one between the fixes before the first
// run and after the third, and the 20 % and 28 % rules are checked against
// these bounds. A best-first search splits the run that adds the most to
// the bound, leaves out every triple of runs whose bound is below the best
// route measured so far, and measures every route of the small triples
// that remain, each triangle with its own shortest closing. When no triple
// is left, no route can beat the best one (by more than 0.6 mm: routes
// closer than that count as equal).

#include "mainprogram/flight/optimiser.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

// The fixes of the search, 1-based arrays of n + 1 elements: position,
// cosine of the latitude and unit vector.
struct OptimumPoints {
    int n = 0;
    const double *lat = nullptr;
    const double *lon = nullptr;
    const double *cosLat = nullptr;
    const double *ux = nullptr;
    const double *uy = nullptr;
    const double *uz = nullptr;
    // nullptr: the sphere's angle measured with the stored cosines.
    CentralAngleFunction angle = nullptr;
    // 0: the function measures the sphere's angle (to its last bits), and
    // the sphere's geometry bounds it. Else the share by which it may differ
    // from the sphere's angle; it must then be a distance (the triangle
    // inequality holds, as on the ellipsoid), and only that bounds it.
    double tolerance = 0;
};

// One route as positions of the fixes (0: none) and its value in radians:
// the four legs, or the perimeter less the closing distance.
struct OptimumRoute {
    int start = 0;
    int tp1 = 0;
    int tp2 = 0;
    int tp3 = 0;
    int finish = 0;
    double value = 0;
    bool found() const { return tp2 > 0; }
};

struct OptimumRoutes {
    OptimumRoute free;
    OptimumRoute triangle;
    OptimumRoute fai;
    // How much the search had to refine: triples of runs split per kind.
    int64_t freeSplits = 0;
    int64_t triangleSplits = 0;
    int64_t faiSplits = 0;
};

class OptimumSearch {
public:
    // Builds the tree of the fixes; threads: most threads the search uses.
    OptimumSearch(const OptimumPoints &points, int threads);
    ~OptimumSearch();
    OptimumSearch(const OptimumSearch &) = delete;
    OptimumSearch &operator=(const OptimumSearch &) = delete;

    // Bytes of the tree and the closing table.
    static std::size_t TableBytes(int n);

    // The best route of each kind. Routes found by a coarser search are the
    // first lower bounds (a route that breaks a rule among the fixes is not
    // taken). With tenKm every leg of the free distance is at least 10 km
    // (the first two more than). On equal values the first route in the
    // order of the first, third and second turnpoint wins. done(kinds) is
    // called on the calling thread as the kinds finish.
    OptimumRoutes run(const OptimumRoutes &seeds, bool tenKm, const std::function<void(int)> &done = {});

    // The start and finish of a triangle as the final closing picks them:
    // the first pair (start <= tp1, finish >= tp3, by start, then finish)
    // with the shortest flat-earth distance.
    void flatClosing(int tp1, int tp3, int &start, int &finish) const;

    struct Impl;

private:
    std::unique_ptr<Impl> m;
};
