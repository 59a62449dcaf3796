/*
 * Plays a Wintec logger on a test instrument line. The constructor lays the log into a ring memory
 * block by block and installs a line handler, and line() answers each command line that arrives:
 * login, model texts, the four addresses, blocks with their XOR checksum (and a WBT201's ready
 * line), erase and settings. A streaming receiver's NMEA sentences come from stream(), which
 * reschedules itself on the device clock until the login succeeds, or for good with
 * StreamAfterLogin. m_sent counts how much of the log the current session has handed out, and each
 * "LoginOK" resets it.
 */
#include "wintecsim.h"

#include "instrumentline.h"
#include "mainprogram/instruments/clock.h"

#include <QCryptographicHash>

namespace {

constexpr int BlockBytes = 4096;

// Two upper-case hex digits, e.g. 10 gives "0A".
QByteArray Hex2(quint8 value) { return QByteArray::number(value, 16).toUpper().rightJustified(2, '0'); }

// XOR of all bytes as two hex digits, used for block checksums and NMEA sentence checksums alike;
// an empty input gives "00".
QByteArray XorText(const QByteArray &bytes)
{
    quint8 x = 0;
    for (char c : bytes)
        x ^= quint8(c);
    return Hex2(x);
}

// One second of a receiver that talks GGA, GSA, three GSV, RMC and VTG.
const char *const NmeaSecond[WintecSim::StreamBurstLines] = {
    "GPGGA,091905.000,4730.0000,N,01115.0000,E,1,07,1.2,1000.0,M,47.0,M,,",
    "GPGSA,A,3,02,05,09,12,15,18,21,,,,,,2.1,1.2,1.7",
    "GPGSV,3,1,11,02,45,120,40,05,30,060,38,09,70,200,42,12,15,300,30",
    "GPGSV,3,2,11,15,25,100,35,18,55,250,41,21,10,020,28,24,05,330,",
    "GPGSV,3,3,11,26,40,160,36,29,20,080,33,31,08,280,",
    "GPRMC,091905.000,A,4730.0000,N,01115.0000,E,0.0,0.0,050111,,,A",
    "GPVTG,0.0,T,,M,0.0,N,0.0,K,A",
};
constexpr int StreamPeriodMs = 1000;

} // namespace

namespace wintecsim {

uint32_t Packed(int y, int m, int d, int hh, int mm, int ss)
{
    return uint32_t(y - 2000) << 26 | uint32_t(m) << 22 | uint32_t(d) << 17 | uint32_t(hh) << 12 | uint32_t(mm) << 6
        | uint32_t(ss);
}

QByteArray Record(uint16_t flags, uint32_t packed, double lat, double lon, int alt)
{
    QByteArray b;
    // Appends the low `bytes` bytes of v, least significant first.
    auto put = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    put(flags, 2);
    put(packed, 4);
    // Degrees times 1e7, rounded, so 47.5 becomes 475000000; negative values pass through int32 so
    // their two's complement bits land in the record.
    put(uint32_t(int32_t(qRound64(lat * 1e7))), 4);
    put(uint32_t(int32_t(qRound64(lon * 1e7))), 4);
    put(uint32_t(uint16_t(int16_t(alt))), 2);
    return b;
}

} // namespace wintecsim

WintecSim::WintecSim(testkit::InstrumentLine &line, const QByteArray &log, int logStart, int memoryStart,
                     int memoryEnd, bool wbt201)
    : m_line(line)
    , m_memory(memoryEnd + BlockBytes + 1, char(0xFF))
    , m_logStart(logStart)
    , m_logEnd(0)
    , m_memoryStart(memoryStart)
    , m_memoryEnd(memoryEnd)
    , m_total(int(log.size()))
    , m_wbt201(wbt201)
    , m_log(log)
{
    // The log block by block: each 4096 bytes after the one before, above
    // memory end again from memory start.
    int address = logStart;
    bool wrapped = false;
    // Traced for 8496 bytes from 63040: block 0 at 63040, then 67136 lies above 65536 and becomes
    // 0 (wrapped), then 4096.
    for (int at = 0; at < m_total; at += BlockBytes) {
        if (at > 0) {
            address += BlockBytes;
            if (address > memoryEnd) {
                address = memoryStart;
                wrapped = true;
            }
        }
        const QByteArray block = log.mid(at, BlockBytes);
        m_memory.replace(address, block.size(), block);
    }
    // The log's size from the addresses: log end - log start, or once the
    // ring has wrapped, memory end - log start + log end - memory start.
    m_logEnd = wrapped ? m_total - (memoryEnd - logStart) + memoryStart : logStart + m_total;
    // The handler captures this, so the destructor must clear it before the simulator goes.
    line.setLineHandler([this](const QByteArray &text) { this->line(text); });
}

WintecSim::~WintecSim()
{
    m_line.setLineHandler(nullptr);
}

QMap<QByteArray, QByteArray> WintecSim::holdings() const
{
    QMap<QByteArray, QByteArray> h{
        {"log", m_log.isEmpty() ? QByteArray("empty") : QCryptographicHash::hash(m_log, QCryptographicHash::Md5).toHex()}};
    for (auto it = Setting.begin(); it != Setting.end(); ++it)
        h.insert("setting " + it.key(), it.value());
    return h;
}

void WintecSim::reply(const QByteArray &text, int delayMs)
{
    m_line.send(text + "\r\n", DelayMs + delayMs);
}

void WintecSim::answer(const QByteArray &to, const QByteArray &text)
{
    m_line.sendAnswerLine(to, text, DelayMs);
}

void WintecSim::line(const QByteArray &text)
{
    // Silent, or the one Unanswered command line, gets no reply at all.
    if (Silent || text == Unanswered)
        return;
    if (text == "@AL") {
        // The first "@AL" starts the stream; logins before StreamLoginAfterMs has passed, or every
        // one with -1, are swallowed.
        if (Streaming && !m_loggedIn) {
            const qint64 now = deviceClock().nowMs();
            if (m_streamStart < 0) {
                m_streamStart = now;
                stream();
            }
            if (StreamLoginAfterMs < 0 || now - m_streamStart < StreamLoginAfterMs)
                return;
            m_loggedIn = true;
        }
        // Only the first login draws the two NMEA lines in place of "LoginOK"; the next "@AL" is
        // answered normally.
        if (NmeaChatter && !m_chattered) {
            m_chattered = true;
            reply("$GPGGA,091905.000,4730.0000,N,01115.0000,E,1,07,1.2,1000.0,M,47.0,M,,*5C");
            reply("$GPRMC,091905.000,A,4730.0000,N,01115.0000,E,0.0,0.0,050111,,,A*6F");
            return;
        }
        // A new session reads the log from its start again.
        m_sent = 0;
        answer(text, "LoginOK");
    } else if (text == "@AL,07,01") {
        answer(text, "@AL,07,01," + model());
    } else if (text == "@AL,07,02") {
        answer(text, "@AL,07,02," + secondText());
    } else if (text == "@AL,05,01") {
        const QByteArray answer = "@AL,05,01," + (LogStartText.isEmpty() ? QByteArray::number(m_logStart) : LogStartText);
        // The answer goes out in two sends, its first 6 bytes and then the rest after the pause,
        // so the line stops half-way.
        if (PauseInLine > 0) {
            m_line.sendAnswer(text + " (begun)", answer.left(6), DelayMs);
            m_line.sendAnswerLine(text, answer.mid(6), DelayMs + PauseInLine);
        } else {
            this->answer(text, answer);
        }
    } else if (text == "@AL,05,02") {
        answer(text, "@AL,05,02," + QByteArray::number(m_logEnd));
    } else if (text == "@AL,05,09") {
        answer(text, "@AL,05,09," + QByteArray::number(m_memoryStart));
    } else if (text == "@AL,05,10") {
        answer(text, "@AL,05,10," + QByteArray::number(m_memoryEnd));
    } else if (text.startsWith("@AL,05,03,")) {
        // block is this request's index from 0; from StopAtBlock on, requests are neither counted
        // nor answered.
        const int block = Blocks;
        if (StopAtBlock >= 0 && block >= StopAtBlock)
            return;
        ++Blocks;
        const int address = text.mid(10).toInt();
        Requested << address;
        // The size comes from what is left of the log, not from the address: the last of 8496
        // bytes is 304. The bytes come from the address asked for.
        const int size = qMin(BlockBytes, m_total - m_sent);
        m_sent += size;
        const QByteArray data = m_memory.mid(address, size);
        QByteArray cs = XorText(data);
        // A bad checksum is whichever of "00" and "01" differs from the true one.
        if (block == BadChecksumBlock)
            cs = cs == "00" ? "01" : "00";
        // The last 100 bytes go in a second send 6 ms later; in block 0 that part also waits
        // PauseInBlock.
        const int split = qMax(0, size - 100);
        const int pause = block == 0 ? PauseInBlock : 0;
        // The block in two parts, its checksum line and (a WBT201) the
        // ready line, each an answer of its own.
        const auto tail = [&](int delayMs) {
            m_line.sendAnswerLine(text + " checksum", "@AL,CS," + cs, delayMs);
            if (m_wbt201)
                m_line.sendAnswerLine(text + " ready", "@AL,05,03", delayMs);
        };
        if (TailWithBlock) {
            m_line.sendAnswer(text + " (first part)", data.left(split), DelayMs);
            m_line.sendAnswer(text, data.mid(split), DelayMs + 6 + pause);
            tail(DelayMs + 6 + pause);
        } else {
            m_line.sendAnswer(text, data, DelayMs + pause);
            tail(DelayMs + 30 + pause);
        }
    } else if (text == "@AL,05,06") {
        ++Erases;
        m_log.clear();
        m_total = 0;
        m_sent = 0;
        // Log end equal to log start makes the next read report an empty log.
        m_logEnd = m_logStart;
        m_memory.fill(char(0xFF));
        answer(text, "@AL,05,06");
    } else if (text.startsWith("@AL,06,")) {
        Settings << QString::fromLatin1(text);
        // E.g. "@AL,06,13,7" stores "7" under "13"; the line is then echoed back.
        Setting[text.mid(7, 2)] = text.mid(10);
        reply(text);
    }
}

void WintecSim::stream()
{
    // Once logged in without StreamAfterLogin, this return also ends the chain of rescheduled
    // calls.
    if (m_loggedIn && !StreamAfterLogin)
        return;
    const auto sendSentence = [this](const QByteArray &sentence) {
        m_line.send('$' + sentence + '*' + XorText(sentence) + "\r\n");
    };
    if (StreamSentenceMs > 0) {
        // One sentence at a time, cycling through the seven; otherwise the whole burst every
        // StreamPeriodMs.
        sendSentence(NmeaSecond[m_streamed++ % StreamBurstLines]);
    } else {
        for (const char *body : NmeaSecond)
            sendSentence(body);
    }
    deviceClock().callAt(deviceClock().nowMs() + (StreamSentenceMs > 0 ? StreamSentenceMs : StreamPeriodMs),
                         &m_streamTimer, [this] { stream(); });
}
