// The Wintec record decoder and its track list over an arbitrary log, and
// the block plan over addresses taken from the input.
#include "fuzzkit.h"

#include "mainprogram/instruments/fixplausibility.h"
#include "mainprogram/instruments/wintec/wintecmemory.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzBytes(data, size);
    const rtl::TDateTime now = rtl::EncodeDate(2026, 12, 13);
    const WintecDecodeResult result = WintecDecode(input, int(size / WintecRecordSize) + 1, now);
    TrackEntries(result.Fixes, TrackEntryForm::WithoutEndDate);
    for (const TWintecFix &fix : result.Fixes) {
        WintecDumpLine(fix);
        if (!IsPlausibleFixRadians(fix.Lat, fix.Lon, fix.GnssAlt, fix.Time, now))
            __builtin_trap();   // no fix outside the earth's ranges
    }

    if (size >= 16) {
        int32_t a[4];
        std::memcpy(a, data, sizeof a);
        const WintecLogPlan plan{a[0], a[1], a[2], a[3]};
        const int blocks = plan.BlockCount();
        qint64 sum = 0;
        for (int b = 1; b <= blocks && b < 5000; ++b) {
            plan.BlockAddress(b);
            sum += plan.BlockSize(b);
        }
        if (blocks > 0 && blocks < 5000 && sum != plan.Total())
            __builtin_trap();   // the blocks must add up to the log
    }
    return 0;
}
