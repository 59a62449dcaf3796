#include "mainprogram/devices/igcheaderask.h"

// The header dialog of the flight library; until it is part of the tree the
// writers ask through SetIgcHeaderAsk only.
#if __has_include("mainprogram/flight/formigckonfig.h")
#include "mainprogram/flight/formigckonfig.h"
#define VTX_IGC_HEADER_DIALOG 1
#endif

namespace {

std::function<std::optional<IgcHeaderValues>()> &installedAsk()
{
    static std::function<std::optional<IgcHeaderValues>()> ask;
    return ask;
}

} // namespace

std::optional<IgcHeaderValues> AskIgcHeaderForSignedFile()
{
    if (installedAsk())
        return installedAsk()();
#ifdef VTX_IGC_HEADER_DIALOG
    // The program signs this file itself: every header field is asked, even
    // when the last window saved an instrument's own signed file.
    igcKonfig().IgcApprovedRecorder = false;
    const std::optional<TIgcHeader> h = ShowIgcKonfig();
    if (!h)
        return std::nullopt;
    IgcHeaderValues v;
    v.IgcPilot = h->IgcPilot;
    v.IgcGliderType = h->IgcGliderType;
    v.IgcGliderId = h->IgcGliderId;
    v.IgcCompetitionId = h->IgcCompetitionId;
    v.IgcClass = h->IgcClass;
    v.IgcSite = h->IgcSite;
    v.IgcCompId = h->IgcCompId;
    v.IgcPath = h->IgcPath;
    return v;
#else
    return std::nullopt;
#endif
}

void SetIgcHeaderAsk(std::function<std::optional<IgcHeaderValues>()> ask)
{
    installedAsk() = std::move(ask);
}
