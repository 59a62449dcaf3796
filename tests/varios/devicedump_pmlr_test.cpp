// devicedump on the captured read-outs of the "$PMLR" instruments and the
// TopNavigator / XC-Trainer: a whole one decodes (exit 0), a file that holds
// no usable read-out says why and exits 1.

#include "tests/varios/sims/pmlrsim.h"
#include "tests/varios/sims/topnavsim.h"
#include "testkit.h"

#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// A fixed start time keeps the simulated track, and so every read-out built from it, the same on
// each run.
const QDateTime Start(QDate(2011, 3, 3), QTime(10, 0), Qt::UTC);

// Exit stays -1 when the tool does not finish in time, so every exit-code expectation then fails.
struct Dump {
    int Exit = -1;
    QByteArray Out;
    QByteArray Err;
};

Dump RunDump(const QString &kind, const QByteArray &bytes)
{
    Dump d;
    const QString tool = QStringLiteral(VTX_BINARY_ROOT "/bin/devicedump");
    testkit::TempDir dir;
    const QString file = dir.write(QStringLiteral("dump.bin"), bytes);
    QProcess p;
    p.start(tool, {kind, file});
    // After 60 s without an end, the Dump goes back as it was made: Exit -1, no output.
    if (!p.waitForFinished(60000))
        return d;
    d.Exit = p.exitCode();
    d.Out = p.readAllStandardOutput();
    d.Err = p.readAllStandardError();
    return d;
}

// A read-out as the instrument sends it: identification, start record,
// data records of ten fixes, end record.
QByteArray ReadOut(int fixes)
{
    const std::vector<pmlrsim::Fix> track = pmlrsim::MakeTrack(fixes, Start, true);
    QByteArray stream = pmlrsim::IdentificationLine("SOL 3.2") + pmlrsim::Record(1, 'T', "DEBUT") + "\r\n";
    int number = 2;
    // Record 1 is the start record, so data records count from 2. With 45 fixes, records 2 to 6
    // hold 10, 10, 10, 10 and 5 fixes.
    for (size_t i = 0; i < track.size(); i += 10, ++number) {
        QByteArray body;
        const size_t n = std::min<size_t>(10, track.size() - i);
        // Each data body starts with a zero byte, then the number of fixes it holds.
        body.append(char(0)).append(char(n));
        for (size_t k = 0; k < n; ++k)
            body += pmlrsim::ItemBytes(track[i + k]);
        stream += pmlrsim::Record(quint8(number), 'T', body) + "\r\n";
    }
    // The end record takes the number after the last data record: 7 for 45 fixes.
    return stream + pmlrsim::Record(quint8(number), 'T', "FIN") + "\r\n";
}

class DeviceDumpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFileInfo(QStringLiteral(VTX_BINARY_ROOT "/bin/devicedump")).isExecutable())
            GTEST_SKIP() << "devicedump is not built";
    }
};

} // namespace

TEST_F(DeviceDumpTest, PmlrFilesWithoutAWholeReadOutExitWithTheReason)
{
    const QByteArray whole = ReadOut(45);
    QByteArray random(4096, '\0');
    // A fixed seed gives the same 4096 random bytes on each run.
    QRandomGenerator gen(4711);
    for (char &c : random)
        c = char(gen.bounded(256));
    QByteArray lost = whole;
    // Record 3 (fixes 11 .. 20) lost on the way.
    const qsizetype third = lost.indexOf(pmlrsim::Record(3, 'T', QByteArray()).left(4));
    // The cut runs from that record's start through its own CR LF, so the records before and after
    // it stay whole.
    lost.remove(third, lost.indexOf("\r\n", third) + 2 - third);
    const struct {
        const char *What;
        QByteArray Bytes;
        const char *Reason;
    } cases[] = {
        {"empty", QByteArray(), "no record of a \"$PMLR\" read-out"},
        {"one byte", QByteArray(1, '\x8B'), "no record of a \"$PMLR\" read-out"},
        {"erased flash", QByteArray(4096, '\xFF'), "no record of a \"$PMLR\" read-out"},
        {"random", random, "no record of a \"$PMLR\" read-out"},
        {"truncated", whole.left(whole.size() * 2 / 3), "ends without its end record"},
        {"a record lost", lost, "missing records: 3"},
    };
    // Both kinds are expected to give the same reasons and the same exit codes.
    for (const char *kind : {"mlr", "renschler"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(kind) + ": " + c.What);
            const Dump d = RunDump(QLatin1String(kind), c.Bytes);
            EXPECT_EQ(d.Exit, 1);
            EXPECT_TRUE(d.Err.contains(c.Reason)) << d.Err.constData();
            // A list of missing records is never reported empty.
            EXPECT_FALSE(d.Err.contains("missing records: \n"));
        }
        const Dump d = RunDump(QLatin1String(kind), whole);
        EXPECT_EQ(d.Exit, 0) << d.Err.constData();
        // The whole read-out gives one output line per fix, 45 in all.
        EXPECT_EQ(d.Out.count('\n'), 45);
    }
}

TEST_F(DeviceDumpTest, TopNavCutAfterItsHeaderExitsWithTheReason)
{
    topnavsim::Options options;
    const QByteArray transfer = topnavsim::Transfer(options, topnavsim::MakeTrack(5, options.Interval));
    // The cut keeps the first 47 bytes. The messages expected here ask for no whole position
    // record and 7 bytes left over.
    const Dump cut = RunDump(QStringLiteral("topnav"), transfer.left(47));
    EXPECT_EQ(cut.Exit, 1);
    EXPECT_TRUE(cut.Err.contains("no whole position record")) << cut.Err.constData();
    EXPECT_TRUE(cut.Err.contains("the last 7 bytes are no whole record")) << cut.Err.constData();
    const Dump whole = RunDump(QStringLiteral("topnav"), transfer);
    EXPECT_EQ(whole.Exit, 0) << whole.Err.constData();
    // Five fixes in the track give five output lines.
    EXPECT_EQ(whole.Out.count('\n'), 5);
}
