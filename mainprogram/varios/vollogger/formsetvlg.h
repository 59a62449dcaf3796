#pragma once
// The VolLogger's settings window: pilot name, glider type, glider ID, a
// reserve text, the minimum recording interval, the power-down time and the
// LCD switch, written into the logger one byte per sentence (67 sentences,
// vollogsetsender.h) and kept in the settings section "VolLog".
//
// The window is not translated. It opens its own port at 4800 baud (the
// read-out window has closed its own) and keeps it until it closes.

#include "mainprogram/varios/vollogger/formvollogset.h"

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class TSetVLG : public TVolLogSetWindow {
    Q_OBJECT
public:
    explicit TSetVLG(QWidget *parent = nullptr);
    ~TSetVLG() override;

    // Puts the stored values into the controls; a stored interval or
    // power-down that is no number raises the conversion error.
    void FormShow();

    QLineEdit *EditPilot = nullptr;
    QLineEdit *EditGliderType = nullptr;
    QLineEdit *EditGliderID = nullptr;
    QLineEdit *EditReserve = nullptr;       // hidden: keeps the stored text
    QSpinBox *SpinEditInterval = nullptr;
    QSpinBox *SpinEditPowerDown = nullptr;
    QCheckBox *CheckBoxLCD = nullptr;
    QPushButton *ButtonSend = nullptr;      // "=> &VolLogger"
    QPushButton *ButtonOK = nullptr;
    QLabel *Label11 = nullptr;              // what the logger answered
    QPlainTextEdit *Memo1 = nullptr;

    void ButtonSendClick();
    void EditChange();

private:
    // The values stored, the port opened and the table built; false when
    // the port cannot be opened.
    bool sendOnce();

    std::vector<VolLogSetEntry> m_table;
};

void ShowSetVLG();
