#pragma once
// The memo-mode read-out of the Bräuniger IQ and AV variometers. The window
// only listens: once a port is chosen the pilot holds the instrument's Memo
// key, the instrument sends one flight, and the window takes it in through
// its driver (flytecdriver.h), checks its length, shows the flight and hands
// its barogram over (memodump.h) into the hand-over its show routine gave it.

#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/instruments/flytec/flytecdriver.h"

#include <memory>

struct BaroHandOver;
class QCheckBox;
class QLabel;
class QPlainTextEdit;

class TFormBrV : public TDeviceWindow {
    Q_OBJECT
public:
    explicit TFormBrV(BaroHandOver &handOver);
    ~TFormBrV() override;

    void FormShow() override;

    QCheckBox *CheckBox1 = nullptr;     // "Daten prüfen"
    QPlainTextEdit *Memo2 = nullptr;    // the decoded flight
    QLabel *Label3 = nullptr;           // instructions and result

    void CheckBox1Click();
    // The instrument has begun to send: the dump is taken in until the line
    // is quiet, then the port closes and the dump is shown.
    void DumpArrives();

    FlytecDriver &driver() { return *m_driver; }

private:
    void evaluate(const QByteArray &dump);

    BaroHandOver &m_handOver;
    std::unique_ptr<FlytecDriver> m_driver;
    qint64 m_receivedBefore = 0;   // RxByteCount before this dump
};

void ShowBrVario();
