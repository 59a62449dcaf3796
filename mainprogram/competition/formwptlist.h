#pragma once
// The waypoint list window: the program's waypoints as a grid, sorted by a
// column in either direction by clicks on its header, with adding, changing
// and deleting through the waypoint edit dialog and copying as TAB text.
// Changes act on the waypoint list directly; nothing is saved here.

#include <QDialog>
#include <QStringList>
#include <vector>

class QMenu;
class QPushButton;
class QRadioButton;
class QTableWidget;

void ShowWPTliste();

class TFormWPTlist : public QDialog {
public:
    explicit TFormWPTlist(QWidget *parent = nullptr);

    void FormShow();
    void Listupdate();
    // A click on the header of `column`: the same column again turns the
    // direction round.
    void headerClicked(int column);
    void rBClick();
    void bnAddClick();
    void bnModifyClick();
    void bnDeleteClick();
    void Listekopieren();
    void Selektiertekopieren1Click();

    QTableWidget *StringGridWpt = nullptr;
    QPushButton *bnAdd = nullptr;
    QPushButton *bnModify = nullptr;
    QPushButton *bnDelete = nullptr;
    QPushButton *bnCopy = nullptr;
    QPushButton *BitBtnClose = nullptr;
    QRadioButton *rB1 = nullptr;
    QRadioButton *rB2 = nullptr;
    QMenu *PopupMenu1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Columns as wide as their texts; when they do not all fit the grid, the
    // description gives up the width (its texts are cut with "...") so that
    // the coordinates and the altitude stay whole.
    void fitColumns();
    // The grid as text, header row first.
    std::vector<QStringList> gridRows() const;
    QStringList headers() const;
    // The waypoint of the current row; 0 after the error message when
    // there is none.
    int currentIndex();
    int notationForDialog() const;
    void appendCountToCaption();
};
