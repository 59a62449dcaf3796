#pragma once
// Loaded flights for the view tests: an IGC file read as the open command
// reads it, synthetic tracks, and a reset of every view's state.

#include <QString>
#include <functional>

struct SyntheticFix {
    double latDeg = 47;
    double lonDeg = 11;
    double seconds = 0;   // after 12:00 UTC on 2023-07-01
    int alt = 1000;
    int gnssAlt = 1000;
    int ground = 500;
    bool valid = true;
};

// Empties the loaded flight and the state of every flight view.
void ResetViews();

// Reads an IGC file into the loaded flight and runs the track checks; false
// when it gives no fix.
bool LoadIgcForTest(const QString &path);

// Fills the loaded flight with n fixes made by `fix`(i), i = 1 .. n, and
// derives speeds, scale values and the barogram view as after reading.
void LoadSyntheticFlight(int n, const std::function<SyntheticFix(int)> &fix);

// Speeds, altitude range, scale tops and view range after the arrays are
// filled (TrackPointCount set).
void DeriveAfterRead();

// A 1 Hz flight in circles of `period` seconds, clockwise when `clockwise`.
void LoadCirclingFlight(int n, double period, bool clockwise);
