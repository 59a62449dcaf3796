#pragma once
// The waypoint edit dialog and its hidden C-record import. The dialog works
// on the competition state's EditWpt: the caller fills it and chooses the
// notation (EditWptNotation; negative also shows the import button), runs
// ShowEditWPT and reads EditWpt back.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// True when the dialog closed with OK.
bool ShowEditWPT();
// The import dialog; returns the competition state's ImportedCRecord: the
// confirmed line, empty after Cancel, unchanged when closed otherwise.
QString ShowImport();

class TFormEditWpt : public QDialog {
public:
    explicit TFormEditWpt(QWidget *parent = nullptr);

    void FormShow();
    void BitBtnOKClick();
    void bnInfoClick();
    void bnImportClick();
    // 1 decimal minutes, 2 minutes, seconds and tenths.
    void showNotation(int notation);

    QLineEdit *EditName = nullptr;
    QLineEdit *EditBeschreibung = nullptr;
    QLineEdit *EditAlt = nullptr;
    QComboBox *ComboBoxLat = nullptr;
    QComboBox *ComboBoxLon = nullptr;
    QSpinBox *SpinEditGLat = nullptr;
    QSpinBox *SpinEditGLon = nullptr;
    QSpinBox *SpinEditMLat = nullptr;
    QSpinBox *SpinEditMLon = nullptr;
    QSpinBox *SpinEditSLat = nullptr;
    QSpinBox *SpinEditSLon = nullptr;
    QSpinBox *SpinEditDSLat = nullptr;
    QSpinBox *SpinEditDSLon = nullptr;
    QLabel *Label9 = nullptr;    // seconds sign, latitude
    QLabel *Label12 = nullptr;   // seconds sign, longitude
    QLabel *Label13 = nullptr;   // decimal point of the seconds, latitude
    QLabel *Label14 = nullptr;   // and longitude
    QLineEdit *EditMLat = nullptr;
    QLineEdit *EditMLon = nullptr;
    QPushButton *bnImport = nullptr;
    QPushButton *bnInfo = nullptr;
    QPushButton *BitBtnOK = nullptr;
    QPushButton *BitBtnCancel = nullptr;

private:
    void changed();
    void nameEdited(const QString &text);

    bool Filling = false;
    // The name as it stood before the last keystroke: typing stops at six
    // characters, a longer existing name stays whole.
    QString LastName;
};

class TFormImport : public QDialog {
public:
    explicit TFormImport(QWidget *parent = nullptr);

    QLineEdit *EditCRecord = nullptr;
    QPushButton *BitBtnOK = nullptr;
    QPushButton *BitBtnCancel = nullptr;
    bool CancelPressed = false;
};
