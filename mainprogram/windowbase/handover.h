#pragma once
// The hand-over of a flight a read-out window has written: one call from the
// device side to the main window with the file's name.
//
// The loaded flight's IgcDownloaded and DownloadedIgcFile keep the record of
// the call; the main window learns of the file through its receiver, not by
// looking at them, and opens it once the read-out window has closed.

#include <QString>
#include <functional>

void HandOverDownloadedIgc(const QString &fileName);

// The main window installs its receiver while it exists; an empty one
// removes it.
void setDownloadReceiver(std::function<void(const QString &fileName)> receiver);
