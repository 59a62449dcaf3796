/*
 * Records a downloaded flight file on the loaded flight, then passes its name to whichever
 * receiver the main window has installed.
 */
#include "mainprogram/windowbase/handover.h"

#include "mainprogram/flight/loadedflight.h"

namespace {

std::function<void(const QString &)> &receiver()
{
    static std::function<void(const QString &)> r;
    return r;
}

} // namespace

void HandOverDownloadedIgc(const QString &fileName)
{
    LoadedFlight &flight = loadedFlight();
    flight.DownloadedIgcFile = fileName;
    flight.IgcDownloaded = true;
    // Without a receiver, only the flight's record changes.
    if (receiver())
        receiver()(fileName);
}

void setDownloadReceiver(std::function<void(const QString &)> r)
{
    receiver() = std::move(r);
}
