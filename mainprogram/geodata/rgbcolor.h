/*
 * Builds colour numbers with red in the low byte, green in the second and blue in the third, and
 * names the colours the map uses. For components 0 to 255, RgbColor and ColorOf undo each other.
 */
#pragma once
// Colours as the map and its geodata keep them: one number R + 256 G + 65536 B.

#include <cstdint>

// A forward declaration is enough for ColorOf's return type, so files that include this header do
// not pull in QColor.
class QColor;

// Example: Green = 0 + 256 × 128 + 0 = 32768, and ColorOf(32768) gives red 0, green 128, blue 0.
constexpr int32_t RgbColor(int R, int G, int B) { return R + 256 * G + 65536 * B; }
QColor ColorOf(int32_t Color);

namespace MapColor {
inline constexpr int32_t Black = RgbColor(0, 0, 0);
inline constexpr int32_t White = RgbColor(255, 255, 255);
inline constexpr int32_t Red = RgbColor(255, 0, 0);
inline constexpr int32_t Green = RgbColor(0, 128, 0);
inline constexpr int32_t Lime = RgbColor(0, 255, 0);
inline constexpr int32_t Blue = RgbColor(0, 0, 255);
inline constexpr int32_t Navy = RgbColor(0, 0, 128);
inline constexpr int32_t Maroon = RgbColor(128, 0, 0);
inline constexpr int32_t Yellow = RgbColor(255, 255, 0);
inline constexpr int32_t Aqua = RgbColor(0, 255, 255);
inline constexpr int32_t Fuchsia = RgbColor(255, 0, 255);
inline constexpr int32_t Silver = RgbColor(192, 192, 192);
inline constexpr int32_t Grey = RgbColor(128, 128, 128);
inline constexpr int32_t LightYellow = RgbColor(255, 255, 192);
} // namespace MapColor
