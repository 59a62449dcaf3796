#pragma once
// An MTK logger for the tests, written from the logger's command table and
// flash layout (not from the program's): its flash image built record by
// record, and (MtkSim) the chip on a line (an in-memory port or a
// pseudo-terminal) answering the "$PMTK" sentences that carry their right
// checksum: firmware release, address in use, the asked part of the image
// as hex text, acknowledgements, NMEA chatter. It keeps what it applied
// (the log settings, the erase, the NMEA output) and marks each answer by
// the sentence it answers.

#include <functional>
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <atomic>
#include <cstdint>

namespace testkit {
class InstrumentLine;
}

namespace mtksim {

// A sector header of this format with its mark, 512 bytes.
QByteArray SectorHeader(uint32_t format);
// A fix record of format 0000001F (28 bytes), or 0000301F with the
// satellites in use (numbers) when `satellites` is given.
QByteArray FixRecord(uint32_t utc, double lat, double lon, float height);
QByteArray FixRecordWithSatellites(uint32_t utc, double lat, double lon, float height,
                                   const QList<int> &inUse, int notInUse = 0);
QByteArray Special(int kind, uint32_t value);
// The sector filled up with erased bytes to 64 KB.
QByteArray Erased(QByteArray sector);
// Seconds since 1970 of a UTC date and time.
uint32_t Utc(int y, int m, int d, int hh, int mm, int ss);

} // namespace mtksim

class MtkSim {
public:
    MtkSim(testkit::InstrumentLine &line, QByteArray flash);
    ~MtkSim();
    MtkSim(const MtkSim &) = delete;
    MtkSim &operator=(const MtkSim &) = delete;

    // Switches for faults.
    std::atomic<bool> Silent{false};
    std::atomic<bool> NmeaChatter{false};   // "$GP" lines before the first answer
    std::atomic<int> CorruptChunk{-1};      // this chunk's first answer has a changed digit
    std::atomic<int> BadChecksumChunk{-1};  // ... a wrong "*hh"
    std::atomic<int> WrongAddressChunk{-1}; // ... another address
    std::atomic<int> ShortChunk{-1};        // ... fewer digits
    std::atomic<bool> SpoilEveryAnswer{false};   // the faults above hit every answer of the chunk
    std::atomic<int> StopAtChunk{-1};       // from this chunk on nothing more is answered
    std::atomic<bool> RefuseConfiguration{false};   // "failed" to the log settings
    // Answers to these sentences (without "*hh") come with a wrong "*hh"
    // this many times first (release, address, acknowledgements).
    QMap<QByteArray, int> BadChecksumAnswers;
    std::atomic<int> ChunkRequests{0};
    std::atomic<int> Erases{0};
    QByteArray Release = "M-core 1.94";

    // The address in use the chip reports (default: the whole image).
    uint32_t AddressInUse;
    // The log settings the chip has taken ("$PMTK182,1,2," format and
    // "$PMTK182,1,3," interval in tenths of a second), and its NMEA output
    // ("default", or "off" once switched off).
    QByteArray Format = "0000001F";
    QByteArray Interval = "10";
    QByteArray Output = "default";

    // The flash as it is now, and what the chip holds by name: "log" (a
    // hash of the used flash, or "empty" after an erase), "format",
    // "interval".
    const QByteArray &flash() const { return m_flash; }
    QMap<QByteArray, QByteArray> holdings() const;
    // The bytes of one chunk, for telling which chunk a request asks for
    // (the program asks in chunks of 2048).
    static constexpr int ChunkBytes = 2048;

    static QString withChecksum(const QString &body);

private:
    void line(const QByteArray &text);

    testkit::InstrumentLine &m_line;
    QByteArray m_flash;
    bool m_chattered = false;
    QList<int> m_answered;
};
