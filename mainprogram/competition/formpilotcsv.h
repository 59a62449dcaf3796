#pragma once
// The pilot list dialog: the lines of "Pilots.csv" in the program folder,
// one pilot each; OK stores the chosen pilot as the current pilot settings
// and IGC header values.

#include <QChar>
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

// Shows the dialog modally; true when a pilot was stored. `countryList`
// names the countries ("DE Germany / Deutschland" ...) the country field is
// looked up in.
bool ShowPilotCSV(const QStringList &countryList);

class TFormPilotCSV : public QDialog {
public:
    // `separator`: the field separator of the list, from the user's locale.
    TFormPilotCSV(const QStringList &countryList, QChar separator, QWidget *parent = nullptr);

    // Reads the list from `programFolder`.
    void FormShow(const QString &programFolder);
    void ListBoxPilotsClick();
    void BitBtnOKClick();

    QLabel *Label1 = nullptr;
    QListWidget *ListBoxPilots = nullptr;
    QPushButton *BitBtnOK = nullptr;
    QPushButton *BitBtnCancel = nullptr;

private:
    QStringList CountryList;
    QChar Separator;
};
