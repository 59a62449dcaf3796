#pragma once
// The result box of the G-record checks: the check's text and a verdict line,
// green for a valid file, red for an invalid one. A window of its own (with
// its own task-bar entry), modal, placed over the main window.

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

inline constexpr char MyMessageValidText[] = "Diese IGC-Datei ist gültig für den DHV-XC";
inline constexpr char MyMessageInvalidText[] = "Ungültige IGC-Datei, OLC-Datei speichern blockiert";
// From this many lines on the text gets a vertical scroll bar.
inline constexpr int MyMessageScrollLines = 11;

class TFormMyMessage : public QDialog {
    Q_OBJECT
public:
    explicit TFormMyMessage(QWidget *parent = nullptr);

    // Caption, the text line by line and the verdict line.
    void FormShow(const QString &text, bool valid);

    QPlainTextEdit *Memo1;
    QLabel *Label1;
    QPushButton *BitBtn1;
};

// Shows the box modally with the text and the verdict and returns when it
// is closed.
void ShowMyMessage(const QString &text, bool valid);
