#pragma once
// The checks and values computed on the loaded flight after a read: value
// ranges, ground speeds, the mean fix interval, the gap search, the status
// lines and menu states of the main window, the halving of the fixes and the
// fix that belongs to a line of the IGC text list.
//
// Everything here works on the flight alone; the texts and menu states come
// back as data, which the main window applies (labels by object name, menu
// entries by object name, German texts translated when shown).

#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/trackreader.h"

#include <QString>
#include <vector>

constexpr double CountedGapSeconds = 60.1;       // a gap above this counts
constexpr double ReportedGapSeconds = 900.0;     // a gap above this is reported
constexpr double HalvingMaxIntervalSeconds = 10.1;
constexpr int MeanIntervalWholeTrack = 60;       // up to this many fixes the whole track counts
constexpr int MeanIntervalEndsLeftOut = 20;      // fixes left out at each end of a longer track
constexpr int RangeEdgeFixes = 5;                // ranges use fixes 5 .. N-5
constexpr double SparseGapShare = 0.1;

// Ground speed of every fix in km/h, to the next valid fix; a fix that is
// not valid keeps the speed of the fix before it; the first and last fix 0.
void SpeedBerechnen(LoadedFlight &lf);
// Mean time between fixes in seconds (the 20 fixes at each end left out
// above 60 fixes); 0 below 2 fixes.
double mdr(const LoadedFlight &lf);
// A difference of two track times (days) in seconds, taken to the
// millisecond: track times are whole seconds or milliseconds, so a gap of
// exactly 60.1 s compares as 60.1 s whatever the rounding of the day numbers.
double GapSeconds(double days);
// The gap search over 1-based arrays: the gaps after fixes from .. to, each
// counted only between two used fixes.
struct GapScan {
    double Largest = 0;      // days
    int LargestIndex = 0;    // the fix before the first largest gap; 0 when none
    int LongCount = 0;       // gaps above CountedGapSeconds
};
GapScan ScanGaps(const uint8_t *used, const rtl::TDateTime *time, int from, int to);
// The largest gap in days between neighbouring used fixes of the flight
// proper (from the later of AutoStartPoint and FlightFirstPoint); sets
// LongGapCount (gaps above 60.1 s) and LargestGapIndex (the fix before the
// first largest gap).
double TimeGap(LoadedFlight &lf);
// TrackAltHigh, TrackAltLow, GroundHigh, SpeedScaleTop, VarioScaleTop and
// VarioScaleBottom over the fixes 5 .. N-5 (start values only below 10 fixes).
void ComputeTrackRanges(LoadedFlight &lf);

enum class LabelColor { Unchanged, FormColor, Red };

struct LabelUpdate {
    bool Changed = false;     // false: the label keeps what it shows
    TrText Text;
    LabelColor Color = LabelColor::Unchanged;
    bool MakeVisible = false;
};

struct MenuUpdate {
    QString Name;             // object name of the menu entry
    bool Value = false;
};

struct AfterReadView {
    LabelUpdate Label1, Label2, Label3, Label4;
    std::vector<MenuUpdate> Enabled;   // apply in order
    std::vector<MenuUpdate> Visible;
    // Luftraeume1 enabled when airspaces are loaded, Wegpunkte1 when
    // waypoints are loaded (the main window knows its layers).
    bool EnableLayerMenus = false;
    // ListBox1 becomes visible when ZeigeIGCFile1 carries its check mark.
    bool ShowTextListIfChecked = true;
    double MeanInterval = 0;   // s
    double LargestGap = 0;     // days
};

// The track-check step after a read: ranges, status lines, mean interval,
// barogram view, gap check, menu states and ground speeds, in that order.
// Empties DownloadedIgcFile when the flight has fixes.
AfterReadView RunTrackChecks(LoadedFlight &lf, const TrackReadResult &read);

struct HalvingView {
    LabelUpdate Label1, Label3;
    std::vector<MenuUpdate> Enabled;
};

// "Anzahl Trackpunkte halbieren": keeps fix 1, 3, 5 ... and the last two,
// and every fix that one of `keepIndices` names (the optimiser's result
// indices) or that the flight limits name; those indices then name the same
// fixes at their new places. Every per-fix array moves together. Computes
// the ground speeds again; the caller redraws the map.
HalvingView HalveTrackPoints(LoadedFlight &lf, const std::vector<int *> &keepIndices);

// The validation program the loaded file asks for: "VALI-" + characters 2 .. 4
// of the first header line (the A record's maker code) + ".EXE", with
// "VALI-FLY.EXE" read as "VALI-BRA.EXE" and "VALI-XCM.EXE" as
// "VALI-XSY.EXE"; "VALI-.EXE" when the file has no header line.
QString ExpectedValidationProgram(const LoadedFlight &lf);

struct ValidationView {
    TrText OlcSaveCaption;      // caption of OLCFilespeichernunter1
    bool ShowMessage = false;   // the file is not valid and validity is demanded
    TrText Message;
};

// The end of the validation step after a read: with the file not valid and
// ForceVali set, the save entry says it is blocked and a message box lists
// the possible reasons (the missing-program line only when the file names
// a maker); otherwise the entry keeps its normal caption.
ValidationView AfterValidation(const LoadedFlight &lf, bool valiValid, bool forceVali);

// The fix whose B record stands on line `lineIndex` (0-based item of the IGC
// text list), 0 when that line is no B record. A B record that gave no fix
// (thinned out or not convertible) marks the next fix, or the last.
int FixOfTextLine(const LoadedFlight &lf, int lineIndex);
