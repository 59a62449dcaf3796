#pragma once
// combine's window: two HGT files, one above the other or side by side, an
// output file, and the merge.

#include <QDialog>
#include <QMainWindow>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class MergeWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MergeWindow(QWidget *parent = nullptr);

    QLineEdit *Text1, *Text2, *Text6;
    QLineEdit *Size1, *Size2, *Tiles1, *Tiles2;
    QLineEdit *Tilelong1, *Tilelong2, *Tilellat1, *Tilellat2;
    QLineEdit *txtLeftLong, *txtTopLat;
    QLabel *SizeOUT, *Command6;
    QCheckBox *Check1, *Check2;
    QPushButton *Command1, *Command2, *ComOUT, *Command7, *Command8;
    QAction *menuFirst, *menuSecond, *menuOutput, *menuExit, *menuAbout;

public slots:
    void Command1Click();
    void Command2Click();
    void ComOUTClick();
    void Command7Click();
    void Command8Click();
    void AboutClick();

private:
    void layoutChanged();
    // A chosen input; false when the dialog was cancelled.
    bool chooseInput(QLineEdit *path, QLineEdit *size, QLineEdit *tiles, QLineEdit *tilesLong, QLineEdit *tilesLat);
    void setStatus(const QString &text, const QColor &background, const QColor &foreground);
};

// The small "About" window.
class MergeAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit MergeAboutBox(QWidget *parent = nullptr);
};
