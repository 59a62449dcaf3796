#pragma once
// The IGC text list of the main window ("ListBox1"): every line of the loaded
// file, item k-1 being line k.
//
// The list shows the flight's own lines (TextLines, shared, not copied)
// through a model instead of holding one item per line, and every row has
// the one size of the widest line, so that a file of millions of lines opens
// in the time its reading takes. A line longer than rtl::LineExcerptLength
// shows its beginning and "…".

#include "mainprogram/flight/linetexts.h"

#include <QListView>

class TextLinesModel;

class TextLineList : public QListView {
    Q_OBJECT
public:
    explicit TextLineList(QWidget *parent = nullptr);

    // Shows these lines from the first one on, none of them chosen.
    void setLines(const TextLines &lines);
    void clear();

    int count() const;
    // The text row `row` shows.
    QString text(int row) const;
    // The chosen row; -1 when there is none.
    int currentRow() const;
    void setCurrentRow(int row);

    // A strip of this height at the top of the list stays free of rows: the
    // map's position line lies over it.
    void setTopStrip(int pixels);

private:
    TextLinesModel *m_model;
};
