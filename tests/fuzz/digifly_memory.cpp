// The Digifly memory image decoder over an arbitrary reception, with either
// value of the all-flights flag, and the checksum and identification.
#include "fuzzkit.h"

#include "mainprogram/devices/digifly/digiflymemory.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzBytes(data, size);
    DigiflyDeviceText(input);
    // The receive buffer as DigiflyImageFromReception makes it: the input,
    // the rest zero. One buffer for the whole run, cleared after each
    // input, instead of a new one of 129376 bytes for each.
    static QByteArray buffer(DigiflyBufferSize, '\0');
    const size_t received = std::min<size_t>(size, DigiflyBufferSize);
    std::memcpy(buffer.data(), data, received);
    {
        DigiflyImage image;
        image.Bytes = buffer;
        image.Received = int(received);
        DigiflyChecksumOk(image);
    }
    // With the echo of "z" or "y" the flag changes nothing: one decoding.
    const bool echoed = size > 0 && (data[0] == 'z' || data[0] == 'y');
    for (const bool all : {false, true}) {
        if (all && echoed)
            break;
        const DigiflyDecodeResult r = DecodeDigiflyImage(buffer, all);
        if (r.Flights.size() > size_t(DigiflyMaxFlights))
            __builtin_trap();
        for (const TFlug &f : r.Flights) {
            if (f.Points.size() != size_t(f.PointCount) + 2)
                __builtin_trap();
            for (int p = 1; p <= f.PointCount && p < 50; ++p)
                DigiflyBExtensions(f.Points[size_t(p)]);
        }
    }
    std::memset(buffer.data(), 0, received);
    return 0;
}
