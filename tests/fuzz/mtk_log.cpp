// The MTK log decoder over a sector whose records are the input (the first
// four bytes its log format), and the chunk answer reader over the input as
// a line.
#include "fuzzkit.h"

#include "mainprogram/instruments/mtk/mtklog.h"

#include <cstring>

namespace {

constexpr int SectorMarkOffset = 508;
constexpr int FormatOffset = 2;

// Two sectors of erased flash with their marks, made once: every input
// writes its log format and records into both and is erased again after,
// instead of a new pair of 64 KB sectors for each input.
QByteArray &flash()
{
    static QByteArray f = [] {
        QByteArray made(2 * MtkSectorSize, char(0xFF));
        for (int s = 0; s < 2; ++s)
            made.replace(s * MtkSectorSize + SectorMarkOffset, 4, QByteArray(4, char(0xBB)));
        return made;
    }();
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzBytes(data, size);
    uint32_t address = 0;
    QByteArray chunk;
    MtkParseChunk(input, address, chunk);

    const QByteArray format = input.left(4).leftJustified(4, '\0');
    const QByteArray records = input.mid(4).left(MtkSectorSize - MtkHeaderSize);
    QByteArray &image = flash();
    char *bytes = image.data();
    for (int s = 0; s < 2; ++s) {
        std::memcpy(bytes + s * MtkSectorSize + FormatOffset, format.constData(), 4);
        std::memcpy(bytes + s * MtkSectorSize + MtkHeaderSize, records.constData(), size_t(records.size()));
    }
    // The second sector continues the first one's track numbering.
    const MtkDecodeResult result = MtkDecodeLog(image, rtl::EncodeDate(2030, 1, 1));
    TrackEntries(result.Fixes);
    // The dump line of the first fixes (formatting every one of a full
    // sector would only slow the campaign down).
    for (size_t i = 0; i < result.Fixes.size() && i < 64; ++i)
        MtkDumpLine(result.Fixes[i]);
    for (int s = 0; s < 2; ++s)
        std::memset(bytes + s * MtkSectorSize + MtkHeaderSize, 0xFF, size_t(records.size()));
    return 0;
}
