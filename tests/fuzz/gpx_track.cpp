// The GPX track reader over arbitrary bytes.
#include "trackread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ReadFuzzedTrack(QStringLiteral("fuzz.gpx"), data, size);
    return 0;
}
