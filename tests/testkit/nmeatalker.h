#pragma once
// Another talker on the instrument's line: the NMEA sentences a GPS receiver
// sends of its own, and (NmeaTalker) a stream of them in virtual time, one
// every `everyMs`, for as long as the talker lives.
//
//   testkit::NmeaTalker gps(line, 170);            // a fix, one sentence every 170 ms
//   testkit::NmeaTalker mlr(line, 300, {testkit::nmea::Position});
//   testkit::NmeaTalker all(line, 170, testkit::nmea::Talkers());   // every talker, binary noise too

#include "instrumentline.h"
#include "mainprogram/instruments/clock.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace testkit {

namespace nmea {

// One fix of a receiver (15 July 2015), checksums right.
inline constexpr char Gga[] = "$GPGGA,105326.000,5238.0882,N,00115.8042,E,1,03,2.1,-64.1,M,47.0,M,,*47\r\n";
inline constexpr char Rmc[] = "$GPRMC,105326.000,A,5238.0882,N,00115.8042,E,0.0,0.0,150715,,,A*6F\r\n";
inline constexpr char Gsa[] = "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\r\n";
// The position an instrument set to NMEA output reports (3 March 2011).
inline constexpr char Position[] = "$GPRMC,101500,A,4730.000,N,01115.000,E,0.0,0.0,030311,,*1C\r\n";

inline QList<QByteArray> Fix()
{
    return {Gga, Rmc, Gsa};
}

// Today's receivers talk for several satellite systems ("$GN" combined,
// "$GL" GLONASS, "$GA" Galileo, "$BD" and "$GB" BeiDou), and some mix in
// proprietary sentences of their own ("$PQZXS" is nobody's) and stretches of
// a binary protocol (here bytes of no protocol, one line feed among them).
inline constexpr char Gn[] = "$GNGGA,105327.000,5238.0883,N,00115.8041,E,1,11,0.9,-63.8,M,47.0,M,,*5D\r\n";
inline constexpr char Gl[] = "$GLGSV,2,1,07,65,41,075,33,66,72,311,29,72,12,032,,74,25,201,21*6B\r\n";
inline constexpr char Ga[] = "$GAGSA,A,3,02,08,13,,,,,,,,,,1.6,0.9,1.3*27\r\n";
inline constexpr char Bd[] = "$BDGSV,1,1,03,06,55,161,31,09,33,244,27,16,61,120,35*52\r\n";
inline constexpr char Gb[] = "$GBGSA,A,3,206,209,216,,,,,,,,,,1.6,0.9,1.3*16\r\n";
inline constexpr char Proprietary[] = "$PQZXS,1,0471,STATUS,OK*73\r\n";
inline QByteArray BinaryNoise()
{
    return QByteArray("\x9C\x00\xF3\x3E\x81\x7F\x00\x10\xFF\x42\n\xC8\x05\xE1\x24\xB7", 16);
}

// One sentence of every kind above in turn, the "$GP" one first. The
// noise's unended tail runs into the proprietary sentence after it.
inline QList<QByteArray> Talkers()
{
    return {Gga, Gn, Gl, Ga, Bd, Gb, BinaryNoise(), Proprietary};
}

} // namespace nmea

class NmeaTalker {
public:
    // Where a sentence goes, with the device-clock time it was due.
    using Sink = std::function<void(const QByteArray &sentence, qint64 dueMs)>;

    // `sentences` in turn, the first at `firstAtMs` (one interval from now
    // when not given).
    NmeaTalker(InstrumentLine &line, int everyMs, QList<QByteArray> sentences = nmea::Fix(),
               std::optional<qint64> firstAtMs = {})
        : NmeaTalker([&line](const QByteArray &sentence, qint64) { line.send(sentence); }, everyMs,
                     std::move(sentences), firstAtMs)
    {
    }
    NmeaTalker(Sink sink, int everyMs, QList<QByteArray> sentences = nmea::Fix(), std::optional<qint64> firstAtMs = {})
        : m_sink(std::move(sink))
        , m_every(everyMs)
        , m_sentences(std::move(sentences))
    {
        schedule(firstAtMs.value_or(deviceClock().nowMs() + m_every));
    }
    ~NmeaTalker() { *m_alive = false; }
    NmeaTalker(const NmeaTalker &) = delete;
    NmeaTalker &operator=(const NmeaTalker &) = delete;

private:
    void schedule(qint64 at)
    {
        deviceClock().callAt(at, nullptr, [this, alive = m_alive, at] {
            if (!*alive)
                return;
            m_sink(m_sentences[m_count++ % m_sentences.size()], at);
            // What the sentence set off may have ended the talk.
            if (*alive)
                schedule(at + m_every);
        });
    }

    Sink m_sink;
    int m_every;
    QList<QByteArray> m_sentences;
    int m_count = 0;
    // Scheduled calls look here before they touch the talker.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace testkit
