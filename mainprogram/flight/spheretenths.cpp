// Coarse distances by chord, in a file of their own: it is compiled without
// errno for the square root, so that the loop below becomes vector code.

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/parallelwork.h"
#include "mainprogram/flight/sphereangle.h"

#include "platform/rtl.h"

#include <cmath>

namespace {

// The chord's distance in tenths of a metre. Its error against the angle
// is below 1e-7 tenth plus 1e-14 of the distance; a distance within
// TenthsGuard of a half tenth is measured again.
constexpr double TenthsPerRadian = EarthRadiusKm * 10000;

inline double ChordTenths(const SpherePoints &pts, double px, double py, double pz, int q, double &chord)
{
    const double dx = pts.ux[q] - px;
    const double dy = pts.uy[q] - py;
    const double dz = pts.uz[q] - pz;
    chord = std::sqrt(dx * dx + dy * dy + dz * dz);
    return ArcOfShortChord(chord) * TenthsPerRadian;
}

inline double TenthsGuard(double tenths) { return 1e-6 + tenths * 1e-11; }

// Round half to even for 0 <= v < 2^51 in the default rounding mode,
// written so that it turns into vector code.
inline double RoundToEven(double v)
{
    constexpr double Shift = 0x1p52;
    return (v + Shift) - Shift;
}

inline bool MeasureAgain(double chord, double v, double r)
{
    return (chord > ShortChord) | (std::abs(v - r) + TenthsGuard(v) >= 0.5);
}

// The chord pass; true when some distance must be measured again.
VTX_VECTOR_CLONES
bool ChordRow(const SpherePoints &pts, int p, int from, int to, int32_t *__restrict out)
{
    const double px = pts.ux[p];
    const double py = pts.uy[p];
    const double pz = pts.uz[p];
    int again = 0;
    for (int q = from; q <= to; ++q) {
        double chord;
        const double v = ChordTenths(pts, px, py, pz, q, chord);
        const double r = RoundToEven(v);
        out[q - from] = static_cast<int32_t>(r);
        again |= static_cast<int>(MeasureAgain(chord, v, r));
    }
    return again != 0;
}

} // namespace

void SphereTenthsOfMetre(const SpherePoints &pts, int p, int from, int to, int32_t *out)
{
    if (!ChordRow(pts, p, from, to, out))
        return;
    const double px = pts.ux[p];
    const double py = pts.uy[p];
    const double pz = pts.uz[p];
    for (int q = from; q <= to; ++q) {
        double chord;
        const double v = ChordTenths(pts, px, py, pz, q, chord);
        if (MeasureAgain(chord, v, RoundToEven(v))) {
            const double km = SphereAngleWithCosines(pts.lat[p], pts.cosLat[p], pts.lon[p], pts.lat[q],
                                                     pts.cosLat[q], pts.lon[q])
                              * EarthRadiusKm;
            out[q - from] = static_cast<int32_t>(rtl::Round(km * 10000));
        }
    }
}
