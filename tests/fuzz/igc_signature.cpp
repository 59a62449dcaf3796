// The check of our own G records over arbitrary IGC bytes.
#include "fuzzkit.h"

#include "mainprogram/flight/gsigner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const TDsaPublicKey key = DefaultPublicKey();
    VerifyIgcSignature(FuzzBytes(data, size), key);
    return 0;
}
