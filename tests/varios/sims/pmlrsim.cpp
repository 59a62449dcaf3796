/*
 * Simulates a PMLR instrument. It frames the host's bytes into lines, records each with the line's
 * baud rate, and answers identification, download, waypoint-list, end and erase commands. It also
 * takes $GPWPL waypoints after checking their line end, checksum and fields. Downloads go out as
 * records built by Record from the track's fixes. Options choose lost, damaged, cut-off or altered
 * records per pass. Helpers convert between degrees, epoch seconds and the fixes' integer units.
 */
#include "pmlrsim.h"

#include "mainprogram/instruments/memoryport.h"

#include <QCryptographicHash>
#include <cctype>
#include <cmath>

namespace pmlrsim {

namespace {

// Seconds count from 6 January 1980. With `renschler` they count from 1024 weeks (7168 days)
// later.
const QDateTime GpsEpoch(QDate(1980, 1, 6), QTime(0, 0), Qt::UTC);
constexpr qint64 LostWeeksDays = 1024 * 7;

// Appends the low `bytes` bytes of value, most significant first; e.g. 0x1234 with 2 gives 12 34.
void PutBe(QByteArray &b, quint64 value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        b.append(char((value >> (8 * i)) & 0xFF));
}

QDateTime Epoch(bool renschler)
{
    return renschler ? GpsEpoch.addDays(LostWeeksDays) : GpsEpoch;
}

// Cuts or pads with spaces to exactly `size` bytes.
QByteArray Padded(const QByteArray &text, int size)
{
    return text.left(size).leftJustified(size, ' ');
}

} // namespace

// Maps degrees into [0, 360), then to a 32-bit fraction of the circle, rounded. E.g. 90 gives
// 2^30; -11.25 becomes 348.75 and gives 4160749568. A value that rounds up to 2^32 wraps to 0
// through the mask.
quint32 CircleUnits(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    if (d < 0)
        d += 360.0;
    return quint32(quint64(std::llround(d / 360.0 * 4294967296.0)) & 0xFFFFFFFFu);
}

// Fix i, counting from 0, is numbered i + 1 and is i seconds after startUtc on the chosen epoch.
// It lies at 47.5 + 0.0001 i and ±11.25 + 0.0002 i, with altitude (1000 + i) * 10 + 3, e.g. 10003
// first. Its flags are 7 in the high nibble, with bit 0 set on the first fix only.
std::vector<Fix> MakeTrack(int count, const QDateTime &startUtc, bool renschler, bool west)
{
    std::vector<Fix> track;
    const qint64 start = Epoch(renschler).secsTo(startUtc);
    for (int i = 0; i < count; ++i) {
        Fix f;
        f.Number = quint16(i + 1);
        f.Seconds = quint32(start + i);
        f.Lat = CircleUnits(47.5 + i * 0.0001);
        f.Lon = CircleUnits((west ? -11.25 : 11.25) + i * 0.0002);
        f.Altitude = quint32((1000 + i) * 10 + 3);
        f.Flags = quint8((7 << 4) | (i == 0 ? 1 : 0));
        track.push_back(f);
    }
    return track;
}

double LatitudeOf(const Fix &fix)
{
    // Above 90 degrees reads as south, e.g. 350 gives -10.
    const double d = fix.Lat * 360.0 / 4294967296.0;
    return d > 90 ? d - 360 : d;
}

double LongitudeOf(const Fix &fix)
{
    // Stays in [0, 360): a west fix comes back as e.g. 348.75, not -11.25.
    return fix.Lon * 360.0 / 4294967296.0;
}

QDateTime TimeOf(const Fix &fix, bool renschler)
{
    return Epoch(renschler).addSecs(fix.Seconds);
}

// The layout is 0x8B, the number's low byte, the kind, 0x01 and the body, then the 16-bit byte sum
// of all of these, big-endian. E.g. Record(1, 'T', "FIN") sums 139 + 1 + 84 + 1 + 70 + 73 + 78 =
// 446 and ends 01 BE.
QByteArray Record(quint8 low, char kind, const QByteArray &body)
{
    QByteArray r;
    r.append(char(0x8B)).append(char(low)).append(kind).append(char(0x01)).append(body);
    quint32 sum = 0;
    for (const char c : r)
        sum += quint8(c);
    PutBe(r, sum & 0xFFFF, 2);
    return r;
}

// Each item is 18 bytes, all big-endian: number 2, seconds 4, latitude 4, longitude 4, altitude 3
// (its top byte dropped) and flags 1.
QByteArray ItemBytes(const Fix &fix)
{
    QByteArray b;
    PutBe(b, fix.Number, 2);
    PutBe(b, fix.Seconds, 4);
    PutBe(b, fix.Lat, 4);
    PutBe(b, fix.Lon, 4);
    PutBe(b, fix.Altitude & 0xFFFFFF, 3);
    b.append(char(fix.Flags));
    return b;
}

QByteArray IdentificationLine(const QByteArray &identity, const QByteArray &checksum)
{
    const QByteArray body = "PMLR,IDGPS,00," + identity + ",";
    quint8 x = 0;
    for (const char c : body)
        x ^= quint8(c);
    // An empty `checksum` means the body's exclusive-or as two upper-case hex digits; a given one
    // is sent as is.
    const QByteArray cs = checksum.isEmpty() ? QByteArray::number(x, 16).toUpper().rightJustified(2, '0') : checksum;
    return "$" + body + "*" + cs + "\r\n";
}

Instrument::Instrument(testkit::InstrumentLine &line, const Options &options, std::vector<Fix> track)
    : m_line(line)
    , m_options(options)
    , m_track(std::move(track))
{
    m_line.setBytesHandler([this](const QByteArray &bytes) { onBytes(bytes); });
}

// With a port end, the simulator owns a memory line around it and works through that like any
// other line.
Instrument::Instrument(MemoryPort &end, const Options &options, std::vector<Fix> track)
    : m_ownLine(std::make_unique<testkit::MemoryInstrumentLine>(end))
    , m_line(*m_ownLine)
    , m_options(options)
    , m_track(std::move(track))
{
    m_line.setBytesHandler([this](const QByteArray &bytes) { onBytes(bytes); });
}

Instrument::~Instrument()
{
    m_line.setBytesHandler(nullptr);
}

QList<QByteArray> Instrument::sentences() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sentences;
}

QList<int> Instrument::sentenceBauds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bauds;
}

QList<QByteArray> Instrument::rejected() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rejected;
}

QList<Waypoint> Instrument::waypoints() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waypoints;
}

void Instrument::setWaypoints(const QList<Waypoint> &waypoints)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waypoints = waypoints;
    // Positions come only from taken sentences, so a new list drops them.
    m_positions.clear();
}

QMap<QByteArray, QByteArray> Instrument::positions() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_positions;
}

QMap<QByteArray, QByteArray> Instrument::holdings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QByteArray memory;
    for (const Fix &f : m_track)
        memory += ItemBytes(f);
    QMap<QByteArray, QByteArray> h;
    // Hashes the track as the bytes of its items; an empty track reads "empty".
    h.insert("track", memory.isEmpty() ? QByteArray("empty")
                                       : QCryptographicHash::hash(memory, QCryptographicHash::Md5).toHex());
    for (const Waypoint &w : m_waypoints) {
        // Names are trimmed, so two names that differ only in padding share a key, and the later
        // one wins.
        QByteArray value = w.Description.trimmed();
        if (!w.Altitude.isEmpty())
            value += ' ' + w.Altitude;
        h.insert("waypoint " + w.Name.trimmed(), value);
    }
    return h;
}

void Instrument::onBytes(const QByteArray &bytes)
{
    for (const char c : bytes) {
        m_lineBuffer.append(c);
        if (c != '\n')
            continue;
        // The host's wake-up "LF CR" leaves a CR before the next sentence.
        const QByteArray raw = m_lineBuffer;
        // Trimming drops that CR and the line end. raw keeps them for the line-end check of
        // takeWaypoint, and blank lines are skipped.
        const QByteArray line = m_lineBuffer.trimmed();
        m_lineBuffer.clear();
        if (!line.isEmpty())
            onSentence(line, raw);
    }
}

void Instrument::onSentence(const QByteArray &line, const QByteArray &raw)
{
    // Read per sentence, so a test can tell at which rate each command came.
    const int baud = m_line.baudRate();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sentences << line;
        m_bauds << baud;
    }
    // A silent instrument still records what it receives.
    if (m_options.Silent)
        return;
    if (line == "$PMLR,26,01,01,0339") {
        ++m_identifications;
        // In NMEA-only mode it answers with three fixed $GPRMC sentences and stays out of transfer
        // mode.
        if (m_options.NmeaOnly) {
            for (int i = 0; i < 3; ++i)
                m_line.send("$GPRMC,101500,A,4730.000,N,01115.000,E,0.0,0.0,030311,,*1C\r\n", m_options.ReplyDelayMs);
            return;
        }
        m_transferMode = true;
        // The identification line goes with its CR LF cut off, marked as the answer to this
        // command.
        m_line.sendAnswerLine(line, IdentificationLine(m_options.Identity, m_options.IdChecksum).chopped(2),
                              m_options.ReplyDelayMs);
    } else if (line.startsWith("$PMLR,24,02,01")) {
        m_transferMode = true;
        sendPass(line);
    } else if (line == "$PMLR,24,02,0301,039B") {
        m_transferMode = true;
        sendWaypointList();
    } else if (line == "$PMLR,06,00,02A9") {
        ++m_ends;
        m_transferMode = false;
    } else if (line == "$PMLR,99,00,02B5") {
        m_erased = true;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_track.clear();
    } else if (line.startsWith("$PML4,")) {
        m_erased = true;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_track.clear();
        m_waypoints.clear();
        m_positions.clear();
    } else if (line.startsWith("$GPWPL,")) {
        takeWaypoint(line, raw);
    }
}

namespace {

// True when text is exactly `before` digits, a dot and `after` digits, e.g. "4730.000" with 4 and
// 3.
bool Digits(const QByteArray &text, int before, int after)
{
    if (text.size() != before + 1 + after || text[before] != '.')
        return false;
    for (int i = 0; i < text.size(); ++i)
        if (i != before && !std::isdigit(uchar(text[i])))
            return false;
    return true;
}

} // namespace

void Instrument::takeWaypoint(const QByteArray &line, const QByteArray &raw)
{
    // "*" and the exclusive-or of the bytes between "$" and "*", upper case
    const qsizetype star = line.lastIndexOf('*');
    quint8 x = 0;
    for (qsizetype i = 1; i < star; ++i)
        x ^= quint8(line[i]);
    const QByteArray sum = QByteArray::number(x, 16).toUpper().rightJustified(2, '0');
    const char *why = nullptr;
    const QList<QByteArray> f = line.left(star).split(',');
    // The first failing check names the reason, in this order. raw must be the trimmed line plus
    // exactly CR LF. Field 5 must be at least 29 bytes, with a '6' from its seventh byte on.
    if (!raw.endsWith("\r\n") || raw.size() != line.size() + 2)
        why = "line end";
    else if (star < 0 || line.mid(star + 1) != sum)
        why = "checksum";
    else if (f.size() < 6 || f.size() > 7 || !Digits(f[1], 4, 3) || (f[2] != "N" && f[2] != "S")
             || !Digits(f[3], 5, 3) || (f[4] != "E" && f[4] != "W") || f[5].size() < 29 || f[5].indexOf('6', 6) < 0)
        why = "fields";
    std::lock_guard<std::mutex> lock(m_mutex);
    if (why) {
        m_rejected << QByteArray(why) + ": " + raw;
    } else {
        // Field 5 splits into a 6-byte name, one skipped byte and the description. Field 6, the
        // altitude, is empty when absent. The position keeps fields 1 to 4 under the trimmed name.
        m_waypoints << Waypoint{f[5].left(6), f[5].mid(7), f.value(6)};
        m_positions.insert(f[5].left(6).trimmed(), f[1] + ',' + f[2] + ',' + f[3] + ',' + f[4]);
    }
}

void Instrument::sendPass(const QByteArray &request)
{
    // Passes count from 1. Lost maps a record number to the last pass that drops it. DamagedRecord
    // spoils only in pass 1, and StartLostInPass drops DEBUT in that pass alone.
    const int pass = ++m_passes;
    const int perRecord = qMax(m_options.FixesPerRecord, 1);
    int delay = m_options.ReplyDelayMs;
    // Data records count from 2 after DEBUT (1), and the closing record takes the next number.
    // Only the low byte of the number goes into a record.
    int number = 2;
    // Each record is marked as the request plus its name, and each goes RecordSpacingMs after the
    // one before.
    auto put = [&](const QByteArray &record, const QByteArray &name) {
        m_line.sendAnswerLine(request + ' ' + name, record, delay);
        delay += m_options.RecordSpacingMs;
        ++m_recordsSent;
    };
    if (pass != m_options.StartLostInPass)
        put(Record(1, 'T', "DEBUT"), "DEBUT");
    int dataSent = 0;
    // E.g. 10 fixes at 4 per record give records 2, 3 and 4 with 4, 4 and 2 fixes, and then FIN as
    // 5. A lost record still uses up its number.
    for (size_t i = 0; i < m_track.size(); i += size_t(perRecord), ++number) {
        // Lost records do not count toward StopAfterRecords. Once it is reached nothing more is
        // sent, not even FIN.
        if (m_options.StopAfterRecords >= 0 && dataSent >= m_options.StopAfterRecords)
            return;
        const auto lost = m_options.Lost.find(number);
        if (lost != m_options.Lost.end() && pass <= lost->second)
            continue;
        QByteArray body;
        const size_t n = qMin(size_t(perRecord), m_track.size() - i);
        body.append(char(0)).append(char(n));
        for (size_t k = 0; k < n; ++k)
            body += ItemBytes(m_track[i + k]);
        QByteArray record = Record(quint8(number & 0xFF), 'T', body);
        if (number == m_options.DamagedRecord && pass == 1)
            record[record.size() - 1] = char(record[record.size() - 1] ^ 0x5A);
        put(record, "record " + QByteArray::number(number));
        ++dataSent;
    }
    if (m_options.StopAfterRecords >= 0 && dataSent >= m_options.StopAfterRecords)
        return;
    if (m_options.EmptyRecordAtEnd) {
        QByteArray body;
        // A count of 1 and an item of 18 0xFF bytes, sent instead of FIN.
        body.append(char(0)).append(char(1)).append(QByteArray(18, char(0xFF)));
        put(Record(quint8(number & 0xFF), 'T', body), "empty record");
        return;
    }
    QByteArray end = Record(quint8(number & 0xFF), 'T', "FIN");
    if (m_options.EndRecordSumWrong)
        end[end.size() - 1] = char(end[end.size() - 1] ^ 0x21);
    // Written after the checksum was taken, so the sum still covers the original number.
    if (m_options.EndRecordLow >= 0)
        end[1] = char(m_options.EndRecordLow);
    put(end, "FIN");
}

void Instrument::sendWaypointList()
{
    // Copied first, because waypoints() takes m_mutex itself.
    QList<Waypoint> list = waypoints();
    const int delay = m_options.ReplyDelayMs;
    const QByteArray request = "$PMLR,24,02,0301,039B ";
    m_line.sendAnswerLine(request + "DEBUT", Record(1, 'T', "DEBUT"), delay);
    QByteArray body;
    // A single 'W' record sits between DEBUT (1) and FIN (3). The count is the list size's low
    // byte, then each waypoint gives 6 name bytes and 16 description bytes, space-padded. All
    // three records use the same delay.
    body.append(char(0)).append(char(list.size()));
    for (const Waypoint &w : list)
        body += Padded(w.Name, 6) + Padded(w.Description, 16);
    m_line.sendAnswerLine(request + "waypoints", Record(2, 'W', body), delay);
    m_line.sendAnswerLine(request + "FIN", Record(3, 'T', "FIN"), delay);
}

} // namespace pmlrsim
