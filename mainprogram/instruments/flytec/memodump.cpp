/*
 * Decodes the memo dump into a MemoFlight and renders it as text lines. Byte and Word read single
 * bytes and big-endian 16-bit values, and DecodeMemoDump walks the layout from the header through
 * them. MemoExpectedLength lets a caller tell from the length field when a dump is complete.
 * MemoFlightLines uses MemoDecimation to keep about 500 sample lines at most, each built by
 * MemoSampleLine.
 */
#include "mainprogram/instruments/flytec/memodump.h"

namespace {

int Byte(const QByteArray &b, qsizetype i)
{
    // The cast through uint8_t makes bytes 0x80 .. 0xFF give 128 .. 255 instead of negative
    // values.
    return static_cast<uint8_t>(b[i]);
}

int Word(const QByteArray &b, qsizetype i)
{
    // High byte first: 0x06 0xB8 gives 6 * 256 + 184 = 1720.
    return Byte(b, i) * 256 + Byte(b, i + 1);
}

bool HhMm(int value, rtl::TDateTime &time)
{
    // hhmm as a number: 1315 gives 13:15. An impossible hour or minute makes this false.
    return rtl::TryEncodeTime(value / 100, value % 100, 0, 0, time);
}

// 2 + 2 + 2 + 2 + 2 + 2 + 1 + 2 + 2 bytes: day-month, year, two altitudes, climb, flight time,
// scan rate, start, landing.
constexpr int RecordBytes = 17;   // date .. landing time

} // namespace

int MemoExpectedLength(const QByteArray &dump)
{
    // The length field needs bytes 7 and 8. For example, L = 100 gives 107.
    return dump.size() < 9 ? -1 : Word(dump, 7) + 7;
}

MemoDecode DecodeMemoDump(const QByteArray &dump, bool checkLength, MemoFlight &flight)
{
    // The flight starts from defaults. On Broken, the fields decoded before the failure stay set.
    flight = MemoFlight();
    if (checkLength && MemoExpectedLength(dump) != dump.size())
        return MemoDecode::LengthMismatch;
    // Eleven bytes reach up to the serial number.
    if (dump.size() < 11)
        return MemoDecode::Broken;
    flight.FlightNumber = Byte(dump, 6);
    flight.SerialNumber = Word(dump, 9);
    qsizetype i = 11;
    // The pilot name ends at the first byte outside 32 .. 128, or at the end of the dump.
    while (i < dump.size() && Byte(dump, i) >= 32 && Byte(dump, i) <= 128)
        flight.Pilot += QChar(Byte(dump, i++));
    while (i < dump.size() && Byte(dump, i) == 0xFF)
        ++i;
    if (i + RecordBytes > dump.size())
        return MemoDecode::Broken;
    const int dayMonth = Word(dump, i);
    const int year = Word(dump, i + 2);
    // Altitudes are signed, the highest ones too: a flight at a coastal site
    // under high pressure may stay below the sea.
    flight.MaxAltitude1 = static_cast<int16_t>(Word(dump, i + 4));
    flight.MaxAltitude2 = static_cast<int16_t>(Word(dump, i + 6));
    flight.MaxClimb10 = static_cast<int16_t>(Word(dump, i + 8));
    const int flightTime = Word(dump, i + 10);
    flight.ScanRate = Byte(dump, i + 12);
    const int start = Word(dump, i + 13);
    const int landing = Word(dump, i + 15);
    // dayMonth holds day*100+month, so 2407 gives day 24 and month 7. The scan rate must lie in 1
    // .. 59 seconds.
    if (!rtl::TryEncodeDate(year, dayMonth % 100, dayMonth / 100, flight.Date) || flight.ScanRate <= 0
        || flight.ScanRate >= 60 || !HhMm(flightTime, flight.FlightTime) || !HhMm(start, flight.StartTime)
        || !HhMm(landing, flight.LandingTime))
        return MemoDecode::Broken;
    i += RecordBytes;
    const qsizetype rest = dump.size() - i;
    // Whatever follows the record is cut into 3-byte samples, leaving a remainder of 0, 1 or 2
    // bytes.
    const qsizetype count = rest / 3;
    for (qsizetype k = 0; k < count; ++k, i += 3) {
        flight.Altitude.push_back(static_cast<int16_t>(Word(dump, i)));
        flight.Speed.push_back(static_cast<uint8_t>(Byte(dump, i + 2)));
    }
    // The landing site's two bytes follow the last whole sample; a dump that
    // ends on a sample (or one byte after it) has none.
    if (rest - count * 3 >= 2) {
        flight.HasLandingSite = true;
        flight.LandingSiteAltitude = static_cast<int16_t>(Word(dump, dump.size() - 2));
    }
    return MemoDecode::Ok;
}

int MemoDecimation(int count)
{
    int n = 1;
    // For example, count 1200 gives n = 3, because 1200/2 = 600 is still above 500 and 1200/3 =
    // 400 is not. A count of 500 or less, including 0, gives 1.
    while (count / n > 500)
        ++n;
    return n;
}

QString MemoSampleLine(int i, rtl::TDateTime time, int altitude, int speed)
{
    // The index is right-aligned in three columns, the altitude in four and the speed in three.
    return QStringLiteral("%1: ").arg(i, 3) + rtl::TimeToStr(time) + QLatin1Char(' ')
           + QStringLiteral("%1m  %2km/h").arg(altitude, 4).arg(speed, 3);
}

QStringList MemoFlightLines(const MemoFlight &f, const MemoWords &w)
{
    QStringList lines;
    lines << w.Flugnummer + QStringLiteral(": ") + QString::number(f.FlightNumber);
    lines << w.BarografSNr + QStringLiteral(": ") + QString::number(f.SerialNumber);
    lines << w.Pilot + QStringLiteral(": ") + f.Pilot;
    lines << w.Datum + QStringLiteral(": ") + rtl::DateToStr(f.Date);
    lines << w.MaxHoehe + QStringLiteral("1: ") + QString::number(f.MaxAltitude1) + QStringLiteral(" m  ")
                 + w.MaxHoehe + QStringLiteral("2: ") + QString::number(f.MaxAltitude2) + QStringLiteral(" m");
    // The climb is stored times ten: 35 shows as 3.5.
    lines << w.MaxVario + QStringLiteral(":  ") + QString::number(f.MaxClimb10 / 10.0) + QStringLiteral(" m/sec");
    lines << w.Flugzeit + QStringLiteral(":  ") + rtl::TimeToStr(f.FlightTime);
    lines << w.ScanRate + QStringLiteral(":  ") + QString::number(f.ScanRate) + QStringLiteral(" sec");
    lines << w.Startzeit + QStringLiteral(": ") + rtl::TimeToStr(f.StartTime);
    lines << w.Landezeit + QStringLiteral(": ") + rtl::TimeToStr(f.LandingTime);
    const int count = static_cast<int>(f.Altitude.size());
    const int n = MemoDecimation(count);
    for (int i = 1; i <= count; ++i)
        if ((i - 1) % n == 0 || i == count)
            lines << MemoSampleLine(i, f.Start() + (i - 1) * f.IntervalDays(), f.Altitude[i - 1], f.Speed[i - 1]);
    if (f.HasLandingSite)
        lines << w.Landeplatzhoehe + QStringLiteral(": ") + QString::number(f.LandingSiteAltitude) + QStringLiteral(" m");
    return lines;
}
