/*
 * Simulates flight instruments on an in-memory testkit line and builds the byte images they hold.
 * PbrInstrument plays a PBR-sentence instrument of the Galileo kind or a Flytec 6015,
 * BarographInstrument a binary barograph with a 40xx or IQ one+ memory, and
 * CompeoAirspaceInstrument an airspace store. Each constructor installs a handler on the line and
 * each destructor removes it. The handler splits what the window sends into lines, records them
 * under a mutex, checks their form and queues the answers with delays in device time. Tests then
 * read back commands, rejects and holdings, which are name-to-content maps of what the instrument
 * keeps.
 */
#include "flytecsim.h"

#include "mainprogram/instruments/clock.h"

#include <QCryptographicHash>
#include <cctype>
#include <mutex>

namespace flytecsim {

namespace {

// Flow-control bytes: XOFF holds the window's sending and XON releases it.
constexpr char Xon = 0x11;
constexpr char Xoff = 0x13;

// "$" + body + "*" + the exclusive-or of the body's bytes after the "$" in
// two upper-case hex digits + CR LF.
QByteArray WithChecksum(const QByteArray &body)
{
    quint8 x = 0;
    for (qsizetype i = 1; i < body.size(); ++i)
        x ^= quint8(body[i]);
    // For example, x = 5 gives "5", which is padded to "05".
    return body + "*" + QByteArray::number(x, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

// Sends the bytes in pieces `spacingMs` apart, each marked as part of the
// answer to `what` by its offset; with `pullAt` >= 0 only the bytes before
// it go, and the cable is pulled when the next piece would have gone out.
// Returns the delay after the last piece.
int SendChunked(testkit::InstrumentLine &self, const QByteArray &what, const QByteArray &bytes, int chunk,
                int spacingMs, int pullAt = -1, int startMs = 0)
{
    // Example: 10 bytes, chunk 4, pullAt 6: pieces "@0" of four bytes and "@4" of two go at
    // startMs and startMs+spacing, the cable is pulled at startMs+2*spacing, and that value is
    // returned.
    const QByteArray sent = pullAt >= 0 ? bytes.left(pullAt) : bytes;
    int delay = startMs;
    for (qsizetype i = 0; i < sent.size(); i += chunk, delay += spacingMs)
        self.sendAnswer(what + " @" + QByteArray::number(i), sent.mid(i, chunk), delay);
    if (pullAt >= 0) {
        // On an in-memory line the device clock is the line's own time.
        DeviceClock &clock = deviceClock();
        // The lambda captures the line by reference, so the line must outlive the scheduled call.
        clock.callAt(clock.nowMs() + delay, nullptr, [&self] { self.pullCable(); });
    }
    return delay;
}

// An answer of CR LF lines, each marked apart (its CR LF frames it): the
// first as `what`, the others as `what` and their number.
void SendLines(testkit::InstrumentLine &self, const QByteArray &what, const QByteArray &lines, int delayMs)
{
    // Example: "A\r\nB" sends "A" as a line named `what`, then "B" as raw bytes named `what #2`,
    // because no CR LF follows it.
    QByteArray rest = lines;
    for (int k = 0; !rest.isEmpty(); ++k) {
        const QByteArray name = k == 0 ? what : what + " #" + QByteArray::number(k + 1);
        const qsizetype end = rest.indexOf("\r\n");
        if (end < 0) {
            self.sendAnswer(name, rest, delayMs);
            return;
        }
        self.sendAnswerLine(name, rest.left(end), delayMs);
        // Removes the line together with its CR LF.
        rest.remove(0, end + 2);
    }
}

QByteArray Md5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// Holdings of items by name: a second item of the same name keeps its own.
void Hold(QMap<QByteArray, QByteArray> &h, const QByteArray &name, const QByteArray &value)
{
    QByteArray key = name;
    // Example: with "waypoint X" held, a second one becomes "waypoint X (2)" and a third "waypoint
    // X (3)".
    for (int n = 2; h.contains(key); ++n)
        key = name + " (" + QByteArray::number(n) + ")";
    h.insert(key, value);
}

uint8_t Bcd(int v)
{
    // Two decimal digits into one byte, e.g. 23 gives 0x23; meant for 0 to 99.
    return static_cast<uint8_t>((v / 10) * 16 + v % 10);
}

void PutWord(QByteArray &b, int at, int value)
{
    // Little-endian, low byte first, overwriting positions at and at+1, which must exist.
    b[at] = static_cast<char>(value & 0xFF);
    b[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutBig(QByteArray &b, int value)
{
    // Big-endian, appended high byte first, e.g. 303 gives 0x01 0x2F.
    b.append(static_cast<char>((value >> 8) & 0xFF));
    b.append(static_cast<char>(value & 0xFF));
}

} // namespace

QByteArray PbrInstrument::CrLf(const QByteArray &text)
{
    // Normalises line ends to CR LF and trims trailing blank lines: "a\nb\n" splits into "a", "b"
    // and "", which gives "a\r\nb\r\n\r\n" and is chopped to "a\r\nb\r\n"; an empty text gives one
    // "\r\n".
    QByteArray out;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        out += line + "\r\n";
    }
    while (out.endsWith("\r\n\r\n"))
        out.chop(2);
    return out;
}

QByteArray PbrInstrument::flightList() const
{
    // One entry per flight. For flight 3 the number is "03" and the date "03.09.08"; the Galileo
    // kind sends $PBRTL sentences with the flight count, and the other kind sends space-padded
    // columns.
    QByteArray list;
    for (int i = 1; i <= m_options.Flights; ++i) {
        const QByteArray nr = QByteArray::number(i).rightJustified(2, '0');
        const QByteArray date = QByteArray::number(i).rightJustified(2, '0') + ".09.08";
        if (m_kind == Kind::Galileo) {
            list += WithChecksum("$PBRTL," + QByteArray::number(m_options.Flights).rightJustified(2, '0') + "," + nr
                                 + "," + date + ",10:15:32,02:11:05");
        } else {
            list += "  " + nr.rightJustified(4, '0') + "  " + date + "  10:15:32  000012345602:11:05\r\n";
        }
    }
    // Only the 6015's list ends with "Done".
    if (m_kind == Kind::Flytec6015)
        list += "Done\r\n";
    return list;
}

PbrInstrument::PbrInstrument(testkit::InstrumentLine &line, Kind kind, const PbrOptions &options)
    : m_line(line)
    , m_kind(kind)
    , m_options(options)
{
    // The list and the file are built once; StopAfter cuts the file, so the download ends early.
    m_list = flightList();
    m_file = CrLf(options.IgcFile);
    if (options.StopAfter >= 0)
        m_file = m_file.left(options.StopAfter);
    // The handler captures `this`; the destructor removes it, so the line never calls a destroyed
    // instrument.
    line.setBytesHandler([this](const QByteArray &bytes) { onBytes(bytes); });
}

PbrInstrument::~PbrInstrument()
{
    m_line.setBytesHandler(nullptr);
}

void PbrInstrument::onBytes(const QByteArray &bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Every byte is recorded before parsing, including lines that are rejected or ignored.
        m_received += bytes;
    }
    // Each complete line, LF included, goes to onLine; a partial line waits in m_lineBuffer for
    // the next bytes.
    for (const char c : bytes) {
        m_lineBuffer.append(c);
        if (c == '\n') {
            onLine(m_lineBuffer);
            m_lineBuffer.clear();
        }
    }
}

void PbrInstrument::reject(const char *why, const QByteArray &line)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rejected << QByteArray(why) + ": " + line;
}

void PbrInstrument::onLine(const QByteArray &raw)
{
    // Drops the LF, then the CR; a line without CR is rejected but still handled.
    QByteArray line = raw.left(raw.size() - 1);
    if (line.endsWith('\r'))
        line.chop(1);
    else
        reject("no CR before LF", raw);
    // Counts lines that arrive while the instrument holds the window off with XOFF.
    if (m_held)
        ++m_linesWhileHeld;
    // A silent instrument records lines but never answers.
    if (m_silent)
        return;
    if (m_kind == Kind::Galileo)
        galileoLine(line);
    else
        flytec6015Line(line);
}

namespace {

bool Digits(const QByteArray &text, int before, int after)
{
    // "DDMM.MMM" and the like: `before` digits, ".", `after` digits
    if (text.size() != before + (after > 0 ? after + 1 : 0))
        return false;
    for (int i = 0; i < text.size(); ++i) {
        const bool dot = after > 0 && i == before;
        if (dot ? text[i] != '.' : !std::isdigit(uchar(text[i])))
            return false;
    }
    return true;
}

// The checksum field after "*": the exclusive-or of the bytes between "$"
// and "*" as two upper-case hexadecimal digits, and nothing behind it.
bool ChecksumRight(const QByteArray &line)
{
    // The "*" must be followed by exactly two characters, and the XOR covers the bytes from after
    // "$" up to the "*".
    const qsizetype star = line.lastIndexOf('*');
    if (!line.startsWith('$') || star < 0 || line.size() != star + 3)
        return false;
    quint8 x = 0;
    for (qsizetype i = 1; i < star; ++i)
        x ^= quint8(line[i]);
    static const char hex[] = "0123456789ABCDEF";
    return line[star + 1] == hex[x >> 4] && line[star + 2] == hex[x & 15];
}

// A whole number, blanks in front.
bool RightJustifiedNumber(const QByteArray &text)
{
    // Example: "  -120" passes; an empty text, or only blanks and a "-", fails.
    QByteArray t = text;
    while (t.startsWith(' '))
        t.remove(0, 1);
    if (t.startsWith('-'))
        t.remove(0, 1);
    return !t.isEmpty() && Digits(t, int(t.size()), 0);
}

// "  47'30.000" filled to 11 characters.
bool DegMinApostrophe(const QByteArray &text)
{
    const QByteArray t = text.trimmed();
    const qsizetype tick = t.indexOf('\'');
    // Example: "  47'30.000" trims to "47'30.000", with the tick at 2, "47" as degrees and
    // "30.000" as minutes.
    return text.size() == 11 && tick >= 1 && Digits(t.left(tick), int(tick), 0) && Digits(t.mid(tick + 1), 2, 3);
}

} // namespace

QByteArray CompeoIdentification()
{
    return WithChecksum("$PBRSNP,Compeo,0,12345,1.23");
}

QByteArray PbrInstrument::answerTo(const QByteArray &command) const
{
    // Outside menu mode, the Galileo kind answers any command with four NUL bytes.
    if (m_kind == Kind::Galileo) {
        if (!m_options.MenuMode)
            return QByteArray(4, '\0');
        if (command == "$PBRSNP,")
            return CompeoIdentification();
        if (command == "$PBRTL,")
            return m_list;
        if (command.startsWith("$PBRTR,") || command == "$PBRIGC,")
            return m_file;
        QByteArray answer;
        if (command == "$PBRWPS,") {
            for (const QByteArray &w : waypoints()) {
                const QList<QByteArray> f = w.split(',');
                // A stored waypoint is the text after "$PBRWPR,": latitude, N/S, longitude, E/W,
                // an empty field, a 17-character name and altitude. The answer puts the name's
                // first six characters in place of the empty field.
                answer += WithChecksum("$PBRWPS," + f[0] + "," + f[1] + "," + f[2] + "," + f[3] + "," + f[5].left(6)
                                       + "," + f[5] + "," + f[6]);
            }
        } else if (command == "$PBRRTS,") {
            // Routes are read under the lock, because the line's handler can change them.
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const QByteArray &r : m_routes)
                answer += WithChecksum("$PBRRTS," + r);
        }
        return answer;
    }
    if (command == "ACT_BD_00")
        return QByteArray(Flytec6015Name) + "\r\n";
    if (command == "RPA_00")
        return m_options.Serial + "\r\n";
    if (command == "RPA_02")
        return m_options.Firmware + "\r\n";
    if (command == "ACT_20_00")
        return m_list;
    if (command.startsWith("ACT_21_"))
        return m_file;
    if (command == "ACT_31_00") {
        QByteArray answer;
        for (const QByteArray &w : waypoints())
            answer += w + "\r\n";
        // An empty list is answered with "No Data", otherwise the list ends with " Done".
        return answer + (answer.isEmpty() ? "No Data\r\n" : " Done\r\n");
    }
    return {};
}

QMap<QByteArray, QByteArray> PbrInstrument::holdings() const
{
    // Flights are held as the MD5 of the list and the file. Waypoints are keyed by name (field 5
    // on the Galileo kind, the first ';' field on the 6015), routes by their field 1; Hold keeps
    // duplicates apart.
    QMap<QByteArray, QByteArray> h{{"flights", Md5(m_list + m_file)}};
    const bool galileo = m_kind == Kind::Galileo;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const QByteArray &w : m_waypoints)
        Hold(h, "waypoint " + (galileo ? w.split(',').value(5) : w.split(';').value(0)), w);
    for (const QByteArray &r : m_routes)
        Hold(h, "route " + r.split(',').value(1), r);
    return h;
}

void PbrInstrument::galileoLine(const QByteArray &line)
{
    if (!m_options.MenuMode) {
        reply(line, answerTo(line));
        return;
    }
    // In menu mode a line with a wrong checksum is rejected and gets no answer.
    if (!ChecksumRight(line))
        return reject("checksum", line);
    const QByteArray body = line.left(line.lastIndexOf('*'));
    if (body == "$PBRSNP," || body == "$PBRTL,") {
        reply(body, answerTo(body));
    } else if (body.startsWith("$PBRTR,") || body == "$PBRIGC,") {
        sendFile(body);
    } else if (body.startsWith("$PBRWPR,")) {
        const QList<QByteArray> f = body.split(',');
        // Checks latitude "DDMM.MMM", longitude "DDDMM.MMM", hemisphere letters, an empty field, a
        // 17-character name and a four-digit altitude.
        bool ok = f.size() == 8 && Digits(f[1], 4, 3) && (f[2] == "N" || f[2] == "S") && Digits(f[3], 5, 3)
                  && (f[4] == "E" || f[4] == "W") && f[5].isEmpty() && f[6].size() == 17 && Digits(f[7], 4, 0);
        // Every name character must lie between space and upper-case 'Z'.
        for (const char c : f.value(6))
            ok = ok && uchar(c) >= 0x20 && uchar(c) < 0x5B;
        if (!ok)
            return reject("waypoint fields", line);
        // Sends XOFF and, after StoreMs, XON, as if the instrument paused while storing.
        holdWhileStoring();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waypoints << body.mid(8);
    } else if (body == "$PBRWPS," || body == "$PBRRTS,") {
        // An empty list is answered with nothing.
        reply(body, answerTo(body), 10);
    } else if (body == "$PBRWPX,,") {
        holdWhileStoring();
        eraseWaypoints();
    } else if (body == "$PBRRTX,,") {
        holdWhileStoring();
        eraseRoutes();
    }
}

void PbrInstrument::flytec6015Line(const QByteArray &line)
{
    // After "ACT_32_00", the next line is the waypoint itself, not a command.
    if (m_waypointNext) {
        m_waypointNext = false;
        const QList<QByteArray> f = line.split(';');
        // Expects five ';' fields: a 16-character name, latitude and longitude of 12 characters
        // each with their hemisphere letter, a right-justified altitude of at least six
        // characters, and "   400".
        const bool ok = f.size() == 5 && f[0].size() == 16 && f[1].size() == 12 && (f[1][0] == 'N' || f[1][0] == 'S')
                        && DegMinApostrophe(f[1].mid(1)) && f[2].size() == 12 && (f[2][0] == 'E' || f[2][0] == 'W')
                        && DegMinApostrophe(f[2].mid(1)) && f[3].size() >= 6 && RightJustifiedNumber(f[3])
                        && f[4] == "   400";
        if (!ok)
            return reject("waypoint fields", line);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_waypoints << line;
        return;
    }
    if (line == "ACT_BD_00" || line == "RPA_00" || line == "RPA_02" || line == "ACT_20_00") {
        reply(line, answerTo(line));
    } else if (line.startsWith("ACT_21_")) {
        sendFile(line);
    } else if (line == "ACT_32_00") {
        m_waypointNext = true;
    } else if (line == "ACT_31_00") {
        const QByteArray answer = answerTo(line);
        // A split point of 0 or more sends the list in two pieces, ListPieceGapMs apart.
        const int cut = m_options.ListSplitAt;
        if (cut < 0) {
            reply(line, answer, 10);
        } else {
            m_line.sendAnswer(line + " (first piece)", answer.left(cut), 10 + m_answerDelay);
            m_line.sendAnswer(line, answer.mid(cut), 10 + m_options.ListPieceGapMs + m_answerDelay);
        }
    } else if (line == "ACT_30_00") {
        eraseWaypoints();
    } else if (line == "ACT_40_00") {
        eraseRoutes();
    } else {
        reject("unknown command", line);
    }
}

void PbrInstrument::reply(const QByteArray &what, const QByteArray &bytes, int delayMs)
{
    // m_answerDelay is added to every reply.
    SendLines(m_line, what, bytes, delayMs + m_answerDelay);
}

void PbrInstrument::sendFile(const QByteArray &what)
{
    // The file goes out in pieces 2 ms apart, starting after the answer delay, and may be cut by a
    // pulled cable.
    SendChunked(m_line, what, m_file, m_options.ChunkBytes, 2, m_options.PullCableAfter, m_answerDelay);
}

void PbrInstrument::holdWhileStoring()
{
    // A negative StoreMs means the instrument stores without holding the line.
    if (m_options.StoreMs < 0)
        return;
    m_line.send(QByteArray(1, Xoff));
    m_line.send(QByteArray(1, Xon), m_options.StoreMs);
}

void PbrInstrument::eraseRoutes()
{
    // The erasure counters change outside the lock; only the lists are guarded.
    ++m_routeErasures;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_routes.clear();
}

void PbrInstrument::eraseWaypoints()
{
    ++m_waypointErasures;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waypoints.clear();
}

QList<QByteArray> PbrInstrument::waypoints() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waypoints;
}

void PbrInstrument::setWaypoints(const QList<QByteArray> &waypoints)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waypoints = waypoints;
}

QList<QByteArray> PbrInstrument::rejected() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rejected;
}

void PbrInstrument::holdOff()
{
    m_held = true;
    m_line.send(QByteArray(1, Xoff));
}

void PbrInstrument::release()
{
    // Cleared before the byte leaves: a line may follow at once.
    m_held = false;
    m_line.send(QByteArray(1, Xon));
}

QByteArray PbrInstrument::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

QList<QByteArray> PbrInstrument::commands() const
{
    QList<QByteArray> out;
    // Splits everything received at LF, drops the CR and skips empty pieces.
    for (const QByteArray &l : received().split('\n'))
        if (!l.isEmpty())
            out << (l.endsWith('\r') ? l.left(l.size() - 1) : l);
    return out;
}

QByteArray Entry(const Flight &f, Memory memory)
{
    // Offsets and sizes come from the iqone or flytec40xx constants, so one builder serves both
    // layouts.
    const bool iq = memory == Memory::IqOne;
    QByteArray e(iq ? iqone::EntrySize : flytec40xx::EntrySize, '\0');
    PutWord(e, iq ? iqone::EntryMaxAltitude : flytec40xx::EntryMaxAltitude, f.MaxAltitude);
    // Seconds, minutes, hours of the flight time, day, month, year, start
    // minute and hour follow each other.
    const int t = iq ? iqone::EntrySeconds : flytec40xx::EntrySeconds;
    // The year is stored less 2000, so 2011 becomes 0x11.
    const int fields[] = {f.Duration.second(), f.Duration.minute(), f.Duration.hour(), f.Date.day(),
                          f.Date.month(),      f.Date.year() - 2000, f.Start.minute(),  f.Start.hour()};
    for (int i = 0; i < 8; ++i)
        e[t + i] = char(Bcd(fields[i]));
    e[iq ? iqone::EntryFlags : flytec40xx::EntryFlags] = char(f.Flags);
    PutWord(e, iq ? iqone::EntryStart : flytec40xx::EntryStart, f.StartAddress);
    PutWord(e, iq ? iqone::EntryEnd : flytec40xx::EntryEnd, f.EndAddress);
    return e;
}

QByteArray FlytecHeader(const std::vector<Flight> &flights, int sizeCode, int serial, int typeCode, int modelWord)
{
    using namespace flytec40xx;
    QByteArray h(HeaderSize, '\0');
    // Entries lie one after another from offset 0, followed by the count, serial number, type
    // code, model word and size code.
    for (size_t k = 0; k < flights.size(); ++k)
        h.replace(int(k) * EntrySize, EntrySize, Entry(flights[k], Memory::Flytec40xx));
    // The flight count is a single byte.
    h[Count] = char(flights.size());
    PutWord(h, Serial, serial);
    h[TypeCode] = char(typeCode);
    PutWord(h, ModelWord, modelWord);
    h[SizeCode] = char(sizeCode);
    return h;
}

QByteArray IqOneHeaderAnswer(const std::vector<Flight> &flights)
{
    using namespace iqone;
    QByteArray h(HeaderAnswer, '\0');
    for (size_t k = 0; k < flights.size(); ++k)
        h.replace(FirstEntry + int(k) * EntrySize, EntrySize, Entry(flights[k], Memory::IqOne));
    h[Count] = char(flights.size());
    return h;
}

void PutSamples(QByteArray &memory, int start, const std::vector<int> &altitudes, const std::vector<int> &speeds)
{
    // A sample takes two bytes (altitude), or three when speeds are given (altitude and speed).
    const int step = speeds.empty() ? 2 : 3;
    const qsizetype size = memory.size();
    for (size_t i = 0; i < altitudes.size(); ++i) {
        const qsizetype a = start + qsizetype(i) * step;
        // Positions wrap modulo the memory size: with size 100, start 98 and step 2, the second
        // sample lands at 0.
        memory[a % size] = char(altitudes[i] & 0xFF);
        // The altitude's high byte keeps only 7 bits.
        memory[(a + 1) % size] = char((altitudes[i] >> 8) & 0x7F);
        if (step == 3)
            memory[(a + 2) % size] = char(speeds[i]);
    }
}

QByteArray FcmFile(const QByteArray &header, const QByteArray &memory)
{
    return header + memory;
}

BarographInstrument::BarographInstrument(testkit::InstrumentLine &line, const BarographOptions &o,
                                         const QByteArray &header, const QByteArray &memory)
    : m_line(line)
    , m_holdings{{"header", Md5(header)}, {"memory", Md5(memory)}}
    , m_commands(std::make_shared<std::vector<QByteArray>>())
    , m_mutex(std::make_shared<std::mutex>())
{
    // The 40xx answers its 512 header bytes and one more; the IQ one+ its
    // whole answer. Both send two bytes after the memory.
    QByteArray headerAnswer = o.IqOne ? header : header + QByteArray(1, '\x55');
    if (o.HeaderCut >= 0)
        headerAnswer = headerAnswer.left(o.HeaderCut);
    // The IQ one+ dumps from DumpStart onwards; both kinds get two trailing zero bytes.
    QByteArray dump = o.IqOne ? memory.mid(iqone::DumpStart) + QByteArray(2, '\0') : memory + QByteArray(2, '\0');
    // Without a cable pull, CutDumpAt simply shortens the dump; with a pull, the dump is cut where
    // the cable comes out.
    if (o.CutDumpAt >= 0 && !o.PullCableAtCut)
        dump = dump.left(o.CutDumpAt);
    const int pullAt = o.PullCableAtCut ? o.CutDumpAt : -1;
    // These answers are what answerTo reports for each command; a silent identification is empty.
    m_answers = {{"A0000BD", o.SilentIdentification ? QByteArray() : o.Identification},
                 {"A000085", headerAnswer},
                 {"A000086", pullAt >= 0 ? dump.left(pullAt) : dump}};
    std::shared_ptr<std::vector<QByteArray>> commands = m_commands;
    std::shared_ptr<std::mutex> mutex = m_mutex;
    testkit::InstrumentLine *self = &line;
    // The handler captures copies of the options and shared pointers, so it does not depend on
    // this object; only the line is held by pointer.
    line.setLineHandler([=](const QByteArray &l) {
        {
            std::lock_guard<std::mutex> lock(*mutex);
            commands->push_back(l);
        }
        if (o.Silent)
            return;
        if (l == "A0000BD") {
            if (!o.SilentIdentification) {
                // The model word with its blank and the five characters of
                // the serial number are what the identification tells; what
                // follows (a version) is an answer of its own.
                const qsizetype told = o.Identification.indexOf(' ') + 1 + 5;
                self->sendAnswer(l, o.Identification.left(told));
                if (told < o.Identification.size())
                    self->sendAnswer(l + " rest", o.Identification.mid(told));
            }
        } else if (l == "A000085") {
            // Header and dump go out in pieces of ChunkBytes, ChunkSpacingMs apart.
            SendChunked(*self, l, headerAnswer, o.ChunkBytes, o.ChunkSpacingMs);
        } else if (l == "A000086") {
            SendChunked(*self, l, dump, o.ChunkBytes, o.ChunkSpacingMs, pullAt);
        }
    });
}

BarographInstrument::~BarographInstrument()
{
    m_line.setLineHandler(nullptr);
}

QList<QByteArray> BarographInstrument::commands() const
{
    std::lock_guard<std::mutex> lock(*m_mutex);
    return QList<QByteArray>(m_commands->begin(), m_commands->end());
}

QMap<QByteArray, QByteArray> BarographInstrument::holdings() const
{
    // Nothing of the barograph's is changed from the line.
    return m_holdings;
}

QByteArray BarographInstrument::answerTo(const QByteArray &command) const
{
    return m_answers.value(command);
}

QByteArray MemoDump(const MemoFlightData &d)
{
    // Six zero bytes, the flight number, and the big-endian length come first; the body starts at
    // offset 9.
    QByteArray body;   // from offset 9
    PutBig(body, d.Serial);
    body += d.Pilot + QByteArray(d.Padding, '\xFF');
    // Day and month in one word, e.g. 3 March gives 303.
    PutBig(body, d.Date.day() * 100 + d.Date.month());
    PutBig(body, d.Date.year());
    PutBig(body, d.MaxAltitude1);
    PutBig(body, d.MaxAltitude2);
    PutBig(body, d.MaxClimb10);
    PutBig(body, d.FlightTimeHhmm);
    body.append(char(d.ScanRate));
    PutBig(body, d.StartHhmm);
    PutBig(body, d.LandingHhmm);
    for (size_t i = 0; i < d.Altitudes.size(); ++i) {
        PutBig(body, d.Altitudes[i]);
        // One big-endian altitude and one speed byte per sample; samples without a speed get 0.
        body.append(char(i < d.Speeds.size() ? d.Speeds[i] : 0));
    }
    PutBig(body, d.LandingSite);
    QByteArray dump(6, '\0');
    dump.append(char(d.FlightNumber));
    // The length covers the body plus its own two bytes.
    PutBig(dump, int(body.size()) + 2);   // the bytes after offset 6
    return dump + body;
}

// ---- Compeo and 5030 airspaces

struct CompeoAirspaceInstrument::State {
    CompeoAirspaceOptions Options;
    qint64 Start = 0;          // device clock
    mutable std::mutex Mutex;
    QByteArray Buffer;
    QList<QByteArray> Lines;
    QList<qint64> Times;
    QList<CompeoAirspace> Airspaces;
    QStringList Problems;
    int Received = 0;          // "$PBRCTRW" sentences
    // Stays -1 until an XOFF has been sent; otherwise the time in ms since Start.
    qint64 XoffAt = -1;
    CompeoAirspace Incoming;
    // Set from the header sentence, number 0; sentences 1 onwards must repeat this total.
    int Expected = 0;          // sentences of the airspace being received
    int Next = 0;              // number of the next one

    void bad(const QString &why) { Problems << why; }
    QByteArray answerTo(const QByteArray &sentence) const;
};

QByteArray CompeoAirspaceInstrument::Sentence(const QByteArray &body)
{
    quint8 x = 0;
    for (int i = 1; i < body.size(); ++i)
        x ^= quint8(body[i]);
    // The same checksum as WithChecksum: XOR of the bytes after "$", in two upper-case hex digits.
    return body + '*' + QByteArray::number(x, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

namespace {

QByteArray Digits(int value, int width)
{
    // Zero-padded, e.g. Digits(7, 3) gives "007".
    return QByteArray::number(value).rightJustified(width, '0');
}

// The sentence without its checksum, or empty when the checksum is wrong.
QByteArray Checked(const QByteArray &line)
{
    const qsizetype star = line.lastIndexOf('*');
    if (!line.startsWith('$') || star < 0 || star + 3 != line.size())
        return {};
    const QByteArray body = line.left(star);
    // The sentence is rebuilt and compared, so a lower-case checksum also fails.
    if (CompeoAirspaceInstrument::Sentence(body) != line + "\r\n")
        return {};
    return body;
}

} // namespace

QByteArray CompeoAirspaceInstrument::State::answerTo(const QByteArray &sentence) const
{
    if (sentence == "$PBRCTRI,")
        return Sentence("$PBRCTRI," + Digits(int(Airspaces.size()), 3) + ',' + Digits(Options.MaxAirspaces, 3) + ','
                        + Digits(Options.FreeElements, 5));
    if (sentence != "$PBRCTR,")
        return {};
    QByteArray list;
    for (int i = 0; i < Airspaces.size(); ++i) {
        const CompeoAirspace &a = Airspaces[i];
        // Each airspace gets two sentences, header and comment, and the list ends with
        // "$PBRANS,1".
        list += Sentence("$PBRCTR," + Digits(i + 1, 3) + ",000," + a.Name + ',' + a.WarnDistance);
        list += Sentence("$PBRCTR," + Digits(i + 1, 3) + ",001," + a.Comment);
    }
    return list + Sentence("$PBRANS,1");
}

QByteArray CompeoAirspaceInstrument::answerTo(const QByteArray &sentence) const
{
    std::lock_guard<std::mutex> lock(m_state->Mutex);
    return m_state->answerTo(sentence);
}

QMap<QByteArray, QByteArray> CompeoAirspaceInstrument::holdings() const
{
    std::lock_guard<std::mutex> lock(m_state->Mutex);
    QMap<QByteArray, QByteArray> h;
    for (const CompeoAirspace &a : std::as_const(m_state->Airspaces))
        Hold(h, "airspace " + a.Name.trimmed(), a.WarnDistance + '|' + a.Comment + '|' + a.Entries.join(';'));
    return h;
}

CompeoAirspaceInstrument::CompeoAirspaceInstrument(testkit::InstrumentLine &line, const CompeoAirspaceOptions &options,
                                                   const QList<CompeoAirspace> &stored)
    : m_line(line)
    , m_state(std::make_shared<State>())
{
    m_state->Options = options;
    m_state->Airspaces = stored;
    // Line times are kept relative to this moment.
    m_state->Start = deviceClock().nowMs();
    std::shared_ptr<State> st = m_state;
    testkit::InstrumentLine &self = line;
    line.setBytesHandler([st, &self](const QByteArray &bytes) {
        std::lock_guard<std::mutex> lock(st->Mutex);
        st->Buffer += bytes;
        // Handles each complete CR LF line; an unended rest stays in Buffer.
        for (qsizetype end; (end = st->Buffer.indexOf("\r\n")) >= 0;) {
            const QByteArray raw = st->Buffer.left(end);
            st->Buffer.remove(0, end + 2);
            st->Lines << raw;
            st->Times << deviceClock().nowMs() - st->Start;
            const CompeoAirspaceOptions &o = st->Options;
            const QByteArray s = Checked(raw);
            // Each sentence gets its answer, named by the sentence.
            auto answer = [&](int code) {
                if (o.NotInMenuMode)
                    self.sendAnswer(s, QByteArray(4, '\0'), o.AnswerDelayMs);
                else
                    self.sendAnswerLine(s, Sentence("$PBRANS," + QByteArray::number(code)).chopped(2),
                                        o.AnswerDelayMs);
            };
            // A line with a bad checksum is noted and gets no answer.
            if (s.isEmpty()) {
                st->bad(QStringLiteral("checksum or framing: ") + QString::fromLatin1(raw));
                continue;
            }
            if (o.NotInMenuMode) {
                answer(0);
                continue;
            }
            if (s.startsWith("$PBRCTRW,")) {
                const QList<QByteArray> f = s.split(',');
                bool ok1 = false, ok2 = false;
                const int total = f.value(1).toInt(&ok1);
                const int number = f.value(2).toInt(&ok2);
                // Both counts must be three digits, the number must be the one expected next, and
                // after the header the total must stay the same.
                if (!ok1 || !ok2 || f.value(1).size() != 3 || f.value(2).size() != 3 || number != st->Next
                    || (number > 0 && total != st->Expected)) {
                    st->bad(QStringLiteral("out of order: ") + QString::fromLatin1(s));
                    continue;
                }
                // Number 0 starts a new airspace and sets how many sentences it has.
                if (number == 0) {
                    st->Incoming = CompeoAirspace();
                    st->Expected = total;
                    st->Incoming.Name = f.value(3);
                    st->Incoming.WarnDistance = f.value(4);
                    if (f.size() != 5 || st->Incoming.Name.size() != 17 || st->Incoming.WarnDistance.size() != 4)
                        st->bad(QStringLiteral("header: ") + QString::fromLatin1(s));
                } else if (number == 1) {
                    st->Incoming.Comment = f.value(3);
                    if (f.size() != 4 || st->Incoming.Comment.size() != 17)
                        st->bad(QStringLiteral("comment: ") + QString::fromLatin1(s));
                } else {
                    const QByteArray kind = f.value(3);
                    const bool point = kind == "P" || kind == "X";
                    const bool withExtra = kind == "C" || kind == "T" || kind == "Z";
                    if (!(point || withExtra) || f.size() != (withExtra ? 9 : 8) || f.value(4).size() != 8
                        || f.value(6).size() != 9 || (f.value(5) != "N" && f.value(5) != "S")
                        || (f.value(7) != "E" && f.value(7) != "W"))
                        st->bad(QStringLiteral("element: ") + QString::fromLatin1(s));
                    // Keeps the sentence after "$PBRCTRW,ttt,nnn,", which is 17 characters.
                    st->Incoming.Entries << s.mid(17);
                }
                st->Next = number + 1;
                ++st->Received;
                // Each accepted sentence is answered with the configured code.
                answer(o.AnswerCode);
                // Once all sentences have arrived, the airspace is stored if there is room; either
                // way the counters reset for the next one.
                if (st->Next == st->Expected) {
                    if (st->Airspaces.size() < o.MaxAirspaces)
                        st->Airspaces << st->Incoming;
                    st->Next = 0;
                    st->Expected = 0;
                }
                // After XoffAfter sentences, XOFF goes out, and XON follows XonAfterMs later if
                // that is 0 or more.
                if (st->Received == o.XoffAfter) {
                    self.send(QByteArray(1, Xoff));
                    st->XoffAt = deviceClock().nowMs() - st->Start;
                    if (o.XonAfterMs >= 0)
                        self.send(QByteArray(1, Xon), o.XonAfterMs);
                }
            } else if (s == "$PBRCTR," || s == "$PBRCTRI,") {
                // List and info answers go out as separate lines, 5 ms after the request.
                SendLines(self, s, st->answerTo(s), 5);
            } else if (s == "$PBRCTRD,,") {
                st->Airspaces.clear();
                answer(1);
            } else if (s.startsWith("$PBRCTRD,")) {
                const QByteArray name = s.mid(9);
                const qsizetype before = st->Airspaces.size();
                // Deletes by exact name, answering 1 if something was removed and 2 if nothing
                // was.
                st->Airspaces.removeIf([&](const CompeoAirspace &a) { return a.Name == name; });
                answer(st->Airspaces.size() < before ? 1 : 2);
            } else {
                st->bad(QStringLiteral("unknown: ") + QString::fromLatin1(s));
            }
        }
    });
}

CompeoAirspaceInstrument::~CompeoAirspaceInstrument()
{
    m_line.setBytesHandler(nullptr);
}

QList<QByteArray> CompeoAirspaceInstrument::lines() const
{
    std::lock_guard<std::mutex> lock(m_state->Mutex);
    return m_state->Lines;
}

QList<qint64> CompeoAirspaceInstrument::lineTimes() const
{
    std::lock_guard<std::mutex> lock(m_state->Mutex);
    return m_state->Times;
}

QList<CompeoAirspace> CompeoAirspaceInstrument::airspaces() const
{
    std::lock_guard<std::mutex> lock(m_state->Mutex);
    return m_state->Airspaces;
}

int CompeoAirspaceInstrument::badLines() const
{
    std::lock_guard<std::mutex> lock(m_state->Mutex);
    // An unended line left in the buffer counts as one more bad line.
    return int(m_state->Problems.size()) + (m_state->Buffer.isEmpty() ? 0 : 1);
}

QStringList CompeoAirspaceInstrument::problems() const
{
    std::lock_guard<std::mutex> lock(m_state->Mutex);
    QStringList p = m_state->Problems;
    if (!m_state->Buffer.isEmpty())
        p << QStringLiteral("unended: ") + QString::fromLatin1(m_state->Buffer);
    return p;
}

qint64 CompeoAirspaceInstrument::xoffTime() const
{
    std::lock_guard<std::mutex> lock(m_state->Mutex);
    return m_state->XoffAt;
}

} // namespace flytecsim
