/*
 * Simulates the SkyTraq chip on its side of a test line. Bytes the program writes reach arrived()
 * through the handler set in the constructor and are gathered until a whole A0 A1 frame is in.
 * Each payload is then recorded, applied to the chip's state and answered with an acknowledgement,
 * a reply for the queries and, for a log read, the flash sectors and a checksum trailer. The
 * public fault switches spoil, cut, delay or silence these answers. The file also converts between
 * geodetic points and the whole-metre earth-centred coordinates the chip stores, so tests can
 * build logs from tables.
 */
#include "skytraqsim.h"

#include "instrumentline.h"

#include <QCryptographicHash>
#include <cmath>
#include <numbers>

namespace {

// WGS84's semi-major axis in metres and its first eccentricity squared.
constexpr double EarthA = 6378137.0;
constexpr double EarthE2 = 0.00669437999014;
constexpr double DegreesPerRadian = 180 / std::numbers::pi;

// The height above the ellipsoid of a point at `lat` (radians) `p` metres
// from the axis and `z` above the equator's plane.
double HeightAt(double lat, double p, double z)
{
    // Projects the point onto the ellipsoid normal at lat and subtracts the ellipsoid's own
    // distance along that normal, a times sqrt(1 - e2 sin^2 lat).
    return p * std::cos(lat) + z * std::sin(lat) - EarthA * std::sqrt(1 - EarthE2 * std::sin(lat) * std::sin(lat));
}

} // namespace

namespace skytraqsim {

Ecef EcefOf(const Geodetic &g)
{
    const double lat = g.LatDeg / DegreesPerRadian, lon = g.LonDeg / DegreesPerRadian;
    // n is the prime vertical radius of curvature at lat.
    const double n = EarthA / std::sqrt(1 - EarthE2 * std::sin(lat) * std::sin(lat));
    // Each axis is rounded to whole metres, as the chip stores coordinates.
    return {int32_t(std::lround((n + g.Height) * std::cos(lat) * std::cos(lon))),
            int32_t(std::lround((n + g.Height) * std::cos(lat) * std::sin(lon))),
            int32_t(std::lround((n * (1 - EarthE2) + g.Height) * std::sin(lat)))};
}

Geodetic GeodeticOf(const Ecef &c)
{
    const double x = c.X, y = c.Y, z = c.Z;
    const double p = std::hypot(x, y);
    // The starting guess is the latitude a point at zero height would have.
    double lat = std::atan2(z, p * (1 - EarthE2));
    // A fixed 20 rounds, not a tolerance; each round takes the height from the previous latitude.
    for (int i = 0; i < 20; ++i) {
        const double n = EarthA / std::sqrt(1 - EarthE2 * std::sin(lat) * std::sin(lat));
        lat = std::atan2(z, p * (1 - EarthE2 * n / (n + HeightAt(lat, p, z))));
    }
    return {lat * DegreesPerRadian, std::atan2(y, x) * DegreesPerRadian, HeightAt(lat, p, z)};
}

} // namespace skytraqsim

SkytraqSim::SkytraqSim(testkit::InstrumentLine &line)
    : m_line(line)
{
    line.setBytesHandler([this](const QByteArray &bytes) { arrived(bytes); });
}

SkytraqSim::~SkytraqSim()
{
    // Drops the handler before the simulator goes.
    m_line.setBytesHandler(nullptr);
}

QByteArray SkytraqSim::frame(const QByteArray &payload, bool goodChecksum)
{
    // The checksum is the XOR of the payload bytes only, without the start bytes or the length.
    quint8 cs = 0;
    for (char c : payload)
        cs ^= quint8(c);
    if (!goodChecksum)
        cs ^= 0x5A;
    QByteArray f("\xA0\xA1", 2);
    f.append(char(payload.size() / 256)).append(char(payload.size() % 256));
    return f + payload + char(cs) + "\r\n";
}

QByteArray SkytraqSim::logStatusReply(quint32 address, int left, int total, quint32 minTime, bool logging)
{
    // 34 bytes with every unset byte zero; the address occupies bytes 1 to 4 and the minimum time
    // bytes 13 to 16, low byte first, so address 0x1A2B3C goes out as 3C 2B 1A 00.
    QByteArray p(34, '\0');
    p[0] = char(0x94);
    for (int i = 0; i < 4; ++i) {
        p[1 + i] = char(address >> (8 * i));
        p[13 + i] = char(minTime >> (8 * i));
    }
    p[5] = char(left);
    p[6] = char(left >> 8);
    p[7] = char(total);
    p[8] = char(total >> 8);
    p[33] = logging ? 1 : 0;
    return p;
}

void SkytraqSim::arrived(const QByteArray &bytes)
{
    // The rate is recorded before the check, so tests see it even for bytes that are ignored.
    LineBaud = m_line.baudRate();
    if (Baud != 0 && LineBaud != Baud)
        return;   // noise at the wrong rate
    m_in += bytes;
    for (;;) {
        const int start = m_in.indexOf("\xA0\xA1");
        if (start < 0 || m_in.size() < start + 4)
            return;
        // Bytes before the start marker are dropped once the marker and the length field are in.
        m_in.remove(0, start);
        const int length = quint8(m_in[2]) * 256 + quint8(m_in[3]);
        // A whole frame is 2 start bytes, 2 length bytes, the payload, the checksum and CR LF,
        // that is length + 7.
        if (m_in.size() < length + 7)
            return;
        const QByteArray payload = m_in.mid(4, length);
        m_in.remove(0, length + 7);
        // Each payload is recorded before answer(), so commands that get no answer are listed too.
        Commands.push_back(payload);
        answer(payload);
    }
}

namespace {

// The version reply's fields: kernel 1.4.20, firmware 1.8.27, revision
// 2012-3-17.
const QByteArray VersionReply = QByteArray::fromHex("80 01 00 01 04 14 00 01 08 1B 00 0C 03 11");
constexpr int LogConfigLength = 27;
constexpr int MinTimeAt = 5;       // 18: the minimum time, u32 big-endian
constexpr int LoggingAt = 25;      // 18: the logging switch
constexpr int SectorBytes = 4096;
constexpr int TrailerBytes = 20;
constexpr int TrailerChecksumAt = 13;

} // namespace

QByteArray SkytraqSim::versionText()
{
    return "SkyTraq Kernel Version: 1.4.20 Version: 1.8.27 Revision: 2012-3-17";
}

QMap<QByteArray, QByteArray> SkytraqSim::holdings() const
{
    // An empty Flash also counts as erased, since its count and size are both 0.
    const bool erased = Flash.count(char(0xFF)) == Flash.size();
    QMap<QByteArray, QByteArray> h{
        {"log", erased ? QByteArray("empty") : QCryptographicHash::hash(Flash, QCryptographicHash::Md5).toHex()},
        {"log interval", QByteArray::number(MinLogTime)},
        {"logging", Logging ? "on" : "off"}};
    if (Baud != 0)
        h.insert("baud", QByteArray::number(Baud));
    return h;
}

void SkytraqSim::apply(const QByteArray &payload)
{
    // answer() calls this only with a non-empty payload.
    switch (quint8(payload[0])) {
    case 0x19:
        // fill keeps the flash's size and sets every byte to FF.
        Flash.fill(char(0xFF));
        SectorsLeft = TotalSectors;
        WriteAddress = 0;
        return;
    case 0x18:
        // A configuration of the wrong length changes nothing.
        if (payload.size() != LogConfigLength)
            return;
        MinLogTime = 0;
        for (int i = 0; i < 4; ++i)
            MinLogTime = MinLogTime << 8 | quint8(payload[MinTimeAt + i]);
        Logging = payload[LoggingAt] != 0;
        return;
    default:
        return;
    }
}

void SkytraqSim::sendFrame(const QByteArray &what, const QByteArray &frame, int delayMs)
{
    // Only the frame without its CR LF is marked as the answer; the CR LF follows unmarked with
    // the same delay.
    m_line.sendAnswer(what, frame.chopped(2), delayMs);
    m_line.send(frame.right(2), delayMs);
}

void SkytraqSim::answer(const QByteArray &payload)
{
    // While Silent, not even an acknowledgement goes out.
    if (Silent || payload.isEmpty())
        return;
    const quint8 id = quint8(payload[0]);
    const QByteArray name = payload.toHex(' ');
    // The rate switch is recognised here but applied only after the acknowledgement has been
    // queued.
    const bool switchTo115200 = id == 0x05 && payload.size() == 4 && quint8(payload[2]) == 0x05;
    // Only these ids are applied and acknowledged with 83; any other id gets 84 and changes
    // nothing.
    const bool known = QByteArray("\x02\x05\x09\x17\x18\x19\x1D\x76\x77", 9).contains(char(id));
    if (known)
        apply(payload);
    if (NmeaChatter)
        m_line.send("$GPGGA,051937.000,4732.8650,N,00940.7700,E,1,08,1.0,435.4,M,48.0,M,,*6B\r\n", DelayMs);
    // The acknowledgement always carries a good checksum; WrongReplyChecksum spoils only replies.
    sendFrame("ack " + name, frame(QByteArray(1, char(known ? 0x83 : 0x84)) + char(id)), DelayMs);
    QByteArray reply;
    switch (id) {
    case 0x02:
        reply = VersionReply;
        break;
    case 0x17:
        reply = logStatusReply(WriteAddress, SectorsLeft, TotalSectors, MinLogTime, Logging);
        break;
    case 0x77:
        reply = QByteArray("\xD0", 1) + char(Id.size()) + Id;
        break;
    case 0x76:
        reply = QByteArray("\xF0", 1) + "MH";
        break;
    default:
        break;
    }
    if (!reply.isEmpty()) {
        QByteArray framed = frame(reply, !WrongReplyChecksum);
        if (SpoilReplies > 0) {
            --SpoilReplies;
            // For a 5-byte reply the frame is 12 bytes, and index 8 is its last payload byte; the
            // checksum is not updated, so it no longer matches.
            const qsizetype last = framed.size() - 4;   // before checksum, CR, LF
            framed[last] = char(framed[last] ^ 0x01);
        }
        sendFrame("reply " + name, framed, DelayMs);
    }
    // Without a fixed rate the chip keeps accepting any rate, so the switch only matters when Baud
    // is set.
    if (switchTo115200 && Baud != 0)
        Baud = 115200;   // after the acknowledgement
    if (id == 0x1D && payload.size() == 5) {
        // 1D: the first sector and the number of sectors, big-endian.
        const int first = quint8(payload[1]) * 256 + quint8(payload[2]);
        const int count = quint8(payload[3]) * 256 + quint8(payload[4]);
        quint8 cs = 0;
        // The checksum covers each full FF-padded sector and is computed before a short sector is
        // cut or the log stops.
        for (int s = 0; s < count; ++s) {
            QByteArray sector = Flash.mid(qsizetype(first + s) * SectorBytes, SectorBytes);
            sector.append(QByteArray(SectorBytes - sector.size(), char(0xFF)));
            for (char c : sector)
                cs ^= quint8(c);
            // ShortSector counts from 1, so 0 cuts no sector.
            if (s + 1 == ShortSector)
                sector.chop(100);
            // Stopping returns before the trailer, so a stopped log has no checksum.
            if (StopAfterSectors >= 0 && s >= StopAfterSectors)
                return;
            // Sector s is due at DelayMs plus SectorSpacingMs times (s + 1), so sector 1 comes at
            // 45 ms by default.
            m_line.sendAnswer("log sector " + QByteArray::number(first + s + 1), sector,
                              DelayMs + SectorSpacingMs * (s + 1));
            ++SectorsSent;
        }
        QByteArray trailer(TrailerBytes, '\0');
        trailer[TrailerChecksumAt] = char(WrongLogChecksum ? cs ^ 0x01 : cs);
        // The trailer comes one spacing after the last sector: with 6 sectors and the defaults, 5
        // + 40 * 7 = 285 ms.
        const int at = DelayMs + SectorSpacingMs * (count + 1);
        m_line.send(trailer.left(TrailerChecksumAt), at);
        // Only the checksum byte is marked; the zero bytes around it are sent unmarked at the same
        // time.
        m_line.sendAnswer("log checksum", trailer.mid(TrailerChecksumAt, 1), at);
        m_line.send(trailer.mid(TrailerChecksumAt + 1), at);
    }
}
