#include "mainprogram/varios/mlr/pmlrwindow.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/devices/fixlistpanel.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/handlerguard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The line speed of the identification and of every end of a read-out.
constexpr int IdentifySpeed = 4800;
// The share of decoded fixes that the memo shows: one in (records - 2) *
// 26 / 100.
constexpr int ShownFixesPercent = 26;
constexpr char WakeUp[] = "\n\r";
// The watchdog's interval after "Com Abbruch" (it stays off).
constexpr int AbortWatchdogMs = 500;

} // namespace

TPmlrWindow::TPmlrWindow(const DeviceWindowStyle &frame, const PmlrWindowStyle &style, PmlrUnitState &state)
    : TDeviceWindow(frame)
    , m_pmlr(style)
    , m_state(state)
{
    if (m_state.Receiver.Flavour() != m_pmlr.Flavour)
        m_state.Receiver = PmlrReceiver(m_pmlr.Flavour);
    BitBtnRefresh->hide();
    ButtonSN = addButton(QStringLiteral("ButtonSN"), QStringLiteral("S-Nr. auslesen"), [this] { ButtonSNClick(); });
    ButtonStart = addButton(QStringLiteral("ButtonStart"), QStringLiteral("Track auslesen"),
                            [this] { ButtonStartClick(); });
    ButtonAuswertung = addButton(QStringLiteral("ButtonAuswertung"), QStringLiteral("igc-Datei speichern"),
                                 [this] { ButtonAuswertungClick(); });
    ComAbbruch = addButton(QStringLiteral("ComAbbruch"), QStringLiteral("Com Abbruch"), [this] { ComAbbruchClick(); });
    ComboBoxBaud = new QComboBox(this);
    ComboBoxBaud->setObjectName(QStringLiteral("ComboBoxBaud"));
    connect(ComboBoxBaud, &QComboBox::activated, this, guarded([this](int) { ComboBoxBaudChange(); }));
    Content->addWidget(ComboBoxBaud);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: red"));
    Content->addWidget(Label2);
    ShowRx->setText(QStringLiteral("Zeige RX"));

    Timer2 = new DeviceTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    connect(Timer2, &DeviceTimer::timeout, this, guarded(this, &TPmlrWindow::Timer2Timer));
    Timer3 = new DeviceTimer(this);
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(m_pmlr.StartButtonDelayMs);
    connect(Timer3, &DeviceTimer::timeout, this, guarded(this, &TPmlrWindow::Timer3Timer));
    Timer1->setInterval(m_pmlr.ReadOutWatchdogMs);

    for (QWidget *w : {static_cast<QWidget *>(ButtonStart), static_cast<QWidget *>(ButtonAuswertung),
                       static_cast<QWidget *>(ComAbbruch), static_cast<QWidget *>(ComboBoxBaud),
                       static_cast<QWidget *>(Label2)})
        w->hide();
}

void TPmlrWindow::FormShow()
{
    TDeviceWindow::FormShow();
    Memo1->clear();
    for (const QString &line : std::as_const(m_pmlr.Instructions))
        Memo1->appendPlainText(line.isEmpty() ? line : T(line));
    PmlrUnitState &st = m_state;
    st.WaitingForIdentification = false;
    st.Receiving = false;
    st.Receiver.Error = false;
    st.ARecord.clear();
    st.ReadOut = false;
}

// ---- Port and sending

void TPmlrWindow::PortChanged(bool opened)
{
    if (opened && m_pmlr.ReadOutLog)
        RawLog(QStringLiteral("Open Port Com") + QString::number(VaComm1->portNumber()));
}

bool TPmlrWindow::checkPort()
{
    if (Port->isOpen())
        return true;
    ComboBoxCom->hide();
    ShowRx->show();
    if (!Port->open()) {
        ComboBoxCom->show();
        LabelComErr->show();
        SetPanelText(2, Port->errorText());
        return false;
    }
    if (m_pmlr.WakeUpOnOpen)
        conversation().send(QByteArray(WakeUp));
    return true;
}

void TPmlrWindow::HideButtons()
{
    for (QWidget *w : {static_cast<QWidget *>(ButtonStart), static_cast<QWidget *>(ButtonAuswertung),
                       static_cast<QWidget *>(ButtonSN), static_cast<QWidget *>(Label2)})
        w->hide();
    if (m_pmlr.Flavour == PmlrFlavour::Mlr)
        ComboBoxCom->hide();
    Timer1->start();
}

void TPmlrWindow::SendSentence(const char *sentence)
{
    SendSentence(QByteArray(sentence));
}

void TPmlrWindow::SendSentence(const QByteArray &sentence)
{
    Send(QString::fromLatin1(sentence));
}

void TPmlrWindow::Anzeigen(const QString &text)
{
    Memo1->appendPlainText(text);
    trimMemo();
    if (m_pmlr.ReadOutLog)
        RawLog(text);
}

void TPmlrWindow::trimMemo()
{
    QTextDocument *doc = Memo1->document();
    const int limit = m_state.MemoLimit;
    const auto tooLong = [&] {
        if (doc->blockCount() <= 1)
            return false;
        return m_pmlr.MemoLimitInLines ? doc->blockCount() > limit : doc->characterCount() - 1 > limit;
    };
    while (tooLong()) {
        QTextCursor c(doc->firstBlock());
        c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
}

// ---- Identification

void TPmlrWindow::ButtonSNClick()
{
    if (!checkPort())
        return;
    PmlrUnitState &st = m_state;
    RxBuffer.clear();
    st.Split.Clear();
    Memo1->clear();
    st.WaitingForIdentification = true;
    st.Receiving = true;
    st.Complete = false;
    st.ReadOut = false;
    HideButtons();
    Timer1->start(m_pmlr.IdentifyWatchdogMs);
    if (m_pmlr.NmeaHintMs > 0)
        Timer2->start(m_pmlr.NmeaHintMs);
    SendSentence(PmlrIdentifySentence);
    Label1->setText(T(QStringLiteral("Warten auf Antwort von")) + m_pmlr.WaitingIdentify);
    Label1->show();
    ComAbbruch->show();
    st.Echoing = true;
    st.MemoLimit = m_pmlr.MemoLimitIdentify;
}

void TPmlrWindow::identification(const QByteArray &line)
{
    PmlrUnitState &st = m_state;
    Timer1->stop();
    const PmlrIdentification id = ParsePmlrIdentification(line, m_pmlr.Flavour);
    if (!id.IsIdentification)
        return;
    if (m_pmlr.NmeaHintMs > 0)
        Timer2->stop();
    if (m_pmlr.Flavour == PmlrFlavour::Renschler && !id.ChecksumOk)
        Anzeigen(PmlrChecksumReport(id));
    if (!id.Accepted)
        return;
    st.Kind = id.Kind;
    st.ARecord = id.ARecord;
    if (m_pmlr.ReadOutLog)
        RawLog(QStringLiteral("ARecord erzeugt: ") + st.ARecord);
    FillSpeeds(id.Kind);
    ComboBoxBaud->show();
    Label1->setText(QStringLiteral("ARecord: ") + st.ARecord);
    SendSentence(PmlrEndSentence);
    st.Complete = true;
    st.Receiving = false;
    st.WaitingForIdentification = false;
    if (m_pmlr.StartButtonByTimer) {
        Timer3->start(m_pmlr.StartButtonDelayMs);
        ComboBoxCom->hide();
    } else {
        // The instrument needs this long before it takes the next sentence.
        deviceClock().sleep(m_pmlr.StartButtonDelayMs);
        ShowIdentifiedButtons();
    }
}

void TPmlrWindow::ShowIdentifiedButtons()
{
    ButtonStart->show();
}

void TPmlrWindow::Timer3Timer()
{
    Timer3->stop();
    ShowIdentifiedButtons();
}

// ---- Read-out

void TPmlrWindow::ButtonStartClick()
{
    startReadOut(true);
}

void TPmlrWindow::startReadOut(bool byUser)
{
    PmlrUnitState &st = m_state;
    Memo1->clear();
    st.Split.Clear();
    RxBuffer.clear();
    SendSentence(PmlrReadOutSentence(ChosenSpeed()));
    st.Receiving = true;
    st.Complete = false;
    if (m_pmlr.SpeedSwitchByTimer) {
        Timer2->start(m_pmlr.SpeedSwitchMs);
    } else {
        // The sentence must have left at the old speed.
        deviceClock().sleep(m_pmlr.SpeedSwitchMs);
        switchSpeed();
    }
    Label1->setText(m_pmlr.WaitingReadOut);
    Label1->show();
    HideButtons();
    Timer1->start(m_pmlr.ReadOutWatchdogMs);
    ComAbbruch->show();
    st.MemoLimit = m_pmlr.MemoLimitReadOut;
    // A read-out after one with gaps keeps the table, so that this pass
    // fills them.
    const bool fresh = !st.Receiver.Error;
    st.Receiver.StartReadOut(fresh);
    if (fresh)
        st.Echoing = true;
    if (byUser) {
        st.Passes = 1;
        st.RecordLines = 0;
    } else {
        ++st.Passes;
    }
    st.ReadOut = true;
}

void TPmlrWindow::switchSpeed()
{
    VaComm1->setBaudRate(ChosenSpeed());
}

void TPmlrWindow::Timer2Timer()
{
    Timer2->stop();
    if (m_pmlr.SpeedSwitchByTimer) {
        switchSpeed();
        if (!Port->isOpen())
            Port->open();
        return;
    }
    Memo1->appendPlainText(
        QLatin1Char(' ')
        + T(QStringLiteral("Bitte SERIELLER PORT, DATENEINGANG auf NMEA stellen und noch einmal versuchen")));
}

// ---- Reception

void TPmlrWindow::RxData()
{
    PmlrUnitState &st = m_state;
    if (!st.Receiving) {
        RxBuffer.clear();
        return;
    }
    st.Split.Append(RxBuffer);
    RxBuffer.clear();
    Label1->setText(T(QStringLiteral("Bytes im Puffer")) + QStringLiteral(": ")
                    + QString::number(st.Split.Rest().size()));
    for (QByteArray line; st.Receiving && st.Split.Next(line);) {
        if (st.Echoing && ShowRx->isChecked()) {
            Memo1->appendPlainText(QString::fromLatin1(line));
            trimMemo();
        }
        if (m_pmlr.ReadOutLog)
            RawLog(QStringLiteral("von COM: ") + QString::fromLatin1(line));
        if (st.WaitingForIdentification)
            identification(line);
        else
            record(line);
    }
}

void TPmlrWindow::record(const QByteArray &line)
{
    PmlrUnitState &st = m_state;
    const PmlrLineResult r = st.Receiver.HandleLine(line);
    if (!r.Record)
        return;
    ++st.RecordLines;
    Timer1->start(m_pmlr.RecordWatchdogMs);
    if (r.Cut)
        return;
    if (r.Damaged)
        Anzeigen(QStringLiteral("Checksummenfehler"));
    if (r.EndChecksumIgnored)
        Anzeigen(QStringLiteral("Checksumme unvollständig, Fehler ignoriert"));
    if (st.Echoing)
        Anzeigen(T(QStringLiteral("Satz empfangen")) + QStringLiteral(": ") + QString::number(r.Wrap)
                 + QLatin1Char('/') + QString::number(r.Low));

    switch (r.Special) {
    case PmlrSpecial::None:
        break;
    case PmlrSpecial::Start:
        Memo1->clear();
        if (st.Echoing)
            Anzeigen(T(QStringLiteral("StartRecord empfangen")));
        break;
    case PmlrSpecial::End:
        Anzeigen(T(QStringLiteral("EndeRecord empfangen")));
        if (r.Missing.empty()) {
            if (m_pmlr.Flavour == PmlrFlavour::Renschler || st.Kind != PmlrKind::LogIt)
                SendSentence(PmlrEndSentence);
            st.Receiving = false;
            st.Complete = true;
        } else if (m_pmlr.ReadOutLog) {
            QString list = QStringLiteral("Fehlende Records:");
            for (const int n : r.Missing)
                list += QStringLiteral(" #") + QString::number(n);
            RawLog(list + QStringLiteral(" *Ende Liste"));
        } else if (st.Kind == PmlrKind::LogIt && st.Passes < m_pmlr.MaxPasses) {
            // The Log_it! sends its memory once more; the kept table takes
            // the records that were missing.
            Timer1->stop();
            VaComm1->setBaudRate(IdentifySpeed);
            startReadOut(false);
        }
        break;
    case PmlrSpecial::Empty:
        Anzeigen(QStringLiteral("Fehler: Leeren Record empfangen. Abbruch!!"));
        SendSentence(PmlrEndSentence);
        st.Receiving = false;
        st.Complete = true;
        break;
    }
    if (r.Stored && m_pmlr.ReadOutLog)
        RawLog(QStringLiteral("Record akzeptiert: ") + QString::number(r.Number));
    if (m_pmlr.RecordsReadLabel)
        Label1->setText(T(QStringLiteral("Records gelesen")) + QStringLiteral(": ") + QString::number(st.RecordLines));
}

// ---- Evaluation

void TPmlrWindow::Timer1Timer()
{
    Auswerten();
}

void TPmlrWindow::Auswerten()
{
    PmlrUnitState &st = m_state;
    PmlrReceiver &rx = st.Receiver;
    const bool readOut = st.ReadOut;
    const bool incomplete = readOut && (!st.Complete || rx.Error);
    st.ReadOut = false;
    st.Receiving = false;
    Label2->hide();
    if (incomplete && st.RecordLines > 0) {
        Label2->setText(T(QString::fromUtf8(PmlrIncompleteText)));
        Label2->show();
    }
    rx.MaxRecord = std::max(rx.MaxRecord - 1, 0);
    ComAbbruch->hide();
    st.MemoLimit = m_pmlr.MemoLimitEvaluation;
    Label1->clear();
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    if (m_pmlr.PleaseWait)
        Anzeigen(T(QStringLiteral("bitte warten")));
    Timer1->stop();
    Timer1->setInterval(m_pmlr.ReadOutWatchdogMs);
    ButtonSN->show();
    ComboBoxBaud->hide();
    if (m_pmlr.Flavour == PmlrFlavour::Mlr)
        ComboBoxCom->hide();
    VaComm1->setBaudRate(IdentifySpeed);
    SendSentence(PmlrEndSentence);

    const bool nothing = !readOut || (st.RecordLines == 0 && st.Split.Empty() && !st.Complete);
    if (nothing) {
        Anzeigen(m_pmlr.DeviceText + T(QStringLiteral("antwortet nicht")) + QStringLiteral("!!!"));
        st.Fixes.clear();
    } else {
        const int last = std::max(rx.MaxRecord, 1);
        st.Fixes = DecodePmlrRecords(rx.Table, rx.MaxRecord, m_pmlr.Flavour,
                                     [this, last](int n) { ProgressBar1->setValue(n * 100 / last); });
        const int every = std::max((rx.MaxRecord - 2) * ShownFixesPercent / 100, 1);
        if (every > 1) {
            const QString interval =
                T(QStringLiteral("Intervall der angezeigten Trackpunkte")) + QStringLiteral(": ") + QString::number(every);
            Memo1->clear();
            if (Label2->isHidden()) {
                Label2->setText(interval);
                Label2->show();
            } else {
                Anzeigen(interval);
            }
        }
        const QString point = T(QStringLiteral("Punkt"));
        for (size_t i = 0; i < st.Fixes.size(); i += static_cast<size_t>(every))
            Anzeigen(PmlrFixMemoLine(st.Fixes[i], point));
    }
    if (st.Fixes.size() < 2) {
        if (!nothing) {
            Label2->setText(T(QStringLiteral("Dieser Track enthält keine Datenpunkte")) + QStringLiteral("!!"));
            Label2->show();
        }
    } else {
        ButtonAuswertung->show();
    }
    ProgressBar1->hide();
    if (st.ARecord.size() > 1)
        ShowIdentifiedButtons();
}

// ---- Abort, speed, listing

void TPmlrWindow::ComAbbruchClick()
{
    if (!checkPort())
        return;
    PmlrUnitState &st = m_state;
    Memo1->clear();
    VaComm1->setBaudRate(IdentifySpeed);
    Timer1->stop();
    Timer1->setInterval(AbortWatchdogMs);
    SendSentence(PmlrEndSentence);
    Label1->setText(m_pmlr.AbortText);
    Label1->show();
    ComAbbruch->hide();
    st.Receiving = false;
    st.ReadOut = false;
    ButtonSN->show();
    ButtonStart->hide();
}

void TPmlrWindow::ComboBoxBaudChange()
{
    settingsObjects().SettingsIni.WriteInteger(style().SettingsSection, m_pmlr.SpeedKey, ComboBoxBaud->currentIndex());
}

QList<QWidget *> TPmlrWindow::ListingHides() const
{
    return {ButtonStart, ButtonAuswertung, ButtonSN, Label2};
}

void TPmlrWindow::ButtonAuswertungClick()
{
    delete ListPanel;
    ListPanel = new TFixListPanel(this, ListKind(), m_state.Fixes, ListingHides());
    ListPanel->ARecord = m_state.ARecord;
    ListPanel->ButtonIGCClick();
}
