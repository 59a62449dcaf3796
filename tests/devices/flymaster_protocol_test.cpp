// The Flymaster protocol without a transport: sentences, packet checks,
// decoding into fixes and the texts made from replies.

#include "mainprogram/instruments/flymaster/flymasterprotocol.h"
#include "flymastersim.h"
#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/flight/igcwriter.h"
#include "mainprogram/flight/geodesy.h"

#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Frames a packet the way the checks expect it: the id twice, a length byte, the payload, then a
// checksum that starts from the length byte and XORs in every payload byte. For example, a payload
// {0x01, 0x02} gives id id 02 01 02 and checksum 02^01^02 = 01, six bytes in all; an empty payload
// gives id id 00 00.
QByteArray Packet(quint8 id, const QByteArray &payload)
{
    QByteArray p;
    p.append(char(id)).append(char(id)).append(char(payload.size())).append(payload);
    quint8 x = quint8(payload.size());
    for (char c : payload)
        x ^= quint8(c);
    return p.append(char(x));
}

// Lays out a key-position payload of FlymasterKeyPositionSize zeroed bytes. The flag byte is at 0,
// followed by little-endian latitude (1–4), longitude (5–8), GNSS altitude (9–10), pressure
// (11–12) and seconds (13–16).
QByteArray KeyPayload(quint8 flags, qint32 lat, qint32 lon, quint16 gnss, quint16 pressure, qint32 seconds)
{
    QByteArray b(FlymasterKeyPositionSize, '\0');
    auto *d = reinterpret_cast<uchar *>(b.data());
    d[0] = flags;
    qToLittleEndian(lat, d + 1);
    qToLittleEndian(lon, d + 5);
    qToLittleEndian(gnss, d + 9);
    qToLittleEndian(pressure, d + 11);
    qToLittleEndian(seconds, d + 13);
    return b;
}

// One six-byte delta record: flags, then signed steps for latitude, longitude, GNSS altitude and
// pressure, and a seconds step that DeltaRecords shows is read unsigned (0xFF adds 255).
QByteArray Delta(quint8 flags, qint8 lat, qint8 lon, qint8 alt, qint8 pressure, quint8 seconds)
{
    const char bytes[] = {char(flags), char(lat), char(lon), char(alt), char(pressure), char(seconds)};
    return QByteArray(bytes, sizeof bytes);
}

// The date 28.07.11 and the start 12:34:56 become the download command's 110728123456 (year,
// month, day, hour, minute, second); the duration 01:23:45 is the 5025 s between the two simulated
// fixes below.
const QString ListLine = QStringLiteral("$PFMLST,012,003,28.07.11,12:34:56,01:23:45*37");

} // namespace

// The leading '$' stays out of the XOR: for "$AB" the sum is 'A' 0x41 XOR 'B' 0x42 = 0x03, printed
// with its leading zero.
TEST(FlymasterProtocol, SentencesCarryTheirChecksum)
{
    EXPECT_EQ(FlymasterChecksum(QStringLiteral("$PFMSNP,")), "3A");
    EXPECT_EQ(FlymasterSentenceText(QString::fromLatin1(FlymasterIdentifySentence)), "$PFMSNP,*3A");
    EXPECT_EQ(FlymasterSentenceText(QString::fromLatin1(FlymasterListSentence)), "$PFMDNL,LST,*56");
    // Two hex digits also below 0x10.
    EXPECT_EQ(FlymasterChecksum(QStringLiteral("$AB")), "03");
}

TEST(FlymasterProtocol, ListLineGivesItemAndDownloadCommand)
{
    // The item shows the second field, 003, as the number, and the date, start and duration fields
    // as they stand; the first field, 012, does not appear in it.
    EXPECT_EQ(FlymasterListItem(ListLine), "Nr.:003   Datum: 28.07.11   Start UTC: 12:34:56  Dauer: 01:23:45");
    EXPECT_EQ(FlymasterDownloadCommand(ListLine), "$PFMDNL,110728123456,");

    // The simulated instrument lists its flights in the same form.
    flymastersim::Flight flight;
    // The simulated list line is built from the flight number and from the times of its first and
    // last fixes; 5025 s is 1 h 23 min 45 s.
    flight.Number = 3;
    flight.Fixes.resize(2);
    flight.Fixes[0].Seconds = flymastersim::SecondsOf(QDateTime(QDate(2011, 7, 28), QTime(12, 34, 56), Qt::UTC));
    flight.Fixes[1].Seconds = flight.Fixes[0].Seconds + 5025;
    EXPECT_EQ(flymastersim::ListLine(12, flight), ListLine.toLatin1() + "\r\n");
}

TEST(FlymasterProtocol, IdentificationTexts)
{
    // The SD identification is everything after "$PFMSNP," with the checksum kept, and the device
    // name is the text before its first comma.
    const QString line = QStringLiteral("$PFMSNP,GPS SD,,12345*00");
    EXPECT_EQ(FlymasterSdIdentification(line), "GPS SD,,12345*00");
    EXPECT_EQ(FlymasterDeviceName(FlymasterSdIdentification(line)), "GPS SD");
    // The B1 form drops the checksum and line end; a sentence with no comma after its name gives
    // an empty text, and a long tail is cut to 30 characters.
    EXPECT_EQ(FlymasterB1Identification(QStringLiteral("$PFMSNP,B1NAV,,1234*5C\r\n")), "B1NAV,,1234");
    EXPECT_EQ(FlymasterB1Identification(QStringLiteral("$PFMSNP")), "");
    EXPECT_EQ(FlymasterB1Identification(QStringLiteral("$PFMSNP,") + QString(40, QLatin1Char('x'))).size(), 30);
    // Without a comma after the name the name is empty.
    EXPECT_EQ(FlymasterDeviceName(QStringLiteral("B1NAV*12")), "");
}

TEST(FlymasterProtocol, ReplyLinesEndAtCrLf)
{
    // Only text ended by CR LF counts as a line, so the trailing fragment is dropped, and input
    // without any CR LF gives an empty list.
    EXPECT_EQ(FlymasterReplyLines("$PFMLST,a\r\n$PFMLST,b\r\n$PFMLST,c"), QStringList({"$PFMLST,a", "$PFMLST,b"}));
    EXPECT_TRUE(FlymasterReplyLines("no line end").isEmpty());
}

TEST(FlymasterProtocol, PacketChecks)
{
    using V = FlymasterPacketVerdict;
    // Flags 0x80 mark a valid fix. The full packet, at the maximum payload, must fill the packet
    // buffer exactly: two ids, the length byte, the payload and the checksum.
    const QByteArray key = Packet(FlymasterKeyPositionId, KeyPayload(0x80, 1, 2, 3, 4, 5));
    const QByteArray full = Packet(FlymasterDeltasId, QByteArray(FlymasterMaxPayload, '\x01'));
    ASSERT_EQ(full.size(), FlymasterPacketBufferSize);
    QByteArray badSum = key;
    // Flipping a single checksum bit must be enough for a rejection.
    badSum[badSum.size() - 1] = char(badSum[badSum.size() - 1] ^ 0x10);
    QByteArray differingIds = key;
    // Only the second id changes, so length and checksum still match and the differing ids alone
    // cause the rejection.
    differingIds[1] = char(FlymasterDeltasId);
    const struct {
        const char *name;
        QByteArray bytes;
        V verdict;
    } cases[] = {
        {"key position", key, V::Accepted},
        {"full-size packet", full, V::Accepted},
        {"payload beyond the buffer", Packet(FlymasterDeltasId, QByteArray(FlymasterMaxPayload + 1, '\x01')),
         V::Rejected},
        {"empty payload", Packet(FlymasterDeltasId, QByteArray()), V::Accepted},
        {"bad checksum", badSum, V::Rejected},
        {"differing ids", differingIds, V::Rejected},
        {"end of flight", QByteArray("\xA3\xA3"), V::EndOfFlight},
        {"end with differing ids", QByteArray("\xA3\xA1"), V::Rejected},
        {"one byte short", key.left(key.size() - 1), V::Rejected},
        {"one byte too many", key + key.left(1), V::Rejected},
        {"only the ids", key.left(2), V::Rejected},
        {"nothing", QByteArray(), V::Rejected},
    };
    // Lengths must match exactly: a packet one byte short or one byte long is rejected. An end of
    // flight is the two equal bytes 0xA3 with nothing else.
    for (const auto &c : cases)
        EXPECT_EQ(CheckFlymasterPacket(c.bytes), c.verdict) << c.name;

    // Framing by the length byte, whatever the ids say.
    EXPECT_EQ(FlymasterPacketLength(differingIds + key), key.size());
    // A packet whose checksum byte has not arrived yet has length 0, meaning it is not complete.
    EXPECT_EQ(FlymasterPacketLength(key.left(key.size() - 1)), 0);
    // An end-of-flight pair frames as two bytes, whatever follows it.
    EXPECT_EQ(FlymasterPacketLength(QByteArray("\xA3\xA3\xA1")), 2);
    // Length byte 1 makes 2 ids + 1 length + 1 payload + 1 checksum = 5 bytes, even though the ids
    // differ.
    EXPECT_EQ(FlymasterPacketLength(QByteArray("\xA2\xA3\x01\x05\x04")), 5);
    // Two ids without a length byte cannot be framed yet.
    EXPECT_EQ(FlymasterPacketLength(QByteArray("\xA1\xA1")), 0);
}

TEST(FlymasterProtocol, FlightInformation)
{
    // Bytes 0 and 1 give the firmware "2.15", bytes 2 and 3 the hardware "1.0", and bytes 4–7 the
    // little-endian serial number. 4000000000 lies above INT32_MAX, so it shows the serial number
    // is read unsigned. The glider type texts sit at offsets 31 and 46.
    QByteArray info(FlymasterFlightInfoSize, '\0');
    info[0] = 2;
    info[1] = 15;
    info[2] = 1;
    info[3] = 0;
    qToLittleEndian<quint32>(4000000000u, reinterpret_cast<uchar *>(info.data()) + 4);
    info.replace(31, 5, "Ad\0va", 5);   // a zero byte inside a text is skipped
    info.replace(46, 4, "Epsi", 4);
    FlymasterSession s;
    // A flight-information packet stores no fix; it only fills the session's device fields.
    const FlymasterDecodeResult r = DecodeFlymasterPacket(s, Packet(FlymasterFlightInfoId, info));
    EXPECT_TRUE(r.FlightInformation);
    EXPECT_TRUE(r.Stored.empty());
    EXPECT_EQ(s.Device.Firmware, "2.15");
    EXPECT_EQ(s.Device.Hardware, "1.0");
    EXPECT_EQ(s.Device.SerialNumber, 4000000000u);
    EXPECT_EQ(s.Device.GliderType1, "Adva");
    EXPECT_EQ(s.Device.GliderType2, "Epsi");
    s.Device.DeviceName = QStringLiteral("B1NAV");
    // The A record joins the device name and the serial number. The H lines carry firmware,
    // hardware, the pilot passed in and both glider types joined by a space.
    EXPECT_EQ(FlymasterARecord(s.Device), "AXVT Flymaster B1NAV SN 4000000000");
    EXPECT_EQ(FlymasterHLines(s.Device, QStringLiteral("Hans Muster")),
              QStringList({"HFRFWFIRMWAREVERSION: 2.15", "HFRHWHARDWAREVERSION: 1.0", "HFPLTPILOT: Hans Muster",
                           "HFGTYGLIDERTYPE: Adva Epsi"}));
}

TEST(FlymasterProtocol, KeyPositionBecomesAFix)
{
    // Latitude comes from thousandths of minutes (47 * 60000 is 47°) and is stored in radians. The
    // raw longitude counts west as positive, so 60000 becomes -1° east.
    FlymasterSession s;
    // 47° N, 1° W (west positive), 1013.2 hPa, 2011-07-26 00:00:00 UTC.
    DecodeFlymasterPacket(s, Packet(FlymasterKeyPositionId, KeyPayload(0x80, 47 * 60000, 60000, 1234, 10132, 364953600)));
    ASSERT_EQ(s.FixCount, 1);
    const TFlymasterFix &f = s.Fixes[1];
    EXPECT_DOUBLE_EQ(f.Lat, 47 * DegToRad);
    EXPECT_DOUBLE_EQ(f.Lon, -1 * DegToRad);
    EXPECT_EQ(FormatIgcLongitude(f.Lon), "00100000W");
    EXPECT_DOUBLE_EQ(f.Time, rtl::EncodeDate(2011, 7, 26));
    EXPECT_EQ(f.GnssAlt, 1234);
    // Pressure 10132 gives about 0.416 m (see PressureAltitude), which is stored rounded to 0.
    EXPECT_EQ(f.PressureAlt, 0);
    EXPECT_EQ(f.FixValidity, QLatin1Char('A'));

    // Flags 0x7F have the high bit clear and give validity 'V'. Pressure 8988 gives 999.09 m,
    // stored as 999. The extra 3661 s are 01:01:01.
    const FlymasterDecodeResult r =
        DecodeFlymasterPacket(s, Packet(FlymasterKeyPositionId, KeyPayload(0x7F, 0, 0, 500, 8988, 364953600 + 3661)));
    ASSERT_EQ(r.Stored.size(), 1u);
    EXPECT_TRUE(r.Stored[0].FromKeyPosition);
    // The text shows the date, the time, both coordinates, the GNSS altitude, the pressure in hPa
    // (8988 as 898.8) and the pressure altitude to one decimal.
    EXPECT_EQ(FlymasterFixText(r.Stored[0].Key), "26.07.2011 01:01:01 0.000000 0.000000 500m 898.8hPa > 999.1m Flags: V");
    EXPECT_EQ(s.Fixes[2].FixValidity, QLatin1Char('V'));
    EXPECT_EQ(s.Fixes[2].PressureAlt, 999);
}

// A fix that cannot lie on the earth is counted, not stored; the running
// values go on, so the deltas after a key position that was left out are
// fixes all the same.
TEST(FlymasterProtocol, ImpossibleFixesAreCountedNotStored)
{
    // Now is set to the day after the flight day; the 2041 and pre-1990 cases lie far from it on
    // either side.
    FlymasterSession s;
    s.Now = rtl::EncodeDate(2011, 7, 27);
    const qint32 day = 364953600;   // 26.07.2011
    const struct {
        const char *name;
        QByteArray payload;
    } impossible[] = {
        {"beyond the pole", KeyPayload(0x80, 91 * 60000, 0, 500, 9000, day)},
        {"beyond 180 degrees", KeyPayload(0x80, 47 * 60000, 181 * 60000, 500, 9000, day)},
        {"GNSS altitude 60 km", KeyPayload(0x80, 47 * 60000, 0, 60000, 9000, day)},
        {"pressure altitude 26 km", KeyPayload(0x7F, 47 * 60000, 0, 500, 100, day)},
        {"in 2041", KeyPayload(0x80, 47 * 60000, 0, 500, 9000, day + 30 * 365 * 86400)},
        {"before 1990", KeyPayload(0x80, 47 * 60000, 0, 500, 9000, -11 * 365 * 86400)},
    };
    // Each rejected key position adds one to Dropped, and no fix is left in the session.
    for (const auto &c : impossible) {
        const FlymasterDecodeResult r = DecodeFlymasterPacket(s, Packet(FlymasterKeyPositionId, c.payload));
        EXPECT_TRUE(r.Stored.empty()) << c.name;
    }
    EXPECT_EQ(s.FixCount, 0);
    EXPECT_EQ(s.Dropped, 6);
    // A key position 20.1 km up is left out; the deltas after it bring the
    // running values down into the range again.
    DecodeFlymasterPacket(s, Packet(FlymasterKeyPositionId, KeyPayload(0x80, 47 * 60000, 0, 20100, 9000, day)));
    // Starting from the dropped key at 20100 m, the first delta reaches 20050 m, still out of
    // range, so Dropped goes from 7 to 8. The second delta reaches 19923 m and is kept, at day + 2
    // s because each delta adds one second.
    const FlymasterDecodeResult r = DecodeFlymasterPacket(
        s, Packet(FlymasterDeltasId, Delta(0x80, 1, 1, -50, 0, 1) + Delta(0x80, 1, 1, -127, 0, 1)));
    EXPECT_EQ(s.Dropped, 7 + 1);
    ASSERT_EQ(s.FixCount, 1);
    ASSERT_EQ(r.Stored.size(), 1u);
    EXPECT_EQ(s.Fixes[1].GnssAlt, 20100 - 50 - 127);
    EXPECT_DOUBLE_EQ(s.Fixes[1].Time, FlymasterTime(day + 2));

    // StartDownload clears the dropped count and, as the line after it shows, forgets the running
    // key, so a new download's deltas store nothing.
    s.StartDownload();
    EXPECT_EQ(s.Dropped, 0);
    // A new download's deltas wait for its own key position.
    DecodeFlymasterPacket(s, Packet(FlymasterDeltasId, Delta(0x80, 1, 1, 1, 0, 1)));
    EXPECT_EQ(s.FixCount, 0);
}

// A height that is no reading does not make a fix impossible: the GNSS
// altitude of a "V" fix (the file writes 0 for it) and a pressure of 0 (no
// barometer reading; its pressure altitude is 0, not the formula's 44 km).
TEST(FlymasterProtocol, HeightsThatAreNoReadingKeepTheFix)
{
    // In these cases the fix is kept: a pressure of 0 gives a pressure altitude of 0 rather than
    // 44307.69 m, and a 'V' fix's GNSS altitude goes unchecked.
    const qint32 day = 364953600;   // 26.07.2011
    const struct {
        const char *name;
        quint8 flags;
        quint16 gnss, pressure;
        int pressureAlt;
    } kept[] = {
        {"A fix without pressure", 0x80, 500, 0, 0},
        {"V fix with an unused GNSS altitude of 60 km", 0x00, 60000, 8988, 999},
        {"V fix with neither", 0x00, 65535, 0, 0},
    };
    for (const auto &c : kept) {
        SCOPED_TRACE(c.name);
        FlymasterSession s;
        s.Now = rtl::EncodeDate(2011, 7, 27);
        DecodeFlymasterPacket(s, Packet(FlymasterKeyPositionId, KeyPayload(c.flags, 47 * 60000, 0, c.gnss, c.pressure, day)));
        EXPECT_EQ(s.Dropped, 0);
        ASSERT_EQ(s.FixCount, 1);
        EXPECT_EQ(s.Fixes[1].PressureAlt, c.pressureAlt);
        // The same heights in deltas: once the fix is "A", its GNSS altitude
        // is a height the file carries, and 60 km of it is impossible.
        DecodeFlymasterPacket(s, Packet(FlymasterDeltasId, Delta(c.flags, 1, 1, 0, 0, 1) + Delta(0x80, 1, 1, 0, 0, 1)));
        // The second delta is 'A' and carries the key's GNSS altitude unchanged. At 60000 or 65535
        // m that delta is dropped and two fixes remain; at 500 m all three are kept.
        EXPECT_EQ(s.FixCount, c.gnss < 20000 ? 3 : 2);
    }
}

TEST(FlymasterProtocol, PressureAltitude)
{
    // The argument is in tenths of hPa. 0 yields the formula's ceiling of 44307.69 m, which the
    // decoder does not store for a fix.
    EXPECT_NEAR(FlymasterPressureAltitude(10132), 0.416, 0.0005);
    EXPECT_NEAR(FlymasterPressureAltitude(8988), 999.09, 0.005);
    EXPECT_DOUBLE_EQ(FlymasterPressureAltitude(0), 44307.69);
}

TEST(FlymasterProtocol, DeltaRecords)
{
    FlymasterSession s;
    // Before the first key position deltas move the running values only.
    DecodeFlymasterPacket(s, Packet(FlymasterDeltasId, Delta(0x80, 5, 5, 5, 5, 5)));
    EXPECT_EQ(s.FixCount, 0);
    EXPECT_EQ(s.Key.RawLat, 5);
    EXPECT_EQ(s.Key.Seconds, 5);

    // The key replaces the running values, so the earlier 5 is gone: the next fixes count from
    // 1000 and 2000, not from 1005.
    DecodeFlymasterPacket(s, Packet(FlymasterKeyPositionId, KeyPayload(0x80, 1000, 2000, 300, 9000, 100)));
    // N = 13: two records, the last byte ignored; 0xFF is -1 except for the
    // seconds, which are unsigned.
    const QByteArray deltas = Delta(0x80, -1, -1, -1, -1, 0xFF) + Delta(0x00, 127, -128, 2, 3, 1) + QByteArray(1, '\x55');
    ASSERT_EQ(deltas.size(), 13);
    // Fix 2 is the key plus the first delta: lat 999, raw lon 1999 (stored as -1999, east
    // positive), GNSS 299, seconds 100 + 255. The second delta then brings lat to 999 + 127, lon
    // to 1999 - 128, pressure to 9000 - 1 + 3 = 9002 and seconds to 355 + 1 = 356, and its 0x00
    // flags give 'V'.
    const FlymasterDecodeResult r = DecodeFlymasterPacket(s, Packet(FlymasterDeltasId, deltas));
    ASSERT_EQ(s.FixCount, 3);
    ASSERT_EQ(r.Stored.size(), 2u);
    EXPECT_FALSE(r.Stored[0].FromKeyPosition);
    EXPECT_EQ(r.Stored[1].Index, 3);
    EXPECT_DOUBLE_EQ(s.Fixes[2].Lat, 999 / 60000.0 * DegToRad);
    EXPECT_DOUBLE_EQ(s.Fixes[2].Lon, -1999 / 60000.0 * DegToRad);
    EXPECT_EQ(s.Fixes[2].GnssAlt, 299);
    EXPECT_DOUBLE_EQ(s.Fixes[2].Time, FlymasterTime(100 + 255));
    EXPECT_EQ(s.Key.RawLat, 999 + 127);
    EXPECT_EQ(s.Key.RawLon, 1999 - 128);
    EXPECT_EQ(s.Key.Pressure, 9002);
    EXPECT_EQ(s.Key.Seconds, 356);
    EXPECT_EQ(s.Fixes[3].FixValidity, QLatin1Char('V'));

    // Running values wrap instead of overflowing.
    DecodeFlymasterPacket(s, Packet(FlymasterKeyPositionId, KeyPayload(0x80, INT32_MAX, INT32_MIN, 0, 0, INT32_MAX)));
    // Each running value steps past its 32-bit limit: INT32_MAX + 1 wraps to INT32_MIN, and
    // INT32_MIN - 1 wraps to INT32_MAX.
    DecodeFlymasterPacket(s, Packet(FlymasterDeltasId, Delta(0x80, 1, -1, -1, -1, 1)));
    EXPECT_EQ(s.Key.RawLat, INT32_MIN);
    EXPECT_EQ(s.Key.RawLon, INT32_MAX);
    EXPECT_EQ(s.Key.Seconds, INT32_MIN);
}

TEST(FlymasterProtocol, FixListKeepsItsStorageAndGrows)
{
    // Each delta packet holds 42 records (252 payload bytes), as the full-size packets of the
    // other tests do.
    FlymasterSession s;
    const QByteArray key = Packet(FlymasterKeyPositionId, KeyPayload(0x80, 0, 0, 0, 10000, 0));
    // One second and a little north-east each, at the same height.
    const QByteArray deltas = Packet(FlymasterDeltasId, Delta(0x80, 1, -1, 0, 0, 1).repeated(42));
    DecodeFlymasterPacket(s, key);
    for (int i = 0; i < 2500; ++i)
        DecodeFlymasterPacket(s, deltas);
    // One key plus 105000 deltas; the last fix lies 2500 * 42 = 105000 s after the key's second 0.
    EXPECT_EQ(s.FixCount, 1 + 2500 * 42);
    EXPECT_DOUBLE_EQ(s.Fixes[s.FixCount].Time, FlymasterTime(2500 * 42));
    // StartDownload resets the count but must keep the allocated fix storage for reuse.
    const size_t storage = s.Fixes.size();
    s.StartDownload();
    EXPECT_EQ(s.FixCount, 0);
    EXPECT_EQ(s.Fixes.size(), storage);
    // A new download's first deltas store nothing until its key position.
    DecodeFlymasterPacket(s, deltas);
    EXPECT_EQ(s.FixCount, 0);
}

TEST(FlymasterProtocol, ShortPayloadsDecodeNothing)
{
    FlymasterSession s;
    // The payloads here are shorter than a key position (5 bytes) and a flight information (10
    // bytes); the third packet carries id 0xA7. None of them may change the fixes or the device
    // fields.
    DecodeFlymasterPacket(s, Packet(FlymasterKeyPositionId, QByteArray(5, '\x01')));
    DecodeFlymasterPacket(s, Packet(FlymasterFlightInfoId, QByteArray(10, '\x01')));
    DecodeFlymasterPacket(s, Packet(0xA7, QByteArray(20, '\x01')));
    EXPECT_EQ(s.FixCount, 0);
    EXPECT_TRUE(s.Device.Firmware.isEmpty());
}

// The packets of the simulated instrument, made by its own encoder, decode
// into the fixes it recorded.
TEST(FlymasterProtocol, SimulatedDownloadsDecodeToTheRecordedFixes)
{
    const flymastersim::Flight flight = flymastersim::MakeFlight(
        1, QDateTime(QDate(2011, 7, 26), QTime(10, 0, 0), Qt::UTC), 700, 13);
    flymastersim::Options full;
    full.DeltasPerPacket = 42;
    flymastersim::Options deltaFirst;
    deltaFirst.DeltaBeforeFirstKey = true;
    for (const flymastersim::Options &options : {flymastersim::Options(), full, deltaFirst}) {
        FlymasterSession s;
        // Leftover storage and count from an earlier download; StartDownload must clear the count
        // so that none of those fixes show up in this one.
        s.Fixes.resize(5);   // storage of an earlier download
        s.FixCount = 4;
        s.StartDownload();
        const std::vector<QByteArray> packets = flymastersim::Packets(options, flight);
        bool sawFull = false;
        // The last packet is the end-of-flight marker; it is checked after the loop and never
        // decoded.
        for (size_t i = 0; i + 1 < packets.size(); ++i) {
            ASSERT_EQ(CheckFlymasterPacket(packets[i]), FlymasterPacketVerdict::Accepted) << i;
            sawFull = sawFull || packets[i].size() == FlymasterPacketBufferSize;
            DecodeFlymasterPacket(s, packets[i]);
        }
        EXPECT_EQ(CheckFlymasterPacket(packets.back()), FlymasterPacketVerdict::EndOfFlight);
        // Only 42 deltas per packet make a packet that fills the buffer exactly.
        EXPECT_EQ(sawFull, options.DeltasPerPacket == 42);
        EXPECT_EQ(s.Device.SerialNumber, options.SerialNumber);
        EXPECT_EQ(s.Device.Firmware, "2.3");
        EXPECT_EQ(s.Device.Hardware, "1.4");
        EXPECT_EQ(s.Device.GliderType1 + " " + s.Device.GliderType2, "Advance Epsilon 6");
        ASSERT_EQ(s.FixCount, int(flight.Fixes.size()));
        for (int i = 1; i <= s.FixCount; ++i) {
            const flymastersim::Fix &r = flight.Fixes[size_t(i - 1)];
            const TFlymasterFix &f = s.Fixes[size_t(i)];
            ASSERT_DOUBLE_EQ(f.Lat / DegToRad * 60000, r.Lat) << i;
            ASSERT_DOUBLE_EQ(-f.Lon / DegToRad * 60000, r.LonWest) << i;
            ASSERT_NEAR(f.Time, FlymasterTime(r.Seconds), 1e-9) << i;
            ASSERT_EQ(f.GnssAlt, r.GnssAlt) << i;
            // The expected pressure altitude is the simulator's own value, rounded the way the
            // decoder stores it.
            ASSERT_EQ(f.PressureAlt, std::lround(flymastersim::PressureAltitudeOf(r))) << i;
            ASSERT_EQ(f.FixValidity, r.Valid ? QLatin1Char('A') : QLatin1Char('V')) << i;
        }
    }
}
