#pragma once
// The task wizard: four pages (task data, Race database link, task type and
// start mode, turnpoints). OK exports the task to a linked Race database,
// writes the task file and makes the task active; Cancel leaves no task
// active.

#include "mainprogram/competition/raceconnector.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTimeEdit;

// How the wizard reaches the Race database; the main window sets it to the
// library the start-up probe found, tests to a fake.
using RaceConnectorFactory = std::function<std::unique_ptr<RaceConnector>()>;
RaceConnectorFactory &raceConnectorFactory();

// Mode 0 new, 1 open, 3 change; true when the task was confirmed.
bool ShowWettkampf(int mode);

class TFormWettkampf : public QDialog {
public:
    explicit TFormWettkampf(int mode, QWidget *parent = nullptr);

    void FormShow();
    void showPage(int page);
    void bnNextClick();
    void bnVorherClick();
    void bnNameDBClick();
    void ShowTasks();
    void Taskupdate();
    void bnAddWptClick();
    void bnEditWptClick();
    void bnEraseWptClick();
    void BitBtnUpClick();
    void BitBtnDownClick();
    void BitBtnOKClick();
    int page() const { return Page; }
    QString taskFileName() const { return TaskFileName; }

    QStackedWidget *Pages = nullptr;
    QLineEdit *edTaskName = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QSpinBox *SpinEditUTCoffset = nullptr;
    QComboBox *cbMethod = nullptr;
    QLabel *Label10 = nullptr;
    QTimeEdit *DateTimePickerAbbruch = nullptr;
    QRadioButton *rbNoDB = nullptr;
    QRadioButton *rbDB = nullptr;
    QLineEdit *EditNameDB = nullptr;
    QPushButton *bnNameDB = nullptr;
    QComboBox *ComboBoxTask = nullptr;
    QComboBox *ComboBoxTaskTyp = nullptr;
    QRadioButton *rbExit = nullptr;
    QRadioButton *rbEnter = nullptr;
    QLabel *lbTaskInfo = nullptr;
    QTableWidget *StringGridWpt = nullptr;
    QPushButton *bnAddWpt = nullptr;
    QPushButton *bnEditWpt = nullptr;
    QPushButton *bnEraseWpt = nullptr;
    QPushButton *BitBtnUp = nullptr;
    QPushButton *BitBtnDown = nullptr;
    QLabel *Label7 = nullptr;
    QSpinBox *SpinEditKurs = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *lbTaskDist = nullptr;
    QLabel *lbSpeedDist = nullptr;
    QPushButton *bnVorher = nullptr;
    QPushButton *bnNext = nullptr;
    QPushButton *BitBtnOK = nullptr;
    QPushButton *BitBtnCancel = nullptr;
    QProgressBar *ProgressBar1 = nullptr;

private:
    void readTaskFile();
    void applyDatabaseChoice();
    int selectedPoint() const;
    RaceConnector &race();

    int Mode;
    int Page = 1;
    bool FileOpened = false;
    bool FileChosen = false;
    QString TaskFileName;
    std::unique_ptr<RaceConnector> Race;
};
