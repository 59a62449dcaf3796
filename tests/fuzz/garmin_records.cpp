// Garmin serial frames and USB packets over arbitrary bytes.
#include "fuzzkit.h"

#include "mainprogram/devices/garmin/garminlink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray buffer = FuzzBytes(data, size);
    QByteArray record;
    while (GarminTakeRecord(buffer, record))
        GarminRecordValid(record);
    TPacket packet;
    GarminUsbParsePacket(FuzzBytes(data, size), packet);
    return 0;
}
