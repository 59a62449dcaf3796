// The VolLogger's memory dump cut into hex pages.
#include "fuzzkit.h"

#include "mainprogram/instruments/vollogger/vollogevaluation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray dump = VolLogHexDump(FuzzBytes(data, size));
    if (dump.size() < 6)
        __builtin_trap();
    return 0;
}
