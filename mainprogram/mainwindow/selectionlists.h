#pragma once
// The selection lists of the pilot and glider data (settings dialog, pilot
// list, online submission) and the time-zone bias of the competition tasks.
// Built once, on first use; the lists never change during a run.

#include <QStringList>

struct SelectionLists {
    QStringList CountryList;        // "DE Germany / Deutschland" ...
    QStringList GliderBrandList;    // "???", then the makers
    QStringList GliderClassList;    // index 0 "???" in this list and all below
    QStringList CertificationList;
    QStringList FaiClassList;
    QStringList PgCategoryList;     // server categories of paragliders
    QStringList HgCategoryList;     // and of hang gliders
};
const SelectionLists &selectionLists();

// Minutes to add to local summer time for UTC (UTC+2 in summer gives -120);
// the zone's standard and daylight offsets summed, 0 when the zone is unknown.
int TimeZoneBias();
