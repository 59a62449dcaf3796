// tools/devicedump on the GPS loggers' dumps: a SkyTraq log whose last
// sector is partial is decoded as far as it holds whole entries, and a
// Digifly image cut off before its first flight is refused with the reason.

#include "digiflysim.h"
#include "skytraqsim.h"
#include "testkit.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Holds the results of one devicedump run; ExitCode stays -1 when the process does not finish
// within the wait, so a hung or unstarted tool fails the exit-code checks instead of passing as
// success.
struct DumpRun {
    int ExitCode = -1;
    QStringList Out;
    QString Err;
};

// Runs the built devicedump with the arguments and waits up to 60 s; standard output is split into
// lines with empty ones dropped, so a trailing newline adds no line and Out.size() counts only
// printed entries.
DumpRun Devicedump(const QStringList &args)
{
    DumpRun run;
    QProcess p;
    p.start(QStringLiteral(VTX_BINARY_ROOT "/bin/devicedump"), args);
    if (!p.waitForFinished(60000))
        return run;
    run.ExitCode = p.exitCode();
    run.Out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.Err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

class DevicedumpLoggers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tool is built apart from the tests, so a missing executable skips each test instead
        // of failing it.
        if (!QFileInfo(QStringLiteral(VTX_BINARY_ROOT "/bin/devicedump")).isExecutable())
            GTEST_SKIP() << "devicedump is not built";
    }
    // Each test writes its input files here through dir.write, which returns the path handed to
    // the tool.
    testkit::TempDir dir;
};

TEST_F(DevicedumpLoggers, SkytraqPartialLastSectorIsDecoded)
{
    using namespace skytraqsim;
    constexpr int X0 = 4251842, Y0 = 725215, Z0 = 4683404;
    constexpr int Week2009 = 524;
    // Three entries: one full fix and two compact ones. The first case's report shows they take 34
    // bytes, since 34 plus the 5 cut bytes gives its 39-byte sector.
    const QByteArray fixes = fullFix(Week2009, 1000, X0, Y0, Z0) + compactFix(5, 1, 1, 1) + compactFix(5, 1, 1, 1);
    const struct {
        const char *what;
        QByteArray log;
        int lines;
        const char *report;
    } cases[] = {
        {"a short file", fixes + fullFix(Week2009, 1100, X0, Y0, Z0).left(5), 3,
         "the last sector is partial (39 bytes); 5 bytes at its end hold no whole entry and are left over"},
        {"a sector and a part", fixes + erased(4096 - int(fixes.size())) + fixes, 6,
         "the last sector is partial (34 bytes); 0 bytes at its end hold no whole entry and are left over"},
    };
    // In the second case the first copy is padded with erased bytes to fill a 4096-byte sector, so
    // the last sector again holds the 34 bytes with nothing left over, and 3 + 3 lines are
    // decoded.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const DumpRun run = Devicedump({QStringLiteral("skytraq"), dir.write(QStringLiteral("log.bin"), c.log),
                                    QStringLiteral("--today"), QStringLiteral("2026-12-13")});
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        ASSERT_EQ(run.Out.size(), c.lines);
        // Both logs begin with the same full fix, so the first decoded line is the same in each
        // case.
        EXPECT_TRUE(run.Out[0].startsWith(QStringLiteral("2009-09-06T00:16:25Z 47.5"))) << run.Out[0].toStdString();
        EXPECT_TRUE(run.Err.contains(QLatin1String(c.report))) << run.Err.toStdString();
    }
    // A one-byte file holds no whole entry at all, so the tool exits with 1 and says so rather
    // than succeeding with no output.
    const DumpRun empty = Devicedump({QStringLiteral("skytraq"), dir.write(QStringLiteral("one.bin"), QByteArray(1, 'x'))});
    EXPECT_EQ(empty.ExitCode, 1);
    EXPECT_TRUE(empty.Err.contains(QStringLiteral("no entry"))) << empty.Err.toStdString();
}

TEST_F(DevicedumpLoggers, DigiflyCutOffBeforeItsFirstFlightIsRefused)
{
    // One flight of 20 track points; an image the tool accepts whole prints one line per point.
    const QByteArray flight = digiflysim::Flight(10, 7, 2026, digiflysim::SimpleTrack(20));
    const QByteArray chain = digiflysim::ChainImage({flight});
    const struct {
        const char *what;
        QByteArray image;
        int exitCode;
    } cases[] = {
        {"the echo byte only", "z", 1},
        {"the last flight cut after its day and month", digiflysim::LastFlightImage(flight).left(3), 1},
        {"echo and part of the pointer", chain.left(3), 1},
        {"the chain's first header cut", chain.left(12), 1},
        {"the last flight whole", digiflysim::LastFlightImage(flight), 0},
        {"the chain whole", chain, 0},
        {"a chain that ends at once", QByteArray("y\xFF\xFF\xFF", 4), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const DumpRun run = Devicedump({QStringLiteral("digifly"), dir.write(QStringLiteral("image.bin"), c.image)});
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Err.toStdString();
        // A refused image must print no lines at all, not even the points read before the cut.
        if (c.exitCode == 1) {
            EXPECT_TRUE(run.Out.isEmpty());
            EXPECT_TRUE(run.Err.contains(QStringLiteral("cut off"))) << run.Err.toStdString();
        } else {
            // The four-byte chain that ends at once is accepted with no flights, so only images
            // longer than four bytes expect the flight's 20 lines.
            EXPECT_EQ(run.Out.size(), c.image.size() > 4 ? 20 : 0);
        }
    }
}

} // namespace
