/*
 * Shows the shared waypoint list in a read-only, sortable table, with coordinates in DD°MM.mmm or
 * DD:MM:SS as chosen by radio buttons and stored in the settings. Listupdate rebuilds every row
 * from waypointData(), using the sort column and direction kept in competitionState(). Adding and
 * changing go through competitionState().EditWpt and ShowEditWPT. Deleting shifts the one-based
 * WptList down. Each of these marks the data unsaved and then calls Listupdate, which refits the
 * columns and rewrites the window caption's count. The copy actions build text from the displayed
 * grid, so they follow the current sort and notation.
 */
#include "mainprogram/competition/formwptlist.h"

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/competition/formeditwpt.h"
#include "mainprogram/competition/waypointlist.h"
#include "mainprogram/flight/settingskeys/wegpunkte.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/geodata/waypointreader.h"
#include "mainprogram/windowbase/formtranslation.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/prompt.h"
#include "platform/rtl.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString Section = QStringLiteral("Volantrix2");
const char *const HeaderTexts[WptColCount] = {"Nr", "Name", "Beschreibung", "Latitude", "Longitude", "Höhe"};

// Translates a German source text within this window's own translation section.
QString tr2(const char *german)
{
    return TranslateText(Section, QString::fromUtf8(german));
}

QString wegpunkte()
{
    return QLatin1String(SettingsKeys::Wegpunkte::Section);
}

SettingsStore &settings()
{
    return settingsObjects().SettingsIni;
}

} // namespace

// Runs the list as a modal dialog under the active window; all edits have already gone into the
// shared waypoint data when it closes.
void ShowWPTliste()
{
    TFormWPTlist window(QApplication::activeWindow());
    window.FormShow();
    rtl::prompts().execDialog(window);
}

TFormWPTlist::TFormWPTlist(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormWPTlist"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Wegpunktliste     %1").arg(QApplication::applicationDisplayName()));
    resize(760, 480);

    auto *layout = new QHBoxLayout(this);
    StringGridWpt = new QTableWidget(0, WptColCount, this);
    StringGridWpt->setObjectName(QStringLiteral("StringGridWpt"));
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    StringGridWpt->setFont(courier);
    // Cells are never edited in place; every change goes through the edit dialog.
    StringGridWpt->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line per waypoint; a description too long for its column ends in "...".
    StringGridWpt->setWordWrap(false);
    // The viewport is filtered so that eventFilter can refit the columns whenever the table area
    // is resized.
    StringGridWpt->viewport()->installEventFilter(this);
    StringGridWpt->verticalHeader()->hide();
    StringGridWpt->horizontalHeader()->setSectionsClickable(true);
    StringGridWpt->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(StringGridWpt, 1);

    auto *side = new QVBoxLayout;
    layout->addLayout(side);
    rB1 = new QRadioButton(QStringLiteral("DD°MM.mmm"), this);
    rB1->setObjectName(QStringLiteral("rB1"));
    rB1->setChecked(true);
    rB2 = new QRadioButton(QStringLiteral("DD:MM:SS"), this);
    rB2->setObjectName(QStringLiteral("rB2"));
    side->addWidget(rB1);
    side->addWidget(rB2);
    auto button = [&](const char *text, const char *name) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QLatin1String(name));
        side->addWidget(b);
        return b;
    };
    bnAdd = button("Hinzufügen", "bnAdd");
    bnModify = button("Ändern", "bnModify");
    bnDelete = button("Löschen", "bnDelete");
    side->addStretch();
    bnCopy = button("Liste kopieren", "bnCopy");
    BitBtnClose = button("Schließen", "BitBtnClose");

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [&](const char *text, const char *name, void (TFormWPTlist::*slot)()) {
        QAction *a = PopupMenu1->addAction(QString::fromUtf8(text));
        a->setObjectName(QLatin1String(name));
        // Each menu entry calls the same member as the matching button.
        connect(a, &QAction::triggered, this, guarded([this, slot] { (this->*slot)(); }));
    };
    item("Liste kopieren", "Listekopieren1", &TFormWPTlist::Listekopieren);
    item("Selektierte kopieren", "Selektiertekopieren1", &TFormWPTlist::Selektiertekopieren1Click);
    item("Hinzufügen", "Hinzufgen1", &TFormWPTlist::bnAddClick);
    item("Ändern", "ndern1", &TFormWPTlist::bnModifyClick);
    item("Löschen", "Lschen1", &TFormWPTlist::bnDeleteClick);

    connect(StringGridWpt, &QWidget::customContextMenuRequested, this,
            guarded([this](const QPoint &p) { PopupMenu1->popup(StringGridWpt->viewport()->mapToGlobal(p)); }));
    connect(StringGridWpt->horizontalHeader(), &QHeaderView::sectionClicked, this,
            guarded([this](int column) { headerClicked(column); }));
    connect(rB1, &QRadioButton::clicked, this, guarded([this] { rBClick(); }));
    connect(rB2, &QRadioButton::clicked, this, guarded([this] { rBClick(); }));
    connect(bnAdd, &QPushButton::clicked, this, guarded([this] { bnAddClick(); }));
    connect(bnModify, &QPushButton::clicked, this, guarded([this] { bnModifyClick(); }));
    connect(bnDelete, &QPushButton::clicked, this, guarded([this] { bnDeleteClick(); }));
    connect(bnCopy, &QPushButton::clicked, this, guarded([this] { Listekopieren(); }));
    connect(BitBtnClose, &QPushButton::clicked, this, guarded(this, &QDialog::accept));
}

QStringList TFormWPTlist::headers() const
{
    QStringList h;
    for (const char *text : HeaderTexts)
        h << tr2(text);
    return h;
}

void TFormWPTlist::appendCountToCaption()
{
    QString caption = windowTitle();
    // The count is always the text from the first '(' onward. A caption without '(' is left as it
    // is. headerClicked ends its caption in "  (" so that this step completes it.
    const qsizetype open = caption.indexOf(u'(');
    if (open < 0)
        return;
    caption.truncate(open);
    setWindowTitle(caption + QStringLiteral("  (") + QString::number(waypointData().WptCount) + u' '
                   + tr2("Wegpunkte") + u')');
}

void TFormWPTlist::FormShow()
{
    TranslateForm(translation().LanguageSection, this);
    setWindowTitle(tr2("Wegpunktliste") + QStringLiteral("    ") + QApplication::applicationDisplayName()
                   + QStringLiteral("  (") + QString::number(waypointData().WptCount) + u' ' + tr2("Wegpunkte")
                   + u')');
    CompetitionState &s = competitionState();
    // Each opening starts sorted by number, ascending, whatever sort was used last time.
    s.WptSortColumn = WptColNr;
    s.WptSortAscending = true;
    // A stored 1, or no stored value, selects decimal minutes; any other value selects DD:MM:SS.
    const bool decimalMinutes = settings().ReadInteger(wegpunkte(), QLatin1String(SettingsKeys::Wegpunkte::Wegpunktformat), 1) == 1;
    (decimalMinutes ? rB1 : rB2)->setChecked(true);
    Listupdate();
}

void TFormWPTlist::Listupdate()
{
    const CompetitionState &s = competitionState();
    const WaypointData &w = waypointData();
    // order holds indices into WptList in display order. Each row's cells are built from that
    // index, so the Nr column shows the waypoint's list position and not its row.
    const std::vector<int> order = WptDisplayOrder(w.WptList, w.WptCount, s.WptSortColumn, s.WptSortAscending);
    StringGridWpt->setHorizontalHeaderLabels(headers());
    StringGridWpt->setRowCount(static_cast<int>(order.size()));
    const bool dms = rB2->isChecked();
    for (int r = 0; r < static_cast<int>(order.size()); ++r) {
        const QStringList cells = WptRowCells(w.WptList[order[r]], order[r], dms);
        for (int c = 0; c < WptColCount; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c == WptColNr)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            StringGridWpt->setItem(r, c, item);
        }
    }
    fitColumns();
    appendCountToCaption();
}

// Gives any leftover width, or takes any overflow, from the description column only. Example:
// columns summing 900 in a 760-wide viewport shrink the description by 140, but never below its
// header's size hint. Columns summing 600 widen it by 160.
void TFormWPTlist::fitColumns()
{
    QHeaderView *header = StringGridWpt->horizontalHeader();
    // Stretching would widen the last column past the view; fitted by hand.
    header->setStretchLastSection(false);
    StringGridWpt->resizeColumnsToContents();
    int total = 0;
    for (int c = 0; c < WptColCount; ++c)
        total += StringGridWpt->columnWidth(c);
    const int room = StringGridWpt->viewport()->width();
    const int description = StringGridWpt->columnWidth(WptColDescription);
    if (total > room) {
        const int least = header->sectionSizeHint(WptColDescription);
        StringGridWpt->setColumnWidth(WptColDescription, std::max(least, description - (total - room)));
    } else {
        StringGridWpt->setColumnWidth(WptColDescription, description + room - total);
    }
}

bool TFormWPTlist::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == StringGridWpt->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QDialog::eventFilter(watched, event);
}

void TFormWPTlist::headerClicked(int column)
{
    // Columns outside the grid are ignored.
    if (column < 0 || column >= WptColCount)
        return;
    CompetitionState &s = competitionState();
    // A second click on the same column reverses the direction. A click on another column sorts by
    // it ascending. Example: Name, then Name again gives ascending, then descending.
    if (column == s.WptSortColumn) {
        s.WptSortAscending = !s.WptSortAscending;
    } else {
        s.WptSortColumn = column;
        s.WptSortAscending = true;
    }
    setWindowTitle(tr2("Wegpunktliste") + u' ' + tr2(s.WptSortAscending ? "aufsteigend" : "fallend") + u' '
                   + tr2("sortiert nach") + u' ' + headers()[column] + QStringLiteral("  ("));
    Listupdate();
}

// The table is rebuilt first, then the choice is stored as 2 for DD:MM:SS or 1 for decimal
// minutes, which FormShow reads back.
void TFormWPTlist::rBClick()
{
    Listupdate();
    settings().WriteInteger(wegpunkte(), QLatin1String(SettingsKeys::Wegpunkte::Wegpunktformat), rB2->isChecked() ? 2 : 1);
}

// Returns 1 or 2 for the current notation, negated when the HiddenImport setting is true.
int TFormWPTlist::notationForDialog() const
{
    const int notation = rB2->isChecked() ? 2 : 1;
    return settings().ReadBool(wegpunkte(), QLatin1String(SettingsKeys::Wegpunkte::HiddenImport), false) ? -notation
                                                                                                     : notation;
}

// Reads the waypoint number from the Nr cell of the current row, not the row position, so it stays
// right under any sort. Returns 0 after an error message when no row is current or the number
// falls outside 1..WptCount.
int TFormWPTlist::currentIndex()
{
    const int row = StringGridWpt->currentRow();
    const QTableWidgetItem *item = row >= 0 ? StringGridWpt->item(row, WptColNr) : nullptr;
    const QString text = item ? item->text() : QString();
    int index = 0;
    if (!rtl::TryStrToInt(text, index) || index < 1 || index > waypointData().WptCount) {
        rtl::ErrorMessage(QStringLiteral("'%1' is not a valid integer value").arg(text));
        return 0;
    }
    return index;
}

void TFormWPTlist::bnAddClick()
{
    CompetitionState &s = competitionState();
    // A new waypoint starts at 0/0 latitude and longitude; the rest of EditWpt keeps what was last
    // edited.
    s.EditWpt.Lat = 0;
    s.EditWpt.Lon = 0;
    // The dialog cannot show a link: a new waypoint has none.
    s.EditWpt.Link.clear();
    s.EditWptNotation = notationForDialog();
    if (ShowEditWPT()) {
        WaypointData &w = waypointData();
        // WptList is one-based, so slot WptCount must exist. The vector is only grown, never
        // shrunk.
        ++w.WptCount;
        if (static_cast<int>(w.WptList.size()) < w.WptCount + 1)
            w.WptList.resize(w.WptCount + 1);
        w.WptList[w.WptCount] = s.EditWpt;
        w.Unsaved = true;
    }
    // Rebuilt even on cancel.
    Listupdate();
}

void TFormWPTlist::bnModifyClick()
{
    const int index = currentIndex();
    if (index < 1)
        return;
    CompetitionState &s = competitionState();
    WaypointData &w = waypointData();
    s.EditWpt = w.WptList[index];
    s.EditWptNotation = notationForDialog();
    // Only a confirmed dialog that reports a change marks the data unsaved.
    if (ShowEditWPT() && s.EditWptChanged)
        w.Unsaved = true;
    // Cancel leaves the copy unchanged.
    w.WptList[index] = s.EditWpt;
    Listupdate();
}

void TFormWPTlist::bnDeleteClick()
{
    const int index = currentIndex();
    if (index < 1)
        return;
    WaypointData &w = waypointData();
    // Example: with 5 waypoints and number 2 deleted, the count becomes 4 and entries 3, 4 and 5
    // move to 2, 3 and 4.
    --w.WptCount;
    for (int i = index; i <= w.WptCount; ++i)
        w.WptList[i] = w.WptList[i + 1];
    w.Unsaved = true;
    Listupdate();
}

std::vector<QStringList> TFormWPTlist::gridRows() const
{
    // Row 0 is the translated header, followed by the cells as displayed.
    std::vector<QStringList> rows{headers()};
    for (int r = 0; r < StringGridWpt->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < WptColCount; ++c) {
            const QTableWidgetItem *item = StringGridWpt->item(r, c);
            cells << (item ? item->text() : QString());
        }
        rows.push_back(cells);
    }
    return rows;
}

void TFormWPTlist::Listekopieren()
{
    QGuiApplication::clipboard()->setText(WptListCopyText(gridRows()));
}

void TFormWPTlist::Selektiertekopieren1Click()
{
    // Only the first selected block is copied.
    const QList<QTableWidgetSelectionRange> ranges = StringGridWpt->selectedRanges();
    if (ranges.isEmpty())
        return;
    const QTableWidgetSelectionRange &r = ranges.first();
    // Grid rows count from the header row.
    QGuiApplication::clipboard()->setText(
        WptSelectionCopyText(gridRows(), r.topRow() + 1, r.leftColumn(), r.bottomRow() + 1, r.rightColumn()));
}
