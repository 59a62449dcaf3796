#pragma once
// The loaded flight: the one flight the main program works on.
//
// Parallel per-fix arrays, indexed 1 .. TrackPointCount (element 0 exists but
// is never used), plus the values and lists that belong to the flight. The
// track readers fill it, the editing commands change it, the reset empties it
// and every view, the scoring and the exporters read it.
//
// Whatever removes or moves fixes goes through MoveFix/RemoveFixes, so that
// element i of every per-fix array keeps describing the same fix.

#include "mainprogram/flight/linetexts.h"
#include "platform/datetime.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

constexpr int TrackCapacity = 65000;
constexpr int MaxExtensions = 5;
constexpr int MaxFRecordSats = 12;
// TrackAltLow when no fix has an altitude above 0.
constexpr int TrackAltLowNone = 100000;

struct TLatLon {
    double Lat = 0;   // radians, north positive
    double Lon = 0;   // radians, east positive
};

struct TFRecordEntry {
    rtl::TDateTime Time = 0;
    int32_t SatCount = 0;
    std::array<uint8_t, MaxFRecordSats + 1> Sats{};   // 1 .. SatCount
};

struct LoadedFlight {
    LoadedFlight();

    int TrackPointCount = 0;

    // Per-fix arrays, each of TrackCapacity + 1 elements.
    std::vector<double> TrackLat;
    std::vector<double> TrackLon;
    std::vector<rtl::TDateTime> TrackTime;
    std::vector<int32_t> TrackAlt;
    std::vector<int32_t> TrackGnssAlt;
    std::vector<int32_t> TrackGround;
    std::array<std::vector<int32_t>, MaxExtensions + 1> TrackExt;   // [k][i], k = 1 .. 5
    std::vector<uint8_t> TrackValid;
    std::vector<uint8_t> TrackUsed;
    std::vector<uint8_t> TrackInAirspace;
    std::vector<double> TrackSpeed;
    std::vector<double> TrackVario;
    std::vector<int32_t> TrackColors;
    std::vector<int32_t> TrackColors2;
    std::vector<int32_t> TrackAirspaceColor;
    std::vector<int32_t> TrackAirspaceCeiling;
    std::vector<int32_t> TrackAirspaceFloor;
    std::vector<uint8_t> TrackAirspaceHit;
    // Hike-and-fly marks the user sets on the map: 3 flies from this fix
    // on, 2 walks from it on, 0 no mark.
    std::vector<uint8_t> TrackLegMark;
    // Raw text of fix i: spans of the file's text (IgcTextLines) after an
    // IGC read, of the CSV lines after a CSV read.
    FixTexts BRecordLines;
    // Line number (1-based, in IgcTextLines) of the B record of fix i. Kept
    // per fix so that thinning moves it with the fix and a file with more B
    // records than the capacity cannot run past the array.
    std::vector<int32_t> BRecordLineNumbers;

    // Flight limits and values derived while reading.
    int FlightFirstPoint = 0;
    int FlightLastPoint = 0;
    int AutoStartPoint = 1;
    int TrackAltHigh = 0;
    int TrackAltLow = 0;
    int GroundHigh = 0;
    double SpeedScaleTop = 0;
    double VarioScaleTop = 0;
    double VarioScaleBottom = 0;
    int PressureAltMax = 0;
    bool PressureAltSeen = false;
    int InvalidFixCount = 0;
    int LongGapCount = 0;
    int LargestGapIndex = 0;
    bool LongGapFound = false;
    int MinDistanceKm = 15;
    int BaroViewFirst = 0;
    int BaroViewLast = 0;
    bool BaroReplot = false;
    bool PolarReplot = false;
    int DroppedFixCount = 0;   // fixes dropped at capacity by the last read

    // I-record layout of the loaded IGC file.
    int IExtCount = 0;
    std::array<int, MaxExtensions + 1> IExtStart{};
    std::array<int, MaxExtensions + 1> IExtLength{};
    std::array<QString, MaxExtensions + 1> IExtCode{};
    bool EnlPresent = false;
    int EnlIndex = 0;
    int TdsIndex = 0;
    int TdsDivisor = 0;
    int LadIndex = 0;
    int64_t LadDivisor = 0;
    int LodIndex = 0;
    int64_t LodDivisor = 0;

    // File text and records kept with the flight. The lists are 0-based
    // QStringLists: record k (1-based) is element k - 1.
    QString IgcFileName;
    // The pilot's start number in a competition: the digits that end the
    // track file's name before its extension ("017.igc" gives 17), else 0.
    int TrackPilotNumber = 0;
    int FlightNumber = 0;
    QString FlightTitle;
    // No pilot line: FlightTitle is the flight's date alone, without the
    // pilot field's name that the KML name otherwise drops.
    bool FlightTitleIsDate = false;
    QStringList HeaderLines;    // H, A, D and I records in file order
    QStringList OtherLines;     // L, G, "C00000000" and other records
    TextLines IgcTextLines;     // every line of the file as read (the text list), one buffer
    int BRecordCount = 0;
    std::vector<TLatLon> CRecordPoints;     // 0-based, CRecordCount entries
    std::vector<TFRecordEntry> FRecords;    // 0-based, FRecordCount entries
    int HeaderLineCount() const { return static_cast<int>(HeaderLines.size()); }
    int OtherLineCount() const { return static_cast<int>(OtherLines.size()); }
    int CRecordCount() const { return static_cast<int>(CRecordPoints.size()); }
    int FRecordCount() const { return static_cast<int>(FRecords.size()); }

    // Hand-over and signing state.
    bool IgcDownloaded = false;
    QString DownloadedIgcFile;
    bool SigningAllowed = true;
    QString NoSignReason;

    // Copies every per-fix value of fix `from` onto fix `to`.
    void MoveFix(int from, int to);
    // Removes fixes first .. last (inclusive) and closes the gap; the count
    // goes down by the number removed.
    void RemoveFixes(int first, int last);
    // Removes every fix whose `keep` entry (1-based) is false, keeping order.
    void Compact(const std::vector<uint8_t> &keep);
    // Per-fix values of fix i set to their empty state.
    void ClearFix(int i);
};

// The loaded flight of the program.
LoadedFlight &loadedFlight();

// Empties what a file read fills in: I-record layout, counters, header,
// other and text lines, C and F records, the flight's title, number and file
// name, the gap flag and the automatic start.
void ClearFileRecords(LoadedFlight &lf);

// Empties the loaded flight the way the program reset does: counts 0, lists
// empty, scale values 0, I-record layout cleared. The hand-over and signing
// state and MinDistanceKm are left to their owners.
void ResetLoadedFlight();
