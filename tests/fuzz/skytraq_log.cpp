// The SkyTraq log decoder and its track list over arbitrary sectors.
#include "fuzzkit.h"

#include "mainprogram/instruments/fixplausibility.h"
#include "mainprogram/instruments/skytraq/skytraqlog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A fixed day, so that the week roll-over rule gives the same result on
    // every run.
    const rtl::TDateTime today = 46000.0;
    const SkytraqDecodeResult result = SkytraqDecodeLog(FuzzBytes(data, size), today);
    TrackEntries(result.Fixes);
    for (const NavinFix &fix : result.Fixes) {
        SkytraqDumpLine(fix);
        if (!IsPlausibleFixRadians(fix.Lat, fix.Lon, fix.EllipsoidHeight, fix.Time, today))
            __builtin_trap();   // no fix outside the earth's ranges
    }
    return 0;
}
