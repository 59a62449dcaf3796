#pragma once
// The records of the IGC files this program writes itself: the A and date
// lines and the pilot's H lines of the header, the B record of a fix and the
// two closing L lines. Both writers use them: the file built from the fixes
// a device window downloaded (devices/igcfromfixes) and the loaded flight
// saved again (igcwriter); each keeps only what is its own.

#include "platform/datetime.h"

#include <QString>
#include <QStringList>
#include <cstdint>

struct TIgcHeader;

// "4708160N" and "00928120E": degrees, thousandths of minutes (rounded, a
// minute value of 60000 carried into the degrees) and the hemisphere, from
// radians. "N" and "E" above 0, else "S" and "W" (so 0 is "S"); a value that
// is no number is written as 0.
QString FormatIgcLatitude(double Lat);
QString FormatIgcLongitude(double Lon);
// "HHMMSS" of the UTC time of day.
QString FormatIgcTime(rtl::TDateTime Time);

// One fix as a B record holds it.
struct IgcBFix {
    rtl::TDateTime Time = 0;     // UTC date and time
    double Lat = 0;              // radians, north positive
    double Lon = 0;              // radians, east positive
    bool Valid = true;           // validity "A", else "V"
    int32_t PressureAlt = 0;     // whole metres; 0 where none is measured
    int32_t GnssAlt = 0;         // whole metres
    QString Extensions;          // fields of the I record, appended as they stand
};
// "B" + time, latitude, longitude, validity, the two altitudes (five
// characters each, see FormatIgcAltitude) and the extensions.
QString IgcBRecord(const IgcBFix &fix);

// The centimetre form: the minutes to five decimals (the fraction of a
// degree x 6000000, rounded, seven digits), the first five digits in the
// position fields and the last two of latitude and longitude as the LAD and
// LOD extensions (bytes 36 .. 39, before the fix's own extensions).
inline constexpr char IgcLadLodIRecord[] = "I023637LAD3839LOD";
QString IgcBRecordLadLod(const IgcBFix &fix);

// "AXVT" + the application's name: the first line of a file this program
// writes without an instrument's own A record.
QString IgcProgramARecord();
// "HFDTE" + DDMMYY of the date.
QString IgcDateLine(rtl::TDateTime date);
// The pilot's lines of the header: pilot, glider type and ID, competition
// ID, the datum line when asked, class and site.
QStringList IgcPilotHLines(const TIgcHeader &header, bool datumLine);
// The two closing lines: `prefix` + the application's name, then `prefix` +
// weekday, date and time of `now` (local time).
QStringList IgcClosingLines(const QString &prefix, rtl::TDateTime now);
