#pragma once
// Comparison tracks: up to five further IGC tracks that the map draws beside
// the loaded flight ("Datei öffnen (weitere Tracks, nur zur Ansicht)"). They
// take part in no calculation; only the positions of their B records are
// read.
//
// A slot holds at most 8192 points. Each fix beyond that makes room first:
// of the neighbouring pairs (2, 3) ... the closest pair (by CentralAngle, on
// the stored single-precision positions) loses its later point, so a long
// track is thinned where its own fixes lie closest together.
//
// The main window's commands "Track1" ... "Track5" load into the map's slots
// (MapSources::ExtraTracks, drawn red, yellow, brown, navy, yellow-green)
// with ExtraTrackClick; "Track1entfernen" ... empty them (flightcommandwiring.h).

#include "mainprogram/flight/trackreader.h"   // TrText, ReadProgress

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

constexpr int ComparisonTrackSlots = 5;
constexpr int ComparisonTrackCapacity = 8192;

// One slot: positions in radians, single precision, 1 .. Count.
struct ComparisonTrack {
    int Count = 0;   // 0: the slot is empty
    std::vector<float> Lat{0.0f};
    std::vector<float> Lon{0.0f};
};

struct ComparisonTrackRead {
    ComparisonTrack Track;   // the fixes read (up to an error)
    int RecordCount = 0;     // B records met
    bool Ok = true;          // false: a bad B record ended the read
    int LineNumber = 0;      // 1-based line of that record
    QString Line;
    QString ErrorText;
};

// Reads the B records of an IGC file's bytes; `progress` gets 0 .. 100.
// `capacity`: points kept at most (a smaller one than the slot's, at least
// 3, thins short tracks too).
ComparisonTrackRead ReadComparisonTrack(const QByteArray &bytes, const ReadProgress &progress = {},
                                        int capacity = ComparisonTrackCapacity);

// The slot after a read: the fixes read replace it; a file without fixes
// leaves it as it was.
void StoreComparisonTrack(ComparisonTrack &slot, const ComparisonTrackRead &read);

// What the command needs of the main window.
struct ComparisonTrackUi {
    std::function<void()> HideColourLegend;
    // The progress line: text and percentage; hidden again afterwards.
    std::function<void(const QString &text, int percent)> ShowProgress;
    std::function<void()> HideProgress;
    std::function<void()> RedrawMapContent;
};

// "Track <n> laden": asks for the file (the last one of the slot, setting
// "Dateien"/"Filename Track<n>"), reads it into `slot` and redraws the map.
// A file that cannot be read or holds a bad B record is reported; the points
// read before a bad record stay. False when the user cancelled.
bool ExtraTrackClick(int n, ComparisonTrack &slot, const ComparisonTrackUi &ui);

// "Track <n> entfernen": the slot is emptied.
void ExtraTrackRemove(ComparisonTrack &slot);

