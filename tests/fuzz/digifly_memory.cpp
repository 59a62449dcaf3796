// The Digifly memory image decoder over an arbitrary reception, with either
// value of the all-flights flag, and the checksum and identification.
#include "fuzzkit.h"

#include "mainprogram/instruments/digifly/digiflymemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzBytes(data, size);
    const DigiflyImage image = DigiflyImageFromReception(input);
    DigiflyChecksumOk(image);
    DigiflyDeviceText(input);
    for (const bool all : {false, true}) {
        const DigiflyDecodeResult r = DecodeDigiflyImage(image.Bytes, all);
        if (r.Flights.size() > size_t(DigiflyMaxFlights))
            __builtin_trap();
        for (const TFlug &f : r.Flights) {
            if (f.Points.size() != size_t(f.PointCount) + 2)
                __builtin_trap();
            for (int p = 1; p <= f.PointCount && p < 50; ++p)
                DigiflyBExtensions(f.Points[size_t(p)]);
        }
    }
    return 0;
}
