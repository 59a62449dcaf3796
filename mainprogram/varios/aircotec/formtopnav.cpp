/*
 * Receives a track that the instrument sends over the serial port and offers its fixes for saving
 * as an IGC file. The constructor adds the baud selection, the status label Label2 and the fix
 * list to the device window and connects the port's incoming bytes to VaComm1RxChar. VaComm1RxChar
 * runs the driver's reception as an operation and hands the result to Auswerten, which writes the
 * header into the memo, reports the driver's problems through Fehlermeldung and moves the fixes
 * into m_state. m_state holds the error flag, A record, datum and verdict that the save button
 * passes to the fix list, and FormShow resets the A record and the error flag.
 */
#include "mainprogram/varios/aircotec/formtopnav.h"

#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/devices/fixlistpanel.h"
#include "mainprogram/instruments/lineerrors.h"
#include "mainprogram/flight/settingskeys/topnav.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/instruments/aircotec/topnavprotocol.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

constexpr int Speeds[] = {19200, 57600};
// With no stored speed, index 1 (57600) is used.
constexpr int DefaultSpeedPosition = 1;
constexpr char MemoFont[] = "Courier New";
constexpr char NoDataText[] = "Keine TopNavigator/XC-Trainer Daten";

// The port stays open between transfers because the instrument, not the window, starts sending;
// errors go to the memo, the panel and the raw log.
DeviceWindowStyle Style()
{
    DeviceWindowStyle s = DeviceWindowStyle::Instrument(QString::fromLatin1(SettingsKeys::TopNav::Section),
                                                        QStringLiteral("aircotec TopNavigator / XC Trainer "),
                                                        QStringLiteral("TopNavigator"));
    s.SelectFirstWhenNoMatch = false;
    s.RetestAtEnd = false;
    s.PortStaysOpen = true;
    s.ItemWithoutNumber = DeviceWindowStyle::NoNumber::FailedTest;
    s.ErrorsToMemo = true;
    s.ErrorsToPanel = true;
    s.ClearPanelBeforeErrors = false;
    s.ErrorsToRawLog = true;
    s.ReportAlmostFull = false;
    s.MemoClearAt = 0;
    s.ShowRxVisible = true;
    s.ShowRxChecked = false;
    s.RawLogName = QStringLiteral("TopNav");
    s.RawLogWhenShown = true;
    s.RawLogPreamble = false;
    s.RawLogDialogFileName = QStringLiteral("TopNavlog.txt");
    s.RawLogFilter = QStringLiteral("Textfile (*.txt)|*.txt");
    s.RawLogFallbackName = QStringLiteral("TopNavlog.txt");
    return s;
}

// FormShow keeps empty lines empty and translates every other line with T, adding a full stop.
const QStringList Instructions = {
    QStringLiteral("Anleitung"),
    QString(),
    QStringLiteral("Wählen Sie den COM Port und die Baudrate"),
    QString(),
    QStringLiteral("Danach starten Sie die Datenübertragung an ihrem Fluginstrument im passenden VTX-Modus"),
    QStringLiteral("Erfordert XC-Trainer Firmware Version v1.6-04 oder höher"),
    QString(),
    QStringLiteral("Danach die Schaltfläche zum Speichern der IGC-Datei anklicken"),
};

} // namespace

TFormTopNav::TFormTopNav()
    : TDeviceWindow(Style())
    , m_driver(std::make_unique<TopNavDriver>(*Port))
{
    setObjectName(QStringLiteral("TFormTopNav"));
    m_driver->prepareLine();
    Memo1->setFont(QFont(QString::fromLatin1(MemoFont)));
    ShowRx->setText(QStringLiteral("Zeige RX"));
    // Hands the A record, datum and verdict of the last evaluated transfer to the fix list before
    // it writes the IGC file.
    ButtonAuswertung = addButton(QStringLiteral("ButtonAuswertung"), QStringLiteral("igc-Datei speichern"), [this] {
        ListPanel->ARecord = m_state.ARecord;
        ListPanel->DatumCode = m_state.Datum;
        ListPanel->Verdict = m_state.Verdict;
        ListPanel->ButtonIGCClick();
        // The transfer error stays said beside the fixes it concerns.
        if (m_state.Verdict == TransferVerdict::Incomplete)
            Label2->show();
    });
    // Stays hidden until Auswerten finds at least two fixes.
    ButtonAuswertung->hide();
    ComboBoxBaud = new QComboBox(this);
    ComboBoxBaud->setObjectName(QStringLiteral("ComboBoxBaud"));
    ComboBoxBaud->addItems({QStringLiteral("19200 bps"), QStringLiteral("57600 bps")});
    connectGuarded(ComboBoxBaud, &QComboBox::activated, this, [this](int) { ComboBoxBaudChange(); });
    Content->addWidget(ComboBoxBaud);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: red"));
    Label2->hide();
    Content->addWidget(Label2);
    ListPanel = new TFixListPanel(this, DownloadedFixWindow::TopNav, m_state.Fixes, {ButtonAuswertung, Label2});
    // A line error counts as a fault of the transfer.
    connectGuarded(Port, &DevicePort::lineError, this, [this](quint32 mask) {
        // Only a mask that yields at least one error text sets the flag; any other mask leaves it
        // as it is.
        if (!LineErrorTexts(mask).isEmpty())
            m_state.Error = true;
    });
    // The instrument starts the transfer: its first bytes start the reception.
    connectGuarded(Port, &DevicePort::readyRead, this, &TFormTopNav::VaComm1RxChar);
}

TFormTopNav::~TFormTopNav() = default;

void TFormTopNav::FormShow()
{
    const int stored = settingsObjects().SettingsIni.ReadInteger(style().SettingsSection,
                                                                 QString::fromLatin1(SettingsKeys::TopNav::ComSpeed),
                                                                 DefaultSpeedPosition);
    // Any stored value other than 0, also one out of range, selects 57600.
    ComboBoxBaud->setCurrentIndex(stored == 0 ? 0 : 1);
    applySpeed();
    TDeviceWindow::FormShow();
    Memo1->clear();
    for (const QString &line : Instructions)
        Memo1->appendPlainText(line.isEmpty() ? line : T(line) + QLatin1Char('.'));
    // Each showing starts without an A record or an error, so a fault of an earlier transfer does
    // not carry over.
    m_state.ARecord.clear();
    m_state.Error = false;
}

void TFormTopNav::applySpeed()
{
    // Any index but 0, including -1 for no selection, picks 57600.
    m_driver->setSpeed(Speeds[ComboBoxBaud->currentIndex() == 0 ? 0 : 1]);
}

void TFormTopNav::ComboBoxBaudChange()
{
    // The index is stored, not the rate; FormShow maps it back.
    settingsObjects().SettingsIni.WriteInteger(style().SettingsSection,
                                               QString::fromLatin1(SettingsKeys::TopNav::ComSpeed),
                                               ComboBoxBaud->currentIndex());
    applySpeed();
}

// ---- Reception

void TFormTopNav::VaComm1RxChar()
{
    // readyRead can fire again during a running reception or after the port has closed; these
    // calls and a signal with nothing buffered are ignored, so only one reception runs at a time.
    if (OperationRunning() || !Port->isOpen() || Port->bytesWaiting() == 0)
        return;
    Memo1->clear();
    SetPanelText(2, QString());
    // For each chunk the driver reports, panel 0 shows its size, panel 1 the bytes buffered so
    // far, and the chunk goes to the raw log.
    const DeviceResult<TopNavReceived> r = RunOperation([this](OperationContext &ctx) {
        return m_driver->receive(ctx, [this](const QByteArray &chunk, qint64 buffered) {
            SetPanelText(0, BytesInBufferCaption + QStringLiteral(": ") + QString::number(chunk.size()));
            SetPanelText(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(buffered));
            RawLogBytes(chunk);
        });
    });
    if (!r)
        return;   // stopped by closing the window, or nothing came after all
    SetPanelText(0, QString());
    // A line error during reception suppresses the success text; errors found by Auswerten
    // overwrite panel 2 afterwards through Fehlermeldung.
    if (!m_state.Error)
        SetPanelText(2, T(QStringLiteral("Datenübertragung fehlerfrei beendet")));
    Auswerten(*r);
    // The data is evaluated before a lost cable is reported, so whatever arrived is still shown.
    if (r->CableGone)
        ReportPortFailure(Port->errorText());
}

void TFormTopNav::Anzeigen(const QString &text)
{
    Memo1->appendPlainText(text);
    QTextDocument *doc = Memo1->document();
    // Drops the oldest lines until the text fits TopNavMemoLimit; characterCount counts one extra
    // separator, hence the -1, and the last line stays even if it alone is longer than the limit.
    while (doc->blockCount() > 1 && doc->characterCount() - 1 > TopNavMemoLimit) {
        QTextCursor c(doc->firstBlock());
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    // Every shown line also goes to the raw log.
    RawLog(text);
}

void TFormTopNav::Fehlermeldung(const QString &text)
{
    Anzeigen(text);
    SetPanelText(2, text);
    // Besides showing the text in the memo and panel 2, the transfer is marked faulty in
    // m_state.Error.
    m_state.Error = true;
}

void TFormTopNav::Auswerten(const TopNavReceived &received)
{
    TopNavUnitState &st = m_state;
    // What an earlier transfer offered goes: only this one's fixes are offered.
    ButtonAuswertung->hide();
    Label2->hide();
    Memo1->clear();
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    // The port and speed controls stay hidden once a transfer has been evaluated.
    ComboBoxBaud->hide();
    ComboBoxCom->hide();
    BitBtnRefresh->hide();
    // With "Zeige RX" checked, the received bytes are shown first, read as Latin-1.
    if (ShowRx->isChecked()) {
        Memo1->setFont(QFont(QString::fromLatin1(MemoFont)));
        Memo1->appendPlainText(QString::fromLatin1(received.Raw));
    }

    const TopNavTransfer &t = received.Transfer;
    const auto stop = [this] { ProgressBar1->hide(); };
    switch (t.Status) {
    case TopNavStatus::NoData:
        // No data gives a message box and an error in memo and panel; a bad header below only
        // informs and leaves the error flag untouched.
        rtl::ShowMessage(T(QStringLiteral("Fehler")) + QStringLiteral(": ") + T(QString::fromLatin1(NoDataText)));
        Fehlermeldung(QString::fromLatin1(NoDataText));
        stop();
        return;
    case TopNavStatus::BadHeader: {
        // Nothing came that could be evaluated: the status bar must not
        // keep saying that the transfer ended without fault.
        const QString text = T(QStringLiteral("Keine TopNavigator/XC-Trainer Daten für Volantrix"));
        rtl::ShowMessage(text);
        SetPanelText(2, text);
        stop();
        return;
    }
    case TopNavStatus::TooManyAnnounced:
    case TopNavStatus::Decoded:
        break;
    }
    size_t report = 0;
    for (; report < t.Reports.size() && t.Reports[report].Line == 0; ++report)
        Fehlermeldung(TopNavProblemText(t.Reports[report].Problem));

    const TopNavHeader &h = t.Header;
    Label1->clear();
    st.Interval = h.Interval;
    st.Announced = h.Announced;
    st.Datum = h.Datum;
    // Cut short or with a fault reported, the transfer is not finished, and
    // the label says so in its place.
    const bool whole = received.Whole();
    // The label shows whether received.Whole() holds, the same test that sets the verdict below.
    Label2->setText(T(whole ? QStringLiteral("Datenübertragung abgeschlossen") : QString::fromUtf8(TransferBrokeOffText)));
    Label2->show();
    const QString model = TopNavModelText(h);
    Anzeigen(model);
    // The IGC A record is the model text behind the prefix "AXVT ".
    st.ARecord = QStringLiteral("AXVT ") + model;
    Anzeigen(QStringLiteral("Start: ") + rtl::DateToStr(h.Start) + QLatin1Char(' ') + rtl::TimeToStr(h.Start));
    // Only datum 1 is shown as WGS84; every other value is unknown.
    Anzeigen(h.Datum == 1 ? QStringLiteral("Geodetic datum: WGS84") : QStringLiteral("Geodetic datum unknown"));
    Anzeigen(T(QStringLiteral("Anzahl Trackpunkte")) + QStringLiteral(": ") + QString::number(h.Announced));
    Anzeigen(T(QStringLiteral("Intervall")) + QStringLiteral(": ") + QString::number(h.Interval) + QStringLiteral(" sec"));
    switch (h.AltitudeKind) {
    case TopNavAltitudeKind::Barometric:
        Anzeigen(QStringLiteral("Baro-Altidudes"));
        break;
    case TopNavAltitudeKind::Gps:
        Anzeigen(QStringLiteral("GPS-Altidudes"));
        break;
    case TopNavAltitudeKind::Both:
        Anzeigen(QStringLiteral("Baro- and GPS-Altidudes"));
        break;
    }
    // With too many points announced, the header is shown but no fixes are taken, and the save
    // button stays hidden.
    if (t.Status == TopNavStatus::TooManyAnnounced) {
        rtl::ShowMessage(T(QStringLiteral("Fehler")) + QStringLiteral(": ")
                         + T(QStringLiteral("Maximal 64K Trackpunkte erlaubt")));
        stop();
        return;
    }

    st.Fixes = t.Fixes;
    st.Verdict = whole ? TransferVerdict::Whole : TransferVerdict::Incomplete;
    for (; report < t.Reports.size(); ++report) {
        const TopNavReport &r = t.Reports[report];
        if (h.Announced > 0)
            ProgressBar1->setValue(qMin((r.Line - 1) * 100 / h.Announced, 100));
        Fehlermeldung(TopNavProblemText(r.Problem));
    }
    if (t.Dropped > 0)
        Anzeigen(DroppedFixesNote(t.Dropped));
    // A transfer that broke off is listed, but not as the whole track.
    if (!t.Complete())
        Fehlermeldung(T(QString::fromUtf8(TransferBrokeOffText)));
    // Fewer than two fixes make no track: Label2 replaces the transfer text with this note and the
    // save button stays hidden.
    if (st.Fixes.size() < 2) {
        Label2->setText(T(QStringLiteral("Dieser Track enthält keine Datenpunkte")) + QStringLiteral("!!"));
        Label2->show();
    } else {
        ButtonAuswertung->show();
    }
    stop();
}

void ShowTopNav()
{
    ShowDeviceWindow<TFormTopNav>();
}
