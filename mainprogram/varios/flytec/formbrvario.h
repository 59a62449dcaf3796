#pragma once
// The memo-mode read-out of the Bräuniger IQ and AV variometers. The window
// only listens: once a port is chosen the pilot holds the instrument's Memo
// key, the instrument sends one flight, and the window checks its length,
// shows the flight and hands its barogram over (memodump.h).

#include "mainprogram/devices/devicewindow.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;

class TFormBrV : public TDeviceWindow {
    Q_OBJECT
public:
    TFormBrV();

    void FormShow() override;

    QCheckBox *CheckBox1 = nullptr;     // "Daten prüfen"
    QPlainTextEdit *Memo2 = nullptr;    // the decoded flight
    QLabel *Label3 = nullptr;           // instructions and result

    void CheckBox1Click();

protected:
    void Evaluate() override;
};

void ShowBrVario();
