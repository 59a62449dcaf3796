#pragma once
// A Wintec logger for the tests, written from the logger's command table and
// memory layout (not from the program's): its records built one by one, and
// (WintecSim) the logger on a line (an in-memory port or a pseudo-terminal)
// answering the "@AL" command lines: login, model texts, the four memory
// addresses, 4096-byte blocks of its ring memory each followed by
// "@AL,CS," and (a WBT201) "@AL,05,03", the interval lines and the erase.
// It keeps what it applied (the settings, the erase) and marks each answer
// by the line it answers.
//
// The ring: the log's first block lies at log start, each further block
// 4096 bytes after the one before, and an address above memory end starts
// again at memory start. The simulator lays the log out so, and answers a
// request with the bytes its memory holds at the address asked for.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>

namespace testkit {
class InstrumentLine;
}

namespace wintecsim {

// Bits 0-5 second, 6-11 minute, 12-16 hour, 17-21 day, 22-25 month, 26-31
// year - 2000.
uint32_t Packed(int y, int m, int d, int hh, int mm, int ss);
// Flags u16, packed time u32, latitude and longitude i32 in 1e-7 degree,
// altitude i16, all little-endian.
QByteArray Record(uint16_t flags, uint32_t packed, double lat, double lon, int alt);

} // namespace wintecsim

class WintecSim {
public:
    // `log` is the log as it reads from log start on; `memoryEnd` is the
    // highest address a block may start at without wrapping.
    WintecSim(testkit::InstrumentLine &line, const QByteArray &log, int logStart, int memoryStart, int memoryEnd,
              bool wbt201);
    ~WintecSim();
    WintecSim(const WintecSim &) = delete;
    WintecSim &operator=(const WintecSim &) = delete;

    // The address after the log's last byte, as the logger reports it.
    int LogEnd() const { return m_logEnd; }

    // Switches for faults.
    bool Silent = false;
    bool NmeaChatter = false;        // NMEA lines instead of the first "LoginOK"
    // A receiver that talks NMEA by itself: from the first "@AL" on, a burst
    // of GGA, GSA, three GSV, RMC and VTG every second (device clock; an
    // in-memory line), and
    // "@AL" unanswered until StreamLoginAfterMs after the first (-1: never);
    // then "LoginOK" and the stream ends, or with StreamAfterLogin goes on.
    // With StreamSentenceMs the sentences come one at a time, that far
    // apart, instead of in bursts.
    bool Streaming = false;
    int StreamLoginAfterMs = -1;
    bool StreamAfterLogin = false;
    int StreamSentenceMs = 0;
    static constexpr int StreamBurstLines = 7;
    QByteArray Unanswered;           // this command line is left unanswered
    int BadChecksumBlock = -1;       // this block's (from 0) "@AL,CS," is off
    int StopAtBlock = -1;            // from this block (from 0) on nothing is answered
    int PauseInLine = 0;             // the "@AL,05,01" answer stops half-way for this long (ms)
    int PauseInBlock = 0;            // the first block stops half-way for this long (ms)
    QByteArray LogStartText;         // the "@AL,05,01" answer's number as sent (empty: log start)
    // The "@AL,CS," line (and a WBT201's "@AL,05,03") in the same write as
    // the block's last bytes.
    bool TailWithBlock = true;
    int DelayMs = 2;

    int Blocks = 0;
    int Erases = 0;
    QList<int> Requested;            // block addresses asked for
    QStringList Settings;            // "@AL,06,..." lines that came
    // The value each "@AL,06,<n>," line set last, by <n> ("13": the
    // interval in seconds); the logger's own before any came.
    QMap<QByteArray, QByteArray> Setting{{"01", "0"}, {"13", "1"}, {"02", "1"}};

    // What the logger holds by name: "log" (a hash of the log, or "empty"
    // after an erase) and "setting <n>" for each setting.
    QMap<QByteArray, QByteArray> holdings() const;
    // The model texts the logger gives ("@AL,07,01", "@AL,07,02").
    QByteArray model() const { return m_wbt201 ? "WBT201" : "WBT202"; }
    static QByteArray secondText() { return "G-Rays"; }

private:
    void line(const QByteArray &text);
    // One second's burst of the stream (or its next sentence), and the next
    // one when it is due.
    void stream();
    void reply(const QByteArray &text, int delayMs = 0);
    // `text` as the answer to the line `to`.
    void answer(const QByteArray &to, const QByteArray &text);

    testkit::InstrumentLine &m_line;
    QByteArray m_memory;             // addresses 0 .. memory end + 4096
    int m_logStart, m_logEnd, m_memoryStart, m_memoryEnd;
    int m_total;
    bool m_wbt201;
    bool m_chattered = false;
    qint64 m_streamStart = -1;
    bool m_loggedIn = false;
    int m_streamed = 0;              // sentences sent one at a time
    QObject m_streamTimer;           // the stream's calls on the clock go with the simulator
    int m_sent = 0;
    QByteArray m_log;
};
