#pragma once
// The window "Speicher-Info": the memory figures of the program's process.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TFormMemory : public QDialog {
    Q_OBJECT
public:
    explicit TFormMemory(QWidget *parent = nullptr);

    // Caption, translation and the figures (FormShow).
    void FillFigures();
    void Memo1DblClick();

    QPlainTextEdit *Memo1;
    QPushButton *BitBtn1;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

void ShowMemory();
