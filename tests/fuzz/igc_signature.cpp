// The check of our own G records over arbitrary IGC bytes.
#include "fuzzkit.h"

#include "mainprogram/flight/gsigner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The key is checked once, as a program checking many files does.
    static const DsaVerifier key(DefaultPublicKey());
    VerifyIgcSignature(FuzzBytes(data, size), key);
    return 0;
}
