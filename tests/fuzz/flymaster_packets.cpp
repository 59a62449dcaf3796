// Flymaster flight packets as the instrument streams them: split, judged
// and decoded one after the other into one session.
#include "fuzzkit.h"

#include "mainprogram/instruments/flymaster/flymasterprotocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray received = FuzzBytes(data, size);
    FlymasterSession session;
    while (true) {
        const int length = FlymasterPacketLength(received);
        if (length <= 0 || length > received.size())
            break;
        const QByteArray packet = received.left(length);
        received.remove(0, length);
        if (CheckFlymasterPacket(packet) == FlymasterPacketVerdict::Accepted)
            DecodeFlymasterPacket(session, packet);
    }
    FlymasterReplyLines(FuzzBytes(data, size));
    return 0;
}
