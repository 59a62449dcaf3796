#pragma once
// The task point dialog: a waypoint of the list becomes a task point with
// its kind, times, start gates, radius and shape. The entries are checked
// after every change; OK is enabled only when they are consistent.

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

enum CompWptModes { CompWptAdd = 0, CompWptEdit = 1 };

// Shows the dialog modally; true when a point was added or changed. In the
// edit mode TaskPointEdit must name a point of the task, else nothing shows.
bool ShowCompWpt(int mode);

class TFormCompWpt : public QDialog {
public:
    explicit TFormCompWpt(int mode, QWidget *parent = nullptr);

    void FormShow();
    void ComboBoxWptChange();
    void CheckIt();
    void BitBtnOKClick();
    int checkedKind() const;

    QComboBox *ComboBoxWpt = nullptr;
    QLabel *lbLat = nullptr;
    QLabel *lbLon = nullptr;
    QLabel *lbAlt = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QRadioButton *RadioButton3 = nullptr;
    QRadioButton *RadioButton4 = nullptr;
    QTimeEdit *DateTimePickerOpen = nullptr;
    QTimeEdit *DateTimePickerClose = nullptr;
    QLabel *LabelInterval = nullptr;
    QLabel *LabelMin = nullptr;
    QSpinBox *SpinEdit3 = nullptr;
    QLabel *LabelGates = nullptr;
    QSpinBox *SpinEdit4 = nullptr;
    QSpinBox *SpinEdit1 = nullptr;
    QSpinBox *SpinEdit2 = nullptr;
    QRadioButton *rbKreis = nullptr;
    QRadioButton *rbLinie = nullptr;
    QLabel *lbToDo = nullptr;
    QPushButton *BitBtnOK = nullptr;
    QPushButton *BitBtncancel = nullptr;

private:
    int Mode;
    int CompWptIndex = 0;
    QButtonGroup *Kinds = nullptr;
};
