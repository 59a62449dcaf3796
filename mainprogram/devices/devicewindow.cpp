/*
 * A serial-port device dialog shaped by DeviceWindowStyle. It holds a port chooser, a command row,
 * a content layout, a read-only memo, a label, a progress bar, a ShowRx/close row and a status bar
 * of panels. Choosing a port runs ComboBoxComChange or portChangeFixed: the port is tested, stored
 * in the settings, and PortChanged is called. Commands call checkCOM before talking, and line
 * errors and buffer warnings go to the memo, panel 2 and the raw log as the style says.
 * ShowModally runs FormShow, the dialog and FormClose; FormClose acts only once.
 */
#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/windowbase/handlerguard.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/comportlists.h"
#include "mainprogram/instruments/devicekeys.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/instruments/devicewait.h"
#include "mainprogram/instruments/fixplausibility.h"
#include "mainprogram/instruments/lineerrors.h"
#include "mainprogram/instruments/portcatalog.h"
#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/windowbase/formtranslation.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Panel 0 shows bytes in buffer or the waiting text, panel 1 bytes received, panel 2 errors.
constexpr int PanelCount = 3;
// A closing port is waited for in steps of this many milliseconds, at most
// PortCloseLimitMs in all.
constexpr int PortCloseStepMs = 20;
// Together with PortCloseStepMs: up to 1000 ms, checked every 20 ms.
constexpr int PortCloseLimitMs = 1000;
// The memo and raw-log line for receiveBufferAlmostFull.
constexpr char AlmostFullText[] = "RxBuffer 80% full";
// Put before each error text appended to panel 2.
constexpr char ErrorPanelSeparator[] = "   ";

QString ApplicationTitle()
{
    return QCoreApplication::applicationName();
}

int MemoLineCount(const QPlainTextEdit *memo)
{
    // An empty document still has one block, so it is counted as 0 lines for the memo limits.
    return memo->document()->isEmpty() ? 0 : memo->document()->blockCount();
}

} // namespace

// ---- Styles

DeviceWindowStyle DeviceWindowStyle::Logger(const QString &section, const QString &captionDevice)
{
    // Everything except section and caption keeps the DeviceWindowStyle defaults.
    DeviceWindowStyle s;
    s.SettingsSection = section;
    s.CaptionDevice = captionDevice;
    return s;
}

DeviceWindowStyle DeviceWindowStyle::Instrument(const QString &section, const QString &captionDevice,
                                                const QString &deviceText)
{
    DeviceWindowStyle s;
    s.SettingsSection = section;
    s.CaptionDevice = captionDevice;
    s.DeviceText = deviceText;
    // The leading blank separates the device from "Warten auf Antwort von" in WaitingText.
    s.WaitingDevice = QLatin1Char(' ') + deviceText;
    s.ItemWithoutNumber = NoNumber::Port1;
    s.SelectFirstWhenNoMatch = true;
    s.RetestAtEnd = true;
    s.HideCommandsWhenPortFails = false;
    s.HideCommandsWhileBusy = true;
    s.WaitingTextInPanel = true;
    s.ErrorsToPanel = true;
    s.ClearPanelBeforeErrors = true;
    s.ReportAlmostFull = true;
    // AddMemoLine empties the memo once it reaches 51 lines.
    s.MemoClearAt = 51;
    s.MemoDoubleClickClears = false;
    return s;
}

// ---- The window

TDeviceWindow::TDeviceWindow(const DeviceWindowStyle &style, QWidget *parent)
    : QDialog(parent)
    , m_style(style)
{
    // Port and VaComm1 are the same object; checkCOM and the line-error signal use the DevicePort
    // view.
    VaComm1 = new ComDevicePort(this);
    VaComm1->setObjectName(QStringLiteral("VaComm1"));
    VaComm1->setReceiveBufferSize(m_style.ReceiveBufferSize);
    Port = VaComm1;
    connect(Port, &DevicePort::lineError, this, guarded(this, &TDeviceWindow::VaComm1Error));
    connect(VaComm1, &DevicePort::receiveBufferAlmostFull, this, guarded(this, &TDeviceWindow::VaComm1Rx80Full));

    // Timer1Timer does nothing here.
    Timer1 = new DeviceTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &DeviceTimer::timeout, this, guarded(this, &TDeviceWindow::Timer1Timer));

    auto *top = new QVBoxLayout(this);
    auto *portRow = new QHBoxLayout;
    ComboBoxCom = new QComboBox(this);
    ComboBoxCom->setObjectName(QStringLiteral("ComboBoxCom"));
    ComboBoxCom->setMinimumContentsLength(10);
    // Only a choice of the user runs the port change; the window's own
    // selections run it explicitly.
    connect(ComboBoxCom, &QComboBox::activated, this, guarded([this](int) { ComboBoxComChange(); }));
    BitBtnRefresh = new QPushButton(QStringLiteral("Refresh"), this);
    BitBtnRefresh->setObjectName(QStringLiteral("BitBtnRefresh"));
    connect(BitBtnRefresh, &QPushButton::clicked, this, guarded(this, &TDeviceWindow::BitBtnRefreshClick));
    LabelComErr = new QLabel(QStringLiteral("ComPort nicht verfügbar"), this);
    LabelComErr->setObjectName(QStringLiteral("LabelComErr"));
    LabelComErr->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    // Shown only after a port failed to open.
    LabelComErr->hide();
    portRow->addWidget(ComboBoxCom);
    portRow->addWidget(BitBtnRefresh);
    portRow->addWidget(LabelComErr);
    portRow->addStretch();
    top->addLayout(portRow);

    // The row starts with a stretch; addButton inserts buttons before it, so they line up from the
    // left in the order added.
    m_commandRow = new QHBoxLayout;
    m_commandRow->addStretch();
    top->addLayout(m_commandRow);

    Content = new QVBoxLayout;
    top->addLayout(Content);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    // The filter on the viewport is what turns double-clicks into Memo1DblClick.
    Memo1->viewport()->installEventFilter(this);
    top->addWidget(Memo1, 1);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    top->addWidget(Label1);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    top->addWidget(ProgressBar1);

    auto *bottom = new QHBoxLayout;
    ShowRx = new QCheckBox(QStringLiteral("ShowRx "), this);
    ShowRx->setObjectName(QStringLiteral("ShowRx"));
    ShowRx->setChecked(m_style.ShowRxChecked);
    ShowRx->setVisible(m_style.ShowRxVisible);
    BitBtnClose = new QPushButton(QStringLiteral("Schließen"), this);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    // done runs FormClose before the dialog ends with result 1.
    connect(BitBtnClose, &QPushButton::clicked, this, guarded([this] { done(1); }));
    bottom->addWidget(ShowRx);
    bottom->addStretch();
    bottom->addWidget(BitBtnClose);
    top->addLayout(bottom);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // The last panel gets stretch factor 2 and the others 1, giving the error panel more room.
    for (int i = 0; i < PanelCount; ++i) {
        auto *panel = new QLabel(StatusBar1);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        StatusBar1->addWidget(panel, i == PanelCount - 1 ? 2 : 1);
        m_panels << panel;
    }
    top->addWidget(StatusBar1);

    // FormCreate: the caption and a fresh hand-over.
    setWindowTitle(m_style.CaptionDevice + T(m_style.CaptionVerb) + m_style.CaptionGap + ApplicationTitle());
    // The flag is cleared here and again in FormShow.
    if (m_style.ClearsDownloadFlag)
        loadedFlight().IgcDownloaded = false;
}

// FormClose returns at once if done or ShowModally already ran it.
TDeviceWindow::~TDeviceWindow()
{
    // The window's own part (its driver) is gone here: the port closes
    // without a goodbye, which the show routine has said already.
    FormClose();
}

QString TDeviceWindow::T(const QString &german) const
{
    return TranslateText(m_style.TextSection, german);
}

QString TDeviceWindow::DroppedFixesNote(int dropped) const
{
    // DroppedFixesLine gets T so that its text is translated in this window's section.
    return DroppedFixesLine(dropped, [this](const QString &german) { return T(german); });
}

void TDeviceWindow::AddDroppedFixesLine(int dropped)
{
    if (dropped > 0)
        AddMemoLine(DroppedFixesNote(dropped));
}

// onClick may be empty, in which case the button gets no handler.
QPushButton *TDeviceWindow::addButton(const QString &name, const QString &text, std::function<void()> onClick)
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(name);
    m_commandRow->insertWidget(m_commandRow->count() - 1, b);
    if (onClick)
        connect(b, &QPushButton::clicked, this, guarded([onClick = std::move(onClick)] { onClick(); }));
    return b;
}

// Not a default button, so Enter never presses it; ClickFocus keeps it out of keyboard focus by
// tab.
void MarkErasingButton(QPushButton *button)
{
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFocusPolicy(Qt::ClickFocus);
}

// Only buttons made here go into m_commands, which ButtonDisable, ButtonEnable and
// setCommandsVisible switch; plain addButton buttons stay as they are.
QPushButton *TDeviceWindow::addCommandButton(const QString &name, const QString &text, std::function<void()> onClick)
{
    QPushButton *b = addButton(name, text, std::move(onClick));
    m_commands << b;
    return b;
}

QString TDeviceWindow::PanelText(int index) const
{
    // An index outside the panels gives an empty text.
    return index >= 0 && index < m_panels.size() ? m_panels[index]->text() : QString();
}

void TDeviceWindow::SetPanelText(int index, const QString &text)
{
    if (index >= 0 && index < m_panels.size())
        m_panels[index]->setText(text);
}

void TDeviceWindow::AddStatusPanel(int width)
{
    auto *panel = new QLabel(StatusBar1);
    // A new panel's number is the count of panels before it, so it can be addressed by that index.
    panel->setObjectName(QStringLiteral("Panel%1").arg(m_panels.size()));
    panel->setMinimumWidth(width);
    StatusBar1->addWidget(panel);
    m_panels << panel;
}

int TDeviceWindow::storedPort() const
{
    // Falls back to DefaultPort when the section holds no port.
    return settingsObjects().SettingsIni.ReadInteger(m_style.SettingsSection, SettingsKeys::Device::COM_Port,
                                                     m_style.DefaultPort);
}

void TDeviceWindow::writePort(int number)
{
    SettingsStore &ini = settingsObjects().SettingsIni;
    ini.WriteInteger(m_style.SettingsSection, SettingsKeys::Device::COM_Port, number);
    // The same number goes into every AlsoStorePortIn section.
    for (const QString &section : m_style.AlsoStorePortIn)
        ini.WriteInteger(section, SettingsKeys::Device::COM_Port, number);
}

// ---- Showing

void TDeviceWindow::FormShow()
{
    // Translation comes first so that the captions below are set after it. BitBtnRefreshClick may
    // already open and test the port.
    TranslateForm(m_style.TextSection, this);
    if (!m_style.RawLogName.isEmpty() && m_style.RawLogWhenShown)
        openRawLog();
    BitBtnRefreshClick();
    if (m_style.ClearsDownloadFlag)
        loadedFlight().IgcDownloaded = false;
    RxByteCount = 0;
    BytesInBufferCaption = T(QStringLiteral("Bytes im Puffer"));
    BytesReceivedCaption = T(QStringLiteral("Bytes empfangen"));
    ErrorsCaption = T(QStringLiteral("Fehlermeldungen"));
    SetPanelText(0, BytesInBufferCaption);
    SetPanelText(1, BytesReceivedCaption);
    SetPanelText(2, ErrorsCaption);
    WaitingText = T(QStringLiteral("Warten auf Antwort von")) + m_style.WaitingDevice;
}

// ---- Port chooser

void TDeviceWindow::BitBtnRefreshClick()
{
    if (m_style.Ports == DeviceWindowStyle::PortList::FixedWithErrorItem) {
        buildFixedList();
        return;
    }
    buildPortList();
}

void TDeviceWindow::buildPortList()
{
    const int stored = storedPort();
    const QStringList ports = m_style.PortSearch ? m_style.PortSearch() : ListComPorts();
    // A closed port is pointed at the stored number even before the list is searched.
    if (!VaComm1->isOpen())
        VaComm1->setPortNumber(stored);

    ComboBoxCom->clear();
    if (ports.isEmpty()) {
        ComboBoxCom->addItem(T(QStringLiteral("kein Port frei")));
        // The placeholder item is shown but not selected.
        ComboBoxCom->setCurrentIndex(-1);
    } else {
        ComboBoxCom->addItems(ports);
        ComboBoxCom->setCurrentIndex(-1);
        for (int i = 0; i < ports.size(); ++i) {
            int number = 0;
            // The item of the stored port is selected and tested at once, but only while the port
            // is closed, so with PortStaysOpen a later matching item is not tested again.
            if (ComPortNumberFromName(ports[i], number) && number == stored && !VaComm1->isOpen()) {
                ComboBoxCom->setCurrentIndex(i);
                ComboBoxComChange();
            }
        }
    }
    // No match leaves index -1; some styles fall back to the first item.
    if (ComboBoxCom->currentIndex() < 0 && m_style.SelectFirstWhenNoMatch)
        ComboBoxCom->setCurrentIndex(0);
    // Tests whatever is selected now, even an item already tested above or no item at all.
    if (m_style.RetestAtEnd)
        ComboBoxComChange();
}

void TDeviceWindow::buildFixedList()
{
    ComboBoxCom->clear();
    // Item 0 is the error item, items 1 .. FixedPorts are "COM n", and the optional search item
    // follows, so an index equals its port number.
    ComboBoxCom->addItem(T(m_style.ErrorItemText));
    for (int i = 1; i <= m_style.FixedPorts; ++i)
        ComboBoxCom->addItem(QStringLiteral("COM %1").arg(i));
    if (m_style.SearchItem)
        ComboBoxCom->addItem(T(QStringLiteral("suchen")));
    int stored = storedPort();
    // A stored port outside 1 .. FixedPorts selects COM 1.
    if (stored < 1 || stored > m_style.FixedPorts)
        stored = 1;
    ComboBoxCom->setCurrentIndex(stored);
    ComboBoxComChange();
}

void TDeviceWindow::ComboBoxComChange()
{
    if (m_style.Ports == DeviceWindowStyle::PortList::FixedWithErrorItem) {
        portChangeFixed();
        return;
    }
    LabelComErr->hide();
    if (VaComm1->isOpen()) {
        VaComm1->close();
        WaitUntil([this] { return !VaComm1->isOpen(); }, PortCloseLimitMs, PortCloseStepMs);
    }
    int number = 0;
    // The selected item's text is parsed for a port number. The placeholder or any item without a
    // number becomes port 1, the stored port, or a failed test, as ItemWithoutNumber says.
    bool ok = ComPortNumberFromName(ComboBoxCom->currentText(), number);
    if (!ok) {
        switch (m_style.ItemWithoutNumber) {
        case DeviceWindowStyle::NoNumber::Port1:
            number = 1;
            ok = true;
            break;
        case DeviceWindowStyle::NoNumber::StoredPort:
            number = storedPort();
            ok = true;
            break;
        case DeviceWindowStyle::NoNumber::FailedTest:
            break;
        }
    }
    if (ok) {
        VaComm1->setPortNumber(number);
        ok = VaComm1->open();
        // Only a port that opened is kept for later: a stored port that
        // failed would send the next commands to whatever sits there then.
        if (ok)
            writePort(number);
    }
    if (ok) {
        if (m_style.HideCommandsWhenPortFails)
            setCommandsVisible(true);
    } else {
        LabelComErr->show();
        if (m_style.HideCommandsWhenPortFails)
            setCommandsVisible(false);
    }
    PortChanged(ok);
    // Unless the style keeps it open, the port is only tested here; checkCOM opens it again for a
    // command.
    if (!m_style.PortStaysOpen)
        VaComm1->close();
}

void TDeviceWindow::portChangeFixed()
{
    const int index = ComboBoxCom->currentIndex();
    // The search item runs SearchPort and changes no port.
    if (m_style.SearchItem && index == m_style.FixedPorts + 1) {
        SearchPort();
        return;
    }
    if (VaComm1->isOpen()) {
        VaComm1->close();
        WaitUntil([this] { return !VaComm1->isOpen(); }, PortCloseLimitMs, PortCloseStepMs);
    }
    // An empty selection (-1) is treated as item 0.
    const int number = qMax(index, 0);
    VaComm1->setPortNumber(number);
    // Here the number is stored before the open, whatever its outcome.
    writePort(number);
    // Item 0 stands for no port: port 0 never opens.
    const bool ok = number > 0 && VaComm1->open();
    if (!ok)
        ComboBoxCom->setCurrentIndex(0);
    if (m_style.ErrorItemInRed)
        ComboBoxCom->setStyleSheet(ComboBoxCom->currentIndex() == 0 ? QStringLiteral("color: red") : QString());
    PortChanged(ok);
    if (!m_style.PortStaysOpen)
        VaComm1->close();
}

void TDeviceWindow::setCommandsVisible(bool on)
{
    for (QPushButton *b : m_commands)
        b->setVisible(on);
}

// ---- Commands

bool TDeviceWindow::checkCOM()
{
    // The port opens on demand, and the chooser is disabled so it cannot change under a
    // conversation. A raw log not opened on show is opened here.
    if (!Port->isOpen()) {
        ComboBoxCom->setEnabled(false);
        if (!m_style.RawLogName.isEmpty() && !m_style.RawLogWhenShown)
            openRawLog();
        if (!Port->open()) {
            // Nothing can be sent: say why and leave the choice free again.
            ComboBoxCom->setEnabled(true);
            LabelComErr->show();
            SetPanelText(2, Port->errorText());
            return false;
        }
    }
    // On success the window is readied for a new conversation: memo and error panel cleared,
    // commands switched off, byte count reset.
    HideFlightList();
    Memo1->show();
    Memo1->clear();
    SetPanelText(2, QString());
    ButtonDisable();
    SetPanelText(0, m_style.WaitingTextInPanel ? WaitingText : BytesInBufferCaption);
    RxByteCount = 0;
    return true;
}

void TDeviceWindow::ReportPortFailure(const QString &why)
{
    LabelComErr->show();
    AddMemoLine(why.isEmpty() ? T(QStringLiteral("ComPort nicht verfügbar")) : why);
}

// Commands are hidden or only disabled, as HideCommandsWhileBusy says; Label1 is cleared and
// hidden only when hiding.
void TDeviceWindow::ButtonDisable()
{
    for (QPushButton *b : m_commands) {
        if (m_style.HideCommandsWhileBusy)
            b->hide();
        else
            b->setEnabled(false);
    }
    if (m_style.HideCommandsWhileBusy) {
        Label1->clear();
        Label1->hide();
    }
}

void TDeviceWindow::ButtonEnable()
{
    // Label1 is left as ButtonDisable left it.
    for (QPushButton *b : m_commands) {
        if (m_style.HideCommandsWhileBusy)
            b->show();
        else
            b->setEnabled(true);
    }
}

// ---- What the driver received

void TDeviceWindow::ShowReceived(qint64 chunk, qint64 total)
{
    // Panel 0 shows the latest chunk, panel 1 the running total passed in.
    RxByteCount = total;
    SetPanelText(0, BytesInBufferCaption + QStringLiteral(": ") + QString::number(chunk));
    SetPanelText(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(RxByteCount));
}

void TDeviceWindow::Timer1Timer() {}

// ---- Errors, memo, raw log

void TDeviceWindow::VaComm1Error(quint32 mask)
{
    // One text per error bit of mask; a mask without known errors does nothing.
    const QStringList texts = LineErrorTexts(mask);
    if (texts.isEmpty())
        return;
    // With clearing, panel 2 shows only this batch: each text follows ErrorPanelSeparator.
    if (m_style.ErrorsToPanel && m_style.ClearPanelBeforeErrors)
        SetPanelText(2, QString());
    // Errors reach the memo only with ErrorsToMemo, and where the style asks, only while ShowRx is
    // checked.
    const bool toMemo = m_style.ErrorsToMemo && (!m_style.ErrorsToMemoOnlyWithShowRx || ShowRx->isChecked());
    for (const QString &text : texts) {
        if (toMemo)
            AddMemoLine(text);
        if (m_style.ErrorsToPanel)
            SetPanelText(2, PanelText(2) + QLatin1String(ErrorPanelSeparator) + text);
        if (m_style.ErrorsToRawLog)
            RawLog(text);
    }
}

void TDeviceWindow::VaComm1Rx80Full()
{
    if (!m_style.ReportAlmostFull)
        return;
    AddMemoLine(QString::fromLatin1(AlmostFullText));
    // A warning of the line like its errors: where they go to the raw log,
    // it goes there too.
    if (m_style.ErrorsToRawLog)
        RawLog(QString::fromLatin1(AlmostFullText));
}

void TDeviceWindow::Anzeigen(const QString &line)
{
    // Received lines appear only while ShowRx is checked.
    if (ShowRx->isChecked())
        AddMemoLine(line);
}

void TDeviceWindow::AddMemoLine(const QString &line)
{
    Memo1->appendPlainText(line);
    // Keeps only the newest MemoKeepLast lines: with 3 kept, adding a fourth removes the first
    // block.
    if (m_style.MemoKeepLast > 0) {
        while (MemoLineCount(Memo1) > m_style.MemoKeepLast) {
            QTextCursor c(Memo1->document()->firstBlock());
            c.select(QTextCursor::BlockUnderCursor);
            // The selection is extended over the block separator, so no blank line is left where
            // the block was.
            c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
    }
    // With MemoClearAt 51, the memo is emptied as the 51st line is added.
    if (m_style.MemoClearAt > 0 && MemoLineCount(Memo1) >= m_style.MemoClearAt)
        Memo1->clear();
}

void TDeviceWindow::Memo1DblClick()
{
    if (m_style.MemoDoubleClickClears)
        Memo1->clear();
}

bool TDeviceWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        Memo1DblClick();
        // The double-click is consumed only when it clears the memo; otherwise the edit handles it
        // as usual.
        return m_style.MemoDoubleClickClears;
    }
    return QDialog::eventFilter(watched, event);
}

void TDeviceWindow::openRawLog()
{
    using namespace SettingsKeys::Device;
    // Any earlier log is closed, so reopening starts a new file.
    m_rawLog.close();
    SettingsStore &ini = settingsObjects().SettingsIni;
    const QString key = QLatin1String(FilenamePrefix) + m_style.RawLogName;
    QString name = ini.ReadString(m_style.SettingsSection, key, QString::fromLatin1(UnknownFileName));
    // With no stored name, or a file that no longer exists, the user is asked. A cancel falls back
    // to a name in the temp folder, or to no log at all.
    if (name == QLatin1String(UnknownFileName) || !rtl::FileExists(name)) {
        rtl::FileDialogRequest request;
        request.title = m_style.RawLogDialogTitle.isEmpty() ? m_style.RawLogName : m_style.RawLogDialogTitle;
        request.fileName = name == QLatin1String(UnknownFileName) || name.isEmpty() ? m_style.RawLogDialogFileName : name;
        request.filter = m_style.RawLogFilter;
        const rtl::FileDialogResult chosen = rtl::prompts().saveFile(request);
        if (chosen.accepted && !chosen.fileName.isEmpty())
            name = chosen.fileName;
        else if (!m_style.RawLogFallbackName.isEmpty())
            name = rtl::TempFolder() + QLatin1Char('/') + m_style.RawLogFallbackName;
        else
            return;   // the conversation goes on without a log
    }
    ini.WriteString(m_style.SettingsSection, key, name);
    m_rawLog.setFileName(rtl::NormalizePath(name));
    // The chosen name is stored before the open; a failed open is reported in the memo, and RawLog
    // then writes nothing.
    if (!m_rawLog.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        AddMemoLine(name + QStringLiteral(": ") + m_rawLog.errorString());
        return;
    }
    if (m_style.RawLogPreamble) {
        RawLog(QStringLiteral("Programmversion: ") + ApplicationTitle());
        RawLog(QString());
    }
}

void TDeviceWindow::RawLog(const QString &line)
{
    if (!m_rawLog.isOpen())
        return;
    // Each line is encoded by rtl::Encode, ends in CR LF and is flushed at once.
    m_rawLog.write(rtl::Encode(line) + "\r\n");
    m_rawLog.flush();
}

void TDeviceWindow::RawLogBytes(const QByteArray &bytes)
{
    if (!m_rawLog.isOpen())
        return;
    // Bytes are logged as received, without a line end.
    m_rawLog.write(bytes);
    m_rawLog.flush();
}

// ---- Hooks

void TDeviceWindow::SayGoodbye() {}
// Hooks for derived windows; they do nothing here.
void TDeviceWindow::HideFlightList() {}
void TDeviceWindow::SearchPort() {}
void TDeviceWindow::PortChanged(bool) {}

// ---- Driver operations

TDeviceWindow::OperationRun::OperationRun(TDeviceWindow &window, const QList<QWidget *> &stopControls)
    : m_window(window)
{
    QList<QWidget *> stops = stopControls;
    stops << window.BitBtnClose;
    // Runs may nest; only the outermost resets m_operation and builds the gate from the stop
    // controls plus the close button.
    if (window.m_operationDepth++ == 0) {
        window.m_operation.reset();
        m_gate = std::make_unique<InputGate>(stops);
    }
}

TDeviceWindow::OperationRun::~OperationRun()
{
    // Only the outermost run holds a gate; inner runs reset an empty pointer.
    m_gate.reset();
    --m_window.m_operationDepth;
}

// ---- Closing

void TDeviceWindow::FormClose()
{
    // done, the destructor and ShowModally all call this; only the first call acts.
    if (m_closed)
        return;
    m_closed = true;
    m_operation.cancel();
    Timer1->stop();
    if (VaComm1->isOpen()) {
        // The goodbye is sent only while the port is open.
        SayGoodbye();
        VaComm1->close();
    }
    m_rawLog.close();
}

void TDeviceWindow::done(int result)
{
    FormClose();
    QDialog::done(result);
}

int RunDeviceWindow(QDialog &window)
{
    return rtl::prompts().execDialog(window);
}

int ShowModally(TDeviceWindow &window)
{
    window.FormShow();
    const int result = RunDeviceWindow(window);
    window.FormClose();
    return result;
}

ShowRoutine ReadOutKeepingShowRoutine(void (*show)(ReadOutRecord &lastReadOut))
{
    // The ReadOutRecord lives in a shared_ptr captured by the routine, so it persists from call to
    // call and copies of the routine share it. The string is ignored, and the routine returns
    // false.
    return [show, lastReadOut = std::make_shared<ReadOutRecord>()](const QString &) {
        show(*lastReadOut);
        return false;
    };
}
