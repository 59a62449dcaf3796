#pragma once
// Barogram files: the PC-Graph barogram (".cmp", Bräuniger) read into a
// barogram the clock can lay over the track.
//
// A ".cmp" file is text: one line per sample, each beginning with the
// altitude in whole metres and a blank (the rest of the line is ignored);
// the first line without a blank ends the samples. One line later follow
// day, month, year, hour and minute of the first sample, one number per line
// (empty lines before a number are passed over, only a line's leading number
// counts), then nine lines and the interval between samples in whole
// seconds.
//
// The file is read whole before anything is taken from it: a file with an
// error gives a message and no barogram.

#include "mainprogram/flight/baroclock.h"
#include "mainprogram/flight/trackreader.h"   // TrText

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

struct PcGraphBarogram {
    std::vector<int16_t> Altitude{0};   // 1 .. SampleCount; element 0 unused
    int SampleCount = 0;
    rtl::TDateTime StartTime = 0;       // seconds 0
    double Interval = 0;                // days
    // Samples in the file beyond BaroSampleCapacity, read and left out.
    int SamplesLeftOut = 0;

    BarogramView View() const;
};

struct BarogramFileResult {
    bool Ok = false;
    PcGraphBarogram Barogram;   // complete when Ok, else empty
    int LineNumber = 0;         // 1-based line of the error; 0 when none
    TrText Message;             // why the file was refused
};

// Extension test of the barogram-file command: ".CMP" and ".FCM" in any
// letter case.
bool IsPcGraphFile(const QString &fileName);
bool IsFlychartFile(const QString &fileName);

BarogramFileResult ReadPcGraphBarogram(const QByteArray &bytes);
