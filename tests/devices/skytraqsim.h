#pragma once
// A SkyTraq Venus chip on the instrument's side of a line (an in-memory port
// or a pseudo-terminal), written from the chip's message tables: it acknowledges every well-framed command
// (83 id, or 84 id for a command it does not know) and answers the queries
// (02 -> 80, 17 -> 94, 77 -> D0, 76 -> F0). It applies what it is told: 19
// erases the log, 18 sets the logging interval and switch, 05 00 05 00 its
// rate.
//
// Its answers are marked (InstrumentLine::sendAnswer) without their CR LF,
// named by the command's payload in hex: "ack 02 01", "reply 02 01"; the log
// read's sectors "log sector 1" ... and the trailer's checksum byte "log
// checksum" (the trailer's other bytes are read by nobody).

#include <QByteArray>
#include <QMap>
#include <functional>
#include <vector>

namespace testkit {
class InstrumentLine;
}

class SkytraqSim {
public:
    // On the instrument's side of a line (an in-memory port or a
    // pseudo-terminal).
    explicit SkytraqSim(testkit::InstrumentLine &line);
    ~SkytraqSim();
    SkytraqSim(const SkytraqSim &) = delete;
    SkytraqSim &operator=(const SkytraqSim &) = delete;

    // Switches for faults.
    bool Silent = false;             // answers nothing
    bool WrongReplyChecksum = false; // answers (not acknowledgements) carry a bad checksum
    int SpoilReplies = 0;            // the first n answers come with their last payload byte changed
    bool NmeaChatter = false;        // an NMEA sentence comes before every acknowledgement
    int DelayMs = 5;
    int ShortSector = 0;             // this sector (from 1) comes 100 bytes short
    bool WrongLogChecksum = false;   // the trailer's checksum byte is off
    int StopAfterSectors = -1;       // >= 0: the log stops after this many sectors
    int SectorSpacingMs = 40;        // the sectors follow each other this far apart
    // The line's rate the chip talks at; 0: any. Bytes at another rate are
    // garbage to it, so it answers nothing. 05 00 05 00 moves it to 115200.
    int Baud = 0;
    int SectorsSent = 0;
    int LineBaud = 0;                // the line's rate when the last bytes came

    // The log flash; a read beyond it gives erased bytes (FF).
    QByteArray Flash;

    // Log status the chip reports.
    quint32 WriteAddress = 0x6000;
    int SectorsLeft = 250;
    int TotalSectors = 255;
    quint32 MinLogTime = 5;
    bool Logging = true;
    QByteArray Id = "NAVIN";

    // Payloads of the commands that came, in order.
    std::vector<QByteArray> Commands;

    // What it holds and applied: "log" (MD5 of the flash, "empty" after an
    // erase), "log interval", "logging" and, where it talks at one rate
    // only, "baud".
    QMap<QByteArray, QByteArray> holdings() const;
    // Its version reply (80) as the chip's text: "SkyTraq Kernel Version:
    // 1.4.20 Version: 1.8.27 Revision: 2012-3-17".
    static QByteArray versionText();

    static QByteArray frame(const QByteArray &payload, bool goodChecksum = true);
    // The 94 reply (34 bytes, little-endian fields).
    static QByteArray logStatusReply(quint32 address, int left, int total, quint32 minTime, bool logging);

private:
    void arrived(const QByteArray &bytes);
    void answer(const QByteArray &payload);
    void apply(const QByteArray &payload);
    // A message to the program, marked as `what` but for its CR LF.
    void sendFrame(const QByteArray &what, const QByteArray &frame, int delayMs);

    testkit::InstrumentLine &m_line;
    QByteArray m_in;
};

// Log entries written the way the chip stores them.
namespace skytraqsim {

inline void putU16(QByteArray &b, int v) { b.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF)); }

inline void putCoordinate(QByteArray &b, int32_t v)
{
    const auto u = uint32_t(v);
    b.append(char(u >> 8)).append(char(u)).append(char(u >> 24)).append(char(u >> 16));
}

inline QByteArray fullFix(int week, int timeOfWeek, int32_t x, int32_t y, int32_t z, int speed = 0)
{
    QByteArray b;
    putU16(b, 2 << 13 | speed);
    putU16(b, (week & 0x3FF) | (timeOfWeek & 0xF) << 12);
    b.append(char((timeOfWeek >> 12) & 0xFF)).append(char((timeOfWeek >> 4) & 0xFF));
    putCoordinate(b, x);
    putCoordinate(b, y);
    putCoordinate(b, z);
    return b;
}

inline int stepCode(int metres) { return metres >= 0 ? metres : 511 - metres; }

inline QByteArray compactFix(int dt, int dx, int dy, int dz, int speed = 0)
{
    const int sx = stepCode(dx), sy = stepCode(dy), sz = stepCode(dz);
    QByteArray b;
    putU16(b, 4 << 13 | speed);
    putU16(b, dt);
    putU16(b, sx << 6 | (sy & 0x3F));
    putU16(b, (sy >> 6) << 12 | sz);
    return b;
}

inline QByteArray erased(int bytes) { return QByteArray(bytes, char(0xFF)); }

// The chip's earth-centred coordinates on the WGS84 ellipsoid, whole
// metres, and a point's latitude, longitude (degrees) and height above
// the ellipsoid (metres), for building a log from a table and reading it
// back.
struct Ecef {
    int32_t X, Y, Z;
};
struct Geodetic {
    double LatDeg, LonDeg, Height;
};
Ecef EcefOf(const Geodetic &g);
// By fixed-point iteration of the latitude; the height is measured along
// the normal, so that it holds beside the poles too.
Geodetic GeodeticOf(const Ecef &c);

} // namespace skytraqsim
