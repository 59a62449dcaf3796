#pragma once
// The read-out window of Wintec loggers ("Wintec 201/202").
//
// The download logs in with "@AL", asks for the model and the four memory
// addresses, then reads the log in 4096-byte blocks ("@AL,05,03," +
// address), each followed by its "@AL,CS," checksum line (and, from a
// WBT201, "@AL,05,03" once it is ready for the next request). The block's
// bytes are taken before the reception splits lines; what follows them is
// text again. The records become tracks to tick and a signed IGC file.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/wintec/wintecmemory.h"

#include <vector>

class QListWidget;
class QSpinBox;

class TFormWintec : public TDeviceWindow {
    Q_OBJECT
public:
    TFormWintec();
    ~TFormWintec() override;

    void FormShow() override;

    QPushButton *bnDownload = nullptr;
    QPushButton *bnConfig = nullptr;
    QPushButton *bnErase = nullptr;
    QSpinBox *SpinEditSec = nullptr;
    QListWidget *CheckListBoxTrack = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *ButtonFertig = nullptr;

    void bnDownloadClick();
    void bnConfigClick();
    void bnEraseClick();
    void CheckListBoxTrackClickCheck();
    void ButtonFertigClick();

    // ---- State
    QString Model;
    QString SecondText;
    WintecLogPlan Plan;
    QByteArray Data;
    int BlockNumber = 0;
    bool BlockMode = false;
    bool AllBlocksRead = false;
    bool Evaluated = false;
    std::vector<TWintecFix> Fixes;
    std::vector<TrackEntry> Entries;

protected:
    void RxLine(const QString &line) override;
    void TakeBlockBytes(QByteArray &buffer) override;

private:
    bool number(const QString &line, int &value);
    void startReading();
    void requestBlock();
    void blockChecksum(const QString &line);
    void stop(const QString &message);
    bool isWbt201() const;
    void Auswerten();

    int m_position = 0;
    QString m_blockChecksum;
    bool m_stopped = false;
};

void ShowWintec();
