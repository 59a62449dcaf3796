/*
 * Runs the SD window on its serial port. The constructor builds a driver on the window's Port and
 * wires its hooks to the memo and the panels. Each command first passes startCommand, which checks
 * the port, locks the port choice and resets the counts. Identify and list replies are shown by
 * showReply, and a clicked flight goes to the driver's download. countReceived turns the driver's
 * running total into chunks for ShowReceived, added to the RxByteCount from before the command.
 */
#include "mainprogram/devices/flymaster/formflymastersd.h"

#include "mainprogram/instruments/comportlists.h"
#include "mainprogram/flight/settingskeys/flymaster.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr char PortSearchText[] = "Flymaster";
constexpr char NoPortText[] = "no FlymasterSD conn.";

const QStringList Instructions = {
    QStringLiteral("Anleitung"),
    QString(),
    QStringLiteral("Das Gerät einschalten und über USB Kabel verbinden"),
    QString(),
    QStringLiteral("Den richtigen COM-Port wählen, Trackliste auslesen, Track zum Auslesen in der Liste anklicken"),
    QString(),
    QStringLiteral("Nach dem Auslesen eines Tracks erscheint der Button <igc-Datei speichern>"),
    QString(),
    QStringLiteral("Wenn alles gespeichert ist, <Beenden> anklicken"),
};

DeviceWindowStyle SdStyle()
{
    DeviceWindowStyle s = DeviceWindowStyle::Instrument(QString::fromLatin1(SettingsKeys::Flymaster::Section),
                                                        QStringLiteral("Flamaster SD "), QStringLiteral("Flymaster"));
    // The same waiting text as the B1 Nav window.
    s.WaitingDevice = QStringLiteral(" Flymaster B1 nav");
    s.ReceiveBufferSize = 2048;
    // The search by name falls back to COM1 ... COM8 when nothing matches;
    // the window says instead that no instrument is connected.
    s.PortSearch = [] {
        const QString name = QString::fromLatin1(PortSearchText);
        const QStringList entries = ListComPortNames();
        const bool present = std::any_of(entries.cbegin(), entries.cend(), [&name](const QString &entry) {
            return entry.contains(name, Qt::CaseInsensitive);
        });
        // When no port name contains the search text (case-insensitive), the translated notice is
        // the only entry of the list.
        if (!present)
            return QStringList{TranslateText(QString::fromLatin1(ProgramTextSection), QString::fromLatin1(NoPortText))};
        return FindComPorts(name);
    };
    s.ItemWithoutNumber = DeviceWindowStyle::NoNumber::FailedTest;
    s.ClearPanelBeforeErrors = false;
    s.ReportAlmostFull = false;
    s.MemoClearAt = 0;
    s.ShowRxChecked = false;
    return s;
}

} // namespace

TFormFlymasterSD::TFormFlymasterSD()
    : TFlymasterWindow(SdStyle(), Instructions)
    , m_driver(std::make_unique<FlymasterDriver>(*Port, FlymasterLine::Serial))
{
    setObjectName(QStringLiteral("TFormFlymasterSD"));
    // The list waits for an identified instrument.
    ButtonTracklist->setEnabled(false);
    Label1->hide();

    FlymasterListener listener;
    wireDriver(listener, QStringLiteral("Rx: "), true);
    // The block hook ignores its arguments and only refreshes the block count in panel 2.
    listener.block = [this](int, int) { showBlockCount(); };
    m_driver->setListener(std::move(listener));
    m_driver->conversation().setProgress([this](qint64 received) { countReceived(received); });
}

TFormFlymasterSD::~TFormFlymasterSD() = default;

void TFormFlymasterSD::FormShow()
{
    TDeviceWindow::FormShow();
    resetReadout();
    ButtonEnable();
}

void TFormFlymasterSD::countReceived(qint64 received)
{
    // received is the driver's total for the command. For example, totals of 100 and then 250 give
    // chunks of 100 and 150, with 250 + m_countBefore shown as the sum.
    const qint64 chunk = received - m_received;
    m_received = received;
    ShowReceived(chunk, m_countBefore + received);
}

void TFormFlymasterSD::HideFlightList()
{
    CheckListBoxFlights->hide();
}

// ---- Commands

bool TFormFlymasterSD::startCommand()
{
    if (!checkCOM())
        return false;
    // The port stays open until the window closes: a new port list now
    // would close it under a running download and store another port.
    ComboBoxCom->setEnabled(false);
    BitBtnRefresh->setEnabled(false);
    ButtonAuswertung->hide();
    // countReceived relies on these: m_received and the driver's count both start at zero for each
    // command.
    m_countBefore = RxByteCount;
    m_received = 0;
    m_driver->conversation().resetReceived();
    return true;
}

void TFormFlymasterSD::ButtonSNClick()
{
    if (!startCommand())
        return;
    showReply(RunOperation([this](OperationContext &ctx) { return m_driver->identify(ctx); }), false);
}

void TFormFlymasterSD::ButtonTracklistClick()
{
    if (!startCommand())
        return;
    showReply(RunOperation([this](OperationContext &ctx) { return m_driver->listFlights(ctx); }), true);
}

void TFormFlymasterSD::showReply(const DeviceResult<FlymasterTextReply> &reply, bool list)
{
    // A cancel (the window closing) shows nothing and leaves the buttons as they are.
    if (!reply && reply.error().Kind == DeviceErrorKind::Cancelled)
        return;
    SetPanelText(0, BytesInBufferCaption + QStringLiteral(" 0"));
    if (!reply) {
        ReportPortFailure(reply.error().Text);
        ButtonEnable();
        return;
    }
    // A reply that lacks something, or holds what is not the instrument's,
    // is shown as it came and said to be so.
    if (PanelText(2).isEmpty())
        SetPanelText(2, T(QString::fromUtf8(reply->Whole ? "Datenübertragung abgeschlossen" : FlymasterInterruptedText)));
    const QStringList &lines = reply->Lines;
    // No lines: FlymasterNoDataText replaces whatever panel 2 showed.
    if (lines.isEmpty()) {
        SetPanelText(2, QString::fromLatin1(FlymasterNoDataText));
        ButtonEnable();
        return;
    }
    if (list && !reply->Whole)
        SetPanelText(2, T(QString::fromUtf8(FlymasterInterruptedText)));
    // The list button is enabled only once a reply identifies the instrument, and nothing here
    // disables it again.
    if (reply->Identified)
        ButtonTracklist->setEnabled(true);
    // Only the first line is checked for the list header; a list reply without it appends to the
    // entries already shown.
    if (list && lines.first().contains(QLatin1String(FlymasterListReply)))
        startFlightList();
    for (const QString &line : lines) {
        Memo1->appendPlainText(line);
        if (SaveButtonFlag)
            ButtonAuswertung->show();
        if (list)
            addFlightListLine(line);
    }
    // The save offer lasts for one reply only.
    SaveButtonFlag = false;
    ButtonEnable();
}

void TFormFlymasterSD::CheckListBoxFlightsClick(int row)
{
    const std::optional<QString> line = takeClickedFlight(row);
    if (!line)
        return;
    if (!startCommand())
        return;
    Memo1->clear();
    SetPanelText(2, QString());
    SetPanelText(0, WaitingText);
    SaveButtonFlag = true;
    const DeviceStatus got =
        RunOperation([this, &line](OperationContext &ctx) { return m_driver->download(ctx, *line); });
    // What came of a download that did not reach its end packet is no flight
    // to offer, neither now nor with the next command's reply.
    if (!got)
        SaveButtonFlag = false;
    // A cancel returns before any report, with SaveButtonFlag already cleared.
    if (!got && got.error().Kind == DeviceErrorKind::Cancelled)
        return;
    AddDroppedFixesLine(driver().session().Dropped);
    SetPanelText(0, BytesInBufferCaption + QStringLiteral(" 0"));
    if (got) {
        ButtonAuswertung->show();
    } else if (got.error().Kind == DeviceErrorKind::Port) {
        ReportPortFailure(got.error().Text);
    } else if (got.error().Text == QLatin1String(FlymasterNoDataText)) {
        SetPanelText(2, got.error().Text);
    } else {
        reportDownloadEnd(T(got.error().Text));
    }
    ButtonEnable();
}

void ShowFlymasterSD()
{
    ShowDeviceWindow<TFormFlymasterSD>();
}
