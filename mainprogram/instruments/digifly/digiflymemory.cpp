/*
 * Turns what a Digifly sent into a memory image and decodes its flights. DigiflyImageFromReception
 * fixes the image at DigiflyBufferSize bytes and checks its XOR checksum; DigiflyBitReader reads
 * it bit by bit, lowest bit first, wrapping after DigiflyLastIndex. DecodeDigiflyImage reads one
 * flight, or after a "y" echo follows 3-byte pointers from record to record; each point holds
 * absolute values or deltas from the one before. DigiflyImageHoldsItsFlights runs the decoder and
 * compares the furthest byte it touched with how much was received.
 */
#include "mainprogram/instruments/digifly/digiflymemory.h"

#include "mainprogram/instruments/fixplausibility.h"
#include "mainprogram/instruments/ieee.h"
#include "mainprogram/instruments/xorchecksum.h"
#include "mainprogram/flight/formatters.h"
#include "platform/rtl.h"

#include <cmath>

// Past DigiflyLastIndex reading goes on at start + 3, the byte after a 3-byte pointer at start, or
// at 0 when that lies outside the image.
DigiflyBitReader::DigiflyBitReader(const QByteArray &buffer, int start)
    : ByteIndex(start)
    , WrapIndex(start + 3)
    , m_buffer(buffer)
{
}

void DigiflyBitReader::advance()
{
    BitPosition = 0;
    ++ByteIndex;
    if (ByteIndex > DigiflyLastIndex)
        ByteIndex = WrapIndex <= DigiflyLastIndex ? WrapIndex : 0;
}

bool DigiflyBitReader::ReadBit()
{
    FurthestIndex = qMax(FurthestIndex, ByteIndex);
    // A byte outside the buffer reads as 0, but FurthestIndex still records that it was reached.
    const quint8 byte = ByteIndex >= 0 && ByteIndex < m_buffer.size() ? quint8(m_buffer[ByteIndex]) : 0;
    const bool bit = (byte >> BitPosition) & 1;
    if (++BitPosition == 8)
        advance();
    return bit;
}

quint8 DigiflyBitReader::ReadByte()
{
    return quint8(ReadBits(8));
}

// The i-th bit read becomes bit i of the value: the bits 1, 0, 1 give 5.
int DigiflyBitReader::ReadBits(int n)
{
    int value = 0;
    for (int i = 0; i < n; ++i)
        if (ReadBit())
            value |= 1 << i;
    return value;
}

// Nothing moves when the reader already stands at the start of a byte.
void DigiflyBitReader::NextByte()
{
    if (BitPosition != 0)
        advance();
}

void DigiflyBitReader::Seek(int index)
{
    ByteIndex = index;
    BitPosition = 0;
}

DigiflyImage DigiflyImageFromReception(const QByteArray &received)
{
    DigiflyImage image;
    // Received counts what came, up to the image size; the rest counts as Dropped and a short
    // reception is padded with zeros.
    image.Received = int(qMin<qsizetype>(received.size(), DigiflyBufferSize));
    image.Dropped = int(received.size() - image.Received);
    image.Bytes = received.left(DigiflyBufferSize);
    image.Bytes.append(QByteArray(DigiflyBufferSize - image.Bytes.size(), '\0'));
    image.ChecksumOk = DigiflyChecksumOk(image);
    return image;
}

bool DigiflyChecksumOk(const DigiflyImage &image)
{
    // Too short to cover a byte is no image.
    const int n = image.Received - 1;
    if (n - 4 < 1)
        return false;
    // n is the index of the last byte received. With 10 received, n is 9: bytes 1 to 5 are XORed
    // and compared with byte 7. Fewer than 6 bytes fail.
    return XorChecksum(QByteArrayView(image.Bytes).sliced(1, n - 4)) == quint8(image.Bytes[n - 2]);
}

namespace {

// The tail after the checked bytes: n - 3 .. n, the checksum at n - 2.
constexpr int TailBytes = 4;

} // namespace

bool DigiflyImageHoldsItsFlights(const DigiflyImage &image, bool allFlights)
{
    // Which fixes are plausible does not matter here.
    constexpr rtl::TDateTime AnyTime = 0;
    // A decode error or a chain that leaves the image means the image does not hold its flights.
    const DigiflyDecodeResult r = DecodeDigiflyImage(image.Bytes, allFlights, AnyTime);
    if (!r.Error.isEmpty() || r.Memo.contains(QString::fromUtf8(DigiflyChainOutsideText)))
        return false;
    if (image.Received >= DigiflyBufferSize)
        return true;
    // Short of a full buffer, the decoder must stay clear of the 4 tail bytes: with 100 received,
    // FurthestIndex must be below 96.
    return r.FurthestIndex < image.Received - TailBytes;
}

bool IsDigiflyIdentification(const QByteArray &received)
{
    return received.contains("DIGIFLY");
}

QString DigiflyDeviceText(const QByteArray &received)
{
    const qsizetype end = received.indexOf("\r\n");
    return QString::fromLatin1(end < 0 ? received : received.left(end));
}

namespace {

int Pointer(DigiflyBitReader &r)
{
    const int a = r.ReadByte();
    const int b = r.ReadByte();
    const int c = r.ReadByte();
    // Highest byte first: 0x01, 0x02, 0x03 give 0x010203.
    return (a << 16) | (b << 8) | c;
}

constexpr int EndOfRecords = 0xFFFFFF;

bool InsideImage(int index)
{
    return index >= 0 && index <= DigiflyLastIndex;
}

// The running values of one flight.
struct Running {
    int32_t alt = 0, vario = 0, airspeed = 0, aux = 0, groundSpeed = 0;
    int64_t seconds = 0;
    float lat = 0, lon = 0;
};

float FloatFromBytes(DigiflyBitReader &r)
{
    quint32 raw = 0;
    // Lowest byte first; the 32 bits go to BytesToSingle.
    for (int i = 0; i < 4; ++i)
        raw |= quint32(r.ReadByte()) << (8 * i);
    return float(BytesToSingle(raw));
}

int Signed(int value, bool negative)
{
    return negative ? -value : value;
}

void ReadPoint(DigiflyBitReader &r, const TFlug &flight, rtl::TDateTime date, Running &v, TDigiflyPoint &p)
{
    // A point starts on a byte boundary. Flags f1 to f4 choose absolute values for alt, vario,
    // airspeed and aux; f5 to f8 make their deltas negative.
    r.NextByte();
    bool f[9];
    for (int i = 1; i <= 8; ++i)
        f[i] = r.ReadBit();
    bool t = false, x = false;
    bool e[9] = {};
    // Format 3 adds t (absolute time) and x (a position with its own flags e) to each point.
    if (flight.Format == 3) {
        t = r.ReadBit();
        x = r.ReadBit();
        if (x)
            for (int i = 1; i <= 8; ++i)
                e[i] = r.ReadBit();
    }
    p.HasPosition = x ? 1 : 0;
    if (f[1]) {
        const int lo = r.ReadByte();
        v.alt = lo | (r.ReadByte() << 8);
    } else {
        // A 3-bit delta: alt 500, bits giving 5 and f5 set, makes 495.
        v.alt += Signed(r.ReadBits(3), f[5]);
    }
    v.vario = f[2] ? r.ReadByte() : v.vario + Signed(r.ReadBits(4), f[6]);
    v.airspeed = f[3] ? r.ReadByte() : v.airspeed + Signed(r.ReadBits(3), f[7]);
    // An absolute aux is 6 bits, not a whole byte.
    v.aux = f[4] ? r.ReadBits(6) : v.aux + Signed(r.ReadBits(2), f[8]);
    if (t) {
        const int lo = r.ReadByte();
        // Absolute seconds take 16 bits, low byte first, and a 17th bit worth 65536; otherwise
        // they grow by 0 to 7.
        v.seconds = lo | (r.ReadByte() << 8);
        if (r.ReadBit())
            v.seconds += 65536;
    } else {
        v.seconds += r.ReadBits(3);
    }
    if (x) {
        v.groundSpeed = e[2] ? r.ReadByte() : v.groundSpeed + Signed(r.ReadBits(3), e[5]);
        // The coordinates run in single precision: every step is rounded
        // to a 32-bit float.
        if (e[3])
            v.lat = FloatFromBytes(r);
        else
            v.lat = float(double(v.lat) + Signed(r.ReadBits(7), e[6]) / 10000000.0);
        if (e[4])
            v.lon = FloatFromBytes(r);
        else
            v.lon = float(double(v.lon) + Signed(r.ReadBits(7), e[7]) / 10000000.0);
        p.Lat = v.lat;
        p.Lon = v.lon;
        p.GroundSpeed = v.groundSpeed;
    }
    p.PressureAlt = v.alt;
    p.Vario = v.vario;
    p.Airspeed = v.airspeed;
    p.Aux = v.aux;
    // The seconds count from the flight's date: 3600 s give the date plus 1/24 day.
    p.Time = date + double(v.seconds) / rtl::SecsPerDay;
}

} // namespace

DigiflyDecodeResult DecodeDigiflyImage(const QByteArray &buffer, bool allFlights, rtl::TDateTime nowUtc,
                                       const std::function<void(const QString &)> &pointLog)
{
    DigiflyDecodeResult result;
    const char echo = buffer.isEmpty() ? '\0' : buffer[0];
    // Only a "y" echo makes a chain; allFlights without it starts at byte 1 but reads one flight.
    result.Chain = echo == 'y';
    const int start = (echo == 'z' || echo == 'y' || allFlights) ? 1 : DigiflyPlainStart;
    DigiflyBitReader r(buffer, start);

    int next = start;
    if (result.Chain) {
        const int first = Pointer(r);
        // An end marker as the first pointer means no flights: the memo says so and decoding
        // stops.
        if (first == EndOfRecords) {
            result.Memo << QString::fromUtf8(DigiflyEorText);
            result.FurthestIndex = r.FurthestIndex;
            return result;
        }
        // A pointer minus DigiflyPointerBase is an index into the image.
        next = first - DigiflyPointerBase;
    }
    for (int k = 1;; ++k) {
        if (result.Chain) {
            // A damaged chain cannot loop for ever: the flight count is bounded and each record
            // must start inside the image.
            if (k > DigiflyMaxFlights) {
                result.Memo << QString::fromUtf8(DigiflyTooManyText);
                break;
            }
            if (!InsideImage(next)) {
                result.Memo << QString::fromUtf8(DigiflyChainOutsideText);
                break;
            }
        }
        r.Seek(next);
        TFlug flight;
        if (result.Chain) {
            const int pointer = Pointer(r);
            if (pointer == EndOfRecords) {
                result.Memo << QString::fromUtf8(DigiflyEorText);
                break;
            }
            flight.NextRecord = pointer - DigiflyPointerBase;
        }
        flight.Day = r.ReadByte();
        flight.Month = r.ReadByte();
        flight.Year = 2000 + r.ReadByte();
        for (int32_t &u : flight.Unused)
            u = r.ReadByte();
        flight.Format = r.ReadByte();
        const int hi = r.ReadByte();
        flight.PointCount = (hi << 8) | r.ReadByte();
        rtl::TDateTime date = 0;
        // An invalid date stops decoding, and the error keeps where the reader stood.
        if (!rtl::TryEncodeDate(flight.Year, flight.Month, flight.Day, date)) {
            result.Error = QStringLiteral("EConvertError:  Invalid date %1-%2-%3").arg(flight.Year).arg(flight.Month).arg(flight.Day);
            result.ErrorIndex = r.ByteIndex;
            result.ErrorBit = r.BitPosition;
            break;
        }
        // Points are used from index 1 to PointCount.
        flight.Points.resize(size_t(flight.PointCount) + 2);
        // The running values start at zero for each flight, so the deltas of one flight never
        // build on another's.
        Running v;
        for (int p = 1; p <= flight.PointCount; ++p) {
            TDigiflyPoint &point = flight.Points[size_t(p)];
            ReadPoint(r, flight, date, v, point);
            if (pointLog)
                pointLog(QStringLiteral("Trackpunkt ") + QString::number(p) + QStringLiteral(": ")
                         + rtl::DateTimeToStr(point.Time) + QStringLiteral(" UTC  ") + FormatDegMin(point.Lat)
                         + QLatin1Char(' ') + FormatDegMin(point.Lon) + QStringLiteral("  ")
                         + QString::number(point.PressureAlt) + QStringLiteral("m  ")
                         + QString::number(point.GroundSpeed) + QStringLiteral("km/h  "));
            // An implausible position is counted and cleared; the point keeps its time and other
            // values.
            if (point.HasPosition
                && !IsPlausibleFixRadians(point.Lat, point.Lon, point.PressureAlt, point.Time, nowUtc)) {
                ++result.Dropped;
                point.HasPosition = 0;
                point.Lat = point.Lon = 0;
                point.GroundSpeed = 0;
            }
        }
        // A flight without points shows its date as both first and last time.
        const rtl::TDateTime firstTime = flight.PointCount > 0 ? flight.Points[1].Time : date;
        const rtl::TDateTime lastTime = flight.PointCount > 0 ? flight.Points[size_t(flight.PointCount)].Time : date;
        result.Memo << QStringLiteral("Flug Nr. %1: ").arg(k) + rtl::DateTimeToStr(firstTime) + QStringLiteral(" - ")
                           + rtl::TimeToStr(lastTime) + QStringLiteral(" %1 Trackpunkte").arg(flight.PointCount);
        next = flight.NextRecord;
        result.Flights.push_back(std::move(flight));
        // Without a chain the loop ends after one flight, whatever NextRecord holds.
        if (!result.Chain)
            break;
    }
    result.FurthestIndex = r.FurthestIndex;
    return result;
}

QString DigiflyVarioText(int vario)
{
    // A negative value gets one digit place less, leaving room for its sign.
    return rtl::FormatFloat(vario >= 0 ? QStringLiteral("0000") : QStringLiteral("000"), vario);
}

QString DigiflyBExtensions(const TDigiflyPoint &point)
{
    // The B record extension: vario, airspeed and ground speed, each at a fixed width.
    return DigiflyVarioText(point.Vario) + rtl::FormatFloat(QStringLiteral("000"), point.Airspeed)
           + rtl::FormatFloat(QStringLiteral("000"), point.GroundSpeed);
}
