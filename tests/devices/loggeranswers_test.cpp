// The MTK and Wintec drivers take only their logger's whole answers: other
// talkers on the line (a receiver for several satellite systems, a
// proprietary sentence, binary noise) answer nothing, so a command the
// logger leaves unanswered fails after the idle time as on a quiet line;
// and an MTK answer that came damaged counts for nothing.

#include "fakeclock.h"
#include "instrumentline.h"
#include "mainprogram/instruments/memoryport.h"
#include "mainprogram/instruments/mtk/mtkdriver.h"
#include "mainprogram/instruments/mtk/mtklog.h"
#include "mainprogram/instruments/wintec/wintecdriver.h"
#include "mtksim.h"
#include "nmeatalker.h"
#include "wintecsim.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A run still going after this much device time has hung; it is stopped.
constexpr qint64 HangMs = 120 * 1000;
// The wait slice an operation looks at its clock in.
constexpr qint64 SliceMs = 100;
constexpr int WintecBlockMs = 4096 * 10 * 1000 / WintecDriver::BaudRate;

QByteArray MtkFlash()
{
    using namespace mtksim;
    QByteArray sector = SectorHeader(MtkFormatBasic);
    sector += FixRecord(Utc(2024, 6, 1, 10, 0, 0), 47.5, 11.25, 800.0f);
    return Erased(sector);
}

QByteArray WintecLog()
{
    QByteArray log;
    for (int i = 0; i < 300; ++i)
        log += wintecsim::Record(i == 0 ? 1 : 0, wintecsim::Packed(2024, 6, 1, 10, 0, i), 47.5, 11.25, 800);
    return log;
}

// An operation on a logger (made on `line`) whose answers the test's talker
// drowns: the error it ended with.
using Operation = std::function<DeviceErrorKind(testkit::InstrumentLine &line, DevicePort &port, OperationContext &ctx)>;

template <class Result>
DeviceErrorKind KindOf(const Result &r)
{
    return r.ok() ? DeviceErrorKind::Failed : r.error().Kind;
}

// A silent MTK logger, and what the driver is asked.
template <class Call>
Operation Mtk(Call call)
{
    return [call](testkit::InstrumentLine &line, DevicePort &port, OperationContext &ctx) {
        MtkSim sim(line, MtkFlash());
        sim.Silent = true;
        MtkDriver mtk(port);
        return KindOf(call(mtk, ctx));
    };
}

// A Wintec logger, silent or (`blocksFrom` >= 0) answering all but the
// blocks from that one on.
template <class Call>
Operation Wintec(Call call, int blocksFrom = -1)
{
    return [call, blocksFrom](testkit::InstrumentLine &line, DevicePort &port, OperationContext &ctx) {
        WintecSim sim(line, WintecLog(), 0, 0, 65536, false);
        sim.Silent = blocksFrom < 0;
        sim.StopAtBlock = blocksFrom;
        WintecDriver wintec(port);
        return KindOf(call(wintec, ctx));
    };
}

} // namespace

TEST(LoggerAnswers, OtherTalkersDoNotHoldAnUnansweredCommandOpen)
{
    const QList<QByteArray> talkers = testkit::nmea::Talkers();
    const auto download = [](auto &driver, OperationContext &ctx) { return driver.download(ctx); };
    const auto erase = [](auto &driver, OperationContext &ctx) { return driver.erase(ctx); };
    const struct {
        const char *what;
        QList<QByteArray> talk;
        qint64 limitMs;   // after the start
        Operation run;
    } cases[] = {
        {"MTK download", talkers, MtkDriver::IdleMs, Mtk(download)},
        {"MTK configure", talkers, MtkDriver::IdleMs,
         Mtk([](MtkDriver &mtk, OperationContext &ctx) {
             return mtk.configure(ctx, MtkFormatBasic, QStringLiteral("5"));
         })},
        {"MTK erase", talkers, MtkDriver::EraseIdleMs, Mtk(erase)},
        {"Wintec download", talkers, WintecDriver::IdleMs, Wintec(download)},
        {"Wintec erase", talkers, WintecDriver::IdleMs, Wintec(erase)},
        // Noise cannot be told from a block's bytes: a block is given the
        // time it takes at the line's speed.
        {"Wintec block under binary noise", {testkit::nmea::BinaryNoise()}, WintecDriver::IdleMs + WintecBlockMs,
         Wintec(download, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testkit::FakeDeviceClock clock;
        MemoryPortPair pair;
        pair.program.open();
        testkit::MemoryInstrumentLine line(pair.instrument);
        testkit::NmeaTalker talker(line, 170, c.talk, clock.nowMs());
        OperationContext ctx(clock);
        const qint64 start = clock.nowMs();
        bool hung = false;
        clock.onAdvance = [&](qint64 now) {
            if (now - start > HangMs && !hung) {
                hung = true;
                ctx.cancel();
            }
        };
        const DeviceErrorKind kind = c.run(line, pair.program, ctx);
        clock.onAdvance = nullptr;
        EXPECT_FALSE(hung);
        EXPECT_EQ(kind, DeviceErrorKind::NoAnswer);
        EXPECT_LE(clock.nowMs() - start, c.limitMs + SliceMs);
    }
}

// A damaged acknowledgement says nothing: the configuration and the erase
// wait for a whole one as if it had not come. A damaged release is asked
// again, so that the file is named by the logger's release.
TEST(LoggerAnswers, DamagedMtkAnswersCountForNothing)
{
    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    pair.program.open();
    testkit::MemoryInstrumentLine line(pair.instrument);
    MtkSim sim(line, MtkFlash());
    MtkDriver mtk(pair.program);
    OperationContext ctx(clock);

    sim.BadChecksumAnswers["$PMTK182,1,3,50"] = 1;
    const DeviceStatus configured = mtk.configure(ctx, MtkFormatBasic, QStringLiteral("5"));
    ASSERT_FALSE(configured.ok());
    EXPECT_EQ(configured.error().Kind, DeviceErrorKind::NoAnswer);

    sim.BadChecksumAnswers["$PMTK182,6,1"] = 1;
    const DeviceStatus erased = mtk.erase(ctx);
    ASSERT_FALSE(erased.ok());
    EXPECT_EQ(erased.error().Kind, DeviceErrorKind::NoAnswer);

    MtkSim full(line, MtkFlash());
    full.BadChecksumAnswers["$PMTK605"] = 1;
    const DeviceResult<MtkDownload> got = mtk.download(ctx);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got->FirmwareRelease, QString::fromLatin1(full.Release));
}
