#pragma once
// The VolLogger's settings window: pilot name, glider type, glider ID, a
// reserve text, the minimum recording interval, the power-down time and the
// LCD switch, written into the logger one byte per sentence (67 sentences,
// vollogsetsender.h) and kept in the settings section "VolLog".
//
// The window is not translated. It opens its own port at 4800 baud (the
// read-out window has closed its own) and keeps it until it closes.

#include <QDialog>

class DevicePort;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class SerialLink;
class VolLogSetSender;

class TSetVLG : public QDialog {
    Q_OBJECT
public:
    explicit TSetVLG(QWidget *parent = nullptr);
    ~TSetVLG() override;

    // Puts the stored values into the controls; a stored interval or
    // power-down that is no number raises the conversion error.
    void FormShow();
    void FormClose();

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
    SerialLink *VaComm2 = nullptr;
    VolLogSetSender *Sender = nullptr;

    void ButtonSendClick();
    void EditChange();

protected:
    void done(int result) override;

private:
    DevicePort *m_port = nullptr;
    bool m_closed = false;
};

void ShowSetVLG();
