#pragma once
// The GPX and CSV track readers.
//
// GPX: the track points of the first "trkseg" of the first "trk" of the
// document (element names compared as written). Each point gives latitude
// and longitude (attributes), altitude ("ele", rounded half up), time ("time"
// read by character position: seconds, fractions and zone are not read)
// and, from the first element inside "extensions", up to five named integer
// channels. An error ends the read with a "GPX Parser Error" message.
//
// CSV: lines beginning with "T" or "N" are fixes: ignored field, latitude,
// longitude (decimal degrees), month, day, year, hour, minute, second,
// altitude; every other line is passed over. A latitude or longitude that
// does not convert, or an impossible date or time, ends the read.
//
// Both keep at most the capacity of fixes, as the IGC reader does, and mark
// every fix valid and used.

#include "mainprogram/flight/trackreader.h"

void ReadGpx(const QString &fileName, const QByteArray &bytes, LoadedFlight &lf, const TrackReadOptions &options,
             TrackReadResult &result);
void ReadCsv(const QString &fileName, const QByteArray &bytes, LoadedFlight &lf, const TrackReadOptions &options,
             TrackReadResult &result);
