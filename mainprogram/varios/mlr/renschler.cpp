/*
 * Sets up the Renschler read-out window as a TPmlrWindow. Two builders configure it and are passed
 * to the base constructor: Frame() for the window style and raw-log file choices, and
 * RenschlerPanel() for the speed key, timings, texts and memo limits. The subclass offers two
 * fixed baud choices and keeps the serial-number button disabled until a port has opened. It
 * restores the stored speed index before the base show runs, empties the unit's record table and
 * fix list after closing, and turns mouse-wheel steps into row moves in the fix list.
 * ShowRenschler opens the window through ShowDeviceWindow.
 */
#include "mainprogram/varios/mlr/renschler.h"

#include "mainprogram/devices/fixlistpanel.h"
#include "mainprogram/flight/settingskeys/renschler.h"
#include "mainprogram/flight/settingsstore.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QWheelEvent>

namespace {

// The two line speeds on offer: ChosenSpeed maps combo index 0 to Speed0 and index 1 to Speed1.
constexpr int Speed0 = 19200;
constexpr int Speed1 = 38400;

DeviceWindowStyle Frame()
{
    DeviceWindowStyle s = DeviceWindowStyle::Instrument(QString::fromLatin1(SettingsKeys::Renschler::Section),
                                                        QStringLiteral("Renschler-SOL/CoMo "),
                                                        QStringLiteral("Renschler SOL"));
    s.DefaultPort = 0;
    // A text without a port number tests nothing and stores nothing.
    s.ItemWithoutNumber = DeviceWindowStyle::NoNumber::FailedTest;
    s.SelectFirstWhenNoMatch = false;
    s.RetestAtEnd = false;
    s.PortStaysOpen = false;
    s.ErrorsToPanel = false;
    s.ReportAlmostFull = false;
    s.MemoClearAt = 0;
    s.ShowRxChecked = true;
    s.RawLogName = QStringLiteral("Renschler");
    s.RawLogWhenShown = true;
    s.RawLogPreamble = false;
    s.RawLogDialogTitle = QStringLiteral("Select temporary file for Renschler routine");
    s.RawLogDialogFileName = QStringLiteral("RenschlerLog.txt");
    s.RawLogFilter = QStringLiteral("Textfile (*.txt)|*.txt");
    s.RawLogFallbackName = QStringLiteral("RenschlerLog.txt");
    return s;
}

PmlrPanel RenschlerPanel()
{
    PmlrPanel s;
    s.Timings = PmlrRenschlerTimings();
    s.SpeedKey = QString::fromLatin1(SettingsKeys::Renschler::ComSpeed);
    // Fallback for the stored speed index read in FormShow; with no stored value, index 0 is used,
    // which is 19200 bps.
    s.DefaultSpeed = 0;
    s.DeviceText = QStringLiteral("Renschler SOL ");
    s.WaitingIdentify = QStringLiteral(" Renschler");
    const QString section = QString::fromLatin1(ProgramTextSection);
    s.WaitingReadOut = TranslateText(section, QStringLiteral("Warten auf Antwort von Renschler-Gerät"));
    s.AbortText =
        TranslateText(section, QStringLiteral("Kommunikation mit Renschler-Gerät abgebrochen, Gerät ausgeschaltet"));
    s.Instructions = {
        QStringLiteral("Anleitung"),
        QString(),
        QStringLiteral("Schalte das Gerät in den Upload-Mode"),
        QString(),
        QStringLiteral("Prüfe, ob der richtige COM-Port gewählt ist. Danach auslesen der Seriennummer"),
        QStringLiteral("Sobald die Seriennummer der Geräts erfaßt ist, erscheint der Button <Track auslesen>"),
        QString(),
        QStringLiteral("Die Auslesevorgänge werden bei Übertragungsfehlern ggf. so oft wiederholt, bis alles korrekt"),
        QStringLiteral("übertragen wurde"),
        QString(),
        QStringLiteral("Nach dem Auslesen wird das Renschler-Gerät vom Programm abgeschaltet"),
        QString(),
        QStringLiteral("Dann weiter mit dem Button <igc-Datei speichern>"),
        QString(),
        QStringLiteral("Bei älteren Renschler-Geräten können falsche Checksummen an zwei Stellen auftreten"),
        QStringLiteral("Diese werden ignoriert"),
    };
    s.NmeaHintMs = 0;
    s.MemoLimitInLines = false;
    s.MemoLimitIdentify = 500;
    s.MemoLimitReadOut = 400;
    s.MemoLimitEvaluation = 1000;
    s.WakeUpOnOpen = false;
    s.StartButtonDelayMs = 1000;
    s.HidePortChooserWhenBusy = false;
    s.ReadOutLog = true;
    s.PleaseWait = true;
    s.RecordsReadLabel = true;
    return s;
}

} // namespace

TRenschler::TRenschler()
    : TPmlrWindow(Frame(), RenschlerPanel(), nullptr)
{
    setObjectName(QStringLiteral("TRenschler"));
    // The item order must match the index mapping in ChosenSpeed and FormShow: the first item is
    // index 0 (Speed0) and the second is index 1 (Speed1).
    ComboBoxBaud->addItems({QStringLiteral("19200 bps"), QStringLiteral("38400 bps")});
    // A port must have opened once.
    ButtonSN->setEnabled(false);
}

void TRenschler::done(int result)
{
    TPmlrWindow::done(result);
    // Closing empties the record table and the fix list.
    PmlrUnitState &st = State();
    // MaxRecord is reset together with the table, so the next showing starts counting records from
    // zero.
    st.ReadOut.Receiver.Table.clear();
    st.ReadOut.Receiver.MaxRecord = 0;
    st.Fixes.clear();
}

void TRenschler::FormShow()
{
    // Reads the stored combo index from the window's settings section, or DefaultSpeed when the
    // key is missing.
    const int stored = settingsObjects().SettingsIni.ReadInteger(style().SettingsSection, Panel().SpeedKey,
                                                                 Panel().DefaultSpeed);
    // Any stored value other than 1 selects index 0, so an out-of-range value such as 5 or -1
    // falls back to 19200 bps.
    ComboBoxBaud->setCurrentIndex(stored == 1 ? 1 : 0);
    // The combo is set before the base show runs, so anything the base does there already sees the
    // stored speed.
    TPmlrWindow::FormShow();
}

void TRenschler::PortChanged(bool opened)
{
    TPmlrWindow::PortChanged(opened);
    // The button is only ever enabled here, never disabled on close, so once a port has opened it
    // stays usable.
    if (opened)
        ButtonSN->setEnabled(true);
}

// Left empty, so the two fixed items added in the constructor remain the only speeds offered for
// any kind.
void TRenschler::FillSpeeds(PmlrKind) {}

int TRenschler::ChosenSpeed() const
{
    return ComboBoxBaud->currentIndex() == 1 ? Speed1 : Speed0;
}

DownloadedFixWindow TRenschler::ListKind() const
{
    return DownloadedFixWindow::Renschler;
}

QList<QWidget *> TRenschler::ListingHides() const
{
    // Adds the baud combo to the base window's list of widgets hidden while listing.
    return TPmlrWindow::ListingHides() << ComboBoxBaud;
}

void TRenschler::FormMouseWheelDown()
{
    // Without a list panel, or with the point list not visible, the wheel moves nothing here; the
    // base handler still gets the event.
    if (!ListPanel || !ListPanel->CheckListBoxPunkte->isVisibleTo(this))
        return;
    QListWidget *list = ListPanel->CheckListBoxPunkte;
    // Stops at the last row. With no current row (-1) and a non-empty list, the first wheel step
    // selects row 0; with an empty list, -1 + 1 < 0 is false and nothing happens.
    if (list->currentRow() + 1 < list->count())
        list->setCurrentRow(list->currentRow() + 1);
}

void TRenschler::FormMouseWheelUp()
{
    if (!ListPanel || !ListPanel->CheckListBoxPunkte->isVisibleTo(this))
        return;
    QListWidget *list = ListPanel->CheckListBoxPunkte;
    // Stops at row 0; with no current row (-1) nothing is selected.
    if (list->currentRow() > 0)
        list->setCurrentRow(list->currentRow() - 1);
}

void TRenschler::wheelEvent(QWheelEvent *event)
{
    // A negative vertical delta is a turn toward the user and moves down. A zero vertical delta,
    // as from a purely horizontal wheel, moves nothing.
    if (event->angleDelta().y() < 0)
        FormMouseWheelDown();
    else if (event->angleDelta().y() > 0)
        FormMouseWheelUp();
    // The base handler runs after the list move for every wheel event, whether or not a row
    // changed.
    TPmlrWindow::wheelEvent(event);
}

void ShowRenschler()
{
    ShowDeviceWindow<TRenschler>();
}
