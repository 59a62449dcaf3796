// The receive side of the Garmin waypoint read-back over arbitrary bytes: the
// frames taken apart, answered and evaluated (product data, protocol array,
// records, waypoints in every record type, transfer complete), the silence
// after them asked about and given up.
#include "fuzzkit.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/garmin/garminwptlink.h"
#include "mainprogram/instruments/memoryport.h"

#include <utility>

namespace {

// Pauses take no time while fuzzing.
class InstantClock : public DeviceClock {
public:
    qint64 nowMs() override { return m_now; }
    void sleep(int ms) override { m_now += ms; }
    void processMessages(int ms) override { m_now += ms; }
    // Nothing here waits for a timer.
    int callAt(qint64, QObject *, std::function<void()>) override { return nextCallHandle(); }
    void cancelCall(int) override {}

private:
    qint64 m_now = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static InstantClock clock;
    setDeviceClock(&clock);
    const QByteArray bytes = FuzzBytes(data, size);
    MemoryPortPair pair;
    pair.program.open();
    // The GPS answers the read-back command with the input, in two pieces,
    // so that a frame may span two reads; it says nothing after that.
    bool answered = false;
    pair.instrument.onReceived = [&](const QByteArray &) {
        if (std::exchange(answered, true))
            return;
        pair.instrument.send(bytes.left(bytes.size() / 2));
        pair.instrument.send(bytes.mid(bytes.size() / 2), 1);
    };
    GarminWptEvents events;
    events.Memo = [](const QString &) {};
    GarminWaypointLink link(pair.program, false, events);
    // The first byte picks the record type the link assumes before a protocol array.
    if (size > 0)
        link.Type = QList<int>{0, 100, 103, 108, 109, 110, 154}.value(data[0] % 7);
    OperationContext ctx;
    link.ReadBack(ctx);
    setDeviceClock(nullptr);
    return 0;
}
