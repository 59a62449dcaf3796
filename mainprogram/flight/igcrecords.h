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
#include <functional>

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

// A fix as the writer of a downloaded flight takes it.
struct TIgcFix : IgcBFix {
    bool Selected = true;        // written; an unselected fix is left out
    QStringList LinesBefore;     // lines written before its B record (F records)
};

// The adapter for the fix types of the loggers, which share the field names
// Lat, Lon (radians), Time (UTC), PressureAlt and GnssAlt.
template <class Fix>
TIgcFix IgcFixFrom(const Fix &fix)
{
    TIgcFix f;
    f.Lat = fix.Lat;
    f.Lon = fix.Lon;
    f.Time = fix.Time;
    f.PressureAlt = fix.PressureAlt;
    f.GnssAlt = fix.GnssAlt;
    return f;
}

// What a downloaded flight's file has of its own beside the program's
// common records (the writer of the device windows takes it).
struct IgcFileLayout {
    QString ARecord;                 // the whole first line, "AXVT ..."
    QStringList DeviceHLines;        // after HFDTE: firmware, hardware, datum ...
    // Device H lines that take values of the confirmed header (the pilot's
    // name), made once the dialog is answered; written after DeviceHLines.
    std::function<QStringList(const TIgcHeader &)> HeaderHLines;
    // "HODTM100GPSDATUM: WGS-84" between the competition-ID and class lines.
    bool HoDatumLine = true;
    QString IRecord;                 // empty: none
    // "LXVT n Trackpoints removed by user" where unselected fixes lie between
    // selected ones.
    bool ReportDroppedFixes = false;
    // Centimetre resolution: the LAD/LOD I record (before IRecord) and the
    // B records in that form (igcrecords.h).
    bool LadLod = false;
    // The LAD/LOD fields after the fix's extensions instead, named by the
    // window's own I record (no I record of their own).
    bool LadLodAfterExtensions = false;
    // Device lines right after the pilot line, and after the site line.
    QStringList LinesAfterPilot;
    QStringList LinesAfterSite;
    // Of the two closing L lines (the dropped-fixes line keeps "LXVT ").
    QString ClosingPrefix = QStringLiteral("LXVT ");
};

// "B" + time, latitude, longitude, validity, the two altitudes (five
// characters each, see FormatIgcAltitude) and the extensions.
QString IgcBRecord(const IgcBFix &fix);

// The centimetre form: the minutes to five decimals (the fraction of a
// degree x 6000000, rounded, seven digits), the first five digits in the
// position fields and the last two of latitude and longitude as the LAD and
// LOD extensions (bytes 36 .. 39, before the fix's own extensions).
inline constexpr char IgcLadLodIRecord[] = "I023637LAD3839LOD";
// With `afterExtensions` the two fields follow the fix's extensions.
QString IgcBRecordLadLod(const IgcBFix &fix, bool afterExtensions = false);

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
// The same with a day name of the caller's own list.
QStringList IgcClosingLines(const QString &prefix, rtl::TDateTime now, const QString &dayName);
