// The Digifly driver against the simulated instrument on an in-memory port
// in virtual time: when an answer is whole, and how long it is waited for
// with other talkers on the line.

#include "digiflysim.h"
#include "fakeclock.h"
#include "instrumentline.h"
#include "mainprogram/instruments/digifly/digiflydriver.h"
#include "mainprogram/instruments/memoryport.h"
#include "nmeatalker.h"

#include <gtest/gtest.h>

namespace {

const QByteArray Identification = "DIGIFLY CARTESIO V3.1 SN 4711\r\nREADY\r\n";
// Another talker's sentences, one this often.
constexpr int SentenceSpacingMs = 170;

class DigiflyDriverTest : public ::testing::Test {
protected:
    DigiflyDriverTest() { pair.program.open(); }

    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    testkit::MemoryInstrumentLine line{pair.instrument};
    OperationContext ctx{clock};
};

// The instrument marks no end of its image, and a line falling quiet ends
// a cut one too: whatever the cut, the image is not whole, though the bytes
// before some cuts match the one-byte checksum (this flight's after 13).
TEST_F(DigiflyDriverTest, NoCutImageIsWhole)
{
    using Read = DeviceResult<DigiflyAnswer> (DigiflyDriver::*)(OperationContext &, const std::function<void()> &);
    const QByteArray flight = digiflysim::Flight(10, 7, 2026, digiflysim::SimpleTrack(20));
    const QByteArray last = digiflysim::LastFlightImage(flight);
    const QByteArray all =
        digiflysim::ChainImage({flight, digiflysim::Flight(11, 7, 2026, digiflysim::SimpleTrack(3))});
    ASSERT_TRUE(DigiflyChecksumOk(DigiflyImageFromReception(last.left(13))));
    const struct {
        const char *name;
        Read read;
        QByteArray image;
    } cases[] = {{"last flight", &DigiflyDriver::readLastFlight, last},
                 {"all flights", &DigiflyDriver::readAllFlights, all}};
    for (const auto &c : cases) {
        DigiflySim sim(line, Identification, last, all);
        DigiflyDriver digifly(pair.program);
        for (int cut = 1; cut <= c.image.size(); ++cut) {
            SCOPED_TRACE(std::string(c.name) + ", bytes " + std::to_string(cut));
            sim.CutAfter = cut;
            const DeviceResult<DigiflyAnswer> got = (digifly.*c.read)(ctx, {});
            ASSERT_TRUE(got.ok());
            EXPECT_EQ(got->Complete, cut == c.image.size());
        }
    }
}

// An identification that stops in its first line is waited for 2 s after
// its last byte, but not for ever: binary noise of another talker is none
// of it, and ends that patience.
TEST_F(DigiflyDriverTest, AStalledIdentificationAmongNoiseEnds)
{
    DigiflySim sim(line, Identification, {}, {});
    sim.PauseAfter = 10;
    sim.PauseMs = 60 * 1000;
    DigiflyDriver digifly(pair.program);
    testkit::NmeaTalker talkers(line, SentenceSpacingMs, testkit::nmea::Talkers());
    // A driver that never ends is stopped here and fails below.
    constexpr qint64 Stop = 30 * 1000;
    const qint64 t0 = clock.nowMs();
    clock.callAt(t0 + Stop, nullptr, [this] { ctx.cancel(); });
    const DeviceResult<DigiflyAnswer> got = digifly.identify(ctx);
    ASSERT_TRUE(got.ok()) << got.error().Text.toStdString();
    EXPECT_TRUE(got->Identification);
    EXPECT_TRUE(got->DeviceText.startsWith(QStringLiteral("DIGIFLY CA")));
    EXPECT_FALSE(got->Complete);
    // The noise comes once in eight sentences; the answer is quiet then.
    EXPECT_LE(clock.nowMs() - t0, 8 * SentenceSpacingMs + DigiflyDriver::QuietMs
                                      + DeviceWaitSliceMs);
}

} // namespace
