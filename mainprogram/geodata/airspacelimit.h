#pragma once
// Airspace limits: the "AL" and "AH" texts of an OpenAir file as whole feet.
//
// The airspace check of the main window and the KML export both divide the
// result by 3.2808 for metres and take 0 as the ground.

#include <QString>
#include <cstdint>

// What an unlimited ceiling ("UNL", "UNLIM", "UNLIMITED") reads as: higher
// than anything a glider reaches.
constexpr int32_t AirspaceUnlimitedFeet = 100000;

// The limit in whole feet:
// - "GND", "MSL", "AGL", "SFC" and texts without a rule give 0;
// - "UNL..." gives AirspaceUnlimitedFeet;
// - "<n> [FT|F] [A]MSL", "<n> [FT|F] AGL", "<n> [FT|F] GND" give n;
// - "FL <n>" gives n x 100 (and wins over the others);
// - a bare "<n>" or "<n> FT" gives n (feet above sea level).
// A number part that is not a whole decimal number (as in "1000M MSL")
// raises rtl::EConvertError naming the rejected text.
int32_t AirspaceLimitFeet(const QString &text);
