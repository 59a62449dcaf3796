#pragma once
// The read-out window of Wintec loggers ("Wintec 201/202").
//
// The driver (wintecdriver.h) logs in, asks for the model and the memory
// addresses and reads the log block by block; the window shows what it
// reports, decodes the records into tracks to tick and writes the ticked
// tracks as a signed IGC file. It also sets the recording interval and
// erases the logger.

#include "mainprogram/devices/loggerwindow.h"
#include "mainprogram/instruments/wintec/wintecdriver.h"
#include "mainprogram/instruments/wintec/wintecmemory.h"

#include <memory>
#include <optional>
#include <vector>

class TFormWintec : public TLoggerWindow {
    Q_OBJECT
public:
    TFormWintec();
    ~TFormWintec() override;

    // The track list's save button ("IGC Datei speichern").
    QPushButton *ButtonFertig = nullptr;

    void bnDownloadClick();
    void bnConfigClick();
    void bnEraseClick();
    void ButtonFertigClick();

    // ---- State
    QString Model;
    QString SecondText;
    std::vector<TWintecFix> Fixes;

private:
    void Auswerten(const WintecDownload &log);

    std::unique_ptr<WintecDriver> m_driver;
};

// `lastReadOut`: kept from one showing to the next.
void ShowWintec(ReadOutRecord &lastReadOut);
