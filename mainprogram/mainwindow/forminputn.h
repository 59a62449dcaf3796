#pragma once
// The small dialog of the best-N-turnpoints command: how many turnpoints to
// optimise. Remembers the last number in "Experimental"/"nTurnpoints".

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

// The dialog's answer: InputNClosed while it is open or when it was closed
// by the window's close box, 0 after "Cancel", else the chosen number.
constexpr int InputNClosed = -2;
int &InputNResult();

// Shows the dialog modally and returns InputNResult.
int ShowInputN();

class TFormInputN : public QDialog {
public:
    explicit TFormInputN(QWidget *parent = nullptr);

    // Puts the stored number into the spin edit.
    void FormShow();
    void BitBtnOKClick();
    void BitBtnCancelClick();

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QSpinBox *SpinEdit1 = nullptr;
    QPushButton *BitBtnCancel = nullptr;
    QPushButton *BitBtnOK = nullptr;
};
