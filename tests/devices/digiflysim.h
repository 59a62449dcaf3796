#pragma once
// A Digifly instrument for the tests: its bit-coded flights written with a
// bit writer of its own (least significant bit first, every point on a
// byte), memory images of one flight ("z") or of the chain ("y"), and
// (DigiflySim) the instrument on a line (an in-memory port or a
// pseudo-terminal) answering "V", "z" and "y".
//
// The answers it marks (InstrumentLine::sendAnswer): the identification's
// first line ("V"), an image's echo and checked bytes ("z", "y") and its
// checksum byte ("z checksum", "y checksum"); the identification's further
// lines and the image's other tail bytes are read by nobody.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <optional>

namespace testkit {
class InstrumentLine;
}

namespace digiflysim {

// A chain pointer is the receive-buffer index of what it points at + 1696.
constexpr int PointerBase = 1696;

class BitWriter {
public:
    void bit(bool on);
    void bits(int value, int n);   // weights 1, 2, 4 ... in writing order
    void byte(quint8 value) { bits(value, 8); }
    void align();                  // to the next byte boundary
    int bitPosition() const { return m_bit; }
    QByteArray bytes;

private:
    int m_bit = 0;
};

// One point as the instrument codes it: absolute values where given, else
// the change (a negative change sets the sign flag).
struct Point {
    std::optional<int> Altitude;   // 0 .. 65535
    int AltitudeChange = 0;        // -7 .. 7
    std::optional<int> Vario;
    int VarioChange = 0;           // -15 .. 15
    std::optional<int> Airspeed;
    int AirspeedChange = 0;
    std::optional<int> Seconds;    // of the day; format 3 only
    int SecondsStep = 1;           // 0 .. 7
    bool Position = false;         // format 3: the extended group
    std::optional<int> GroundSpeed;
    int GroundSpeedChange = 0;
    std::optional<float> Lat;      // radians
    int LatSteps = 0;              // 1e-7 rad, -127 .. 127
    std::optional<float> Lon;
    int LonSteps = 0;
};
void WritePoint(BitWriter &w, const Point &p, int format);

// Header (day, month, year - 2000, four bytes, format, count) and points.
QByteArray Flight(int day, int month, int year, const QList<Point> &points, int format = 3);
// A typical flight: `count` points one second apart from 10:00:00 with a
// position, climbing by 1 m a point.
QList<Point> SimpleTrack(int count, float lat = 0.8f, float lon = 0.1f, int alt = 1000);

// "z" + the flight from index 1; the checksum byte set.
QByteArray LastFlightImage(const QByteArray &flight);
// "y" + pointer + the flights chained from index 4, ended by FFFFFF.
QByteArray ChainImage(const QList<QByteArray> &flights);
// Sets byte n - 2 to the XOR of bytes 1 .. n - 4 (n the last index).
void SetChecksum(QByteArray &image);
// The bytes after the checked ones: n - 3 .. n.
constexpr int TailBytes = 4;

} // namespace digiflysim

class DigiflySim {
public:
    DigiflySim(testkit::InstrumentLine &line, QByteArray identification, QByteArray lastImage, QByteArray allImage);
    ~DigiflySim();
    DigiflySim(const DigiflySim &) = delete;
    DigiflySim &operator=(const DigiflySim &) = delete;

    bool Silent = false;
    // Only this many bytes of an image go out (then nothing): a pulled cable.
    int CutAfter = -1;
    // The answer stops after this many bytes for PauseMs, then goes on.
    int PauseAfter = -1;
    int PauseMs = 0;
    int DelayMs = 20;
    int Requests = 0;

    // What it holds: the identification and its two images (MD5), by name.
    QMap<QByteArray, QByteArray> holdings() const;

private:
    struct Piece {
        QByteArray What;   // empty: read by nobody
        QByteArray Bytes;
    };
    QList<Piece> reply(char command) const;
    void send(QList<Piece> pieces);

    testkit::InstrumentLine &m_line;
    QByteArray m_id, m_last, m_all;
};
