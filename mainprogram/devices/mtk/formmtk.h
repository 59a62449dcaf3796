#pragma once
// The read-out window of MTK GPS loggers ("QStarz BT-Q1000X, i-Blue747").
//
// The download asks for the firmware release and the log address in use,
// then reads the used sectors chunk by chunk ("$PMTK182,7,..."), each answer
// 2048 bytes as hex text; the answers drive the next request. The decoded
// fixes are offered as tracks (trackchoice.h) and written as a signed IGC
// file, with the satellites in use (F records and a SIU field) when the log
// holds them.

#include "mainprogram/devices/loggerwindow.h"
#include "mainprogram/instruments/mtk/mtkdriver.h"
#include "mainprogram/instruments/mtk/mtklog.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;

// The writer's fixes of the chosen MTK fixes: an F record (time and the
// numbers in use) before a fix whose satellites differ from the last F
// record, and the count in use as a two-digit extension when `satellites`.
std::vector<TIgcFix> MtkIgcFixes(const std::vector<TMtkFix> &fixes, const std::function<bool(const TMtkFix &)> &chosen,
                                 bool satellites);

class TFormMTK : public TLoggerWindow {
    Q_OBJECT
public:
    TFormMTK();
    ~TFormMTK() override;

    QCheckBox *cbSat = nullptr;

    void bnDownloadClick();
    void bnConfigClick();
    void bnEraseClick();
    void bnFertigClick();

    // ---- State
    int SectorCount = 0;
    QByteArray RawLog;
    QString FirmwareRelease;
    std::vector<TMtkFix> Fixes;

protected:
    // The logger's NMEA output back on before the port closes.
    void SayGoodbye() override;

private:
    void Auswerten();

    std::unique_ptr<MtkDriver> m_driver;
};

// `lastReadOut`: kept from one showing to the next.
void ShowMTK(ReadOutRecord &lastReadOut);
