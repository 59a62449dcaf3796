/*
 * Simulates a VolLogger: builds IGC-style track text and the status answer, and the Logger that
 * takes "$"-started commands from the line, records what it is told and answers with marked lines.
 * Logger::bytes cuts the stream: "$PVLG,SET," sentences by fixed length, all others at CR LF,
 * which command() handles. command() changes the on/off state and the erase count under the mutex
 * before it decides whether to answer, so a silent logger still obeys. A download answers only
 * after SpeedWaitMs on the device clock, and only when the line then runs at the speed the logger
 * talks at. The counters and lists are read from the test's thread through locked accessors.
 */
#include "volloggersim.h"

#include "mainprogram/instruments/clock.h"

#include <QCryptographicHash>

namespace volloggersim {

namespace {

// Indexed by the number after "$PVLG,IGC," or "$PVLG,HEX,".
constexpr int Bauds[] = {4800, 9600, 19200, 38400, 57600, 115200};
constexpr int SetSentenceLength = 18;   // "$PVLG,SET,AAAA," + byte + CR LF

// Fixes every 5 s from `hour`: hour 9 and i = 3 give s = 32415, so "B090015". The minutes'
// thousandths grow by 7 (latitude) and 11 (longitude) per fix, pressure altitude stays 1200 and
// GPS altitude is 1300 + i.
QByteArray Track(const QByteArray &date, int hour, int fixes, const QByteArray &pilot)
{
    QList<QByteArray> b;
    for (int i = 0; i < fixes; ++i) {
        const int s = hour * 3600 + i * 5;
        b << "B" + QByteArray::number(s / 3600).rightJustified(2, '0') + QByteArray::number(s / 60 % 60).rightJustified(2, '0')
                 + QByteArray::number(s % 60).rightJustified(2, '0') + "4708" + QByteArray::number(100 + i * 7).rightJustified(3, '0')
                 + "N00928" + QByteArray::number(120 + i * 11).rightJustified(3, '0') + "EA01200"
                 + QByteArray::number(1300 + i).rightJustified(5, '0');
    }
    return TrackText(date, b, pilot);
}

} // namespace

QByteArray TwoTracks(int fixes)
{
    // Two flights on consecutive days, at 09:00 and at 12:00; each brings its own A, H and G
    // lines.
    return Track("030808", 9, fixes, "Hans Mueller") + Track("040808", 12, fixes, "Hans Mueller");
}

QByteArray TrackText(const QByteArray &date, const QList<QByteArray> &bRecords, const QByteArray &pilot)
{
    QByteArray t = "AVLG001 VolLogger USB FW2.2\r\n";
    t += "HFDTE" + date + "\r\n";
    t += "HFFXA035\r\n";
    t += "HFPLTPILOT: " + pilot + "\r\n";
    t += "HFGTYGLIDERTYPE: Alpha 7\r\n";
    t += "HFGIDGLIDERID: D-1234\r\n";
    t += "HFDTM100GPSDATUM: WGS-84\r\n";
    t += "HFRFWFIRMWAREVERSION: 2.2\r\n";
    t += "LVLGSendTrk 1\r\n";
    for (const QByteArray &b : bRecords)
        t += b + "\r\n";
    t += "G3A7F0C11D2E4F5061728394A5B6C7D8E\r\n";
    t += "G0112233445566778899AABBCCDDEEFF0\r\n";
    t += "GFEDCBA9876543210\r\n";
    return t;
}

QByteArray Lines(int count)
{
    QByteArray t = "AVLG001 VolLogger FW2.2\r\nHFDTE030808\r\n";
    // Two header lines plus count - 2 B records make `count` lines for any count of 2 or more; the
    // seconds field runs i % 60.
    for (int i = 2; i < count; ++i)
        t += "B0900" + QByteArray::number(i % 60).rightJustified(2, '0') + "4708100N00928120EA0120001300\r\n";
    return t;
}

QByteArray StatusAnswer(const QByteArray &pageField)
{
    return "VolLogger FW2.2\r\n"
           "BATTERY: 3.9V\r\n"
           "DATAFLASH USED: " + pageField + "\r\n"
           "PILOT: Hans\r\n"
           "GLIDERID: D-1234\r\n";
}

int BaudOfIndex(int index)
{
    // Any index outside 0 .. 5 gives 0. A non-numeric suffix parses as 0 and so asks for 4800.
    return index >= 0 && index < 6 ? Bauds[index] : 0;
}

Logger::Logger(testkit::InstrumentLine &line, const Options &options)
    : m_line(line)
    , m_timers(std::make_unique<QObject>())
    , m_options(options)
{
    // A logger with no tracks given starts with TwoTracks() in memory.
    if (m_options.Tracks.isEmpty())
        m_options.Tracks = TwoTracks();
    m_line.setBytesHandler([this](const QByteArray &chunk) { bytes(chunk); });
}

Logger::~Logger()
{
    m_line.setBytesHandler(nullptr);
}

QList<QByteArray> Logger::commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

QMap<int, quint8> Logger::memory() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_memory;
}

int Logger::setCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sets;
}

int Logger::erased() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_erased;
}

QMap<QByteArray, QByteArray> Logger::holdings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QMap<QByteArray, QByteArray> h;
    // After "$PVLG,DEL" the tracks are cleared, so this reads "empty".
    h.insert("tracks", m_options.Tracks.isEmpty()
                           ? QByteArray("empty")
                           : QCryptographicHash::hash(m_options.Tracks, QCryptographicHash::Md5).toHex());
    h.insert("logger", m_options.On ? "on" : "off");
    for (auto it = m_memory.begin(); it != m_memory.end(); ++it)
        h.insert("setting " + QByteArray::number(it.key(), 16).toUpper().rightJustified(4, '0'),
                 QByteArray::number(it.value(), 16));
    return h;
}

void Logger::bytes(const QByteArray &chunk)
{
    m_buffer += chunk;
    for (;;) {
        const qsizetype start = m_buffer.indexOf('$');
        // With no '$' nothing can be a sentence, so the whole buffer is dropped; bytes before a
        // '$' go the same way.
        if (start < 0) {
            m_buffer.clear();
            return;
        }
        m_buffer.remove(0, start);
        if (m_buffer.startsWith("$PVLG,SET,")) {
            // The value is a raw byte: the sentence has a fixed length.
            if (m_buffer.size() < SetSentenceLength)
                return;
            const QByteArray s = m_buffer.left(SetSentenceLength);
            m_buffer.remove(0, SetSentenceLength);
            bool ok = false;
            const int address = s.mid(10, 4).toInt(&ok, 16);
            int n = 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // A setting is stored only when the address is hex and the sentence ends with CR
                // LF, but every SET counts toward SetAnswersUntil.
                if (ok && s.endsWith("\r\n"))
                    m_memory[address] = quint8(s[15]);
                n = ++m_sets;
            }
            if (!m_options.Silent && m_options.AnswerSet
                && (m_options.SetAnswersUntil < 0 || n <= m_options.SetAnswersUntil))
                m_line.sendAnswerLine(s.left(14), "SET OK", 10);
            continue;
        }
        const qsizetype end = m_buffer.indexOf("\r\n");
        // A line without CR LF holds back every later sentence until its end arrives.
        if (end < 0)
            return;
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 2);
        command(line);
    }
}

void Logger::command(const QByteArray &line)
{
    // What it is told it does, whether it answers or not.
    const bool on = line == "$PVLG,ON";
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands << line;
        // A silent logger still switches and erases, because this runs before the Silent check.
        if (on || line == "$PVLG,OFF")
            m_options.On = on;
        if (line == "$PVLG,DEL") {
            ++m_erased;
            m_options.Tracks.clear();
        }
    }
    if (m_options.Silent)
        return;
    if (on || line == "$PVLG,OFF") {
        m_line.sendAnswerLine(line, on ? "VolLogger ON" : "VolLogger OFF", m_options.SwitchAnswerMs);
    } else if (line == "$PVLG,STA") {
        m_line.sendAnswer(line, StatusAnswer(m_options.PageField), 20);
    } else if (line == "$PVLG,DEL") {
        m_line.sendAnswerLine(line, "DATAFLASH ERASED", 50);
    } else if (line.startsWith("$PVLG,IGC,") || line.startsWith("$PVLG,HEX,")) {
        const int requested = BaudOfIndex(line.mid(10).toInt());
        // With StaysAt4800 it keeps talking at 4800 whatever speed was asked for.
        const int talks = m_options.StaysAt4800 ? 4800 : requested;
        // Captured by value when the command arrives, so a DEL after the download was scheduled
        // does not change what is sent.
        const QByteArray bytes = line.startsWith("$PVLG,IGC,") ? m_options.Tracks : m_options.Hex;
        // The program switches its line after the command; the answer is
        // heard only on a line at the speed the logger talks at.
        DeviceClock &clock = deviceClock();
        clock.callAt(clock.nowMs() + m_options.SpeedWaitMs, m_timers.get(), [this, line, talks, bytes] {
            // Example: "$PVLG,IGC,5" asks for 115200; a program line still at 9600 once
            // SpeedWaitMs has passed hears nothing at all.
            if (m_line.baudRate() != talks)
                return;
            if (m_options.PauseHalfWayMs > 0) {
                // Without PauseAt the split falls at half the bytes; the second part follows after
                // PauseHalfWayMs.
                const qsizetype at = m_options.PauseAt >= 0 ? m_options.PauseAt : bytes.size() / 2;
                m_line.sendAnswer(line, bytes.left(at), 5);
                m_line.sendAnswer(line, bytes.mid(at), m_options.PauseHalfWayMs);
            } else {
                m_line.sendAnswer(line, bytes, 5);
            }
        });
    }
}

} // namespace volloggersim
