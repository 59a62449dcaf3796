// The makers' upload operations without a window, each against its
// simulated instrument on an in-memory port in virtual time: an instrument
// that says nothing, one whose answer is damaged, a cable pulled in the
// middle, and an operation stopped from outside (the window closing) that
// ends within one wait slice.

#include "fakeclock.h"
#include "instrumentline.h"
#include "nmeatalker.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/instruments/aircotec/topnavupload.h"
#include "mainprogram/instruments/flymaster/flymasterupload.h"
#include "mainprogram/instruments/flytec/flytecupload.h"
#include "mainprogram/instruments/garmin/garminupload.h"
#include "mainprogram/instruments/memoryport.h"
#include "mainprogram/instruments/mlr/pmlrupload.h"
#include "mainprogram/instruments/upload/airspacesentences.h"
#include "tests/devices/flymastersim.h"
#include "tests/devices/garminsim.h"
#include "tests/varios/sims/flytecsim.h"
#include "tests/varios/sims/pmlrsim.h"
#include "tests/varios/sims/topnavsim.h"
#include "tests/varios/upload/wptlisttestkit.h"

#include <QMap>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int XctDelay = 600;

std::vector<TWpt> Numbered(int count)
{
    std::vector<TWpt> list;
    for (int i = 1; i <= count; ++i)
        list.push_back(wpttest::Waypoint(qPrintable(QStringLiteral("Wp%1").arg(i)), "Beschreibung", 47 + i / 100.0,
                                         11 + i / 100.0, 1000 + i));
    return list;
}

// The byte sum that closes every record of the list, 16 bits, high byte first.
// A record of the instrument's waypoint list, built from its table: 0x8B,
// the record number, "W", 0x01, 0x00, the count, 22 bytes per waypoint, the
// byte sum.
QByteArray WaypointRecord(quint8 number, quint8 count, const QList<QByteArray> &names)
{
    QByteArray body;
    body.append(char(0)).append(char(count));
    for (const QByteArray &name : names)
        body += name.leftJustified(6, ' ') + QByteArray(16, 'x');
    return pmlrsim::Record(number, 'W', body);
}

QByteArray TextRecord(quint8 number, const QByteArray &text)
{
    return pmlrsim::Record(number, 'T', text);
}

class UploadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pair.program.open();
        ctx.onMessage = [this](const QString &line) {
            memo << line;
            if (onMessage)
                onMessage(line);
        };
        ctx.onProgress = [this](qint64 done, qint64) { progress = done; };
    }
    UploadListener Listener()
    {
        UploadListener out;
        out.Panel = [this](int panel, const QString &text) { panels[panel] = text; };
        out.ClearMemo = [this] { memo.clear(); };
        out.DeviceMemo = [this](const QString &line) { deviceMemo << line; };
        out.ClearDeviceMemo = [this] { deviceMemo.clear(); };
        return out;
    }
    // The cable goes when the memo gets a line that begins with `prefix`.
    void PullCableAt(const QString &prefix)
    {
        onMessage = [this, prefix](const QString &line) {
            if (line.startsWith(prefix) && pair.instrument.isOpen())
                pair.instrument.pullCable();
        };
    }

    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    testkit::MemoryInstrumentLine line{pair.instrument};
    OperationContext ctx;
    std::function<void(const QString &)> onMessage;
    QStringList memo;
    QStringList deviceMemo;
    QMap<int, QString> panels;
    qint64 progress = 0;
};

template <class Result>
void ExpectError(const Result &s, DeviceErrorKind kind, const QString &text = QString())
{
    ASSERT_FALSE(s);
    EXPECT_EQ(int(s.error().Kind), int(kind)) << s.error().Text.toStdString();
    if (!text.isEmpty()) {
        EXPECT_EQ(s.error().Text, text);
    }
}

} // namespace

// ---- Compeo, 6015

TEST_F(UploadsTest, CompeoSilentDamagedAndCut)
{
    CompeoWaypointUpload up(pair.program, Listener());
    EXPECT_EQ(pair.instrument.baudRate(), 57600);
    // Nobody there: the question who is there, and nothing else.
    ExpectError(up.send(ctx, Numbered(3)), DeviceErrorKind::NoAnswer,
                QStringLiteral("Compeo / Flytec 6030 antwortet nicht!"));
    EXPECT_EQ(pair.instrument.received(), PbrCommandLine(QStringLiteral("$PBRSNP,")));
    // An answer whose checksum does not hold: the line spoils what it
    // carries, and nothing goes out over it.
    line.setLineHandler([&](const QByteArray &) { line.send("$PBRSNP,Compeo,0,12345,1.23*28\r\n", 5); });
    ExpectError(up.send(ctx, Numbered(3)), DeviceErrorKind::Corrupt, QStringLiteral("Übertragungsfehler!"));
    EXPECT_FALSE(pair.instrument.received().contains("$PBRWPR"));

    // A read-back whose last line breaks off cannot be counted: the pilot
    // ID's verdict would rest on part of the list.
    QByteArray list = "$PBRWPS,4730.000,N,01115.000,E,-42   ,-42    PILOT-IDEN,0000*42\r\n"
                      "$PBRWPS,4730.000,N,01115.000,E,ZIEL1 ,ZIE";
    line.setLineHandler([&](const QByteArray &l) {
        if (l.startsWith("$PBRSNP,"))
            line.send("$PBRSNP,Compeo,0,12345,1.23*29\r\n", 5);
        if (l.startsWith("$PBRWPS,"))
            line.send(list, 10);
    });
    ExpectError(up.readBack(ctx), DeviceErrorKind::Corrupt, QStringLiteral("Übertragungsfehler!"));
    // ... and so cannot a line whose checksum does not add up.
    list = "$PBRWPS,4730.000,N,01115.000,E,-42   ,-42    PILOT-IDEN,0000*42\r\n"
           "$PBRWPS,4730.000,N,01115.000,E,ZIEL1 ,ZIEL1  LANDEPLATZ,1720*33\r\n";
    ExpectError(up.readBack(ctx), DeviceErrorKind::Corrupt, QStringLiteral("Übertragungsfehler!"));
    list.replace("*33", "*32");
    const DeviceResult<ReadBackTally> tally = up.readBack(ctx);
    ASSERT_TRUE(tally);
    EXPECT_EQ(tally->WptReadCount, 2);
    EXPECT_EQ(tally->PilotIdCount, 1);
    line.setLineHandler(nullptr);

    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Galileo, flytecsim::PbrOptions());
    PullCableAt(QStringLiteral("Sende WPT 3"));
    ExpectError(up.send(ctx, Numbered(5)), DeviceErrorKind::CableGone);
    EXPECT_EQ(sim.waypoints().size(), 2);
    EXPECT_TRUE(pair.instrument.received().endsWith("\r\n"));
}

TEST_F(UploadsTest, Flytec6015SilentDamagedAndCut)
{
    Flytec6015WaypointUpload up(pair.program, Listener());
    ExpectError(up.identify(ctx), DeviceErrorKind::NoAnswer, QStringLiteral("IQ Basic / Flytec 6015 antwortet nicht!"));
    ExpectError(up.send(ctx, Numbered(2)), DeviceErrorKind::NoAnswer);
    EXPECT_FALSE(pair.instrument.received().contains("ACT_32_00"));

    // An identification whose serial line is damaged is shown as it came,
    // without a serial number.
    flytecsim::PbrOptions damaged;
    damaged.Serial = "RPA_0?_3A2F01ab";
    {
        flytecsim::PbrInstrument sim(line, flytecsim::Kind::Flytec6015, damaged);
        memo.clear();
        EXPECT_TRUE(up.identify(ctx));
        EXPECT_FALSE(memo.join(u'\n').contains(QStringLiteral("Seriennummer: ")));
        EXPECT_TRUE(memo.contains(QStringLiteral("RPA_0?_3A2F01ab"))) << qPrintable(memo.join(u'\n'));
    }
    // Noise for an answer to who is there: nothing goes out to it.
    line.setLineHandler([&](const QByteArray &l) {
        if (l == "ACT_BD_00")
            line.send(QByteArray("\x9C\x00\xF3\r\n", 5), 5);
    });
    ExpectError(up.send(ctx, Numbered(2)), DeviceErrorKind::Corrupt, QStringLiteral("Übertragungsfehler!"));
    EXPECT_FALSE(pair.instrument.received().contains("ACT_32_00"));
    line.setLineHandler(nullptr);
    flytecsim::PbrInstrument sim(line, flytecsim::Kind::Flytec6015, flytecsim::PbrOptions());
    PullCableAt(QStringLiteral("Sende WPT 2"));
    ExpectError(up.send(ctx, Numbered(4)), DeviceErrorKind::CableGone);
    EXPECT_EQ(sim.waypoints().size(), 1);
}

// An instrument that takes its time to answer the question who is there
// still gets its waypoints, as the read-out windows still take an answer
// that begins after their 500 ms; one that stays silent for the whole time
// does not.
TEST_F(UploadsTest, SlowInstrumentsAreAskedPatiently)
{
    for (const bool compeo : {true, false}) {
        SCOPED_TRACE(compeo ? "Compeo" : "6015");
        MemoryPortPair p;
        p.program.open();
        testkit::MemoryInstrumentLine l(p.instrument);
        flytecsim::PbrInstrument sim(l, compeo ? flytecsim::Kind::Galileo : flytecsim::Kind::Flytec6015,
                                     flytecsim::PbrOptions());
        sim.setAnswerDelay(2000);
        std::unique_ptr<WaypointUpload> up;
        if (compeo)
            up = std::make_unique<CompeoWaypointUpload>(p.program, Listener());
        else
            up = std::make_unique<Flytec6015WaypointUpload>(p.program, Listener());
        ASSERT_TRUE(up->send(ctx, Numbered(2)));
        EXPECT_EQ(sim.waypoints().size(), 2);
        ASSERT_TRUE(up->identify(ctx));

        sim.setSilent(true);
        const qint64 start = clock.nowMs();
        ExpectError(up->send(ctx, Numbered(1)), DeviceErrorKind::NoAnswer);
        // Ten seconds for the answer, then at most its quiet time (518 ms).
        EXPECT_GE(clock.nowMs() - start, 10000);
        EXPECT_LE(clock.nowMs() - start, 10000 + 518);
        EXPECT_EQ(sim.waypoints().size(), 2);
    }
}

// ---- MLR family

TEST_F(UploadsTest, MlrSilentDamagedAndCut)
{
    MlrWaypointUpload up(pair.program, Listener(), QStringLiteral("SKYTRAXX"), true);
    ExpectError(up.identify(ctx), DeviceErrorKind::NoAnswer, QStringLiteral("SKYTRAXX antwortet nicht!"));
    ExpectError(up.readBack(ctx), DeviceErrorKind::NoAnswer, QStringLiteral("SKYTRAXX antwortet nicht!"));
    EXPECT_EQ(pair.instrument.baudRate(), MlrSendBaud);

    // A record whose count its bytes cannot hold before the end line: it is
    // dropped, the end is seen, the line goes back to 4800 baud; the list
    // without it gives no verdict.
    line.setLineHandler([&](const QByteArray &l) {
        if (l == PmlrWaypointListSentence)
            line.send(TextRecord(1, "DEBUT") + "\r\n" + WaypointRecord(2, 200, {"-42"}) + "\r\n" + TextRecord(3, "FIN")
                          + "\r\n",
                      10);
    });
    memo.clear();
    ExpectError(up.readBack(ctx), DeviceErrorKind::Corrupt, QStringLiteral("Übertragungsfehler!"));
    EXPECT_TRUE(memo.contains(QStringLiteral("EndeRecord empfangen")));
    EXPECT_TRUE(memo.contains(QStringLiteral("Fehlerhafte Records verworfen: 1")));
    EXPECT_TRUE(pair.instrument.received().endsWith(QByteArray(PmlrEndSentence) + "\r\n"));
    EXPECT_EQ(pair.instrument.baudRate(), MlrSendBaud);
    line.setLineHandler(nullptr);

    // A damaged record takes nothing with it: counted, and the good one
    // after it read; the verdict needs the whole list all the same.
    line.setLineHandler([&](const QByteArray &l) {
        if (l == PmlrWaypointListSentence)
            line.send(TextRecord(1, "DEBUT") + "\r\n" + WaypointRecord(2, 3, {"WP1"}) + "\r\n"
                          + WaypointRecord(3, 2, {"-42", "WP2"}) + "\r\n" + TextRecord(4, "FIN") + "\r\n",
                      10);
    });
    memo.clear();
    ExpectError(up.readBack(ctx), DeviceErrorKind::Corrupt, QStringLiteral("Übertragungsfehler!"));
    EXPECT_TRUE(memo.contains(QStringLiteral("PilotID Wpt: -42")));
    EXPECT_TRUE(memo.contains(QStringLiteral("Fehlerhafte Records verworfen: 1")));
    line.setLineHandler(nullptr);

    // The list stops half-way: the line goes back all the same.
    line.setLineHandler([&](const QByteArray &l) {
        if (l == PmlrWaypointListSentence)
            line.send(TextRecord(1, "DEBUT") + "\r\n" + WaypointRecord(2, 1, {"-42"}) + "\r\n", 10);
    });
    ExpectError(up.readBack(ctx), DeviceErrorKind::NoAnswer, QStringLiteral("Datenübertragung Timeout"));
    EXPECT_EQ(pair.instrument.baudRate(), MlrSendBaud);
    line.setLineHandler(nullptr);

    pmlrsim::Instrument sim(pair.instrument, pmlrsim::Options(), {});
    PullCableAt(QStringLiteral("Sende WPT 3"));
    ExpectError(up.send(ctx, Numbered(4)), DeviceErrorKind::CableGone);
    EXPECT_EQ(sim.waypoints().size(), 2);
}

// Other talkers on the line while the list is awaited (GPS sentences of
// every system, a proprietary one, binary noise) are no part of it: the
// list that stopped after its first record ends its idle time after that
// record. A stop, too, leaves the line at the speed of the commands.
TEST_F(UploadsTest, MlrReadBackUnderOtherTalkersAndAStop)
{
    MlrWaypointUpload up(pair.program, Listener(), QStringLiteral("MLR"), false);
    const QList<QByteArray> talkers = testkit::nmea::Talkers();
    // A minute of talk, one sentence every 170 ms.
    for (int at = 0, i = 0; at < 60000; at += 170, ++i)
        line.send(talkers[i % talkers.size()], at);
    constexpr int ListAfterMs = 300;
    line.setLineHandler([&](const QByteArray &l) {
        if (l == PmlrWaypointListSentence)
            line.send(TextRecord(1, "DEBUT") + "\r\n" + WaypointRecord(2, 1, {"-42"}) + "\r\n", ListAfterMs);
    });
    const qint64 t0 = clock.nowMs();
    ExpectError(up.readBack(ctx), DeviceErrorKind::NoAnswer, QStringLiteral("Datenübertragung Timeout"));
    EXPECT_LE(clock.nowMs() - t0, ListAfterMs + MlrWaypointUpload::ListIdleMs + DeviceWaitSliceMs);
    EXPECT_TRUE(memo.contains(QStringLiteral("PilotID Wpt: -42")));
    EXPECT_EQ(pair.instrument.baudRate(), MlrSendBaud);

    line.setLineHandler(nullptr);
    clock.callAt(clock.nowMs() + ListAfterMs, nullptr, [this] { ctx.cancel(); });
    ExpectError(up.readBack(ctx), DeviceErrorKind::Cancelled);
    EXPECT_EQ(pair.instrument.baudRate(), MlrSendBaud);
}

// A cable pulled while the last sentence (or the erase) is on its way: the
// write has handed the bytes over, and whether they all arrived nobody can
// tell; the upload says the line went away instead of "Fertig".
TEST_F(UploadsTest, MlrCablePulledWithTheLastSentenceIsNoSuccess)
{
    const struct {
        const char *name;
        QByteArray sentence;   // pulls the cable when the instrument has it
        std::function<DeviceStatus(DevicePort &, OperationContext &)> run;
    } cases[] = {
        {"waypoints", "$GPWPL,4701.200",
         [&](DevicePort &port, OperationContext &c) {
             return MlrWaypointUpload(port, Listener(), QStringLiteral("MLR"), false).send(c, Numbered(2));
         }},
        {"airspace", "$GPWPL,4730.000,N,01115.000,E,------FA",
         [&](DevicePort &port, OperationContext &c) {
             const QStringList s = {QStringLiteral("$GPWPL,4730.000,N,01115.000,E,------FC"),
                                    QStringLiteral("$GPWPL,4730.000,N,01115.000,E,------FA")};
             return MlrAirspaceUpload(port, Listener()).send(c, s);
         }},
        {"erase", MlrResetAndErase,
         [&](DevicePort &port, OperationContext &c) {
             return MlrWaypointUpload(port, Listener(), QStringLiteral("MLR"), false).erase(c);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPortPair cable;
        cable.program.open();
        testkit::MemoryInstrumentLine end(cable.instrument);
        end.setLineHandler([&](const QByteArray &l) {
            if (l.startsWith(c.sentence))
                end.pullCable();
        });
        memo.clear();
        ExpectError(c.run(cable.program, ctx), DeviceErrorKind::CableGone);
        EXPECT_FALSE(memo.join(u'\n').contains(QStringLiteral("Fertig")));
    }
}

// "Lies Seriennummer" while the instrument streams its NMEA output: the
// answer ends with the identification, and without one the wait ends all
// the same, within the answer's time.
TEST_F(UploadsTest, MlrIdentificationEndsWhileTheInstrumentTalksNmea)
{
    MlrWaypointUpload up(pair.program, Listener(), QStringLiteral("MLR"), false);
    // A minute of position sentences, one every 170 ms.
    for (int at = 0; at < 60000; at += 170)
        line.send(testkit::nmea::Position, at);
    line.setLineHandler([&](const QByteArray &l) {
        if (l == PmlrIdentifySentence)
            line.send(pmlrsim::IdentificationLine("MLR-Q1 V1.23"), 30);
    });
    qint64 t0 = clock.nowMs();
    ASSERT_TRUE(up.identify(ctx));
    EXPECT_LE(clock.nowMs() - t0, 30 + DeviceWaitSliceMs);
    EXPECT_TRUE(memo.join(u'\n').contains(QStringLiteral("MLR-Q1 V1.23")));
    EXPECT_EQ(pair.instrument.received().count(PmlrEndSentence), 1);

    line.setLineHandler(nullptr);
    t0 = clock.nowMs();
    ExpectError(up.identify(ctx), DeviceErrorKind::NoAnswer, QStringLiteral("MLR antwortet nicht!"));
    EXPECT_LE(clock.nowMs() - t0, 2000 + DeviceWaitSliceMs);   // the answer's two seconds
    EXPECT_EQ(pair.instrument.received().count(PmlrEndSentence), 1);
}

// An identification with a wrong checksum came damaged from an MLR or a
// SKYTRAXX ("?:" excepted), which is said as such; older Renschler units
// send wrong ones, so the CoMo's line is shown as it came. Either way the
// line is answered with the end of communication.
TEST_F(UploadsTest, IdentificationChecksumPerInstrument)
{
    const struct {
        const char *section;
        QByteArray checksum;   // empty: the right one
        bool taken;
    } cases[] = {
        {"MLR", "", true},         {"MLR", "00", false}, {"MLR", "?:", true},
        {"SKYTRAXX", "00", false}, {"CoMo", "00", true}, {"CoMo", "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.section) + " *" + c.checksum.toStdString());
        const QString section = QString::fromLatin1(c.section);
        MlrWaypointUpload up(pair.program, Listener(), section, section != QLatin1String("MLR"));
        line.setLineHandler([&](const QByteArray &l) {
            if (l == PmlrIdentifySentence)
                line.send(pmlrsim::IdentificationLine("COMO V2.10", c.checksum), 30);
        });
        memo.clear();
        const qsizetype endsBefore = pair.instrument.received().count(PmlrEndSentence);
        if (c.taken) {
            ASSERT_TRUE(up.identify(ctx));
            // The characters from the 16th on: the identification text.
            EXPECT_EQ(memo.filter(QRegularExpression(QStringLiteral("^COMO V2\\.10,\\*..$"))).size(), 1)
                << memo.join(u'\n').toStdString();
            EXPECT_EQ(pair.instrument.received().count(PmlrEndSentence), endsBefore + 1);
        } else {
            ExpectError(up.identify(ctx), DeviceErrorKind::Corrupt, QStringLiteral("Übertragungsfehler!"));
            EXPECT_EQ(pair.instrument.received().count(PmlrEndSentence), endsBefore + 1);
        }
        line.setLineHandler(nullptr);
    }
}

// ---- XC-Trainer, Flymaster SD

TEST_F(UploadsTest, XcTrainerSilentDamagedAndCut)
{
    XctWaypointUpload up(pair.program, Listener(), XctDelay);
    ExpectError(up.send(ctx, Numbered(4)), DeviceErrorKind::NoAnswer, QStringLiteral("***Abbruch wegen Timeout***"));
    EXPECT_EQ(pair.instrument.received().size(), 2 * XctRecordSize);

    topnavsim::WaypointOptions damaged;
    damaged.CorruptedAnswer = 1;
    topnavsim::WaypointTaker sim(line, damaged);
    // The send goes on after an answer without "OK", whose error the next
    // answer overwrites in the panel: the end counts it.
    ExpectError(up.send(ctx, Numbered(2)), DeviceErrorKind::Refused, QStringLiteral("Wegpunkte ohne Bestätigung: 1"));
    EXPECT_EQ(sim.waypoints().size(), 2);
    EXPECT_EQ(panels[3], QStringLiteral("Wpt OK"));
    // The count is the send's own.
    EXPECT_TRUE(up.send(ctx, Numbered(1)));
    EXPECT_EQ(sim.waypoints().size(), 3);

    PullCableAt(QStringLiteral("Sende WPT 2"));
    ExpectError(up.send(ctx, Numbered(3)), DeviceErrorKind::CableGone);
    EXPECT_EQ(sim.waypoints().size(), 4);
}

TEST_F(UploadsTest, FlymasterSdSilentDamagedAndCut)
{
    FlymasterSdWaypointUpload up(pair.program, Listener());
    ExpectError(up.identify(ctx), DeviceErrorKind::NoAnswer, QStringLiteral("Flymaster SD antwortet nicht!"));
    EXPECT_EQ(panels[1], QStringLiteral("Flymaster SD Timeout"));
    ExpectError(up.send(ctx, Numbered(1)), DeviceErrorKind::NoAnswer, QStringLiteral("***Abbruch wegen Timeout***"));

    // Answers without a line end, with bytes that mean nothing: each is
    // taken 1 s after its first byte and the send goes on, but a send whose
    // answers came spoiled is no success.
    line.setLineHandler([&](const QByteArray &) { line.send(QByteArray("\xff\x00?", 3), 10); });
    memo.clear();
    ExpectError(up.send(ctx, Numbered(2)), DeviceErrorKind::Corrupt, QStringLiteral("Übertragungsfehler!"));
    EXPECT_EQ(memo.last(), QStringLiteral("Sende WPT 2 von 2"));
    line.setLineHandler(nullptr);

    flymastersim::Instrument sim(line, flymastersim::Options(), {});
    PullCableAt(QStringLiteral("Sende WPT 2"));
    ExpectError(up.send(ctx, Numbered(3)), DeviceErrorKind::CableGone);
    // One before, two, and the first of these three.
    EXPECT_EQ(pair.instrument.received().count("$PFMWPR"), 1 + 2 + 1);
}

// The SD's answer is its first line of its own: other talkers' sentences
// before it are none, and a line that comes in two pieces is taken whole.
TEST_F(UploadsTest, FlymasterSdAnswerIsTheInstrumentsWholeLine)
{
    const flymastersim::Options options;
    const QByteArray id = flymastersim::IdentificationLine(options);
    line.setLineHandler([&](const QByteArray &) {
        line.send(testkit::nmea::Gn, 2);
        line.send(id.left(11), 5);
        line.send(id.mid(11) + "\r\n", 30);
    });
    FlymasterSdWaypointUpload up(pair.program, Listener());
    ASSERT_TRUE(up.identify(ctx));
    EXPECT_EQ(memo, QStringList(QString::fromLatin1(id.mid(8, id.indexOf('*') - 8))));
    EXPECT_EQ(panels[0], QString::fromLatin1(id + "\r\n"));
    line.setLineHandler(nullptr);

    flymastersim::Instrument sim(line, options, {});
    line.setLineHandler([&](const QByteArray &) { line.send(testkit::nmea::Proprietary, 1); });
    EXPECT_TRUE(up.send(ctx, Numbered(2)));
    EXPECT_TRUE(panels[0].startsWith(QStringLiteral("$PFMWPR,OK,WP2"))) << qPrintable(panels[0]);
    EXPECT_EQ(sim.waypoints().size(), 2u);
    line.setLineHandler(nullptr);
}

// Answers whose checksum does not hold: the instrument may have acted, but
// no operation is a success. The B1 Nav's search asks five times.
TEST_F(UploadsTest, FlymasterSpoiledAnswersAreNoSuccess)
{
    // Each sentence echoed with a wrong checksum.
    line.setLineHandler([&](const QByteArray &l) { line.send(l.left(l.indexOf('*')) + "*00\r\n", 5); });
    const QStringList airspace = {QStringLiteral("$PFMCTR,"), QStringLiteral("$PFMCTT,")};
    FlymasterSdWaypointUpload sd(pair.program, Listener());
    FlymasterSdAirspaceUpload sdAirspace(pair.program, Listener());
    FlymasterB1WaypointUpload b1(pair.program, Listener());
    const struct {
        const char *name;
        std::function<DeviceStatus()> run;
    } cases[] = {
        {"SD identify", [&] { return sd.identify(ctx); }},
        {"SD send", [&] { return sd.send(ctx, Numbered(2)); }},
        {"SD airspace", [&] { return sdAirspace.send(ctx, airspace); }},
        {"B1 identify", [&] { return b1.identify(ctx); }},
        {"B1 send", [&] { return b1.send(ctx, Numbered(2)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pair.program.open();
        ExpectError(c.run(), DeviceErrorKind::Corrupt, QStringLiteral("Übertragungsfehler!"));
    }
    const qsizetype asked = pair.instrument.received().count("$PFMSNP");
    ExpectError(b1.prepare(ctx), DeviceErrorKind::NoAnswer);
    EXPECT_EQ(panels[2], QStringLiteral("Communication error"));
    EXPECT_EQ(pair.instrument.received().count("$PFMSNP") - asked, FlymasterB1WaypointUpload::IdentifyTries);
    line.setLineHandler(nullptr);
}

// ---- B1 Nav (the port as the instrument, without the FTDI bus)

TEST_F(UploadsTest, FlymasterB1SilentDamagedAndCut)
{
    FlymasterB1WaypointUpload up(pair.program, Listener());
    ExpectError(up.prepare(ctx), DeviceErrorKind::NoAnswer);
    EXPECT_EQ(panels[2], QStringLiteral("Communication error"));
    EXPECT_FALSE(up.sendReady());
    ExpectError(up.send(ctx, Numbered(2)), DeviceErrorKind::NoAnswer, QStringLiteral("Flymaster B1nav antwortet nicht!"));

    // A list of bytes that are no list: nothing counted, no verdict.
    line.setLineHandler([&](const QByteArray &l) {
        if (l.startsWith("$PFMWPL,"))
            line.send(QByteArray("\x01\x02$PFMWP", 8) + "\n", 5);
    });
    ExpectError(up.readBack(ctx), DeviceErrorKind::Corrupt, QStringLiteral("Datenübertragung unterbrochen"));
    line.setLineHandler(nullptr);

    {
        flymastersim::Options sleeping;
        sleeping.NeedsWakeUp = true;
        sleeping.WakeUpLinesNeeded = 4;
        flymastersim::Instrument sim(line, sleeping, {});
        EXPECT_TRUE(up.prepare(ctx));
        EXPECT_TRUE(up.sendReady());
        EXPECT_EQ(sim.wakeUps(), 4);
        EXPECT_TRUE(up.send(ctx, Numbered(2)));
        EXPECT_EQ(sim.waypoints().size(), 2);
    }

    pair.instrument.pullCable();
    ExpectError(up.send(ctx, Numbered(1)), DeviceErrorKind::Failed,
                QStringLiteral("Error: %1 @SendFlymaster").arg(pair.program.errorText()));
}

// ---- Garmin

TEST_F(UploadsTest, GarminSilentDamagedAndCut)
{
    GarminWptUpload up(pair.program, Listener(), false);
    EXPECT_EQ(pair.instrument.baudRate(), GarminUploadBaud);
    ExpectError(up.prepare(ctx), DeviceErrorKind::NoAnswer);
    EXPECT_EQ(memo.last(), QStringLiteral("GPS antwortet nicht!"));
    EXPECT_FALSE(up.sendReady());

    GarminSim sim;
    sim.ServeLine(line);
    // A damaged product data record is asked for again.
    sim.CorruptNext = true;
    EXPECT_TRUE(up.prepare(ctx));
    EXPECT_TRUE(up.typeKnown());
    EXPECT_TRUE(up.send(ctx, Numbered(3)));
    EXPECT_EQ(sim.Waypoints.size(), 3);

    sim.Waypoints.clear();
    sim.AfterReceive = [&] {
        if (sim.HostFrames >= 3 && pair.instrument.isOpen())
            pair.instrument.pullCable();
    };
    ExpectError(up.send(ctx, Numbered(5)), DeviceErrorKind::CableGone);
    EXPECT_TRUE(sim.Waypoints.isEmpty());
}

// ---- Airspaces

TEST_F(UploadsTest, AirspacesToSilentInstruments)
{
    const QStringList sentences = {QStringLiteral("$PBRCTRW,03,00,TEST,1000"), QStringLiteral("$PBRCTRW,03,01,X"),
                                   QStringLiteral("$PBRCTRW,03,02,Y")};
    PbrAirspaceUpload compeo(pair.program, Listener(), true);
    const DeviceResult<PbrAirspaceAnswer> sent = compeo.send(ctx, sentences);
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().Text, QStringLiteral("Bräuniger Compeo, Flytec 5030 antwortet nicht!"));
    EXPECT_EQ(memo.size(), 3);

    // The SKYTRAXX answers nothing the upload waits for.
    PbrAirspaceUpload skytraxx(pair.program, Listener(), false);
    const DeviceResult<PbrAirspaceAnswer> silent = skytraxx.send(ctx, sentences);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->Sent.size(), 3);
    EXPECT_TRUE(silent->Answers.isEmpty());

    // The Flymaster SD: the whole sequence, then no success.
    FlymasterSdAirspaceUpload sd(pair.program, Listener());
    const qint64 start = clock.nowMs();
    ExpectError(sd.send(ctx, sentences), DeviceErrorKind::NoAnswer, QStringLiteral("Flymaster SD antwortet nicht!"));
    EXPECT_GE(clock.nowMs() - start, 3 * FlymasterSdAirspaceUpload::WatchdogMs);
    EXPECT_EQ(panels[1], QStringLiteral("Flymaster SD Timeout"));

    // Answers it does not understand are shown as they come; the send is
    // no success then.
    line.setLineHandler([&](const QByteArray &) { line.send("??\r\n", 5); });
    deviceMemo.clear();
    ExpectError(sd.send(ctx, sentences), DeviceErrorKind::Corrupt, QStringLiteral("Übertragungsfehler!"));
    EXPECT_EQ(deviceMemo, QStringList(3, QStringLiteral("??")));
}

// Every operation that waits for an instrument ends within one wait slice
// of a cancel (the window closing), wherever it waits.
TEST(UploadsCancel, EveryLongOperationEndsWithinOneWaitSlice)
{
    testkit::FakeDeviceClock clock;
    const UploadListener quiet;
    struct Case {
        const char *name;
        int cancelAfterMs;
        std::function<DeviceErrorKind(MemoryPortPair &, testkit::InstrumentLine &, OperationContext &)> run;
    };
    const auto kind = [](const auto &result) { return result ? DeviceErrorKind::Failed : result.error().Kind; };
    const Case cases[] = {
        {"Compeo send", 900,
         [&](MemoryPortPair &p, testkit::InstrumentLine &l, OperationContext &ctx) {
             flytecsim::PbrInstrument sim(l, flytecsim::Kind::Galileo, flytecsim::PbrOptions());
             return kind(CompeoWaypointUpload(p.program, quiet).send(ctx, Numbered(40)));
         }},
        {"Compeo read-back", 200,
         [&](MemoryPortPair &p, testkit::InstrumentLine &, OperationContext &ctx) {
             return kind(CompeoWaypointUpload(p.program, quiet).readBack(ctx));
         }},
        {"6015 send", 1700,
         [&](MemoryPortPair &p, testkit::InstrumentLine &l, OperationContext &ctx) {
             flytecsim::PbrInstrument sim(l, flytecsim::Kind::Flytec6015, flytecsim::PbrOptions());
             return kind(Flytec6015WaypointUpload(p.program, quiet).send(ctx, Numbered(40)));
         }},
        {"MLR read-back", 1500,
         [&](MemoryPortPair &p, testkit::InstrumentLine &, OperationContext &ctx) {
             return kind(MlrWaypointUpload(p.program, quiet, QStringLiteral("MLR"), false).readBack(ctx));
         }},
        {"MLR send", 1300,
         [&](MemoryPortPair &p, testkit::InstrumentLine &, OperationContext &ctx) {
             return kind(MlrWaypointUpload(p.program, quiet, QStringLiteral("MLR"), false).send(ctx, Numbered(40)));
         }},
        {"XC-Trainer send", 1400,
         [&](MemoryPortPair &p, testkit::InstrumentLine &l, OperationContext &ctx) {
             topnavsim::WaypointTaker sim(l, topnavsim::WaypointOptions());
             return kind(XctWaypointUpload(p.program, quiet, XctDelay).send(ctx, Numbered(40)));
         }},
        // Stopped inside the first record's watchdog, which runs to 1020 ms.
        {"XC-Trainer send, silent", 700,
         [&](MemoryPortPair &p, testkit::InstrumentLine &, OperationContext &ctx) {
             return kind(XctWaypointUpload(p.program, quiet, XctDelay).send(ctx, Numbered(40)));
         }},
        {"Flymaster SD read-back", 700,
         [&](MemoryPortPair &p, testkit::InstrumentLine &, OperationContext &ctx) {
             return kind(FlymasterSdWaypointUpload(p.program, quiet).readBack(ctx));
         }},
        {"Flymaster SD airspace", 3500,
         [&](MemoryPortPair &p, testkit::InstrumentLine &, OperationContext &ctx) {
             const QStringList s(20, QStringLiteral("$PFMCTP,0.1,0.2,"));
             return kind(FlymasterSdAirspaceUpload(p.program, quiet).send(ctx, s));
         }},
        {"B1 Nav read-back", 300,
         [&](MemoryPortPair &p, testkit::InstrumentLine &, OperationContext &ctx) {
             return kind(FlymasterB1WaypointUpload(p.program, quiet).readBack(ctx));
         }},
        {"Garmin read-back", 1000,
         [&](MemoryPortPair &p, testkit::InstrumentLine &, OperationContext &ctx) {
             return kind(GarminWptUpload(p.program, quiet, false).readBack(ctx));
         }},
        {"Garmin send", 700,
         [&](MemoryPortPair &p, testkit::InstrumentLine &l, OperationContext &ctx) {
             GarminSim gps;
             gps.ServeLine(l);
             GarminWptUpload up(p.program, quiet, false);
             OperationContext typing;
             if (!up.prepare(typing))
                 return DeviceErrorKind::Failed;
             gps.NoAck = true;   // each packet waits out its ACK
             return kind(up.send(ctx, Numbered(40)));
         }},
        {"MLR airspace", 1300,
         [&](MemoryPortPair &p, testkit::InstrumentLine &, OperationContext &ctx) {
             const QStringList s(20, QStringLiteral("$GPWPL,4730.000,N,01115.000,E,------FA"));
             return kind(MlrAirspaceUpload(p.program, quiet).send(ctx, s));
         }},
        {"Compeo airspace command", 200,
         [&](MemoryPortPair &p, testkit::InstrumentLine &, OperationContext &ctx) {
             return kind(PbrAirspaceUpload(p.program, quiet, true).list(ctx));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPortPair pair;
        testkit::MemoryInstrumentLine line(pair.instrument);
        pair.program.open();
        OperationContext ctx;
        qint64 cancelledAt = -1;
        clock.callAt(clock.nowMs() + c.cancelAfterMs, nullptr, [&] {
            cancelledAt = clock.nowMs();
            ctx.cancel();
        });
        const DeviceErrorKind ended = c.run(pair, line, ctx);
        EXPECT_EQ(int(ended), int(DeviceErrorKind::Cancelled));
        ASSERT_GE(cancelledAt, 0);
        EXPECT_LE(clock.nowMs() - cancelledAt, DeviceWaitSliceMs);
        // What went out ends with a whole record.
        const QByteArray taken = pair.instrument.received();
        if (taken.startsWith("\x10")) {
            EXPECT_TRUE(taken.endsWith("\x10\x03"));   // a whole Garmin frame
        } else if (!taken.isEmpty()) {
            EXPECT_TRUE(taken.endsWith("\r\n") || taken.size() % XctRecordSize == 0);
        }
    }
}
