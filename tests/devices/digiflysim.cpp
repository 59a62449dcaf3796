/*
 * Test-side builder and simulator for Digifly memory images. BitWriter packs bits least
 * significant first, WritePoint encodes one track point through it, Flight adds a flight header,
 * and LastFlightImage and ChainImage wrap flights into the images the 'z' and 'y' commands return,
 * each ending in a tail with an XOR checksum. DigiflySim hooks an InstrumentLine and answers each
 * received command byte with the identification or an image, split into pieces. Its Silent,
 * CutAfter and PauseAfter settings make it stay quiet, cut an image short, or pause part-way
 * through an answer.
 */
#include "digiflysim.h"

#include "instrumentline.h"

#include <QCryptographicHash>

#include <cstring>

namespace digiflysim {

void BitWriter::bit(bool on)
{
    // A new zero byte is appended only at bit 0, so align() leaves any partial byte as it is and
    // the next bit opens a fresh byte.
    if (m_bit == 0)
        bytes.append('\0');
    if (on)
        bytes[bytes.size() - 1] = char(quint8(bytes.back()) | (1 << m_bit));
    m_bit = (m_bit + 1) % 8;
}

void BitWriter::bits(int value, int n)
{
    // Least significant bit first: bits(6, 3) writes 0, 1, 1.
    for (int i = 0; i < n; ++i)
        bit((value >> i) & 1);
}

void BitWriter::align()
{
    m_bit = 0;
}

namespace {

void Float(BitWriter &w, float value)
{
    // Copies the float's raw bit pattern and writes it low byte first through the bit writer, so
    // it need not start on a byte boundary.
    quint32 raw = 0;
    std::memcpy(&raw, &value, 4);
    for (int i = 0; i < 4; ++i)
        w.byte(quint8(raw >> (8 * i)));
}

} // namespace

void WritePoint(BitWriter &w, const Point &p, int format)
{
    // Each point starts on a byte boundary, which the decoder relies on.
    w.align();
    // Entries 1..8 become the flag byte from bit 0 up. Bits 0..2 mark absolute altitude, vario and
    // airspeed. Bits 4..6 carry the sign of the matching change when that value is relative. For
    // example, a relative altitude of -5 sets 0x10.
    const bool f[9] = {false,
                       p.Altitude.has_value(),
                       p.Vario.has_value(),
                       p.Airspeed.has_value(),
                       false,
                       !p.Altitude && p.AltitudeChange < 0,
                       !p.Vario && p.VarioChange < 0,
                       !p.Airspeed && p.AirspeedChange < 0,
                       false};
    for (int i = 1; i <= 8; ++i)
        w.bit(f[i]);
    // Only format 3 has the time flag, the position flag and the second flag byte for ground
    // speed, latitude and longitude.
    const bool x = format == 3 && p.Position;
    if (format == 3) {
        w.bit(p.Seconds.has_value());
        w.bit(x);
        if (x) {
            const bool e[9] = {false, false, p.GroundSpeed.has_value(), p.Lat.has_value(), p.Lon.has_value(),
                               !p.GroundSpeed && p.GroundSpeedChange < 0, !p.Lat && p.LatSteps < 0,
                               !p.Lon && p.LonSteps < 0, false};
            for (int i = 1; i <= 8; ++i)
                w.bit(e[i]);
        }
    }
    if (p.Altitude) {
        w.byte(quint8(*p.Altitude & 0xFF));
        w.byte(quint8(*p.Altitude >> 8));
    } else {
        // Relative values keep only their magnitude, with the sign in the flags. An altitude
        // change therefore fits in 0..7, a vario change in 0..15 and an airspeed change in 0..7.
        w.bits(std::abs(p.AltitudeChange), 3);
    }
    if (p.Vario)
        w.byte(quint8(*p.Vario));
    else
        w.bits(std::abs(p.VarioChange), 4);
    if (p.Airspeed)
        w.byte(quint8(*p.Airspeed));
    else
        w.bits(std::abs(p.AirspeedChange), 3);
    w.bits(0, 2);   // aux unchanged
    if (format == 3 && p.Seconds) {
        w.byte(quint8(*p.Seconds & 0xFF));
        w.byte(quint8((*p.Seconds >> 8) & 0xFF));
        // Seventeenth bit of an absolute time for values of 65536 and above.
        w.bit(*p.Seconds >= 65536);
    } else {
        w.bits(p.SecondsStep, 3);
    }
    if (x) {
        if (p.GroundSpeed)
            w.byte(quint8(*p.GroundSpeed));
        else
            w.bits(std::abs(p.GroundSpeedChange), 3);
        if (p.Lat)
            Float(w, *p.Lat);
        else
            w.bits(std::abs(p.LatSteps), 7);
        if (p.Lon)
            Float(w, *p.Lon);
        else
            w.bits(std::abs(p.LonSteps), 7);
    }
}

QByteArray Flight(int day, int month, int year, const QList<Point> &points, int format)
{
    QByteArray header;
    // Ten-byte header: day, month, year minus 2000, four zero bytes, format, then the point count
    // high byte first.
    header.append(char(day)).append(char(month)).append(char(year - 2000));
    header.append(QByteArray(4, '\0'));
    header.append(char(format));
    header.append(char(points.size() >> 8)).append(char(points.size() & 0xFF));
    BitWriter w;
    for (const Point &p : points)
        WritePoint(w, p, format);
    return header + w.bytes;
}

QList<Point> SimpleTrack(int count, float lat, float lon, int alt)
{
    QList<Point> points;
    for (int i = 0; i < count; ++i) {
        Point p;
        p.Position = true;
        // The first point is absolute. Every later one climbs 1, moves 10 latitude steps and -5
        // longitude steps.
        if (i == 0) {
            p.Altitude = alt;
            p.Vario = 12;
            p.Airspeed = 35;
            p.Seconds = 10 * 3600;
            p.GroundSpeed = 30;
            p.Lat = lat;
            p.Lon = lon;
        } else {
            p.AltitudeChange = 1;
            p.LatSteps = 10;
            p.LonSteps = -5;
        }
        points << p;
    }
    return points;
}

void SetChecksum(QByteArray &image)
{
    // n is the last index. The XOR covers indices 1..n-4, skipping the command letter and the
    // tail, and lands at n-2. For a 10-byte flight in a last-flight image, size 15 gives n = 14:
    // bytes 1..10 are XORed into index 12.
    const int n = int(image.size()) - 1;
    quint8 x = 0;
    for (int i = 1; i <= n - 4; ++i)
        x ^= quint8(image[i]);
    image[n - 2] = char(x);
}

QByteArray LastFlightImage(const QByteArray &flight)
{
    // Four bytes of tail: the checksum lies at n - 2.
    QByteArray image = QByteArray("z") + flight + QByteArray(4, '\0');
    SetChecksum(image);
    return image;
}

QByteArray ChainImage(const QList<QByteArray> &flights)
{
    // Three bytes, high first, holding index + PointerBase.
    auto pointer = [](int index) {
        const int p = index + PointerBase;
        return QByteArray() + char(p >> 16) + char((p >> 8) & 0xFF) + char(p & 0xFF);
    };
    QByteArray image = "y";
    // Points at index 4, the first flight's next-flight pointer.
    image += pointer(4);
    int at = 4;
    for (const QByteArray &f : flights) {
        // Each flight is preceded by a pointer to the slot after it. With flights of 10 and 20
        // bytes the pointers go to 17 and then 40, where the FF FF FF end marker sits.
        const int next = at + 3 + int(f.size());
        image += pointer(next) + f;
        at = next;
    }
    image += QByteArray(3, char(0xFF)) + QByteArray(4, '\0');
    SetChecksum(image);
    return image;
}

} // namespace digiflysim

DigiflySim::DigiflySim(testkit::InstrumentLine &line, QByteArray identification, QByteArray lastImage,
                       QByteArray allImage)
    : m_line(line)
    , m_id(std::move(identification))
    , m_last(std::move(lastImage))
    , m_all(std::move(allImage))
{
    // Every received byte is a command: it is counted, then answered unless Silent.
    line.setBytesHandler([this](const QByteArray &bytes) {
        for (const char c : bytes) {
            ++Requests;
            if (!Silent)
                send(reply(c));
        }
    });
}

QList<DigiflySim::Piece> DigiflySim::reply(char command) const
{
    const QByteArray name(1, command);
    if (command == 'V') {
        const qsizetype end = m_id.indexOf("\r\n");
        if (end < 0)
            return {{name, m_id}};
        // The first line is tagged "V" and the rest, starting with the CRLF, goes untagged.
        return {{name, m_id.left(end)}, {{}, m_id.mid(end)}};
    }
    const QByteArray image = command == 'z' ? m_last : command == 'y' ? m_all : QByteArray();
    // Any other command, or an image no longer than its tail, gives one untagged piece. An empty
    // piece sends nothing.
    if (image.size() <= digiflysim::TailBytes)
        return {{{}, image}};
    // Byte n - 2 of the tail is the checksum.
    const qsizetype tail = image.size() - digiflysim::TailBytes;
    // The checksum byte is a piece of its own, tagged "<command> checksum".
    return {{name, image.left(tail)},
            {{}, image.mid(tail, 1)},
            {name + " checksum", image.mid(tail + 1, 1)},
            {{}, image.mid(tail + 2)}};
}

void DigiflySim::send(QList<Piece> pieces)
{
    // A pulled cable after CutAfter bytes of an image, a pause after
    // PauseAfter bytes of any answer.
    const bool image = !pieces.isEmpty() && pieces.first().What != "V";
    qsizetype at = 0;
    int delay = DelayMs;
    for (Piece &p : pieces) {
        if (image && CutAfter >= 0)
            p.Bytes.truncate(qMax<qsizetype>(0, CutAfter - at));
        QList<std::pair<QByteArray, int>> parts{{p.Bytes, delay}};
        // Splits the piece holding offset PauseAfter. The second part, and every later piece, gets
        // PauseMs more added to its delay.
        if (PauseAfter >= at && PauseAfter < at + p.Bytes.size()) {
            const qsizetype split = PauseAfter - at;
            delay += PauseMs;
            parts = {{p.Bytes.left(split), DelayMs}, {p.Bytes.mid(split), delay}};
        }
        at += p.Bytes.size();
        for (const auto &[bytes, ms] : parts) {
            if (bytes.isEmpty())
                continue;
            if (p.What.isEmpty())
                m_line.send(bytes, ms);
            else
                m_line.sendAnswer(p.What, bytes, ms);
        }
    }
}

QMap<QByteArray, QByteArray> DigiflySim::holdings() const
{
    const auto md5 = [](const QByteArray &b) { return QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex(); };
    // Images are given as their MD5 hex digest, the identification as is.
    return {{"identification", m_id}, {"last flight", md5(m_last)}, {"flights", md5(m_all)}};
}

DigiflySim::~DigiflySim()
{
    // Drops the handler before the simulator goes.
    m_line.setBytesHandler(nullptr);
}
