#pragma once
// The results window of the Ostrawind race: the race report, and on request
// the result as one row of the results workbook of all pilots.

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

// The last race result: the ten cells of the workbook row and the report
// (lines ended by LF). The race scoring writes them; the window reads them.
struct XlsHandOver {
    QStringList XlsCells = QStringList(10, QString());
    QString XlsReportText;
};
XlsHandOver &xlsHandOver();

// The translation section of the window and the race scoring.
inline constexpr char XlsSection[] = "Volantrix3";

// The header row of a new workbook, translated.
QStringList XlsHeader();

// Shows the window modally.
void ShowXLS();

class TFormXLS : public QDialog {
public:
    explicit TFormXLS(QWidget *parent = nullptr);

    void FormShow();
    // Adds the result row to the workbook of setting "Ostrawindline"/"XLS_Datei".
    void btmExportClick();

    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *btmExport = nullptr;
    QPushButton *BitBtn1 = nullptr;
};
