#pragma once
// The barogram hand-over: what a variometer window that reads a barograph
// memory (Bräuniger IQ/AV, IQ one+ / Flytec 6010, Flytec 40xx) leaves for
// the main window, which lays it over the loaded track.
//
// The program keeps one hand-over, baroHandOver(): it outlives every window
// (the main window lays it over later tracks, its barogram-file command
// fills it too). A window never reaches for it: its show routine hands the
// window the hand-over to fill.
//
// Rules every variometer window and its show routine keep:
// - The show routine calls BeginBaroHandOver first, so that BaroInterval > 0
//   after the window has closed means: this window handed a barogram over.
//   The main window keeps the barogram it applied earlier when a window hands
//   none over.
// - A window that hands a barogram over fills BaroAltitude and BaroSpeed from
//   index 1, BaroSampleCount, BaroSpeedSensor, BaroStartTime,
//   BaroSerialNumber, BaroDeviceName where it knows the model, and
//   BaroInterval (> 0) last.
// - Sample i (1-based) lies at BaroStartTime + (i - 1) * BaroInterval.

#include "platform/datetime.h"

#include <QString>
#include <cstdint>
#include <vector>

constexpr int BaroCapacity = 22000;

struct BaroHandOver {
    BaroHandOver();

    std::vector<int16_t> BaroAltitude;   // 1 .. BaroCapacity, pressure altitude in m
    std::vector<uint8_t> BaroSpeed;      // 1 .. BaroCapacity, airspeed in km/h
    QString BaroSpeedSensor;             // "IAS" or "SUP"
    rtl::TDateTime BaroStartTime = 0;    // on the barogram's own clock
    double BaroInterval = 0;             // days between samples; > 0 while a barogram is held
    int BaroSampleCount = 0;
    int BaroSerialNumber = 0;
    QString BaroDeviceName;              // model text of the sensor header line
};

// The program's hand-over.
BaroHandOver &baroHandOver();

// Samples 1 .. n and BaroSampleCount from a window's own buffer (0-based);
// the arrays grow for a flight longer than BaroCapacity. Without speeds
// BaroSpeed stays as it was.
void SetBaroSamples(BaroHandOver &h, const std::vector<int16_t> &altitudes, const std::vector<uint8_t> *speeds);

// Called by every variometer show routine before its window shows.
void BeginBaroHandOver();

// The header line of the pressure sensor for a barogram just applied:
// "HFPRSPRESSUREALTSENSOR: " + model + " S/N " + serial number (the model
// of the Bräuniger IQ series is "Bräuniger IQ-Serie,", the others give
// BaroDeviceName).
QString PressureSensorHeaderLine(const QString &modelText, int serialNumber);
