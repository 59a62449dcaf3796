// The Digifly memory image decoder over an arbitrary reception, with either
// value of the all-flights flag, and the checksum and identification.
//
// The input is the start of the receive buffer, the rest zero, as
// DigiflyImageFromReception makes it. Every flight of the image is given at
// most FuzzMaxPoints points: a point decodes alike whatever the count, and
// with counts up to 65535 in up to 100 flights nearly every input would be
// a decoding of the zero bytes after it. A flight near the buffer's end
// still runs over it into the ring's beginning.
#include "fuzzkit.h"

#include "mainprogram/instruments/digifly/digiflymemory.h"

#include <cstring>

namespace {

constexpr int FuzzMaxPoints = 255;
constexpr int FormattedPoints = 4;
constexpr int PointerBytes = 3;
constexpr int CountOffset = 8;   // of the high byte of the point count in a flight's header
constexpr int EndOfChain = 0xFFFFFF;

uint8_t at(const QByteArray &image, int index)
{
    return index >= 0 && index < image.size() ? uint8_t(image[index]) : 0;
}

// The point counts the decoder will meet, walked as it walks the image:
// the one flight at its start, or the chain of flights from pointer to
// pointer.
void limitPointCounts(QByteArray &image, bool allFlights)
{
    const auto limit = [&image](int header) {
        const int hi = header + CountOffset;
        // A header that runs over the buffer's end is read from its
        // beginning: rare enough to be left as it is.
        if (hi < 0 || hi + 1 >= image.size())
            return;
        if ((at(image, hi) << 8 | at(image, hi + 1)) > FuzzMaxPoints)
            image[hi] = char(FuzzMaxPoints >> 8);
    };
    const char echo = image[0];
    if (echo != 'y') {
        limit(echo == 'z' || allFlights ? 1 : DigiflyPlainStart);
        return;
    }
    const auto pointer = [&image](int index) {
        return at(image, index) << 16 | at(image, index + 1) << 8 | at(image, index + 2);
    };
    int first = pointer(1);
    for (int k = 1; k <= DigiflyMaxFlights && first != EndOfChain; ++k) {
        const int flight = first - DigiflyPointerBase;
        if (flight < 0 || flight > DigiflyLastIndex)
            return;
        first = pointer(flight);
        limit(flight + PointerBytes);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzBytes(data, size);
    DigiflyDeviceText(input);
    // One receive buffer for the whole run, cleared after each input,
    // instead of a new one of 129376 bytes for each.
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
        std::memcpy(buffer.data(), data, received);
        limitPointCounts(buffer, all);
        const DigiflyDecodeResult r = DecodeDigiflyImage(buffer, all, rtl::EncodeDate(2030, 1, 1));
        if (r.Flights.size() > size_t(DigiflyMaxFlights))
            __builtin_trap();
        for (const TFlug &f : r.Flights) {
            if (f.Points.size() != size_t(f.PointCount) + 2)
                __builtin_trap();
            // The extension text of a few points of each flight: formatting
            // many more would only slow the campaign down.
            for (int p = 1; p <= f.PointCount && p <= FormattedPoints; ++p)
                DigiflyBExtensions(f.Points[size_t(p)]);
        }
    }
    // Only bytes of the input were changed.
    std::memset(buffer.data(), 0, received);
    return 0;
}
