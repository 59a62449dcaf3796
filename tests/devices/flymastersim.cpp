/*
 * Simulates a Flymaster SD instrument on a test line, and builds the reference values the tests
 * compare against: flights made of fixes, their list lines, B records and binary download packets.
 * Bytes written by the driver arrive in onBytes, which splits them into text sentences for
 * onSentence or, during a download, takes single answer bytes that move sendPacket on or make it
 * resend. The fault options act inside sendPacket and onSentence. Sentences, waypoints and
 * airspace are shared with the getters under m_mutex, and holdings() summarises them for the
 * tests.
 */
#include "flymastersim.h"

#include <QCryptographicHash>

#include <cmath>
#include <cstdlib>

namespace flymastersim {

namespace {

// Each packet begins with its id twice; Accept and Reject are the single bytes the driver answers
// each packet with.
constexpr char IdFlightInfo = char(0xA0);
constexpr char IdKey = char(0xA1);
constexpr char IdDeltas = char(0xA2);
constexpr char IdEnd = char(0xA3);
constexpr char Accept = char(0xB1);
constexpr char Reject = char(0xB2);

// Fix times are seconds counted from this moment; SecondsOf and TimeOf convert in both directions.
const QDateTime Epoch(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);

QDateTime TimeOf(qint32 seconds)
{
    return Epoch.addSecs(seconds);
}

// Appends the lowest `bytes` bytes of value, lowest first; 0x1234 with 2 bytes gives 0x34 then
// 0x12.
void PutLe(QByteArray &b, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((value >> (8 * i)) & 0xFF));
}

// Cuts or pads with NUL bytes to exactly `size` bytes; "FM" with 8 gives FM and six zeros.
QByteArray Text(const QByteArray &text, int size)
{
    QByteArray b = text.left(size);
    b.append(QByteArray(size - b.size(), '\0'));
    return b;
}

// Layout: id, id, one length byte, payload, then a checksum that starts at the length and is XORed
// with every payload byte; payload {0x01, 0x02} gives 2^1^2 = 1.
QByteArray Frame(char id, const QByteArray &payload)
{
    QByteArray p;
    p.append(id).append(id).append(char(payload.size()));
    char sum = char(payload.size());
    for (char c : payload)
        sum = char(sum ^ c);
    return p.append(payload).append(sum);
}

// XOR of every byte after the leading '$', written as two upper-case hex digits after '*'.
QByteArray WithChecksum(const QByteArray &sentence)
{
    char x = 0;
    for (int i = 1; i < sentence.size(); ++i)
        x = char(x ^ sentence[i]);
    return sentence + '*' + QByteArray::number(uchar(x), 16).rightJustified(2, '0').toUpper();
}

bool FitsSigned(qint64 v)
{
    return v >= -128 && v <= 127;
}

char Flags(const Fix &f)
{
    // Bit 7 is the validity; the other bits carry whatever the instrument
    // likes and must not matter.
    return char(f.Valid ? 0x80 | 0x23 : 0x23);
}

} // namespace

qint32 SecondsOf(const QDateTime &utc)
{
    return qint32(Epoch.secsTo(utc));
}

// Positions are in 1/60000 degree, and LonWest counts east as negative, so -8*60000 is 8° E. The
// steps always fit one signed byte, and the 200 s gap at every 97th fix stays below 255, so only
// KeyEvery forces key packets. With invalidEvery 13, fixes 12, 25, 38 and so on are invalid.
Flight MakeFlight(int number, const QDateTime &startUtc, int count, int invalidEvery)
{
    Flight flight;
    flight.Number = number;
    Fix f;
    f.Lat = 47 * 60000;
    f.LonWest = -8 * 60000;
    f.GnssAlt = 1500;
    f.Pressure = 8450;
    f.Seconds = SecondsOf(startUtc);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            f.Lat += 40 + (i % 7);
            f.LonWest -= 25 + (i % 5);
            f.GnssAlt = quint16(f.GnssAlt + (i % 3) - (i % 11 == 0 ? 3 : 0));
            f.Pressure = quint16(f.Pressure - (i % 4 == 0 ? 1 : 0));
            // Mostly one fix a second, now and then a gap of several minutes.
            f.Seconds += (i % 97 == 0) ? 200 : 1;
        }
        f.Valid = !(invalidEvery > 0 && i % invalidEvery == invalidEvery - 1);
        flight.Fixes.push_back(f);
    }
    return flight;
}

// Pressure is in tenths of hPa; with the standard-atmosphere formula, 8450 gives 845.0 hPa and
// about 1505 m.
double PressureAltitudeOf(const Fix &fix)
{
    const double hPa = fix.Pressure / 10.0;
    return 44307.69 * (1.0 - std::pow(hPa / 1013.25, 0.190284));
}

// Builds the B record the driver is expected to write: time, latitude in 2 degree digits plus
// thousandths of minutes, longitude in 3 degree digits, then A or V, pressure altitude and GNSS
// altitude. An invalid fix gets V and a GNSS altitude of 00000; 47*60000 prints as 4700000N.
QByteArray BRecordOf(const Fix &fix)
{
    const auto angle = [](qint64 raw, int degreeDigits, char pos, char neg) {
        // A zero angle takes the negative hemisphere letter.
        const char hemisphere = raw > 0 ? pos : neg;
        raw = std::llabs(raw);
        return QByteArray::number(raw / 60000).rightJustified(degreeDigits, '0')
               + QByteArray::number(raw % 60000).rightJustified(5, '0') + hemisphere;
    };
    const auto alt = [](qint64 m) { return QByteArray::number(m).rightJustified(5, '0'); };
    const qint64 pressureAlt = std::llround(PressureAltitudeOf(fix));
    return "B" + TimeOf(fix.Seconds).toString(QStringLiteral("HHmmss")).toLatin1()
           + angle(fix.Lat, 2, 'N', 'S') + angle(-qint64(fix.LonWest), 3, 'E', 'W') + (fix.Valid ? "A" : "V")
           + alt(pressureAlt) + alt(fix.Valid ? fix.GnssAlt : 0);
}

namespace {

// True only for exactly `before` digits, then a point and `after` digits if after > 0; (4, 3)
// matches "4712.345", and (4, 0) matches four digits without a point.
bool Digits(const QByteArray &field, int before, int after)
{
    if (field.size() != before + (after > 0 ? after + 1 : 0))
        return false;
    for (int i = 0; i < field.size(); ++i) {
        const bool point = after > 0 && i == before;
        if (point ? field[i] != '.' : (field[i] < '0' || field[i] > '9'))
            return false;
    }
    return true;
}

// Degrees and minutes below 60.
bool Angle(const QByteArray &field, int degreeDigits, int maxDegrees)
{
    // For "4712.345" with 2 degree digits: the shape is 4.3 digits, 47 is at most 90 and 12 is
    // below 60.
    return Digits(field, degreeDigits + 2, 3) && field.left(degreeDigits).toInt() <= maxDegrees
           && field.mid(degreeDigits, 2).toInt() < 60;
}

// Upper-case letters, digits, blanks and the signs below "[" that do not
// separate fields.
bool NameText(const QByteArray &text)
{
    // Any character from '[' upward fails, lower-case letters included, and so do control
    // characters.
    for (char c : text)
        if (uchar(c) < 0x20 || uchar(c) >= '[' || c == ',' || c == '*' || c == '$')
            return false;
    return true;
}

} // namespace

// Takes a waypoint only if it has all eight fields, an empty sixth field, a 17-character name with
// a blank at position 6 and a four-digit altitude; any mismatch gives nullopt.
std::optional<Waypoint> ParseWaypointSentence(const QByteArray &sentence)
{
    const QList<QByteArray> f = sentence.split(',');
    if (f.size() != 8 || f[0] != "$PFMWPR" || !Angle(f[1], 2, 90) || (f[2] != "N" && f[2] != "S")
        || !Angle(f[3], 3, 180) || (f[4] != "E" && f[4] != "W") || !f[5].isEmpty() || f[6].size() != 17
        || f[6][6] != ' ' || !NameText(f[6]) || !Digits(f[7], 4, 0))
        return std::nullopt;
    Waypoint w;
    w.Lat = f[1];
    w.LatHemisphere = f[2][0];
    w.Lon = f[3];
    w.LonHemisphere = f[4][0];
    w.Name = f[6];
    w.Altitude = f[7].toInt();
    return w;
}

// In the list line the altitude comes before the name, which is the reverse of the order in the
// upload sentence.
QByteArray WaypointListLine(const Waypoint &w)
{
    return WithChecksum("$PFMWPL," + w.Lat + ',' + w.LatHemisphere + ',' + w.Lon + ',' + w.LonHemisphere + ','
                        + QByteArray::number(w.Altitude) + ',' + w.Name)
           + "\r\n";
}

QByteArray WaypointAnswer(const Waypoint &w)
{
    // 33 bytes with CR LF, as many as the B1 Nav window waits for.
    return WithChecksum("$PFMWPR,OK," + w.Name);
}

QByteArray IdentificationLine(const Options &o)
{
    return WithChecksum("$PFMSNP," + o.DeviceName + ',' + o.Hardware + ',' + QByteArray::number(o.SerialNumber));
}

QByteArray AirspaceAnswer()
{
    return WithChecksum("$PFMCTA,OK");
}

// Flights without fixes are left out, and waypoints are keyed by their trimmed name.
QMap<QByteArray, QByteArray> HoldingsOf(const std::vector<Flight> &flights, const std::vector<Waypoint> &waypoints,
                                        const QList<QByteArray> &airspace)
{
    QMap<QByteArray, QByteArray> h;
    for (const Flight &f : flights)
        if (!f.Fixes.empty())
            h.insert("flight " + QByteArray::number(f.Number),
                     QByteArray::number(f.Fixes.size()) + " fixes from " + QByteArray::number(f.Fixes.front().Seconds));
    // A name sent twice is kept twice.
    for (const Waypoint &w : waypoints) {
        QByteArray &held = h["waypoint " + w.Name.trimmed()];
        if (!held.isEmpty())
            held += "; ";
        held += w.Lat + w.LatHemisphere + ' ' + w.Lon + w.LonHemisphere + ' ' + QByteArray::number(w.Altitude);
    }
    // "$PFMCTR," alone erased what was there.
    QByteArray &held = h["airspace"];
    // With more than one sentence, the first 12 hex digits of an MD5 over the joined sentences
    // tell uploads apart. The upload counts as complete only when "$PFMCTT," came last, and then
    // the name is field 6 of the second sentence.
    if (airspace.size() <= 1) {
        held = "none";
    } else {
        const QByteArray hash = QCryptographicHash::hash(airspace.join('\n'), QCryptographicHash::Md5).toHex().left(12);
        if (airspace.last() != "$PFMCTT,")
            held = "incomplete, " + QByteArray::number(airspace.size()) + " sentences " + hash;
        else   // "$PFMCTD,lower,upper,class,west,east,name,"
            held = airspace.value(1).split(',').value(6) + ' ' + hash;
    }
    return h;
}

// Takes over the line's bytes handler, so the instrument constructed last gets every byte; the
// destructor clears the handler again.
Instrument::Instrument(testkit::InstrumentLine &line, const Options &options, std::vector<Flight> flights)
    : m_line(line)
    , m_options(options)
    , m_flights(std::move(flights))
    , m_waypoints(options.Waypoints)
    , m_airspace(options.Airspace)
{
    // An instrument that needs waking ignores commands until WakeUpLinesNeeded empty lines have
    // come.
    m_awake = !options.NeedsWakeUp;
    line.setBytesHandler([this](const QByteArray &bytes) { onBytes(bytes); });
}

Instrument::~Instrument()
{
    m_line.setBytesHandler(nullptr);
}

// Order: the flight info frame, an optional delta frame before any key, then key and delta frames
// in fix order, and last the end packet. A fix becomes a key when it is the first, every
// KeyEvery-th, or when any delta leaves a signed byte or the time step is outside 0..255.
std::vector<QByteArray> Packets(const Options &options, const Flight &flight)
{
    std::vector<QByteArray> packets;
    QByteArray info;
    info.append(char(options.Firmware[0])).append(char(options.Firmware[1]));
    info.append(char(options.HardwareVersion[0])).append(char(options.HardwareVersion[1]));
    // The info payload has 2+2+4+8+15+15+15 = 61 bytes.
    PutLe(info, options.SerialNumber, 4);
    info.append(Text("FM", 8)).append(Text("pilot?", 15));
    info.append(Text(options.GliderMake, 15)).append(Text(options.GliderModel, 15));
    packets.push_back(Frame(IdFlightInfo, info));

    if (options.DeltaBeforeFirstKey) {
        QByteArray junk;
        for (int i = 0; i < 3; ++i)
            junk.append("\x80\x11\x22\x05\x06\x07", 6);
        packets.push_back(Frame(IdDeltas, junk));
    }

    QByteArray deltas;
    const auto flushDeltas = [&] {
        if (!deltas.isEmpty())
            packets.push_back(Frame(IdDeltas, deltas));
        deltas.clear();
    };
    for (size_t i = 0; i < flight.Fixes.size(); ++i) {
        const Fix &f = flight.Fixes[i];
        // KeyEvery must not be zero once a second fix is reached, because it is used as a divisor.
        bool key = i == 0 || int(i) % options.KeyEvery == 0;
        if (!key) {
            const Fix &p = flight.Fixes[i - 1];
            const qint64 dt = qint64(f.Seconds) - p.Seconds;
            key = !FitsSigned(qint64(f.Lat) - p.Lat) || !FitsSigned(qint64(f.LonWest) - p.LonWest)
                  || !FitsSigned(qint64(f.GnssAlt) - p.GnssAlt) || !FitsSigned(qint64(f.Pressure) - p.Pressure)
                  || dt < 0 || dt > 255;
            if (!key) {
                // Each delta takes 6 bytes: flags, latitude, longitude, GNSS altitude, pressure
                // and time step.
                deltas.append(Flags(f))
                    .append(char(f.Lat - p.Lat))
                    .append(char(f.LonWest - p.LonWest))
                    .append(char(f.GnssAlt - p.GnssAlt))
                    .append(char(f.Pressure - p.Pressure))
                    .append(char(quint8(dt)));
                // With 42 deltas per packet the payload is 252 bytes, which still fits the
                // one-byte length.
                if (deltas.size() / 6 >= options.DeltasPerPacket)
                    flushDeltas();
            }
        }
        if (key) {
            flushDeltas();
            QByteArray k;
            k.append(Flags(f));
            PutLe(k, quint32(f.Lat), 4);
            PutLe(k, quint32(f.LonWest), 4);
            PutLe(k, f.GnssAlt, 2);
            PutLe(k, f.Pressure, 2);
            PutLe(k, quint32(f.Seconds), 4);
            packets.push_back(Frame(IdKey, k));
        }
    }
    flushDeltas();
    // The end packet is only the id twice, with no length and no checksum.
    packets.push_back(QByteArray(2, IdEnd));
    return packets;
}

// The duration runs from the first fix to the last. "$PFMLST,002,002,28.07.11,12:34:56," is 34
// characters, so the duration is the 8 characters from index 34.
QByteArray ListLine(int flightCount, const Flight &flight)
{
    const QDateTime start = TimeOf(flight.Fixes.front().Seconds);
    const int duration = flight.Fixes.back().Seconds - flight.Fixes.front().Seconds;
    const QByteArray length = QTime(0, 0).addSecs(duration).toString(QStringLiteral("HH:mm:ss")).toLatin1();
    return WithChecksum("$PFMLST," + QByteArray::number(flightCount).rightJustified(3, '0') + ','
                        + QByteArray::number(flight.Number).rightJustified(3, '0') + ','
                        + start.toString(QStringLiteral("dd.MM.yy,HH:mm:ss")).toLatin1() + ',' + length)
           + "\r\n";
}

QList<QByteArray> Instrument::sentences() const
{
    // Copies under the same lock that onSentence takes when it changes these lists.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sentences;
}

std::vector<Waypoint> Instrument::waypoints() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waypoints;
}

QList<QByteArray> Instrument::airspace() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_airspace;
}

QMap<QByteArray, QByteArray> Instrument::holdings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return HoldingsOf(m_flights, m_waypoints, m_airspace);
}

void Instrument::onBytes(const QByteArray &bytes)
{
    // Bytes are read one at a time. While a download runs and no text line is half-buffered,
    // Accept moves on to the next packet and Reject resends the same one. After a stop the answers
    // are only counted. Every other byte builds a line up to LF, and CR LF or LF is then removed.
    for (char c : bytes) {
        // During a download single answer bytes come between the packets.
        if (m_current >= 0 && m_lineBuffer.isEmpty() && (c == Accept || c == Reject)) {
            ++(c == Accept ? m_accepts : m_rejects);
            if (m_stopped)
                continue;
            if (c == Accept)
                ++m_current;
            sendPacket(c == Reject);
            continue;
        }
        m_lineBuffer.append(c);
        if (c == '\n') {
            QByteArray line = m_lineBuffer;
            m_lineBuffer.clear();
            line.chop(line.endsWith("\r\n") ? 2 : 1);
            onSentence(line);
        }
    }
}

void Instrument::onSentence(const QByteArray &line)
{
    // Empty lines count only as wake-up lines.
    if (line.isEmpty()) {
        if (++m_wakeUps >= m_options.WakeUpLinesNeeded)
            m_awake = true;
        return;
    }
    const int star = line.lastIndexOf('*');
    // Lines without a checksum that matches are dropped and not recorded; "$PFMSNP,*3A" passes.
    if (star < 0 || WithChecksum(line.left(star)) != line)
        return;
    const QByteArray sentence = line.left(star);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded even when the instrument is asleep or silent, so the tests can see what was
        // sent to a silent instrument.
        m_sentences << sentence;
    }
    if (!m_awake || m_options.Silent)
        return;
    // Any new command ends a running download and clears the stop.
    m_current = -1;
    m_stopped = false;
    if (sentence == "$PFMSNP,") {
        if (m_options.GarbledIdentification) {
            m_line.send("$PF\x8fSNP" + m_options.DeviceName + "\x01\r\n", m_options.ReplyDelayMs);
            return;
        }
        m_line.sendAnswerLine(sentence, IdentificationLine(m_options), m_options.ReplyDelayMs);
    } else if (sentence.startsWith("$PFMWPR,")) {
        const std::optional<Waypoint> w = ParseWaypointSentence(sentence);
        if (!w) {
            ++m_rejectedWaypoints;
            return;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_waypoints.push_back(*w);
        }
        m_line.sendAnswerLine(sentence, WaypointAnswer(*w), m_options.ReplyDelayMs);
    } else if (sentence == "$PFMWPL,") {
        int k = 0;
        // waypoints() takes the lock itself, so this loop runs outside it.
        for (const Waypoint &w : waypoints())
            m_line.sendAnswerLine(sentence + " line " + QByteArray::number(++k), WaypointListLine(w).chopped(2),
                                  m_options.ReplyDelayMs);
    } else if (sentence.startsWith("$PFMCT")) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (sentence == "$PFMCTR,")
                m_airspace.clear();
            m_airspace << sentence;
        }
        m_line.sendAnswerLine(sentence, AirspaceAnswer(), m_options.ReplyDelayMs);
    } else if (sentence == "$PFMDNL,LST,") {
        for (const Flight &f : m_flights)
            m_line.sendAnswerLine(sentence + " flight " + QByteArray::number(f.Number),
                                  ListLine(int(m_flights.size()), f).chopped(2), m_options.ReplyDelayMs);
    } else if (sentence.startsWith("$PFMDNL,") && sentence.size() == 21 && sentence.endsWith(',')) {
        const auto field = [&](int i) { return sentence.mid(8 + 2 * i, 2).toInt(); };
        const QDateTime start(QDate(2000 + field(0), field(1), field(2)), QTime(field(3), field(4), field(5)),
                              Qt::UTC);
        for (const Flight &f : m_flights) {
            if (!f.Fixes.empty() && SecondsOf(start) == f.Fixes.front().Seconds) {
                m_packets = Packets(m_options, f);
                m_current = 0;
                m_badSent = m_differingSent = false;
                sendPacket(false);
                return;
            }
        }
    }
}

void Instrument::sendPacket(bool again)
{
    // Past the end, or with no download running, the download is ended.
    if (m_current < 0 || m_current >= int(m_packets.size())) {
        m_current = -1;
        return;
    }
    // Once StopAfterPackets packets have gone out, the next new packet is withheld, or half of it
    // is sent. With 6, packets 0 to 5 go and the seventh stops, which the window reports as Block
    // 7. A resend is not held back by this check.
    if (!again && m_options.StopAfterPackets >= 0 && m_packetsSent >= m_options.StopAfterPackets) {
        m_stopped = true;
        const QByteArray &next = m_packets[size_t(m_current)];
        if (m_options.HalfPacketAtStop)
            m_line.send(next.left(next.size() / 2), m_options.PacketDelayMs);
        return;
    }
    QByteArray p = m_packets[size_t(m_current)];
    // A packet asked for again is the same answer.
    const QByteArray what = "packet " + QByteArray::number(m_current);
    ++m_packetsSent;
    // Each fault hits its packet once: the checksum byte is XORed with 0x5A, or the second id is
    // altered, or the first id is replaced by the end id. These are sent raw, while normal packets
    // go out labelled "packet N".
    if (m_current == m_options.BadChecksumOnce && !m_badSent) {
        m_badSent = true;
        p[p.size() - 1] = char(p[p.size() - 1] ^ 0x5A);
        m_line.send(p, m_options.PacketDelayMs);
    } else if (m_current == m_options.DifferingIdsOnce && !m_differingSent) {
        m_differingSent = true;
        if (m_options.FirstIdAsEnd)
            p[0] = IdEnd;
        else
            p[1] = char(p[1] ^ 0x01);
        m_line.send(p, m_options.PacketDelayMs);
    } else {
        m_line.sendAnswer(what, p, m_options.PacketDelayMs);
    }
    // The end packet is counted in m_packetsSent but gets no answer, which is why the tests expect
    // accepts to equal packetsSent - 1 - rejects.
    if (m_current == int(m_packets.size()) - 1) {
        // The end packet needs no answer.
        ++m_finished;
        m_current = -1;
    }
}

} // namespace flymastersim
