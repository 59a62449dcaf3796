#pragma once
// The About box: program title, credits of the signing code, the version of
// the competition-database connector and of the operating system, the terms
// of use and the product's web address.

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

struct AboutBoxState {
    // File version of the connector library; the main window sets it at
    // start-up, "V ?.?" until then.
    QString ConnectorVersion = QStringLiteral("V ?.?");
};
AboutBoxState &aboutBoxState();

// Where the user finds news and updates.
inline constexpr char ProductWebAddress[] = "https://volantrix.example.org";

// "Debian GNU/Linux 12 (bookworm) (linux 6.1.0)".
QString OperatingSystemText();

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);

    // Captions and versions (FormShow).
    void FillTexts();

    QLabel *ProgramIcon;
    QLabel *ProgramName;
    QPlainTextEdit *Comments;   // the credits
    QLabel *Label1;
    QLabel *lbWeb;
    QLabel *Label4;
    QLabel *lbDLLVerInfo;
    QLabel *Label5;
    QLabel *lbWinVerInfo;
    QTextEdit *RichEdit1;       // the terms of use
    QPushButton *bnOK;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

void ShowAbout();
