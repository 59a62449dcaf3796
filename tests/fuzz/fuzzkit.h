#pragma once
// What every fuzz target shares: the input as bytes and as lines of text.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// Fixes the track readers keep at most while fuzzing.
constexpr int FuzzTrackCapacity = 100;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

inline QByteArray FuzzBytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}
