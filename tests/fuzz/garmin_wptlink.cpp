// The receive side of the Garmin waypoint transfer over arbitrary bytes: the
// frames taken apart, answered and evaluated (product data, protocol array,
// records, waypoints in every record type, transfer complete).
#include "fuzzkit.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/garmin/garminwptlink.h"
#include "mainprogram/instruments/memoryport.h"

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
    MemoryPortPair pair;
    pair.program.open();
    DeviceConversation conversation(pair.program);
    GarminWptEvents events;
    events.Memo = [](const QString &) {};
    // The first byte picks the record type the link assumes before a protocol array.
    GarminWaypointLink link(conversation, false, events);
    if (size > 0)
        link.Type = QList<int>{0, 100, 103, 108, 109, 110, 154}.value(data[0] % 7);
    const QByteArray bytes = FuzzBytes(data, size);
    // In two pieces, so that a frame may span two receive events.
    link.Feed(bytes.left(bytes.size() / 2));
    link.Feed(bytes.mid(bytes.size() / 2));
    setDeviceClock(nullptr);
    return 0;
}
