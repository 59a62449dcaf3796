// The "$PMLR" protocol without a window: sentences, identification, the
// record receiver (numbering, joining, checks, gaps) and the fix decoder,
// and the driver against the simulated instrument on an in-memory port in
// virtual time (silence, a corrupt record, a pulled cable, a stop).

#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/memoryport.h"
#include "mainprogram/instruments/mlr/pmlrdriver.h"
#include "mainprogram/instruments/mlr/pmlrprotocol.h"
#include "fakeclock.h"
#include "tests/varios/sims/pmlrsim.h"

#include <QDateTime>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray Data(quint8 low, const QList<pmlrsim::Fix> &items)
{
    QByteArray body;
    body.append(char(0)).append(char(items.size()));
    for (const pmlrsim::Fix &f : items)
        body += pmlrsim::ItemBytes(f);
    return pmlrsim::Record(low, 'T', body);
}

pmlrsim::Fix Item(quint16 number)
{
    pmlrsim::Fix f;
    f.Number = number;
    f.Seconds = 600000000u + number;   // January 1999, the Renschler's August 2018
    f.Lat = pmlrsim::CircleUnits(47.5);
    f.Lon = pmlrsim::CircleUnits(11.25);
    f.Altitude = 12345;
    f.Flags = 0x71;
    return f;
}

// The present moment the decoder measures the fixes' times against.
const rtl::TDateTime Now = rtl::EncodeDate(2024, 6, 1);

QDateTime Utc(rtl::TDateTime t)
{
    int y, mo, d, h, mi, s, ms;
    rtl::DecodeDateTime(t, y, mo, d, h, mi, s, ms);
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace

TEST(PmlrSentences, CarryTheirByteSumsAndThe4800SentenceKeepsItsOwn)
{
    EXPECT_EQ(QByteArray(PmlrIdentifySentence), "$PMLR,26,01,01,0339");
    EXPECT_EQ(QByteArray(PmlrWaypointListSentence), "$PMLR,24,02,0301,039B");
    EXPECT_EQ(QByteArray(PmlrEndSentence), "$PMLR,06,00,02A9");
    EXPECT_EQ(QByteArray(PmlrEraseSentence), "$PMLR,99,00,02B5");
    EXPECT_EQ(PmlrReadOutSentence(19200), "$PMLR,24,02,0100,0398");
    EXPECT_EQ(PmlrReadOutSentence(38400), "$PMLR,24,02,0101,0399");
    EXPECT_EQ(PmlrReadOutSentence(57600), "$PMLR,24,02,0102,039A");
    EXPECT_EQ(PmlrReadOutSentence(4800), "$PMLR,24,02,0110,0388");
    EXPECT_TRUE(PmlrReadOutSentence(9600).isEmpty());
    // The rule holds for every sentence but the 4800 one.
    for (const QByteArray &s : {QByteArray(PmlrIdentifySentence), QByteArray(PmlrEndSentence),
                                QByteArray(PmlrEraseSentence), QByteArray(PmlrWaypointListSentence),
                                PmlrReadOutSentence(19200), PmlrReadOutSentence(38400), PmlrReadOutSentence(57600)})
        EXPECT_EQ(PmlrByteSum(s.left(s.lastIndexOf(',') + 1)), s.mid(s.lastIndexOf(',') + 1)) << s.constData();
    EXPECT_EQ(PmlrByteSum("$PMLR,24,02,0110,"), "0399");
    EXPECT_EQ(PmlrSpeedOfText(QStringLiteral("57600 bps")), 57600);
    EXPECT_EQ(PmlrSpeedOfText(QStringLiteral("4800 bps")), 4800);
    EXPECT_EQ(PmlrSpeedOfText(QStringLiteral("bps")), 0);
}

TEST(PmlrIdentification, KindsARecordsAndChecksums)
{
    struct Case {
        QByteArray line;
        PmlrFlavour flavour;
        bool accepted;
        PmlrKind kind;
        const char *aRecord;
    };
    const Case cases[] = {
        {"$PMLR,IDGPS,00,MLR-Q1 V1.23,*3C", PmlrFlavour::Mlr, true, PmlrKind::Mlr, "AXVT MLR MLR-Q1 V1.23"},
        {"$PMLR,IDGPS,00,LOG_IT 1.0,*43", PmlrFlavour::Mlr, true, PmlrKind::LogIt, "AXVT RUAG LOG_IT 1.0"},
        {"$PMLR,IDGPS,00,SKYTRAXX 2.0,*40", PmlrFlavour::Mlr, true, PmlrKind::Skytraxx, "AXVT SKYTRAXX SKYTRAXX 2.0"},
        {pmlrsim::IdentificationLine("SOL 3.2").trimmed(), PmlrFlavour::Mlr, true, PmlrKind::Sol,
         "AXVT Renschler SOL 3.2"},
        // The joker of instruments that send no checksum.
        {"$PMLR,IDGPS,00,MLR-Q1 V1.23,*?:", PmlrFlavour::Mlr, true, PmlrKind::Mlr, "AXVT MLR MLR-Q1 V1.23"},
        // A wrong checksum: the MLR window ignores the line, the Renschler
        // window takes it.
        {"$PMLR,IDGPS,00,MLR-Q1 V1.23,*3D", PmlrFlavour::Mlr, false, PmlrKind::Mlr, "AXVT MLR MLR-Q1 V1.23"},
        {"$PMLR,IDGPS,00,CoMo 1.1,*00", PmlrFlavour::Renschler, true, PmlrKind::Renschler, "AXVT Renschler CoMo 1.1"},
        // Control and 8-bit characters would break the A record.
        {pmlrsim::IdentificationLine("MLR\tQ1\xE4").trimmed(), PmlrFlavour::Mlr, true, PmlrKind::Mlr,
         "AXVT MLR MLRXQ1X"},
    };
    for (const Case &c : cases) {
        const PmlrIdentification id = ParsePmlrIdentification(c.line, c.flavour);
        EXPECT_TRUE(id.IsIdentification) << c.line.constData();
        EXPECT_EQ(id.Accepted, c.accepted) << c.line.constData();
        EXPECT_EQ(id.Kind, c.kind) << c.line.constData();
        EXPECT_EQ(id.ARecord, QString::fromLatin1(c.aRecord)) << c.line.constData();
    }
    const PmlrIdentification logIt = ParsePmlrIdentification("$PMLR,IDGPS,00,LOG_IT 1.0,*43", PmlrFlavour::Mlr);
    EXPECT_TRUE(PmlrKindHasAllSpeeds(logIt.Kind));
    EXPECT_FALSE(PmlrKindHasAllSpeeds(PmlrKind::Skytraxx));
    const PmlrIdentification wrong = ParsePmlrIdentification("$PMLR,IDGPS,00,CoMo 1.1,*00", PmlrFlavour::Renschler);
    EXPECT_EQ(PmlrChecksumReport(wrong), QStringLiteral("Checksumme ist: 00 soll: %1   Fehler ignoriert")
                                             .arg(QString::fromLatin1(PmlrNmeaChecksum("$PMLR,IDGPS,00,CoMo 1.1,*"))));
    EXPECT_FALSE(ParsePmlrIdentification("$GPRMC,1,2,3*00", PmlrFlavour::Mlr).IsIdentification);
    // Too short for a text.
    EXPECT_EQ(ParsePmlrIdentification("PMLR,IDGPS", PmlrFlavour::Mlr).Text, QString());
}

TEST(PmlrSplitter, CutsAtCrLfAcrossChunksAndKeepsTheRest)
{
    PmlrSplitter s;
    s.Append("ab\r");
    QByteArray line;
    EXPECT_FALSE(s.Next(line));
    s.Append("\ncd\r\nef");
    ASSERT_TRUE(s.Next(line));
    EXPECT_EQ(line, "ab");
    ASSERT_TRUE(s.Next(line));
    EXPECT_EQ(line, "cd");
    EXPECT_FALSE(s.Next(line));
    EXPECT_EQ(s.Rest(), "ef");
    EXPECT_FALSE(s.Empty());
    s.Append("\r\n");
    ASSERT_TRUE(s.Next(line));
    EXPECT_EQ(line, "ef");
    EXPECT_TRUE(s.Empty());
}

TEST(PmlrReceiver, NumbersRecordsAcrossWrapsAndLostRecords)
{
    // A negative low byte: a record with that number whose sum is wrong; it
    // is not stored (-1 among the numbers).
    struct Case {
        const char *what;
        std::vector<int> lows;
        std::vector<int> numbers;
    };
    const Case cases[] = {
        {"255 then 0", {254, 255, 0, 1}, {254, 255, 256, 257}},
        {"record 255 lost: the wrap is still seen", {254, 0, 1}, {254, 256, 257}},
        {"a small step back is no wrap (a repeated record)", {10, 9, 11}, {10, 9, 11}},
        {"a damaged record's number byte is no wrap", {199, -3, 200}, {199, -1, 200}},
        {"record 255 damaged in its number: the wrap is still seen", {254, -127, 0, 1}, {254, -1, 256, 257}},
        {"record 255 damaged", {254, -255, 0}, {254, -1, 256}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PmlrReceiver rx;
        rx.StartReadOut(true);
        std::vector<int> numbers;
        for (const int low : c.lows) {
            QByteArray record = Data(quint8(std::abs(low)), {Item(quint16(std::abs(low)))});
            if (low < 0)
                record[record.size() - 1] = char(record[record.size() - 1] ^ 0x01);
            const PmlrLineResult r = rx.HandleLine(record);
            EXPECT_EQ(r.Stored, low >= 0);
            numbers.push_back(r.Stored ? r.Number : -1);
        }
        EXPECT_EQ(numbers, c.numbers);
    }

    // A start record begins again from the low byte, itself included.
    PmlrReceiver rx;
    rx.StartReadOut(true);
    for (const int low : {250, 255, 0, 3})
        rx.HandleLine(Data(quint8(low), {Item(1)}));
    const PmlrLineResult start = rx.HandleLine(pmlrsim::Record(1, 'T', "DEBUT"));
    EXPECT_EQ(start.Special, PmlrSpecial::Start);
    EXPECT_EQ(start.Number, 1);
    EXPECT_EQ(rx.HandleLine(Data(2, {Item(2)})).Number, 2);
}

TEST(PmlrReceiver, JoinsARecordCutByCrLfAndRejectsDamagedOnes)
{
    PmlrReceiver rx;
    rx.StartReadOut(true);
    // Fix number 0x0D0A puts CR LF into the data.
    const QByteArray record = Data(2, {Item(0x0D0A), Item(7)});
    const qsizetype cut = record.indexOf("\r\n");
    ASSERT_GT(cut, 0);
    const PmlrLineResult first = rx.HandleLine(record.left(cut));
    EXPECT_TRUE(first.Cut);
    EXPECT_FALSE(first.Stored);
    const PmlrLineResult joined = rx.HandleLine(record.mid(cut + 2));
    EXPECT_TRUE(joined.Stored);
    EXPECT_EQ(joined.Number, 2);
    EXPECT_EQ(rx.Record(2), record);
    EXPECT_FALSE(rx.Error);

    // A leading "$PMLR" is no part of the record.
    EXPECT_TRUE(rx.HandleLine("$PMLR" + Data(3, {Item(8)})).Stored);

    // A damaged record sets the error flag and is not stored.
    QByteArray damaged = Data(4, {Item(9)});
    damaged[damaged.size() - 1] = char(damaged[damaged.size() - 1] ^ 1);
    const PmlrLineResult bad = rx.HandleLine(damaged);
    EXPECT_TRUE(bad.Damaged);
    EXPECT_FALSE(bad.Stored);
    EXPECT_TRUE(rx.Error);
    EXPECT_TRUE(rx.Record(4).isEmpty());

    // Lines that are no records are left alone.
    EXPECT_FALSE(rx.HandleLine("$GPRMC,1,2*00").Record);
    EXPECT_FALSE(rx.HandleLine("").Record);

    // The end record lists the gap; with nothing missing it clears the flag.
    rx.HandleLine(Data(5, {Item(10)}));
    const PmlrLineResult end = rx.HandleLine(pmlrsim::Record(6, 'T', "FIN"));
    EXPECT_EQ(end.Special, PmlrSpecial::End);
    EXPECT_EQ(end.Missing, std::vector<int>{4});
    EXPECT_TRUE(rx.Error);
    rx.StartReadOut(false);
    rx.HandleLine(Data(4, {Item(9)}));
    EXPECT_TRUE(rx.HandleLine(pmlrsim::Record(6, 'T', "FIN")).Missing.empty());
    EXPECT_FALSE(rx.Error);
}

TEST(PmlrReceiver, RenschlerEndAndEmptyRecords)
{
    PmlrReceiver rx(PmlrFlavour::Renschler);
    rx.StartReadOut(true);
    rx.HandleLine(pmlrsim::Record(1, 'T', "DEBUT"));
    rx.HandleLine(Data(2, {Item(1)}));
    // An end record with a wrong sum still ends the read-out.
    QByteArray fin = pmlrsim::Record(3, 'T', "FIN");
    fin[fin.size() - 1] = char(fin[fin.size() - 1] ^ 1);
    const PmlrLineResult end = rx.HandleLine(fin);
    EXPECT_TRUE(end.EndChecksumIgnored);
    EXPECT_EQ(end.Special, PmlrSpecial::End);
    EXPECT_FALSE(rx.Error);
    // The MLR window does not take it.
    PmlrReceiver mlr;
    mlr.StartReadOut(true);
    const PmlrLineResult mlrEnd = mlr.HandleLine(fin);
    EXPECT_TRUE(mlrEnd.Damaged);
    EXPECT_EQ(mlrEnd.Special, PmlrSpecial::None);

    QByteArray body;
    body.append(char(0)).append(char(1)).append(QByteArray(18, char(0xFF)));
    EXPECT_EQ(rx.HandleLine(pmlrsim::Record(4, 'T', body)).Special, PmlrSpecial::Empty);
    EXPECT_EQ(mlr.HandleLine(pmlrsim::Record(4, 'T', body)).Special, PmlrSpecial::None);
}

TEST(PmlrFixes, DecodeCoordinatesTimesAndAltitudes)
{
    pmlrsim::Fix f = Item(42);
    f.Lat = 0xF0000000u;
    f.Lon = 0xF0000000u;
    f.Seconds = 0;
    f.Altitude = 0x000064;
    const QByteArray item = pmlrsim::ItemBytes(f);
    const TDownloadedFix mlr = DecodePmlrFixItem(item.constData(), PmlrFlavour::Mlr);
    EXPECT_EQ(mlr.Number, 42);
    EXPECT_DOUBLE_EQ(mlr.Lat, -22.5);
    EXPECT_DOUBLE_EQ(mlr.Lon, 337.5);
    EXPECT_EQ(mlr.Alt, 10);
    EXPECT_EQ(mlr.GpsAlt, 1);
    EXPECT_EQ(mlr.Flags, 0x71);
    EXPECT_EQ(Utc(mlr.Time), QDateTime(QDate(1980, 1, 6), QTime(0, 0), Qt::UTC));
    // The Renschler instruments count 1024 weeks later.
    const TDownloadedFix ren = DecodePmlrFixItem(item.constData(), PmlrFlavour::Renschler);
    EXPECT_EQ(Utc(ren.Time), QDateTime(QDate(1999, 8, 22), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(ren.Alt, 10);

    // 337.5 degrees east is written 22.5 degrees west.
    TDownloadedFix listed = mlr;
    const TIgcFix igc = IgcFixFromDownloaded(listed, DownloadedFixWindow::Mlr, true);
    EXPECT_EQ(IgcFixBRecord(igc).mid(7, 17), QStringLiteral("2230000S02230000W"));
    EXPECT_DOUBLE_EQ(listed.Lon, -22.5);

    struct Alt {
        quint32 raw;
        int mlr;
        int renschler;
    };
    for (const Alt &a : {Alt{0x000064, 10, 10}, Alt{0x050014, 32770, -1}, Alt{0x000069, 10, 10},
                         Alt{0xFFFF9C, 1677711, -32757}}) {
        f.Altitude = a.raw;
        const QByteArray b = pmlrsim::ItemBytes(f);
        EXPECT_EQ(DecodePmlrFixItem(b.constData(), PmlrFlavour::Mlr).Alt, a.mlr) << a.raw;
        EXPECT_EQ(DecodePmlrFixItem(b.constData(), PmlrFlavour::Renschler).Alt, a.renschler) << a.raw;
    }
}

TEST(PmlrFixes, DecodingStopsAtGapsAndEndsAndRenschlerDropsHighFixes)
{
    std::vector<QByteArray> table(6);
    table[1] = pmlrsim::Record(1, 'T', "DEBUT");
    table[2] = Data(2, {Item(1), Item(2)});
    pmlrsim::Fix high = Item(3);
    high.Altitude = 200000;   // 20000 m
    table[3] = Data(3, {high, Item(4)});
    table[5] = Data(5, {Item(5)});
    EXPECT_EQ(DecodePmlrRecords(table, 5, PmlrFlavour::Mlr, Now).Fixes.size(), 4u);
    const PmlrDecodedFixes ren = DecodePmlrRecords(table, 5, PmlrFlavour::Renschler, Now);
    ASSERT_EQ(ren.Fixes.size(), 3u);
    EXPECT_EQ(ren.Dropped, 0);   // the Renschler's own rule
    EXPECT_EQ(ren.Fixes[2].Number, 4);
    table[4] = pmlrsim::Record(4, 'T', "FIN");
    EXPECT_EQ(DecodePmlrRecords(table, 5, PmlrFlavour::Mlr, Now).Fixes.size(), 4u);
    // An item count beyond the record's bytes reads only what is there.
    QByteArray lying = Data(2, {Item(1)});
    lying[5] = char(200);
    EXPECT_EQ(DecodePmlrRecords({QByteArray(), QByteArray(), lying}, 2, PmlrFlavour::Mlr, Now).Fixes.size(), 1u);

    // A full memory keeps every fix (no cap at 32767).
    std::vector<QByteArray> full(2 + 2400);
    const QList<pmlrsim::Fix> items(14, Item(1));
    for (int n = 2; n < int(full.size()); ++n)
        full[size_t(n)] = Data(quint8(n & 0xFF), items);
    EXPECT_EQ(DecodePmlrRecords(full, int(full.size()) - 1, PmlrFlavour::Mlr, Now).Fixes.size(), 2400u * 14);
}

// A fix that no fix on the earth can be goes neither into the list nor into
// the file: the shared rule leaves it out and counts it, for both flavours;
// the Renschler's own 20000 m rule leaves its fixes out uncounted.
TEST(PmlrFixes, ImpossibleFixesAreLeftOutAndCounted)
{
    const struct {
        const char *what;
        std::function<void(pmlrsim::Fix &)> change;
        int mlrDropped;
        int renschlerDropped;
        bool renschlerOwnRule;
    } cases[] = {
        {"beyond the pole", [](pmlrsim::Fix &f) { f.Lat = pmlrsim::CircleUnits(180.0); }, 1, 1, false},
        {"after tomorrow", [](pmlrsim::Fix &f) { f.Seconds = 0xFFFFFFF0u; }, 1, 1, false},
        {"before 1990", [](pmlrsim::Fix &f) { f.Seconds = 3600; }, 1, 0, false},   // the Renschler's 1999
        {"25000 m up", [](pmlrsim::Fix &f) { f.Altitude = 250000; }, 1, 0, true},
        {"1500 m below the sea", [](pmlrsim::Fix &f) { f.Altitude = (32769 + 1500) * 10; }, 1, 1, false},
        {"190 degrees east", [](pmlrsim::Fix &f) { f.Lon = pmlrsim::CircleUnits(190.0); }, 0, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pmlrsim::Fix odd = Item(2);
        c.change(odd);
        std::vector<QByteArray> table(3);
        table[2] = Data(2, {Item(1), odd, Item(3)});
        const PmlrDecodedFixes mlr = DecodePmlrRecords(table, 2, PmlrFlavour::Mlr, Now);
        EXPECT_EQ(mlr.Dropped, c.mlrDropped);
        EXPECT_EQ(int(mlr.Fixes.size()), 3 - c.mlrDropped);
        const PmlrDecodedFixes ren = DecodePmlrRecords(table, 2, PmlrFlavour::Renschler, Now);
        EXPECT_EQ(ren.Dropped, c.renschlerDropped);
        EXPECT_EQ(int(ren.Fixes.size()), 3 - c.renschlerDropped - (c.renschlerOwnRule ? 1 : 0));

        // A captured read-out counts them the same way.
        const QByteArray stream = pmlrsim::Record(1, 'T', "DEBUT") + "\r\n" + table[2] + "\r\n"
            + pmlrsim::Record(3, 'T', "FIN") + "\r\n";
        EXPECT_EQ(DecodePmlrStream(stream, PmlrFlavour::Mlr, Now).Dropped, c.mlrDropped);
    }
}

// The simulated instrument on an in-memory port: a whole read-out of more
// than 256 records, record 255 lost at the wrap and a record cut by CR LF.
TEST(PmlrConversation, ReadsTheSimulatorsMemoryThroughTheReceiver)
{
    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    ASSERT_TRUE(pair.program.open());
    pmlrsim::Options options;
    options.FixesPerRecord = 3;
    options.Lost = {{255, 1}};
    std::vector<pmlrsim::Fix> track = pmlrsim::MakeTrack(900, QDateTime(QDate(2011, 3, 3), QTime(10, 0), Qt::UTC));
    track[30].Number = 0x0D0A;
    pmlrsim::Instrument sim(pair.instrument, options, track);
    DeviceConversation c(pair.program);

    PmlrSplitter split;
    PmlrReceiver rx;
    const auto readPass = [&] {
        QByteArray all;
        c.collectAnswer(
            [&](const QByteArray &chunk) {
                all += chunk;
                return AnswerPart::Bytes;
            },
            {.FirstMs = 201, .QuietMs = 201, .PollMs = WaitStepMs});
        split.Append(all);
        PmlrLineResult last;
        for (QByteArray line; split.Next(line);)
            last = rx.HandleLine(line);
        return last;
    };

    ASSERT_TRUE(c.send(QByteArray(PmlrIdentifySentence) + "\r\n"));
    QByteArray id;
    c.collectAnswer(
        [&](const QByteArray &chunk) {
            id += chunk;
            return AnswerPart::Bytes;
        },
        {.FirstMs = 201, .QuietMs = 201, .PollMs = WaitStepMs});
    EXPECT_TRUE(ParsePmlrIdentification(id.trimmed(), PmlrFlavour::Mlr).Accepted);

    rx.StartReadOut(true);
    ASSERT_TRUE(c.send(PmlrReadOutSentence(38400) + "\r\n"));
    const PmlrLineResult end = readPass();
    EXPECT_EQ(end.Special, PmlrSpecial::End);
    EXPECT_EQ(end.Missing, std::vector<int>{255});
    EXPECT_EQ(end.Number, 302);   // 300 data records after the start record
    EXPECT_EQ(DecodePmlrRecords(rx.Table, rx.MaxRecord - 1, PmlrFlavour::Mlr, Now).Fixes.size(), 253u * 3);

    // The second pass fills the gap.
    rx.StartReadOut(false);
    ASSERT_TRUE(c.send(PmlrReadOutSentence(38400) + "\r\n"));
    EXPECT_TRUE(readPass().Missing.empty());
    const std::vector<TDownloadedFix> fixes =
        DecodePmlrRecords(rx.Table, rx.MaxRecord - 1, PmlrFlavour::Mlr, Now).Fixes;
    ASSERT_EQ(fixes.size(), track.size());
    for (size_t i = 0; i < track.size(); i += 97) {
        EXPECT_EQ(fixes[i].Number, track[i].Number) << i;
        EXPECT_DOUBLE_EQ(fixes[i].Lat, pmlrsim::LatitudeOf(track[i])) << i;
        EXPECT_DOUBLE_EQ(fixes[i].Lon, pmlrsim::LongitudeOf(track[i])) << i;
        EXPECT_EQ(Utc(fixes[i].Time), pmlrsim::TimeOf(track[i])) << i;
        EXPECT_EQ(fixes[i].Alt, int(track[i].Altitude / 10)) << i;
    }
    EXPECT_EQ(sim.passes(), 2);
}

TEST(PmlrStream, DecodesACapturedReadOut)
{
    std::vector<pmlrsim::Fix> track = pmlrsim::MakeTrack(25, QDateTime(QDate(2011, 3, 3), QTime(10, 0), Qt::UTC));
    QByteArray stream = pmlrsim::IdentificationLine("LOG_IT 1.0") + pmlrsim::Record(1, 'T', "DEBUT") + "\r\n";
    for (int r = 0; r < 3; ++r) {
        QList<pmlrsim::Fix> items;
        for (int k = r * 10; k < qMin(25, r * 10 + 10); ++k)
            items << track[size_t(k)];
        stream += Data(quint8(r + 2), items) + "\r\n";
    }
    stream += pmlrsim::Record(5, 'T', "FIN") + "\r\n";
    const PmlrStreamResult r = DecodePmlrStream(stream, PmlrFlavour::Mlr);
    EXPECT_EQ(r.Identification.Kind, PmlrKind::LogIt);
    EXPECT_TRUE(r.Complete);
    EXPECT_EQ(r.Fixes.size(), 25u);
    // Cut off before its end: not complete, the rest still decodes.
    const PmlrStreamResult cut = DecodePmlrStream(stream.left(stream.size() - 20), PmlrFlavour::Mlr);
    EXPECT_FALSE(cut.Complete);
    EXPECT_EQ(cut.Fixes.size(), 20u);
}

// What the waypoint transfer will ask of the simulator: waypoints stored
// from "$GPWPL" sentences come back in the read-back's "W" record.
TEST(PmlrSimulator, StoresWaypointsAndListsThemOnTheReadBack)
{
    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    ASSERT_TRUE(pair.program.open());
    pmlrsim::Instrument sim(pair.instrument, pmlrsim::Options(), {});
    DeviceConversation c(pair.program);
    ASSERT_TRUE(c.send("$GPWPL,4730.000,N,01115.000,E,Ziel1 6Landeplatz            *63\r\n"
                       "$GPWPL,4731.000,N,01116.000,E,-PILOT6Erika                 *6C\r\n"
                       "$GPWPL,4732.000,N,01117.000,E,Wrong 6Sum                   *00\r\n"));
    ASSERT_EQ(sim.waypoints().size(), 2);
    ASSERT_EQ(sim.rejected().size(), 1);
    EXPECT_TRUE(sim.rejected()[0].startsWith("checksum: $GPWPL,4732.000"));
    EXPECT_EQ(sim.waypoints()[1].Name, "-PILOT");
    ASSERT_TRUE(c.send(QByteArray(PmlrWaypointListSentence) + "\r\n"));
    QByteArray all;
    c.collectAnswer(
        [&](const QByteArray &chunk) {
            all += chunk;
            return AnswerPart::Bytes;
        },
        {.FirstMs = 201, .QuietMs = 201, .PollMs = WaitStepMs});
    PmlrSplitter split;
    split.Append(all);
    QList<QByteArray> lines;
    for (QByteArray line; split.Next(line);)
        lines << line;
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains("DEBUT"));
    EXPECT_TRUE(lines[2].contains("FIN"));
    const QByteArray &w = lines[1];
    EXPECT_EQ(quint8(w[0]), 0x8B);
    EXPECT_EQ(w[2], 'W');
    EXPECT_EQ(int(w[5]), 2);
    EXPECT_EQ(w.mid(6, 6), "Ziel1 ");
    EXPECT_EQ(w.mid(6 + 22, 6), "-PILOT");
    EXPECT_TRUE(PmlrChecksumOk(w));
    ASSERT_TRUE(c.send("$PML4,\r\n"));
    EXPECT_TRUE(sim.waypoints().isEmpty());
}

// ---- The driver

namespace {

class PmlrDriverTest : public ::testing::Test {
protected:
    PmlrDriverTest()
    {
        pair.program.open();
        pair.program.setBaudRate(PmlrIdentifySpeed);   // as the windows open it
    }

    void Use(const pmlrsim::Options &options, int fixes, const PmlrTimings &timings = PmlrMlrTimings())
    {
        sim.reset();
        driver.reset();
        sim = std::make_unique<pmlrsim::Instrument>(pair.instrument, options,
                                                    pmlrsim::MakeTrack(fixes, QDateTime(QDate(2011, 3, 3), QTime(10, 0), Qt::UTC),
                                                                       timings.Flavour == PmlrFlavour::Renschler));
        state = PmlrReadOutState();
        driver = std::make_unique<PmlrDriver>(pair.program, timings, state);
        driver->events.Record = [this](const PmlrLineResult &r) { records << r; };
    }
    std::vector<TDownloadedFix> Fixes() const
    {
        return DecodePmlrRecords(state.Receiver.Table, state.Receiver.MaxRecord, PmlrFlavour::Mlr, Now).Fixes;
    }
    int Ends() const { return int(sim->sentences().count("$PMLR,06,00,02A9")); }

    testkit::FakeDeviceClock clock;
    MemoryPortPair pair;
    std::unique_ptr<pmlrsim::Instrument> sim;
    PmlrReadOutState state;
    std::unique_ptr<PmlrDriver> driver;
    OperationContext ctx;
    QList<PmlrLineResult> records;
};

} // namespace

// A Log_it! whose first pass has a gap: the driver asks again at 4800 baud,
// the second pass fills the gap; the end sentence comes once, when the
// read-out ends. A second pass that loses its start record numbers its
// records from the start of the memory all the same.
TEST_F(PmlrDriverTest, ReadsALogItAndRepeatsAPassWithGaps)
{
    const struct {
        const char *what;
        std::map<int, int> lost;
        int startLostInPass;
    } cases[] = {
        {"the record at the wrap lost", {{255, 1}}, 0},
        {"a record after the wrap lost, then the second pass's start record", {{280, 1}}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pmlrsim::Options options;
        options.Identity = "LOG_IT 1.0";
        options.FixesPerRecord = 3;
        options.Lost = c.lost;
        options.StartLostInPass = c.startLostInPass;
        Use(options, 900);
        QList<int> passes;
        driver->events.Pass = [&](int pass) { passes << pass; };
        const DeviceResult<PmlrIdentification> id = driver->identify(ctx);
        ASSERT_TRUE(id.ok());
        EXPECT_EQ(state.Kind, PmlrKind::LogIt);
        EXPECT_EQ(state.ARecord, QStringLiteral("AXVT RUAG LOG_IT 1.0"));
        const DeviceResult<PmlrReadOut> r = driver->readOut(ctx, 57600);
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r->Complete);
        EXPECT_EQ(r->Passes, 2);
        EXPECT_EQ(passes, QList<int>{2});
        EXPECT_EQ(sim->passes(), 2);
        EXPECT_EQ(state.Receiver.MaxRecord, 301);   // the last of the 300 data records
        const std::vector<TDownloadedFix> fixes = Fixes();
        ASSERT_EQ(fixes.size(), 900u);
        for (size_t i = 0; i < fixes.size(); ++i)
            ASSERT_EQ(fixes[i].Number, int(i) + 1) << i;
        EXPECT_EQ(Ends(), 2);   // after the identification and at the end
        EXPECT_EQ(sim->sentences().count("$PMLR,24,02,0102,039A"), 2);
        EXPECT_EQ(sim->sentenceBauds().mid(2), (QList<int>{4800, 4800, 4800}));
        EXPECT_EQ(pair.instrument.baudRate(), 4800);
    }
}

// Silence: the identification waits its watchdog, a read-out its own, and
// each ends the communication; the Renschler's watchdogs are longer.
TEST_F(PmlrDriverTest, SilenceIsNoAnswer)
{
    for (const PmlrTimings &t : {PmlrMlrTimings(), PmlrRenschlerTimings()}) {
        SCOPED_TRACE(int(t.Flavour));
        pmlrsim::Options options;
        options.Silent = true;
        Use(options, 10, t);
        qint64 t0 = clock.nowMs();
        const DeviceResult<PmlrIdentification> id = driver->identify(ctx);
        ASSERT_FALSE(id.ok());
        EXPECT_EQ(id.error().Kind, DeviceErrorKind::NoAnswer);
        EXPECT_EQ(clock.nowMs() - t0, t.IdentifyWatchdogMs);
        t0 = clock.nowMs();
        const DeviceResult<PmlrReadOut> r = driver->readOut(ctx, 38400);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().Kind, DeviceErrorKind::NoAnswer);
        EXPECT_EQ(clock.nowMs() - t0, t.SpeedSwitchMs + t.ReadOutWatchdogMs);
        EXPECT_EQ(Ends(), 1);
        EXPECT_EQ(pair.instrument.baudRate(), 4800);
    }
}

// A corrupt record: reported, not stored, the read-out incomplete, and the
// next read-out keeps the table to fill the gap. A wrong identification
// checksum: the MLR passes the line over and waits for another, the
// Renschler takes it.
TEST_F(PmlrDriverTest, CorruptRecordsAndChecksums)
{
    pmlrsim::Options options;
    options.DamagedRecord = 3;
    Use(options, 50);
    const DeviceResult<PmlrReadOut> r = driver->readOut(ctx, 19200);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r->Complete);
    EXPECT_TRUE(state.Receiver.Error);
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const PmlrLineResult &l) { return l.Damaged; }), 1);
    EXPECT_EQ(Fixes().size(), 10u);
    const DeviceResult<PmlrReadOut> again = driver->readOut(ctx, 19200);
    ASSERT_TRUE(again.ok());
    EXPECT_TRUE(again->Complete);
    EXPECT_EQ(Fixes().size(), 50u);

    options = pmlrsim::Options();
    options.IdChecksum = "00";
    Use(options, 0);
    const qint64 t0 = clock.nowMs();
    const DeviceResult<PmlrIdentification> mlr = driver->identify(ctx);
    ASSERT_FALSE(mlr.ok());
    EXPECT_EQ(mlr.error().Kind, DeviceErrorKind::NoAnswer);
    // The damaged line gave the next one the watchdog's time (1.5 s), and
    // none came.
    EXPECT_GE(clock.nowMs() - t0, 1500 + options.ReplyDelayMs);
    EXPECT_LE(clock.nowMs() - t0, 1500 + options.ReplyDelayMs + DeviceWaitSliceMs);
    EXPECT_TRUE(state.ARecord.isEmpty());
    Use(options, 0, PmlrRenschlerTimings());
    const DeviceResult<PmlrIdentification> sol = driver->identify(ctx);
    ASSERT_TRUE(sol.ok());
    EXPECT_FALSE(sol->ChecksumOk);
    EXPECT_EQ(state.ARecord, QStringLiteral("AXVT Renschler MLR-Q1 V1.23"));
}

// The end record's number counts the records before it: the last data
// record damaged leaves the read-out incomplete, and a Renschler end record
// with a wrong sum, which ends the read-out all the same, takes no data
// record with it.
TEST_F(PmlrDriverTest, TheEndRecordCountsTheRecordsBeforeIt)
{
    pmlrsim::Options options;
    options.DamagedRecord = 4;   // the last of three data records
    Use(options, 30);
    const DeviceResult<PmlrReadOut> r = driver->readOut(ctx, 19200);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r->Complete);
    EXPECT_TRUE(state.Receiver.Error);
    EXPECT_EQ(Fixes().size(), 20u);

    options = pmlrsim::Options();
    options.EndRecordSumWrong = true;
    Use(options, 30, PmlrRenschlerTimings());
    const DeviceResult<PmlrReadOut> ren = driver->readOut(ctx, 19200);
    ASSERT_TRUE(ren.ok());
    EXPECT_TRUE(ren->Complete);
    EXPECT_FALSE(state.Receiver.Error);
    const PmlrReceiver &rx = state.Receiver;
    EXPECT_EQ(DecodePmlrRecords(rx.Table, rx.MaxRecord, PmlrFlavour::Renschler, Now).Fixes.size(), 30u);
}

// An end record whose sum is wrong may bring its number damaged too: the
// records received before it stay in the track whatever it says, and only a
// number beyond them makes records missing.
TEST_F(PmlrDriverTest, ARenschlerEndRecordWithADamagedNumberTakesNoRecordWithIt)
{
    const struct {
        int low;   // the end record's number byte; its own is 5
        bool complete;
        size_t fixes;
    } cases[] = {{0, true, 30}, {3, true, 30}, {9, false, 30}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.low);
        pmlrsim::Options options;
        options.EndRecordLow = c.low;
        Use(options, 30, PmlrRenschlerTimings());
        const DeviceResult<PmlrReadOut> r = driver->readOut(ctx, 19200);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r->Complete, c.complete);
        EXPECT_EQ(state.Receiver.Error, !c.complete);
        const PmlrReceiver &rx = state.Receiver;
        EXPECT_EQ(DecodePmlrRecords(rx.Table, rx.MaxRecord, PmlrFlavour::Renschler, Now).Fixes.size(), c.fixes);
    }
}

// A pulled cable: during the identification an error, during a read-out
// the records that came; a stop ends either within one wait slice.
TEST_F(PmlrDriverTest, PulledCableAndStop)
{
    pmlrsim::Options options;
    options.RecordSpacingMs = 100;
    Use(options, 100);
    clock.callAt(clock.nowMs() + 450, nullptr, [this] { pair.instrument.pullCable(); });
    const DeviceResult<PmlrReadOut> r = driver->readOut(ctx, 38400);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->CableGone);
    EXPECT_FALSE(r->Complete);
    EXPECT_GT(r->RecordLines, 1);
    EXPECT_LT(r->RecordLines, 12);

    MemoryPortPair fresh;
    fresh.program.open();
    pmlrsim::Instrument silent(fresh.instrument, [] {
        pmlrsim::Options o;
        o.NmeaOnly = true;
        return o;
    }(), {});
    PmlrReadOutState st;
    PmlrDriver d(fresh.program, PmlrMlrTimings(), st);
    clock.callAt(clock.nowMs() + 100, nullptr, [&] { fresh.instrument.pullCable(); });
    const DeviceResult<PmlrIdentification> gone = d.identify(ctx);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(gone.error().Kind, DeviceErrorKind::CableGone);

    for (const bool identify : {true, false}) {
        SCOPED_TRACE(identify ? "identify" : "read-out");
        MemoryPortPair line;
        line.program.open();
        pmlrsim::Options o;
        o.NmeaOnly = identify;
        o.RecordSpacingMs = 100;
        pmlrsim::Instrument talking(line.instrument, o, pmlrsim::MakeTrack(100, QDateTime(QDate(2011, 3, 3), QTime(10, 0), Qt::UTC)));
        PmlrReadOutState s2;
        PmlrDriver d2(line.program, PmlrMlrTimings(), s2);
        OperationContext stop;
        qint64 stoppedAt = -1;
        clock.callAt(clock.nowMs() + 700, nullptr, [&] {
            stoppedAt = clock.nowMs();
            stop.cancel();
        });
        const bool cancelled = identify ? d2.identify(stop).error().Kind == DeviceErrorKind::Cancelled
                                        : d2.readOut(stop, 38400).error().Kind == DeviceErrorKind::Cancelled;
        EXPECT_TRUE(cancelled);
        EXPECT_LE(clock.nowMs() - stoppedAt, DeviceWaitSliceMs);
        EXPECT_FALSE(talking.sentences().contains("$PMLR,06,00,02A9"));
    }
}

// What the waypoint and airspace uploads send: "$GPWPL" sentences with
// their checksum at 4800 baud, the instrument's pause after each; a stop
// ends before the next sentence.
TEST_F(PmlrDriverTest, SendsSentencesOneByOne)
{
    Use(pmlrsim::Options(), 0);
    pair.program.setBaudRate(38400);
    const QStringList sentences = {QStringLiteral("$GPWPL,4730.000,N,01115.000,E,Ziel1 6Landeplatz            "),
                                   QStringLiteral("$GPWPL,4731.000,N,01116.000,E,-PILOT6Erika                 ")};
    QStringList shown;
    const qint64 t0 = clock.nowMs();
    ASSERT_TRUE(driver->sendSentences(ctx, sentences, [&](const QString &line, qint64) { shown << line; }).ok());
    EXPECT_EQ(clock.nowMs() - t0, 2 * PmlrSentencePauseMs);
    EXPECT_EQ(shown.first(), sentences.first() + QStringLiteral("*63"));
    EXPECT_TRUE(sim->rejected().isEmpty());
    ASSERT_EQ(sim->waypoints().size(), 2);
    EXPECT_EQ(sim->sentenceBauds(), (QList<int>{4800, 4800}));

    ctx.onProgress = [&](qint64 done, qint64) {
        if (done == 1)
            ctx.cancel();
    };
    const DeviceStatus stopped = driver->sendSentences(ctx, sentences);
    EXPECT_EQ(stopped.error().Kind, DeviceErrorKind::Cancelled);
    EXPECT_EQ(sim->waypoints().size(), 3);
}
