#include "mainprogram/devices/flymaster/formflymastersd.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/comportlists.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/flymaster/flymasterconversation.h"
#include "mainprogram/devices/flymaster/flymasterigc.h"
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
constexpr char NoDataText[] = "*** no data received ***";
constexpr char InterruptedText[] = "Datenübertragung unterbrochen";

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
    s.BaudRate = FlymasterBaudRate;
    s.ReceiveBufferSize = 2048;
    // The search by name falls back to COM1 ... COM8 when nothing matches;
    // the window says instead that no instrument is connected.
    s.PortSearch = [] {
        const QString name = QString::fromLatin1(PortSearchText);
        const QStringList entries = ListComPortNames();
        const bool present = std::any_of(entries.cbegin(), entries.cend(), [&name](const QString &entry) {
            return entry.contains(name, Qt::CaseInsensitive);
        });
        if (!present)
            return QStringList{TranslateText(QString::fromLatin1(ProgramTextSection), QString::fromLatin1(NoPortText))};
        return FindComPorts(name);
    };
    s.ItemWithoutNumber = DeviceWindowStyle::NoNumber::FailedTest;
    s.WatchdogMs = FlymasterSdTextWatchdogMs;
    // The "Tx:" lines of "Zeige RxTx" stay above the answer.
    s.EvaluationClearsMemo = false;
    // Packets are answered between two passes of the collection: short
    // passes keep the download going.
    s.PollMs = WaitStepMs;
    s.RemainderAsLastLine = false;
    s.ClearPanelBeforeErrors = false;
    s.ReportAlmostFull = false;
    s.MemoClearAt = 0;
    s.ShowRxChecked = false;
    return s;
}

} // namespace

FlymasterSdState &flymasterSd()
{
    static FlymasterSdState state;
    return state;
}

FlymasterReadout &TFormFlymasterSD::readout()
{
    return flymasterSd();
}

TFormFlymasterSD::TFormFlymasterSD()
    : TFlymasterWindow(SdStyle(), Instructions)
    , m_flymaster(std::make_unique<FlymasterConversation>(conversation()))
{
    setObjectName(QStringLiteral("TFormFlymasterSD"));
    // The list waits for an identified instrument.
    ButtonTracklist->setEnabled(false);
    Label1->hide();
}

TFormFlymasterSD::~TFormFlymasterSD() = default;

void TFormFlymasterSD::FormShow()
{
    TDeviceWindow::FormShow();
    flymasterSd() = FlymasterSdState();
    ButtonEnable();
}

// ---- Sending

QString TFormFlymasterSD::Checksum(const QString &text) const
{
    return QLatin1Char('*') + FlymasterChecksum(text);
}

void TFormFlymasterSD::SendFlymaster(const QString &sentence)
{
    SetPanelText(2, QString());
    m_flymaster->sendSentence(sentence);
    if (cbRxTx->isChecked())
        AddMemoLine(QStringLiteral("Tx: ") + FlymasterSentenceText(sentence));
}

void TFormFlymasterSD::SendByte(quint8 value)
{
    m_flymaster->sendAnswer(value);
    flymasterSd().LastAnswerMs = deviceClock().nowMs();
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
    return true;
}

void TFormFlymasterSD::ButtonSNClick()
{
    if (!startCommand())
        return;
    flymasterSd().BinaryMode = false;
    SendFlymaster(QString::fromLatin1(FlymasterIdentifySentence));
}

void TFormFlymasterSD::ButtonTracklistClick()
{
    if (!startCommand())
        return;
    flymasterSd().BinaryMode = false;
    SendFlymaster(QString::fromLatin1(FlymasterListSentence));
    FlightListRequested = true;
}

void TFormFlymasterSD::CheckListBoxFlightsClick(int row)
{
    FlymasterSdState &st = flymasterSd();
    const std::optional<QString> line = takeClickedFlight(row);
    if (!line)
        return;
    if (!startCommand())
        return;
    Memo1->clear();
    SetPanelText(2, QString());
    Timer1->start(FlymasterSdDownloadWatchdogMs);
    const QString command = FlymasterDownloadCommand(*line);
    st.BinaryMode = true;
    st.BlockCounter = 0;
    st.DownloadEnded = false;
    SetPanelText(0, WaitingText);
    st.Session.StartDownload();
    st.SaveButtonFlag = true;
    st.LastAnswerMs = deviceClock().nowMs();
    SendFlymaster(command);
}

// ---- Reception

void TFormFlymasterSD::RxData()
{
    FlymasterSdState &st = flymasterSd();
    if (!st.BinaryMode)
        return;
    for (int length; !st.DownloadEnded && (length = FlymasterPacketLength(RxBuffer)) > 0;) {
        const QByteArray packet = RxBuffer.left(length);
        RxBuffer.remove(0, length);
        packetReceived(packet);
    }
    // Nothing follows the end packet.
    if (st.DownloadEnded)
        RxBuffer.clear();
}

void TFormFlymasterSD::packetReceived(const QByteArray &packet)
{
    FlymasterSdState &st = flymasterSd();
    ++st.BlockCounter;
    showBlockCount();
    FlymasterDecodeResult r;
    switch (m_flymaster->handlePacket(st.Session, packet, r)) {
    case FlymasterPacketVerdict::EndOfFlight:
        st.DownloadEnded = true;
        Timer1->stop();
        ButtonAuswertung->show();
        ButtonEnable();
        break;
    case FlymasterPacketVerdict::Rejected:
        st.LastAnswerMs = deviceClock().nowMs();
        break;
    case FlymasterPacketVerdict::Accepted:
        st.LastAnswerMs = deviceClock().nowMs();
        if (r.FlightInformation) {
            CheckListBoxFlights->hide();
            Memo1->show();
        }
        if (cbRxTx->isChecked())
            for (const FlymasterDecodeResult::StoredFix &fix : r.Stored)
                if (fix.FromKeyPosition)
                    AddMemoLine(QStringLiteral("Rx: ") + FlymasterFixText(fix.Key));
        break;
    }
}

void TFormFlymasterSD::Timer1Timer()
{
    if (flymasterSd().BinaryMode)
        binaryEvaluation();
    else
        TDeviceWindow::Timer1Timer();
}

// After a reception has ended (the line quiet) and when the watchdog fires.
void TFormFlymasterSD::binaryEvaluation()
{
    FlymasterSdState &st = flymasterSd();
    Timer1->stop();
    SetPanelText(0, BytesInBufferCaption + QStringLiteral(" 0"));
    if (st.DownloadEnded)
        return;
    if (!RxBuffer.isEmpty()) {
        // The line fell quiet inside a packet: ask for it again.
        RxBuffer.clear();
        ++st.BlockCounter;
        showBlockCount();
        SendByte(FlymasterReject);
        Timer1->start(FlymasterSdAnswerWatchdogMs);
        return;
    }
    if (st.BlockCounter == 0) {
        SetPanelText(2, QString::fromLatin1(NoDataText));
        ButtonEnable();
        return;
    }
    const qint64 quiet = deviceClock().nowMs() - st.LastAnswerMs;
    if (quiet < FlymasterSdAnswerWatchdogMs) {
        Timer1->start(static_cast<int>(FlymasterSdAnswerWatchdogMs - quiet));
        return;
    }
    reportDownloadEnd(T(QString::fromUtf8(InterruptedText)));
    ButtonEnable();
}

void TFormFlymasterSD::Evaluate()
{
    FlymasterSdState &st = flymasterSd();
    const QString first = RxLines.value(0);
    if (first.contains(QLatin1String(FlymasterIdentifyReply))) {
        st.Identification = FlymasterSdIdentification(first);
        st.Session.Device.DeviceName = FlymasterDeviceName(st.Identification);
        ButtonTracklist->setEnabled(true);
    }
    const bool list = FlightListRequested;
    if (list && first.contains(QLatin1String(FlymasterListReply)))
        startFlightList();
    for (const QString &line : std::as_const(RxLines)) {
        if (st.SaveButtonFlag)
            ButtonAuswertung->show();
        if (list)
            addFlightListLine(line);
    }
    st.SaveButtonFlag = false;
}

void TFormFlymasterSD::NoAnswer()
{
    SetPanelText(2, QString::fromLatin1(NoDataText));
}

void TFormFlymasterSD::HideFlightList()
{
    CheckListBoxFlights->hide();
}

void ShowFlymasterSD()
{
    ShowDeviceWindow<TFormFlymasterSD>();
}
