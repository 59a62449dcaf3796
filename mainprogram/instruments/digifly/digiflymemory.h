#pragma once
// The memory image of a Digifly instrument and its bit-coded flights.
//
// After "z" (last flight) or "y" (all flights) the instrument sends its echo
// byte, a 3-byte pointer and its ring memory; the receive buffer holds
// 129376 bytes. A flight is a plain header (day, month, year - 2000, four
// bytes, format, point count big-endian) followed by points coded in a
// variable number of bits, least significant bit of a byte first; every
// point begins on a byte. In the chain of all flights each flight starts
// with a 3-byte pointer (big-endian, buffer index + 1696) to the next one;
// FFFFFF ends the chain. Reading past the buffer's end continues at the
// start of the decoding + 3 (the ring's beginning).
//
//   const DigiflyImage image = DigiflyImageFromReception(received);
//   const DigiflyDecodeResult r = DecodeDigiflyImage(image.Bytes, allFlights);
//   for (const TFlug &f : r.Flights) ... f.Points[1 .. PointCount]

#include "platform/datetime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

constexpr int DigiflyBufferSize = 129376;
constexpr int DigiflyLastIndex = DigiflyBufferSize - 1;
constexpr int DigiflyPointerBase = 1696;
constexpr int DigiflyMaxFlights = 100;
constexpr int DigiflyPlainStart = 1698;   // one flight of an image without echo

struct TDigiflyPoint {
    double Lat = 0;              // radians; 0 without position
    double Lon = 0;
    rtl::TDateTime Time = 0;     // UTC
    quint8 HasPosition = 0;
    int32_t PressureAlt = 0;     // m
    int32_t Vario = 0;
    int32_t Airspeed = 0;
    int32_t Aux = 0;
    int32_t GroundSpeed = 0;     // km/h; 0 without position
};

struct TFlug {
    int32_t Day = 0, Month = 0, Year = 0;
    int32_t Unused[4] = {0, 0, 0, 0};
    int32_t Format = 0;
    int32_t PointCount = 0;
    int32_t NextRecord = 0;
    std::vector<TDigiflyPoint> Points;   // PointCount + 2 elements, points at 1 .. PointCount
};

// The bit reader over the receive buffer.
class DigiflyBitReader {
public:
    DigiflyBitReader(const QByteArray &buffer, int start);
    bool ReadBit();
    quint8 ReadByte();
    // n single bits, weights 1, 2, 4 ... in reading order.
    int ReadBits(int n);
    void NextByte();        // to the next byte when within one
    void Seek(int index);   // a byte boundary
    int ByteIndex = 0;
    int BitPosition = 0;
    int WrapIndex = 0;
    int FurthestIndex = -1;   // the highest byte index read

private:
    void advance();
    const QByteArray &m_buffer;
};

// The received bytes as the receive buffer holds them: at most 129376
// (further bytes are dropped), the rest zero.
struct DigiflyImage {
    QByteArray Bytes;        // DigiflyBufferSize bytes
    int Received = 0;        // bytes that came
    int Dropped = 0;         // bytes beyond the buffer
    bool ChecksumOk = false; // DigiflyChecksumOk
};
DigiflyImage DigiflyImageFromReception(const QByteArray &received);

// XOR of the bytes 1 .. n - 4 against the byte n - 2 (n the index of the
// last byte received).
bool DigiflyChecksumOk(const DigiflyImage &image);
// Whether the image holds all its flights tell: the decoding reads the one
// flight to its last point, the chain to its end mark, within the bytes the
// checksum covers (or within a ring memory that fills the buffer). The
// instrument marks no end of its image, and a line falling quiet ends a cut
// image as well; the bytes before such a cut match the one-byte checksum
// about once in 256.
bool DigiflyImageHoldsItsFlights(const DigiflyImage &image, bool allFlights);

// The reply to "V" holds "DIGIFLY"; its first line is the device text.
bool IsDigiflyIdentification(const QByteArray &received);
QString DigiflyDeviceText(const QByteArray &received);

struct DigiflyDecodeResult {
    std::vector<TFlug> Flights;
    // Points whose position, altitude or time cannot be a fix on the earth
    // (fixplausibility.h): kept as points without a position, so that they
    // are neither listed nor written.
    int Dropped = 0;
    QStringList Memo;            // "Flug Nr. ...", "EOR gefunden", messages (German; the window translates)
    int FurthestIndex = -1;      // the highest byte index the decoding read
    bool Chain = false;          // the all-flights image
    // A decoding error: the error text and where the reader stood.
    QString Error;
    int ErrorIndex = 0;
    int ErrorBit = 0;
};
// `allFlights` the flag of the last command; `pointLog` (if set) gets the
// "Trackpunkt" line of every point for the raw log, as decoded. Fix times up
// to a day after `nowUtc` can be real.
DigiflyDecodeResult DecodeDigiflyImage(const QByteArray &buffer, bool allFlights, rtl::TDateTime nowUtc,
                                       const std::function<void(const QString &)> &pointLog = {});

// The texts the decoding puts into its memo (untranslated keys).
inline constexpr char DigiflyEorText[] = "EOR gefunden";
inline constexpr char DigiflyChainOutsideText[] = "Verweis auf den nächsten Flug außerhalb des Speichers";
inline constexpr char DigiflyTooManyText[] = "Mehr als 100 Flüge, der Rest wird nicht gelesen";

// The extension digits of a point: VAR ("0012", "-012"), IAS, GSP.
QString DigiflyVarioText(int vario);
QString DigiflyBExtensions(const TDigiflyPoint &point);
