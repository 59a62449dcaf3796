#include "mainprogram/devices/igcheaderask.h"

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
    return std::nullopt;
}

void SetIgcHeaderAsk(std::function<std::optional<IgcHeaderValues>()> ask)
{
    installedAsk() = std::move(ask);
}
