#pragma once
// What the GPS-logger windows with a baud-rate choice and a whole-log
// download share (NAVIN/SkyTraq, MTK, Wintec): the baud-rate choice kept in
// the window's section, the question before erasing the logger, and the
// report of a written file.

#include "mainprogram/devices/igcfromfixes.h"

#include <QString>
#include <vector>

class QComboBox;
class ComDevicePort;
class TDeviceWindow;

// The choice of the rates `rates` (in the list's order), stored as the
// item index under "Baudrate" in `section`.
class BaudChoice {
public:
    BaudChoice(QComboBox *combo, ComDevicePort *link, std::vector<int> rates, QString section, int defaultIndex);
    // After a successful port test: the stored choice, applied.
    void Restore();
    // The chosen rate on the port when it differs, the choice stored.
    void Apply();

private:
    QComboBox *m_combo;
    ComDevicePort *m_link;
    std::vector<int> m_rates;
    QString m_section;
    int m_default;
};

// "Sollen alle Trackdaten im GPS wirklich gelöscht werden?" with OK and
// Cancel; true for OK.
bool ConfirmTrackErase(const TDeviceWindow &window);
// A written file: "IGC-Datei geschrieben mit G-Record" and the file name in
// the memo, the text in panel 2.
void ReportWrittenIgc(TDeviceWindow &window, const IgcFromFixesResult &result);
