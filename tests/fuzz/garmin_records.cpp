// Garmin serial frames, USB packets and the application records in them over
// arbitrary bytes.
#include "fuzzkit.h"

#include "mainprogram/instruments/garmin/garminlink.h"
#include "mainprogram/instruments/garmin/garminrecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray buffer = FuzzBytes(data, size);
    QByteArray record;
    for (;;) {
        const GarminTake taken = GarminTakeRecord(buffer, record);
        if (taken == GarminTake::Incomplete)
            break;
        if (taken == GarminTake::Record)
            GarminRecordValid(record);
    }
    TPacket packet;
    GarminUsbParsePacket(FuzzBytes(data, size), packet);

    // The first byte as the record's id, the rest as its data, twice over one
    // decoder so that a record meets the state an earlier one left.
    if (size > 0) {
        GarminDecoder decoder;
        const QByteArray body = FuzzBytes(data + 1, size - 1);
        RecordAnalyse(decoder, data[0], body, [](const QString &) {});
        RecordAnalyse(decoder, data[0], body, [](const QString &) {});
    }
    return 0;
}
