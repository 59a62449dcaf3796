// A Flytec 40xx memory file and an IQ one+ header and dump through the
// directory decoder, the list texts and the ring of samples.
#include "fuzzkit.h"

#include "mainprogram/instruments/flytec/barographmemory.h"

namespace {

void Directory(const QByteArray &header, const QByteArray &memory, int memorySize, const BaroMemoryLayout &layout)
{
    const std::vector<BaroDirectoryEntry> entries = DecodeBaroDirectory(header, layout, memorySize);
    for (size_t k = 0; k < entries.size(); ++k) {
        BaroListItem(int(k) + 1, entries[k]);
        BaroSpeedSensorText(entries[k], layout);
        // The ring of a small image: a full one would take long per input.
        if (memorySize <= 16384)
            RingSamples(memory, memorySize, entries[k]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    const FcmFile f = ReadFcmBytes(bytes);
    Directory(f.Header, f.Missing > 0 ? QByteArray() : f.Memory, f.Info.MemorySize, Flytec40xxLayout());
    const BaroMemoryLayout &iq = IqOneLayout();
    const QByteArray iqMemory = IqOneMemoryFromDump(bytes.mid(iq.HeaderAnswer));
    const std::vector<BaroDirectoryEntry> entries = DecodeBaroDirectory(bytes.left(iq.HeaderSize), iq, IqOneMemorySize);
    for (size_t k = 0; k < entries.size() && k < 4; ++k)
        RingSamples(iqMemory, IqOneMemorySize, entries[k]).Highest();
    return 0;
}
