// The OpenAir reader, and the limit texts of what it read, over arbitrary bytes.
#include "fuzzkit.h"

#include "mainprogram/geodata/airspacelimit.h"
#include "mainprogram/geodata/openairreader.h"
#include "platform/rtl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const OpenAirResult r = ReadOpenAir(FuzzBytes(data, size), QStringLiteral("fuzz.txt"), 1);
    for (int i = 1; i <= r.Count; ++i)
        for (const QString &limit : {r.List[i].Lower, r.List[i].Upper})
            try {
                AirspaceLimitFeet(limit);
            } catch (const rtl::EConvertError &) {
            }
    return 0;
}
