// The MTK log decoder over a sector whose records are the input (the first
// four bytes its log format), and the chunk answer reader over the input as
// a line.
#include "fuzzkit.h"

#include "mainprogram/instruments/mtk/mtklog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzBytes(data, size);
    uint32_t address = 0;
    QByteArray chunk;
    MtkParseChunk(input, address, chunk);

    QByteArray sector(MtkHeaderSize, char(0xFF));
    sector.replace(2, 4, input.left(4).leftJustified(4, '\0'));
    sector.replace(508, 4, QByteArray(4, char(0xBB)));
    sector += input.mid(4).left(MtkSectorSize - MtkHeaderSize);
    sector.append(QByteArray(MtkSectorSize - sector.size(), char(0xFF)));
    // The second sector continues the first one's track numbering.
    const MtkDecodeResult result = MtkDecodeLog(sector + sector);
    TrackEntries(result.Fixes);
    // The dump line of the first fixes (formatting every one of a full
    // sector would only slow the campaign down).
    for (size_t i = 0; i < result.Fixes.size() && i < 64; ++i)
        MtkDumpLine(result.Fixes[i]);
    return 0;
}
