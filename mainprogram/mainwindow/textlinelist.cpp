/*
 * Shows a TextLines in a read-only single-selection list view. TextLinesModel exposes one row per
 * line, returns each line's excerpt as its text and records which line is longest. With uniform
 * item sizes the view sizes rows from one row only, and WidestRowDelegate makes that the widest
 * row. TextLineList wraps the view with list-widget-style calls (count, text, current row) and
 * resets scrolling for each new content.
 */
#include "mainprogram/mainwindow/textlinelist.h"

#include "platform/rtl.h"

#include <QAbstractListModel>
#include <QScrollBar>
#include <QStyledItemDelegate>

class TextLinesModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setLines(const TextLines &lines)
    {
        // Reset brackets the replacement so attached views drop every old row and index.
        beginResetModel();
        m_lines = lines;
        m_widestRow = 0;
        qsizetype widest = -1;
        // The strict > keeps the first of equally long lines; lengths 5, 12, 12 give row 1.
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const qsizetype length = m_lines.span(i).Length;
            if (length > widest) {
                widest = length;
                m_widestRow = static_cast<int>(i);
                // A line longer than the excerpt length is shown cut, so no later line can be
                // drawn wider and the search stops.
                if (widest > rtl::LineExcerptLength)
                    break;   // no row is shown wider
            }
        }
        endResetModel();
    }

    int widestRow() const { return m_widestRow; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        // A flat list: only the invisible root has rows.
        return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Any role but display, or an index this model does not hold, gives an empty QVariant.
        if (role != Qt::DisplayRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
            return {};
        return m_lines.excerpt(index.row());
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    }

private:
    TextLines m_lines;
    int m_widestRow = 0;
};

namespace {

// With uniform item sizes the view asks for the size of one row only; the
// size of the widest line's row gives every row room for its text.
class WidestRowDelegate : public QStyledItemDelegate {
public:
    WidestRowDelegate(const TextLinesModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QModelIndex widest = m_model->index(m_model->widestRow(), 0);
        // With no rows the widest index is invalid, and the asked-for index is sized instead.
        return QStyledItemDelegate::sizeHint(option, widest.isValid() ? widest : index);
    }

private:
    const TextLinesModel *m_model;
};

} // namespace

// The model is a child of the view and goes with it.
TextLineList::TextLineList(QWidget *parent) : QListView(parent), m_model(new TextLinesModel(this))
{
    setModel(m_model);
    setItemDelegate(new WidestRowDelegate(m_model, this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TextLineList::setLines(const TextLines &lines)
{
    m_model->setLines(lines);
    // A new file starts at its first line, wherever the last one was left.
    scrollToTop();
    // The horizontal position is reset as well, as scrollToTop moves only vertically.
    horizontalScrollBar()->setValue(0);
}

void TextLineList::clear()
{
    setLines(TextLines());
}

int TextLineList::count() const
{
    return m_model->rowCount();
}

QString TextLineList::text(int row) const
{
    // A row outside the model gives an invalid index, an empty QVariant and so an empty string.
    return m_model->data(m_model->index(row, 0), Qt::DisplayRole).toString();
}

int TextLineList::currentRow() const
{
    // -1 when no row is current.
    return currentIndex().row();
}

void TextLineList::setCurrentRow(int row)
{
    // A row outside the model gives an invalid index, which leaves no current row.
    setCurrentIndex(m_model->index(row, 0));
}

void TextLineList::setTopStrip(int pixels)
{
    // The top margin keeps a strip of the given height above the rows, outside the viewport.
    setViewportMargins(0, pixels, 0, 0);
}
