#include "mainprogram/devices/flymaster/formflymasterb1.h"
#include "mainprogram/windowbase/handlerguard.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/d2xxport.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/instruments/flymaster/flymasterconversation.h"
#include "mainprogram/devices/flymaster/flymasterigc.h"
#include "mainprogram/flight/settingskeys/flymaster.h"
#include "platform/codepage.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <typeinfo>

namespace {

constexpr int FirstSearchMs = 100;
constexpr int SearchIntervalMs = 500;
constexpr int CommandTimerMs = 500;
constexpr quint32 ReadTimeoutMs = 200;
constexpr quint32 WriteTimeoutMs = 100;
constexpr quint32 ListReadTimeoutMs = 3000;
constexpr quint32 ListWriteTimeoutMs = 300;
constexpr int IdentifyAttempts = 3;
constexpr int IdentifyPolls = 50;
constexpr int PollPauseMs = 100;
constexpr int IdentifyPauseMs = 200;
constexpr int ListPauseMs = 100;
constexpr int ReadChunk = 100;
// A flight list longer than this (some 20000 flights) is no list: the
// reading stops there instead of waiting for the end of an endless stream.
constexpr int MaxListBytes = 1 << 20;
constexpr int LabelTextLimit = 100;
constexpr int MemoLineLimit = 50;
// The diagnostic dump of the packet buffer.
constexpr int DumpBytes = 261;
constexpr int DumpBytesPerLine = 20;

constexpr char InterruptedText[] = "Datenübertragung unterbrochen";
constexpr char RejectedText[] = "Fehlerhaftes Paket, Datenübertragung abgebrochen";

const QStringList Instructions = {
    QStringLiteral("Anleitung"),
    QString(),
    QStringLiteral("Das Gerät einschalten und über USB Kabel verbinden"),
    QStringLiteral("Gerät wird automatisch erkannt"),
    QStringLiteral("Trackliste auslesen, Track zum Auslesen in der Liste anklicken"),
    QStringLiteral("Nach dem Auslesen eines Tracks erscheint der Button <igc-Datei speichern>"),
    QString(),
    QStringLiteral("Wenn alles gespeichert ist, <Beenden> anklicken"),
};

DeviceWindowStyle B1Style()
{
    DeviceWindowStyle s = DeviceWindowStyle::Logger(QString::fromLatin1(SettingsKeys::Flymaster::Section),
                                                    QStringLiteral("Flymaster B1 Nav "));
    s.WaitingDevice = QStringLiteral(" Flymaster B1 nav");
    // No serial port: the instrument is reached through the D2XX library.
    s.PortSearch = [] { return QStringList(); };
    s.WatchdogMs = CommandTimerMs;
    s.HideCommandsWhileBusy = true;
    s.WaitingTextInPanel = true;
    s.ShowRxChecked = false;
    s.MemoDoubleClickClears = false;
    return s;
}

QString Status(FT_STATUS status)
{
    return QStringLiteral("Error: ") + D2xxStatusName(status);
}

int MemoLines(const QPlainTextEdit *memo)
{
    return memo->document()->isEmpty() ? 0 : memo->document()->blockCount();
}

QString WithoutLineEnd(QString text)
{
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

// While a conversation runs, the window's watchdog waits for its end.
class BusyScope {
public:
    BusyScope(bool &busy, bool &deferred, DeviceTimer *timer)
        : m_busy(busy)
        , m_deferred(deferred)
        , m_timer(timer)
    {
        m_busy = true;
    }
    ~BusyScope()
    {
        m_busy = false;
        if (m_deferred) {
            m_deferred = false;
            m_timer->start(0);
        }
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    bool &m_busy;
    bool &m_deferred;
    DeviceTimer *m_timer;
};

} // namespace

FlymasterB1State &flymasterB1()
{
    static FlymasterB1State state;
    return state;
}

FlymasterReadout &TFormFlymaster::readout()
{
    return flymasterB1();
}

TFormFlymaster::TFormFlymaster()
    : TFlymasterWindow(B1Style(), Instructions)
{
    setObjectName(QStringLiteral("TFormFlymaster"));
    ComboBoxCom->hide();
    BitBtnRefresh->hide();
    LabelComErr->hide();
    // Both wait until the instrument has been found.
    ButtonSN->setEnabled(false);
    ButtonTracklist->setEnabled(false);
    Label1->setWordWrap(true);

    TimerD2XX = new DeviceTimer(this);
    TimerD2XX->setObjectName(QStringLiteral("TimerD2XX"));
    TimerD2XX->setInterval(FirstSearchMs);
    connect(TimerD2XX, &DeviceTimer::timeout, this, guarded(this, &TFormFlymaster::findD2XXdevice));

    m_b1 = std::make_unique<FlymasterB1Link>();
    m_b1->port().setWriteTimeout(WriteTimeoutMs);
}

TFormFlymaster::~TFormFlymaster()
{
    TimerD2XX->stop();
    closeDevice();
}

void TFormFlymaster::FormShow()
{
    TDeviceWindow::FormShow();
    flymasterB1() = FlymasterB1State();
    m_b1->conversation().resetCancel();
    ButtonEnable();
    Label1->clear();
    for (int i = 0; i < 3; ++i)
        SetPanelText(i, QString());
    TimerD2XX->start();
}

void TFormFlymaster::done(int result)
{
    m_b1->conversation().cancel();
    TimerD2XX->stop();
    closeDevice();
    SetPanelText(0, QStringLiteral("Close"));
    TDeviceWindow::done(result);
}

void TFormFlymaster::setLabelColour(bool red)
{
    Label1->setStyleSheet(red ? QStringLiteral("color: red") : QString());
}

// ---- The device

void TFormFlymaster::closeDevice()
{
    FlymasterB1State &st = flymasterB1();
    if (!st.DeviceOpen)
        return;
    st.DeviceOpen = false;
    m_b1->close();
}

void TFormFlymaster::searchFailed(FT_STATUS status, const QString &mark)
{
    SetPanelText(2, Status(status) + QLatin1Char(' ') + mark);
    TimerD2XX->start();
}

void TFormFlymaster::findD2XXdevice()
{
    FlymasterB1State &st = flymasterB1();
    TimerD2XX->stop();
    if (!FTD2XXLibraryPresent()) {
        Label1->setText(FlymasterB1DriverMissingText());
        setLabelColour(true);
        Label1->show();
        return;
    }
    LoadFTD2XXLibrary();
    TimerD2XX->setInterval(SearchIntervalMs);
    SetPanelText(2, QString());
    st.Found = false;
    if (st.SearchCount == 0 || Label1->text().size() > LabelTextLimit)
        Label1->setText(T(QStringLiteral("Suche Flymaster")));
    Label1->show();
    repaint();

    FtdiState &ft = ftdi();
    ft.FtReportErrors = false;
    const FlymasterB1Search search = SearchFlymasterB1(QStringLiteral(" | DevString: "),
                                                       QStringLiteral(" | DevDescription: "));
    st.MatchIndex = search.MatchIndex;
    st.Matches = search.Matches;
    st.MatchText = search.MatchText;
    if (search.FailedStep != 0)
        return searchFailed(search.Status, QStringLiteral("@%1").arg(search.FailedStep));
    if (st.Matches > 0) {
        int step = 0;
        const FT_STATUS status = m_b1->takeDevice(st.MatchIndex, step);
        st.DeviceOpen = m_b1->isOpen();
        if (status != FT_OK)
            return searchFailed(status, QStringLiteral("@%1").arg(step));
        st.DeviceSerial = m_b1->serialNumber();
        // An instrument that was not there at the first search may be asleep.
        if (st.SearchCount > 0)
            UnlockFlymaster();
        m_b1->port().purge();
        closeDevice();
        st.Found = true;
    }
    Label1->setText(Label1->text() + QLatin1Char('>'));
    ++st.SearchCount;
    if (!st.Found) {
        setLabelColour(true);
        TimerD2XX->start();
        return;
    }
    setLabelColour(false);
    QString found = T(QStringLiteral("Flymaster gefunden")) + QStringLiteral(": ") + st.MatchText;
    if (st.Matches > 1)
        found += QStringLiteral(" *****") + T(QStringLiteral("mehr als ein Gerät angeschlossen")) + QStringLiteral("*****");
    Label1->setText(found);
    if (st.Matches != 1)
        return;
    repaint();
    ButtonSNClick();
    ButtonSN->setEnabled(true);
    ButtonTracklist->setEnabled(true);
    ft.FtReportErrors = true;
}

void TFormFlymaster::UnlockFlymaster()
{
    if (!flymasterB1().DeviceOpen)
        return;
    m_b1->wakeUp();
}

// ---- Sending

bool TFormFlymaster::SendFlymaster(const QString &sentence)
{
    FlymasterB1State &st = flymasterB1();
    m_b1->setSerialNumber(st.DeviceSerial);
    st.DeviceOpen = m_b1->openForSentence(WriteTimeoutMs);
    if (!st.DeviceOpen) {
        SetPanelText(2, Status(m_b1->lastStatus()) + QStringLiteral(" @SendFlymaster"));
        return false;
    }
    if (cbRxTx->isChecked())
        AddMemoLine(QStringLiteral("Tx: ") + FlymasterSentenceText(sentence));
    if (!m_b1->writeSentence(sentence))
        SetPanelText(2, QStringLiteral("Write error"));
    return true;
}

void TFormFlymaster::SendByte(quint8 value)
{
    if (!flymasterB1().DeviceOpen)
        return;
    m_b1->flymaster().sendAnswer(value);
}

// ---- Commands

void TFormFlymaster::checkNeu()
{
    CheckListBoxFlights->hide();
    Memo1->show();
    Memo1->clear();
    SetPanelText(2, QString());
    ButtonDisable();
    ButtonAuswertung->hide();
    Timer1->start(CommandTimerMs);
    SetPanelText(0, WaitingText);
    repaint();
}

void TFormFlymaster::ButtonSNClick()
{
    FlymasterB1State &st = flymasterB1();
    const BusyScope busy(m_busy, m_watchdogDeferred, Timer1);
    DeviceConversation &c = m_b1->conversation();
    st.Identification.clear();
    AddMemoLine(QString());
    for (int attempt = 0; attempt < IdentifyAttempts && st.Identification.isEmpty() && !c.cancelled(); ++attempt) {
        const bool sent = SendFlymaster(QString::fromLatin1(FlymasterIdentifySentence));
        QByteArray reply;
        for (int poll = 0; sent && poll < IdentifyPolls && reply.isEmpty() && !c.cancelled(); ++poll) {
            c.pause(PollPauseMs);
            reply = c.readUpTo(ReadChunk, ReadTimeoutMs);
        }
        if (reply.isEmpty()) {
            SetPanelText(2, QStringLiteral("Flymaster ") + T(QStringLiteral("antwortet nicht")) + QLatin1Char('!'));
            UnlockFlymaster();
        }
        SetPanelText(0, QString());
        const QString text = rtl::Decode(reply);
        AddMemoLine(WithoutLineEnd(text));
        closeDevice();
        SetPanelText(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(reply.size()));
        st.Identification = FlymasterB1Identification(text);
        c.pause(IdentifyPauseMs);
    }
    // After three unanswered attempts the notice stays.
    if (!st.Identification.isEmpty()) {
        st.Session.Device.DeviceName = FlymasterDeviceName(st.Identification);
        SetPanelText(2, QString());
    }
}

void TFormFlymaster::ButtonTracklistClick()
{
    FlymasterB1State &st = flymasterB1();
    const BusyScope busy(m_busy, m_watchdogDeferred, Timer1);
    st.ByteCounter = 0;
    SetPanelText(1, QStringLiteral("..."));
    checkNeu();

    if (SendFlymaster(QString::fromLatin1(FlymasterListSentence))) {
        m_b1->port().setWriteTimeout(ListWriteTimeoutMs);
        m_b1->conversation().pause(ListPauseMs);
    }
    // The list ends with 3 s of silence.
    const QByteArray reply = m_b1->flymaster().readReply(ReadChunk, ListReadTimeoutMs, MaxListBytes, [&](qint64 total) {
        st.ByteCounter = total;
        SetPanelText(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(st.ByteCounter));
        repaint();
    });
    AddMemoLine(WithoutLineEnd(rtl::Decode(reply)));
    SetPanelText(0, QString());
    closeDevice();

    if (reply.contains(FlymasterListReply))
        startFlightList();
    const QStringList lines = FlymasterReplyLines(reply);
    if (lines.isEmpty()) {
        AddMemoLine(QStringLiteral("Flymaster ") + T(QStringLiteral("antwortet nicht")) + QLatin1Char('!'));
        if (MemoLines(Memo1) > MemoLineLimit)
            Memo1->clear();
    }
    for (const QString &line : lines) {
        AddMemoLine(line);
        if (st.SaveButtonFlag)
            ButtonAuswertung->show();
        addFlightListLine(line);
    }
    ButtonEnable();
    SetPanelText(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(st.ByteCounter));
}

void TFormFlymaster::CheckListBoxFlightsClick(int row)
{
    FlymasterB1State &st = flymasterB1();
    const std::optional<QString> line = takeClickedFlight(row);
    if (!line)
        return;
    checkNeu();

    const QString command = FlymasterDownloadCommand(*line);
    st.Session.StartDownload();
    st.BlockCounter = 0;
    SetPanelText(0, QString());
    st.SaveButtonFlag = true;
    const BusyScope busy(m_busy, m_watchdogDeferred, Timer1);
    SendFlymaster(command);

    FlymasterDownloadSteps steps;
    steps.packetBuffer = &st.PacketBuffer;
    steps.onIdBytes = [this] { SetPanelText(0, QString()); };
    steps.onPacket = [this, &st](int n) {
        st.ByteCounter += n + FlymasterPacketOverhead;
        SetPanelText(0, BytesInBufferCaption + QStringLiteral(": ") + QString::number(n + 1));
        SetPanelText(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(st.ByteCounter));
        repaint();
        ++st.BlockCounter;
        showBlockCount();
    };
    steps.onDecoded = [this](const FlymasterDecodeResult &r) {
        if (cbRxTx->isChecked())
            for (const FlymasterDecodeResult::StoredFix &fix : r.Stored)
                AddMemoLine(FlymasterFixText(fix.Key));
    };
    FlymasterDownloadEnd end = FlymasterDownloadEnd::Interrupted;
    try {
        end = m_b1->flymaster().download(st.Session, ReadTimeoutMs, steps);
    } catch (const std::exception &e) {
        showReadError(e, command);
    }
    if (end == FlymasterDownloadEnd::Finished) {
        ButtonAuswertung->show();
        AddMemoLine(QStringLiteral("OK"));
    }
    closeDevice();
    if (end != FlymasterDownloadEnd::Finished)
        reportDownloadEnd(
            T(QString::fromUtf8(end == FlymasterDownloadEnd::Rejected ? RejectedText : InterruptedText)));
}

void TFormFlymaster::showReadError(const std::exception &e, const QString &command)
{
    const FlymasterB1State &st = flymasterB1();
    QByteArray buffer = st.PacketBuffer.left(DumpBytes);
    buffer.append(QByteArray(DumpBytes - buffer.size(), '\0'));
    QString dump;
    for (int i = 0; i < buffer.size(); ++i) {
        dump += QStringLiteral("%1 ").arg(static_cast<quint8>(buffer[i]), 2, 16, QLatin1Char('0')).toUpper();
        if (i % DumpBytesPerLine == 0)
            dump += QLatin1Char('\n');
    }
    rtl::ErrorMessage(T(QStringLiteral("Fehler Flymaster Track lesen")) + QLatin1Char('\n')
                      + QString::fromLatin1(typeid(e).name()) + QStringLiteral(":  ") + QString::fromLocal8Bit(e.what())
                      + QLatin1Char('\n') + T(QStringLiteral("Kommando")) + QStringLiteral(": ") + command
                      + QLatin1Char('\n') + T(QStringLiteral("Trackpunkt Nr")) + QStringLiteral(".: ")
                      + QString::number(st.Session.FixCount) + QLatin1Char('\n') + T(QStringLiteral("BinData"))
                      + QStringLiteral(": \n") + dump);
}

void TFormFlymaster::ButtonIGCClick()
{
    Memo1->clear();
    TFlymasterWindow::ButtonIGCClick();
}

void TFormFlymaster::Timer1Timer()
{
    if (m_busy) {
        m_watchdogDeferred = true;
        return;
    }
    Timer1->stop();
    SetPanelText(0, BytesInBufferCaption + QStringLiteral(" 0"));
    ButtonEnable();
    flymasterB1().SaveButtonFlag = false;
}

void ShowFlymaster()
{
    ShowDeviceWindow<TFormFlymaster>();
}
