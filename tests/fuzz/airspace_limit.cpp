// Airspace limit texts ("AL"/"AH") over arbitrary text.
#include "fuzzkit.h"

#include "mainprogram/geodata/airspacelimit.h"
#include "platform/rtl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        AirspaceLimitFeet(QString::fromLatin1(FuzzBytes(data, size)));
    } catch (const rtl::EConvertError &) {
        // the reader's message for a limit it cannot read
    }
    return 0;
}
