// A TopNavigator / XC-Trainer transfer through the header and record
// decoder, and the texts the window makes of it.
#include "fuzzkit.h"

#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/instruments/aircotec/topnavprotocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TopNavTransfer t = DecodeTopNavTransfer(FuzzBytes(data, size));
    TopNavModelText(t.Header);
    for (const TopNavReport &r : t.Reports)
        TopNavProblemText(r.Problem);
    std::vector<TDownloadedFix> fixes = t.Fixes;
    for (size_t i = 0; i < fixes.size() && i < 64; ++i)
        DownloadedFixEntryText(DownloadedFixWindow::TopNav, fixes, static_cast<int>(i));
    return 0;
}
