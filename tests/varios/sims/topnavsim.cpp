/*
 * Builds the transfer an aircotec instrument sends by itself, a header and one hex record per fix,
 * each closed by a two-digit XOR and CR LF, and the taker that receives 31-byte waypoint records.
 * Transfer joins noise, header and records and damages the fixes that Options name by index;
 * SendTransfer cuts the result into timed, marked pieces on the line. WaypointTaker hooks the
 * line's byte handler while it lives, cuts the stream into records, checks and stores each under
 * its mutex, and then answers. The locked accessors let the test's thread read what was taken at
 * any time.
 */
#include "topnavsim.h"

namespace topnavsim {

namespace {

// Upper-case hex padded with zeros and cut to its last `digits` characters, so a wider value loses
// its high digits: Hex(0x12345, 4) gives "2345".
QByteArray Hex(qint64 value, int digits)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0').right(digits);
}

QByteArray Dec2(int value)
{
    return QByteArray::number(value).rightJustified(2, '0');
}

// The XOR of every byte of `text`, added as two hex digits before CR LF; `wrong` flips bits 0x21
// so the sum never matches. Example: "AB" gives 0x41 ^ 0x42 = 0x03, so "AB03\r\n".
QByteArray Closed(const QByteArray &text, bool wrong = false)
{
    quint8 x = 0;
    for (const char c : text)
        x ^= quint8(c);
    if (wrong)
        x ^= 0x21;
    return text + Hex(x, 2) + "\r\n";
}

} // namespace

// Masking first gives negative values as 24-bit two's complement: -270000 becomes "FBE150".
QByteArray Hex24(int value)
{
    return Hex(value & 0xFFFFFF, 6);
}

// Record numbers start at 1. Latitude 1140000 and longitude -270000 in 1/24000 degree are 47.5°
// and -11.25°; each fix moves 3 and 5 units and climbs 1 m.
std::vector<Fix> MakeTrack(int count, int interval)
{
    std::vector<Fix> fixes;
    for (int i = 0; i < count; ++i) {
        Fix f;
        f.Record = i + 1;
        f.Seconds = i * interval;
        f.Lat = 1140000 + i * 3;
        f.Lon = -270000 + i * 5;
        f.Altitude = 1720 + i;
        f.GpsAltitude = 1750 + i;
        fixes.push_back(f);
    }
    return fixes;
}

// Fields follow the header table in order. The firmware is cut or padded to four characters ("16"
// becomes "1600"), and the default serial 6699 gives "1A2B".
QByteArray HeaderLine(const Options &o, int count)
{
    const QDate d = o.Start.date();
    const QTime t = o.Start.time();
    QByteArray h = "@";
    h += o.XcTrainer ? "xc" : "tn";
    h += o.Firmware.left(4).leftJustified(4, '0');
    h += Hex(o.Serial, 4) + "00";
    h += Dec2(d.year() % 100) + Dec2(d.month()) + Dec2(d.day()) + Dec2(t.hour()) + Dec2(t.minute()) + Dec2(t.second());
    h += Hex(o.Datum, 2) + Hex(count, 4) + Hex(o.Interval, 2);
    h += o.AltitudeKind;
    h += "00";
    return Closed(h, o.BadHeaderChecksum);
}

// Seconds take four hex digits and the record number four, so values from 65536 lose their high
// digits.
QByteArray RecordLine(const Fix &f, bool longForm)
{
    QByteArray r = Hex(f.Record, 4) + Hex(f.Seconds, 4) + Hex(f.Flags, 2) + Hex24(f.Lat) + Hex24(f.Lon) + Hex(f.Altitude, 4);
    if (longForm)
        r += Hex(f.GpsAltitude, 4);
    return Closed(r);
}

QByteArray Transfer(const Options &o, const std::vector<Fix> &fixes)
{
    QByteArray t = o.Noise;
    // AnnouncedOverride lets the header promise more or fewer points than follow.
    t += HeaderLine(o, o.AnnouncedOverride >= 0 ? o.AnnouncedOverride : int(fixes.size()));
    for (size_t i = 0; i < fixes.size(); ++i) {
        Fix f = fixes[i];
        // The time shift applies to this fix and every later one, so the gap shows once and the
        // rest stay one interval apart.
        if (o.SkipIntervalAt >= 0 && int(i) >= o.SkipIntervalAt)
            f.Seconds += o.Interval;
        QByteArray line = RecordLine(f, o.LongRecords);
        // Position size - 3 is the checksum's low digit just before CR LF; a '0' becomes '1' and
        // any other digit becomes '0', so the sum always changes.
        if (int(i) == o.BadChecksumAt)
            line[line.size() - 3] = line[line.size() - 3] == '0' ? '1' : '0';
        // The cut comes after the checksum damage, so a record that is both damaged and cut loses
        // its checksum as well.
        if (int(i) == o.ShortRecordAt)
            line = line.left(20) + "\r\n";
        t += line;
    }
    return t;
}

void SendTransfer(testkit::InstrumentLine &line, const QByteArray &transfer, int chunk, int spacingMs, int delayMs,
                  qsizetype stopAfter)
{
    // Example: 1200 bytes, chunk 512, spacing 2 and delay 0 give pieces at 0, 512 and 1024 with
    // delays 0, 2 and 4.
    const QByteArray sent = stopAfter >= 0 ? transfer.left(stopAfter) : transfer;
    int delay = delayMs;
    for (qsizetype at = 0; at < sent.size(); at += chunk, delay += spacingMs)
        line.sendAnswer("transfer from " + QByteArray::number(at), sent.mid(at, chunk), delay);
}

// ---- Waypoint intake

namespace {

// "@@WP" (4), 0x81, altitude (2), name (11), "CC", 0x00, nibbles, two 24-bit values (6), XOR and
// CR LF: 31 bytes.
constexpr int WaypointRecordSize = 31;

// Three bytes, low first, taken as signed: bytes FF FF FF give 0xFFFFFF - 0x1000000 = -1.
int Le24(const QByteArray &r, int at)
{
    const int v = quint8(r[at]) | quint8(r[at + 1]) << 8 | quint8(r[at + 2]) << 16;
    return v >= 0x800000 ? v - 0x1000000 : v;
}

// The value from "div 10" and its last decimal digit; the sign is the
// quotient's.
int Thousandths(int quotient, int lastDigit)
{
    // Example: quotient -3333 and digit 5 give -33335.
    return quotient < 0 ? quotient * 10 - lastDigit : quotient * 10 + lastDigit;
}

} // namespace

WaypointTaker::WaypointTaker(testkit::InstrumentLine &line, const WaypointOptions &options)
    : m_line(line)
    , m_options(options)
{
    // The handler holds `this`; the destructor removes it so no bytes reach a destroyed taker.
    line.setBytesHandler([this](const QByteArray &bytes) { onBytes(bytes); });
}

WaypointTaker::~WaypointTaker()
{
    m_line.setBytesHandler(nullptr);
}

void WaypointTaker::onBytes(const QByteArray &bytes)
{
    m_buffer += bytes;
    // Bytes short of a whole record wait for the next chunk. Records are cut purely by count, so
    // one lost or extra byte moves the boundaries of all later records.
    while (m_buffer.size() >= WaypointRecordSize) {
        const QByteArray record = m_buffer.left(WaypointRecordSize);
        m_buffer.remove(0, WaypointRecordSize);
        take(record);
    }
}

void WaypointTaker::take(const QByteArray &r)
{
    // positions from 0: the table's byte n is r[n - 1]
    quint8 x = 0;
    // Indices 2 .. 27 are the table's bytes 3 .. 28.
    for (int i = 2; i < 28; ++i)
        x ^= quint8(r[i]);
    const char *why = nullptr;
    // The first failing check names the reason; the name check runs only when all of these passed.
    if (!r.startsWith("@@WP") || quint8(r[4]) != 0x81)
        why = "head";
    else if (r.mid(18, 2) != "CC" || r[20] != '\0')
        why = "fixed bytes";
    else if (quint8(r[28]) != x)
        why = "checksum";
    else if (r.mid(29, 2) != "\r\n")
        why = "line end";
    for (int i = 7; i < 18 && !why; ++i)
        if (r[i] >= 'a' && r[i] <= 'z')
            why = "lower-case name";
    int number = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Every record is kept and counted, rejected or not, so CorruptedAnswer counts rejected
        // records too.
        m_records << r;
        number = int(m_records.size());
        if (why) {
            m_rejected << QByteArray(why) + ": " + r.toHex(' ');
        } else {
            TakenWaypoint w;
            w.Name = r.mid(7, 11);
            // High byte first, read as signed 16 bits.
            w.Altitude = qint16(quint16(quint8(r[5]) << 8 | quint8(r[6])));
            // The high nibble of r[21] is the latitude's last digit and the low nibble the
            // longitude's.
            w.Lat = Thousandths(Le24(r, 22), quint8(r[21]) >> 4);
            w.Lon = Thousandths(Le24(r, 25), quint8(r[21]) & 15);
            m_waypoints << w;
        }
    }
    // Outside the lock. A rejected record is answered "OK" as well.
    if (m_options.Silent)
        return;
    QByteArray ok = "OK";
    if (number == m_options.CorruptedAnswer)
        ok[1] = char(~ok[1]);
    m_line.sendAnswerLine("@@WP " + r.mid(7, 11).trimmed(), ok, m_options.ReplyDelayMs);
}

QList<QByteArray> WaypointTaker::records() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

QList<TakenWaypoint> WaypointTaker::waypoints() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waypoints;
}

QMap<QByteArray, QByteArray> WaypointTaker::holdings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QMap<QByteArray, QByteArray> h;
    for (const TakenWaypoint &w : m_waypoints)
        h.insert("waypoint " + w.Name.trimmed(), QByteArray::number(w.Altitude) + ' ' + QByteArray::number(w.Lat) + ' '
                                                     + QByteArray::number(w.Lon));
    return h;
}

QList<QByteArray> WaypointTaker::rejected() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rejected;
}

} // namespace topnavsim
