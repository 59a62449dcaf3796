#pragma once
// The memo-mode dump of the Bräuniger IQ and AV variometers: the record of
// one flight and its barogram, which the instrument sends by itself when
// the pilot holds its Memo key.
//
//   offset 6      flight number
//   offset 7, 8   L, the bytes that follow offset 6 (the dump is L + 7 bytes)
//   offset 9, 10  serial number
//   offset 11     pilot name (characters 32 .. 128), then 0xFF padding
//   then          day*100+month, year, highest altitudes 1 and 2, climb*10,
//                 flight time hhmm, scan rate (1 byte), start hhmm, landing hhmm
//   then          3 bytes a sample: altitude (high byte first), airspeed km/h
//   last 2 bytes  landing-site altitude
// 16-bit values are high byte first.

#include "platform/datetime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct MemoFlight {
    int FlightNumber = 0;
    int SerialNumber = 0;
    QString Pilot;
    rtl::TDateTime Date = 0;
    int MaxAltitude1 = 0;
    int MaxAltitude2 = 0;
    int MaxClimb10 = 0;           // m/s × 10
    rtl::TDateTime FlightTime = 0;
    int ScanRate = 0;             // seconds between samples
    rtl::TDateTime StartTime = 0; // time of day
    rtl::TDateTime LandingTime = 0;
    std::vector<int16_t> Altitude;
    std::vector<uint8_t> Speed;
    bool HasLandingSite = false;
    int LandingSiteAltitude = 0;

    rtl::TDateTime Start() const { return Date + StartTime; }
    double IntervalDays() const { return ScanRate / 86400.0; }
};

// L + 7, or -1 while fewer than 9 bytes tell no length.
int MemoExpectedLength(const QByteArray &dump);

enum class MemoDecode {
    Ok,
    LengthMismatch,   // the length field disagrees (only when checked)
    Broken,           // the record ends early, or a date, time or scan rate is impossible
};
// Decodes within the bytes given; with `checkLength` a dump whose length is
// not L + 7 is refused.
MemoDecode DecodeMemoDump(const QByteArray &dump, bool checkLength, MemoFlight &flight);

// The smallest n from 1 on for which count div n is at most 500.
int MemoDecimation(int count);

// The translated labels of the flight summary.
struct MemoWords {
    QString Flugnummer = QStringLiteral("Flugnummer");
    QString BarografSNr = QStringLiteral("Barograf SNr");
    QString Pilot = QStringLiteral("Pilot");
    QString Datum = QStringLiteral("Datum");
    QString MaxHoehe = QStringLiteral("MaxHöhe");
    QString MaxVario = QStringLiteral("MaxVario");
    QString Flugzeit = QStringLiteral("Flugzeit");
    QString ScanRate = QStringLiteral("ScanRate");
    QString Startzeit = QStringLiteral("Startzeit");
    QString Landezeit = QStringLiteral("Landezeit");
    QString Landeplatzhoehe = QStringLiteral("Landeplatzhöhe");
};
// The summary, every n-th sample and the last, and the landing-site line.
QStringList MemoFlightLines(const MemoFlight &flight, const MemoWords &words);
// One sample line: "  7: 09:15:12 1234m   45km/h".
QString MemoSampleLine(int i, rtl::TDateTime time, int altitude, int speed);
