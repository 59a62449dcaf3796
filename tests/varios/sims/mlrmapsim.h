#pragma once
// A simulated MLR instrument in its map menu ("KARTE EINGEBEN"): it takes
// the points of a boundary as "$GPWPL" sentences and checks every byte of
// them against the sentence's own rules, written from the NMEA sentence
// and not from the program's builder:
//
//   "$GPWPL," DDMM.MMM "," N|S "," DDDMM.MMM "," E|W "," "------F" C|A "*" hh CR LF
//
// A byte that does not fit (a wrong checksum, a missing CR, a field out of
// shape) is noted in Faults; the point is not taken.
//
// It serves a testkit::PtyInstrument, the instrument end of an in-memory
// port pair or any instrument line (instrumentline.h) and lets go of it when
// it goes.

#include "instrumentline.h"
#include "ptyinstrument.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>
#include <mutex>

class MemoryPort;

class MlrMapSim {
public:
    struct Point {
        double LatDeg = 0;
        double LonDeg = 0;
        QByteArray Name;   // "------FC", "------FA"
    };

    explicit MlrMapSim(testkit::PtyInstrument &line);
    explicit MlrMapSim(MemoryPort &end);
    explicit MlrMapSim(testkit::InstrumentLine &line);
    ~MlrMapSim();
    MlrMapSim(const MlrMapSim &) = delete;
    MlrMapSim &operator=(const MlrMapSim &) = delete;

    QList<Point> points() const;
    // What it holds: "point <n>" (from 1, in the order taken) with its
    // latitude, longitude and name.
    QMap<QByteArray, QByteArray> holdings() const;
    // Every sentence received, as it came (without CR LF).
    QList<QByteArray> sentences() const;
    QStringList faults() const;

private:
    void onBytes(const QByteArray &bytes);
    void onSentence(const QByteArray &line);
    void fault(const QString &text);

    std::function<void()> m_detach;
    QByteArray m_buffer;
    mutable std::mutex m_mutex;
    QList<Point> m_points;
    QList<QByteArray> m_sentences;
    QStringList m_faults;
};
