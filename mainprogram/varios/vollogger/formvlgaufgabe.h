#pragma once
// The VolLogger's declaration window: a flight declaration as IGC C records
// of at most 270 bytes, written into the logger's addresses 240 .. 509 one
// byte per sentence (vollogsetsender.h). The logger puts it into every
// following IGC file until another one is stored.
//
// The window is unfinished and says so: the turnpoint lines are fixed
// sample lines; a ".dms" turnpoint file can be opened and listed but is not
// used yet. The read-out window offers it only with "HiddenFeatures" on.

#include "mainprogram/varios/vollogger/formvollogset.h"
#include "platform/datetime.h"

#include <functional>
#include <vector>

class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

class TFormVLGAufgabe : public TVolLogSetWindow {
    Q_OBJECT
public:
    explicit TFormVLGAufgabe(QWidget *parent = nullptr);
    ~TFormVLGAufgabe() override;

    void FormShow();

    QSpinBox *SpinEditUTC = nullptr;        // "Unterschied Systemzeit zu UTC:"
    QSpinBox *SpinEditTask = nullptr;       // "Tagestask Nr.:"
    QDateEdit *DateTimePicker1 = nullptr;   // "Datum des Fluges:"
    QSpinBox *SpinEditWP = nullptr;         // "Anzahl der Wendepunkte:"
    QLineEdit *EditKommentar = nullptr;     // "optionaler Kommentar:"
    QPushButton *ButtonSend = nullptr;      // "=> VolLogger"
    QPushButton *ButtonOK = nullptr;        // "Beenden"
    QPushButton *ButtonDMS = nullptr;       // "*.dms öffnen"
    QListWidget *ListBox1 = nullptr;        // the lines of the ".dms" file
    QPlainTextEdit *Memo1 = nullptr;        // explanation
    QLabel *LabelBaustelle = nullptr;
    QLabel *Label1 = nullptr;               // answers and messages
    QProgressBar *ProgressBar1 = nullptr;

    // The computer's clock of the declaration (tests set their own).
    std::function<rtl::TDateTime()> Now;

    void ButtonSendClick();
    void SpinEditUTCChange();
    void ButtonDMSClick();

private:
    // The port opened and the declaration's table built; false when the
    // port cannot be opened or the declaration is too long (said in Label1).
    bool buildTable(std::vector<VolLogSetEntry> &table);
};

void ShowVLGAufgabe();
