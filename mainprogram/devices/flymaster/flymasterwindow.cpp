/*
 * Builds the controls that both Flymaster windows share, plus the helpers that their subclasses
 * call around each command. The constructor adds the three buttons, the RxTx box and the flight
 * list above the memo. wireDriver fills a listener's sent and decoded hooks, so the memo echoes
 * the traffic while the box is ticked. The flight-list helpers keep ListLines in step with the
 * list widget's rows, so a clicked row indexes the reply line it was made from. The save and
 * report helpers write to the memo and to error panel 2.
 */
#include "mainprogram/devices/flymaster/flymasterwindow.h"

#include "mainprogram/devices/flymaster/flymasterigc.h"
#include "mainprogram/windowbase/handlerguard.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr char ListFont[] = "Courier New";
constexpr int WindowWidth = 640;
constexpr int WindowHeight = 480;

} // namespace

TFlymasterWindow::TFlymasterWindow(const DeviceWindowStyle &style, const QStringList &instructions)
    : TDeviceWindow(style)
{
    ButtonSN = addCommandButton(QStringLiteral("ButtonSN"), QStringLiteral("S-Nr. auslesen"), [this] { ButtonSNClick(); });
    ButtonTracklist = addCommandButton(QStringLiteral("ButtonTracklist"), QStringLiteral("Trackliste auslesen"),
                                       [this] { ButtonTracklistClick(); });
    // The save button is added with addButton, not addCommandButton, and starts hidden; the
    // subclasses show it only after a download has succeeded.
    ButtonAuswertung = addButton(QStringLiteral("ButtonAuswertung"), QStringLiteral("igc-Datei speichern"),
                                 [this] { ButtonIGCClick(); });
    ButtonAuswertung->hide();

    cbRxTx = new QCheckBox(QStringLiteral("Zeige RxTx"), this);
    cbRxTx->setObjectName(QStringLiteral("cbRxTx"));
    Content->addWidget(cbRxTx);
    CheckListBoxFlights = new QListWidget(this);
    CheckListBoxFlights->setObjectName(QStringLiteral("CheckListBoxFlights"));
    CheckListBoxFlights->setFont(QFont(QString::fromLatin1(ListFont)));
    CheckListBoxFlights->hide();
    // The subclass gets the row number, not the item; takeClickedFlight later checks that row
    // against ListLines.
    connectGuarded(CheckListBoxFlights, &QListWidget::itemClicked, this,
                   [this](QListWidgetItem *item) { CheckListBoxFlightsClick(CheckListBoxFlights->row(item)); });
    Content->addWidget(CheckListBoxFlights, 1);

    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Memo1->setPlainText(instructions.join(QLatin1Char('\n')));
    resize(WindowWidth, WindowHeight);
}

void TFlymasterWindow::resetReadout()
{
    ListLines.clear();
    SaveButtonFlag = false;
    // Replaces the driver's session with a fresh one, dropping the fixes and counts that the last
    // download left in it.
    driver().session() = FlymasterSession();
}

void TFlymasterWindow::wireDriver(FlymasterListener &listener, const QString &fixPrefix, bool keyPositionsOnly)
{
    listener.sent = [this](const QString &text) {
        if (cbRxTx->isChecked())
            AddMemoLine(QStringLiteral("Tx: ") + text);
    };
    // fixPrefix and keyPositionsOnly are captured by value, so the hook keeps them after
    // wireDriver returns.
    listener.decoded = [this, fixPrefix, keyPositionsOnly](const FlymasterDecodeResult &r) {
        // Flight information from a download brings the memo back in place of the flight list.
        if (r.FlightInformation) {
            CheckListBoxFlights->hide();
            Memo1->show();
        }
        if (cbRxTx->isChecked())
            for (const FlymasterDecodeResult::StoredFix &fix : r.Stored)
                if (fix.FromKeyPosition || !keyPositionsOnly)
                    AddMemoLine(fixPrefix + FlymasterFixText(fix.Key));
    };
}

void TFlymasterWindow::ButtonIGCClick()
{
    ButtonAuswertung->hide();
    const FlightSaveResult r = WriteFlymasterIgc(driver().session());
    // Any status other than Written leaves the memo and panel 2 untouched; the save button stays
    // hidden either way, since it was hidden above.
    if (r.Status != FlightSaveStatus::Written)
        return;
    const QString text = T(QStringLiteral("IGC-Datei geschrieben mit G-Record"));
    AddMemoLine(text + QLatin1Char(' ') + r.FileName);
    SetPanelText(2, text);
}

void TFlymasterWindow::startFlightList()
{
    CheckListBoxFlights->clear();
    ListLines.clear();
    Label1->setText(T(QStringLiteral("Zum Auslesen eines Flugs markiere diesen Flug")));
    QFont font = Label1->font();
    font.setBold(true);
    Label1->setFont(font);
    Label1->show();
}

void TFlymasterWindow::addFlightListLine(const QString &line)
{
    CheckListBoxFlights->show();
    Memo1->hide();
    // FlymasterListItem gives the widget's text, while ListLines keeps the raw reply line for the
    // download command.
    CheckListBoxFlights->addItem(FlymasterListItem(line));
    // ListLines grows in the same order as the widget's rows, so row n is ListLines[n];
    // startFlightList clears both together.
    ListLines << line;
}

std::optional<QString> TFlymasterWindow::takeClickedFlight(int row)
{
    // A negative or too-large row, e.g. row 3 of a three-entry list, gives nothing and leaves the
    // bold hint shown.
    if (row < 0 || row >= ListLines.size())
        return std::nullopt;
    Label1->hide();
    QFont font = Label1->font();
    font.setBold(false);
    Label1->setFont(font);
    return ListLines[row];
}

void TFlymasterWindow::showBlockCount()
{
    SetPanelText(2, T(QStringLiteral("Block ")) + QString::number(driver().blockCount()));
}

void TFlymasterWindow::reportDownloadEnd(const QString &text)
{
    // For example, "Download beendet" after 12 blocks becomes the memo line "Download beendet
    // (Block 12)".
    AddMemoLine(text + QStringLiteral(" (") + T(QStringLiteral("Block ")) + QString::number(driver().blockCount())
                + QLatin1Char(')'));
    SetPanelText(2, text);
}
