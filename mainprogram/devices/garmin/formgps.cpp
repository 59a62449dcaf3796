#include "mainprogram/devices/garmin/formgps.h"
#include "mainprogram/windowbase/handlerguard.h"

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/devicekeys.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/devices/garmin/garminreadout.h"
#include "mainprogram/flight/settingsstore.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

constexpr int LinkTimeoutMs = GarminLinkTimeoutMs;
constexpr int MemoKeepLines = 20;
// After the abort command the GPS gets this long before the product request.
constexpr int AbortPauseMs = 300;
// A transfer command waits this long for the protocol array it needs.
constexpr int TypeWaitMs = 5000;
constexpr int ViewTrimChars = 100;
constexpr int KeptGrowth = 1000;
constexpr int ProgressEvery = 10;
constexpr int ShownAtEnd = 50;
// Printable bytes of the views.
constexpr int FirstPrintable = 32;
constexpr int LastPrintable = 128;

constexpr quint8 CmdAbort = 0;
constexpr quint8 CmdAlmanac = 1;
constexpr quint8 CmdRoutes = 4;
constexpr quint8 CmdTime = 5;
constexpr quint8 CmdTrackLog = 6;
constexpr quint8 CmdWaypoints = 7;

constexpr char UsbHintText[] = "Nur echte USB-Geräte. Bei USB-Seriell-Adaptern bitte den emulierten COM-Port verwenden.";
constexpr char TrackChoiceText[] =
    "Bitte die Tracks anhaken, die in die IGC-Datei sollen, dann <Weiter>. Danach können einzelne Punkte "
    "abgewählt oder ein Zeitfenster gewählt werden.";

DeviceWindowStyle GpsStyle()
{
    DeviceWindowStyle s = DeviceWindowStyle::Logger(QString::fromLatin1(GarminSettingsSection), QString());
    s.CaptionVerb = QStringLiteral("Garmin auslesen");
    s.CaptionGap = QStringLiteral("     ");
    s.Dtr = true;
    s.Rts = true;
    s.ItemWithoutNumber = DeviceWindowStyle::NoNumber::Port1;
    s.HideCommandsWhenPortFails = false;
    // Every receive event restarts Timer1; when it fires, the link asks for
    // a repeat (Timer1Timer).
    s.Watch = DeviceWindowStyle::Watchdog::EvaluateOnTimer;
    s.WatchdogMs = LinkTimeoutMs;
    s.Lines = DeviceWindowStyle::LineEnd::None;
    s.MemoKeepLast = MemoKeepLines;
    s.MemoDoubleClickClears = true;
    return s;
}

rtl::TDateTime FromQDate(const QDate &d)
{
    return rtl::EncodeDate(d.year(), d.month(), d.day());
}

rtl::TDateTime FromQTime(const QTime &t)
{
    return t.msecsSinceStartOfDay() / rtl::MSecsPerDay;
}

QDate ToQDate(rtl::TDateTime t)
{
    int y = 0, m = 0, d = 0;
    rtl::DecodeDate(t, y, m, d);
    return QDate(y, m, d);
}

QTime ToQTime(rtl::TDateTime t)
{
    int h = 0, m = 0, s = 0, ms = 0;
    rtl::DecodeTime(t, h, m, s, ms);
    return QTime(h, m, s);
}

template <class W>
W *Named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

GarminGpsState &garminGps()
{
    static GarminGpsState state;
    return state;
}

TFormGPS::TFormGPS()
    : TDeviceWindow(GpsStyle())
{
    setObjectName(QStringLiteral("TFormGPS"));
    Button1 = BitBtnClose;
    Button1->setObjectName(QStringLiteral("Button1"));
    ShowRx->hide();

    bnLiesGpsTyp = addButton(QStringLiteral("bnLiesGpsTyp"), QStringLiteral("Lies GPS Typ"), [this] { bnLiesGpsTypClick(); });
    bnDownloadTracks = addButton(QStringLiteral("bnDownloadTracks"), QStringLiteral("Lies Track(s)"),
                                 [this] { bnDownloadTracksClick(); });
    bnDownloadWaypoints = addButton(QStringLiteral("bnDownloadWaypoints"), QStringLiteral("Lies Waypoints"),
                                    [this] { bnDownloadWaypointsClick(); });
    bnDownloadDateTime = addButton(QStringLiteral("bnDownloadDateTime"), QStringLiteral("Lies Datum/Zeit"),
                                   [this] { bnDownloadDateTimeClick(); });
    bnDownloadRoutes = addButton(QStringLiteral("bnDownloadRoutes"), QStringLiteral("Lies Routen"),
                                 [this] { bnDownloadRoutesClick(); });
    bnDownloadAlmanac = addButton(QStringLiteral("bnDownloadAlmanac"), QStringLiteral("Lies Almanach"),
                                  [this] { bnDownloadAlmanacClick(); });
    ButtonComAbbruch = addButton(QStringLiteral("ButtonComAbbruch"), QStringLiteral("Com Abbruch"),
                                 [this] { ButtonComAbbruchClick(); });
    Auswertung = addButton(QStringLiteral("Auswertung"), QStringLiteral("IGC Datei speichern"), [this] { AuswertungClick(); });

    auto *options = new QHBoxLayout;
    Label5 = Named(new QLabel(QStringLiteral("COM Port auswählen"), this), "Label5");
    CheckBoxUSB = Named(new QCheckBox(QStringLiteral("USB"), this), "CheckBoxUSB");
    ShowRxTx = Named(new QCheckBox(QStringLiteral("Zeige RX TX Fenster"), this), "ShowRxTx");
    cbPrec = Named(new QCheckBox(QStringLiteral("Speichere cm Auflösung"), this), "cbPrec");
    cbWeekRollover = Named(new QCheckBox(QStringLiteral("GPS-Week-Rollover-Correction"), this), "cbWeekRollover");
    cbWeekRollover->setChecked(true);
    for (QWidget *w : {static_cast<QWidget *>(Label5), static_cast<QWidget *>(CheckBoxUSB),
                       static_cast<QWidget *>(ShowRxTx), static_cast<QWidget *>(cbPrec),
                       static_cast<QWidget *>(cbWeekRollover)})
        options->addWidget(w);
    options->addStretch();
    Content->addLayout(options);
    connect(CheckBoxUSB, &QCheckBox::clicked, this, guarded([this](bool) { CheckBoxUSBClick(); }));
    connect(ShowRxTx, &QCheckBox::clicked, this, guarded([this](bool) { ShowRxTxClick(); }));

    Label1->setText(QString::fromUtf8(UsbHintText));
    Label1->setWordWrap(true);
    Label4 = Named(new QLabel(this), "Label4");
    Label4->setStyleSheet(QStringLiteral("color: red"));
    Content->addWidget(Label4);

    auto *views = new QGridLayout;
    Label2 = Named(new QLabel(QStringLiteral("RX Fenster"), this), "Label2");
    Label3 = Named(new QLabel(QStringLiteral("TX Fenster"), this), "Label3");
    Memo2 = Named(new QPlainTextEdit(this), "Memo2");
    Memo3 = Named(new QPlainTextEdit(this), "Memo3");
    for (QPlainTextEdit *m : {Memo2, Memo3})
        m->setReadOnly(true);
    views->addWidget(Label2, 0, 0);
    views->addWidget(Label3, 0, 1);
    views->addWidget(Memo2, 1, 0);
    views->addWidget(Memo3, 1, 1);
    Content->addLayout(views);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    Memo4 = Named(new QPlainTextEdit(QString::fromUtf8(TrackChoiceText), this), "Memo4");
    Memo4->setReadOnly(true);
    Memo4->setMaximumHeight(60);
    CheckListBoxTrack = Named(new QListWidget(this), "CheckListBoxTrack");
    ButtonWeiter = Named(new QPushButton(QStringLiteral("Weiter"), this), "ButtonWeiter");
    CheckListBoxPunkte = Named(new QListWidget(this), "CheckListBoxPunkte");
    CheckListBoxPunkte->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Content->addWidget(Memo4);
    Content->addWidget(CheckListBoxTrack, 1);
    Content->addWidget(ButtonWeiter);
    Content->addWidget(CheckListBoxPunkte, 1);
    connect(CheckListBoxTrack, &QListWidget::itemChanged, this,
            guarded([this](QListWidgetItem *) { CheckListBoxTrackClickCheck(); }));
    connect(ButtonWeiter, &QPushButton::clicked, this, guarded([this] { ButtonWeiterClick(); }));

    auto *span = new QGridLayout;
    LabelSZ = Named(new QLabel(QStringLiteral("Anfangszeit"), this), "LabelSZ");
    LabelEZ = Named(new QLabel(QStringLiteral("Endzeit"), this), "LabelEZ");
    DateTimePicker1 = Named(new QTimeEdit(this), "DateTimePicker1");
    DateTimePicker2 = Named(new QTimeEdit(this), "DateTimePicker2");
    DateTimePicker3 = Named(new QDateEdit(this), "DateTimePicker3");
    DateTimePicker4 = Named(new QDateEdit(this), "DateTimePicker4");
    ButtonFertig = Named(new QPushButton(QStringLiteral("Fertig"), this), "ButtonFertig");
    for (QTimeEdit *t : {DateTimePicker1, DateTimePicker2}) {
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        connect(t, &QTimeEdit::timeChanged, this, guarded([this](QTime) { DateTimePickerChange(); }));
    }
    for (QDateEdit *d : {DateTimePicker3, DateTimePicker4}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        connect(d, &QDateEdit::dateChanged, this, guarded([this](QDate) { DateTimePickerChange(); }));
    }
    span->addWidget(LabelSZ, 0, 0);
    span->addWidget(DateTimePicker3, 0, 1);
    span->addWidget(DateTimePicker1, 0, 2);
    span->addWidget(LabelEZ, 1, 0);
    span->addWidget(DateTimePicker4, 1, 1);
    span->addWidget(DateTimePicker2, 1, 2);
    span->addWidget(ButtonFertig, 0, 3, 2, 1);
    Content->addLayout(span);
    connect(ButtonFertig, &QPushButton::clicked, this, guarded([this] { ButtonFertigClick(); }));

    for (QWidget *w : std::initializer_list<QWidget *>{Memo2, Memo3, Label2, Label3, Memo4, CheckListBoxTrack, ButtonWeiter,
                                                        CheckListBoxPunkte, LabelSZ, LabelEZ, DateTimePicker1,
                                                        DateTimePicker2, DateTimePicker3, DateTimePicker4, ButtonFertig,
                                                        Auswertung, cbPrec, cbWeekRollover, bnLiesGpsTyp,
                                                        ButtonComAbbruch})
        w->hide();
    showDownloadButtons(false);

    // FormCreate: a new window knows nothing of the GPS yet.
    GarminGpsState &st = garminGps();
    st.Decoder.GpsProductText.clear();
    st.Decoder.ProtocolKnown = false;
    st.Decoder.Quiet = false;
}

bool TFormGPS::usb() const
{
    return CheckBoxUSB->isChecked();
}

QList<QPushButton *> TFormGPS::downloadButtons() const
{
    return {bnDownloadTracks, bnDownloadWaypoints, bnDownloadDateTime, bnDownloadRoutes, bnDownloadAlmanac};
}

void TFormGPS::showDownloadButtons(bool on)
{
    for (QPushButton *b : downloadButtons())
        b->setVisible(on);
    cbWeekRollover->setVisible(on);
}

void TFormGPS::FormShow()
{
    GarminGpsState &st = garminGps();
    st.ChecksumErrors = 0;
    TDeviceWindow::FormShow();
    CheckBoxUSB->setChecked(settingsObjects().SettingsIni.ReadBool(QString::fromLatin1(GarminSettingsSection),
                                                                   QString::fromLatin1(SettingsKeys::Device::USB), false));
    CheckBoxUSBClick();
    if (usb())
        bnLiesGpsTyp->show();
    st.DecodeAtOnce = true;
    st.Decoder.Quiet = false;
    st.Decoder.TrackHeaderType = 0;
    st.Decoder.HeaderIndex = 0;
    st.TransferActive = false;
    for (int i = 0; i < 3; ++i)
        SetPanelText(i, QString());
    AddMemoLine(QStringLiteral("   ") + QString::number(findChildren<QObject *>().size()));
}

void TFormGPS::PortChanged(bool opened)
{
    if (opened && !usb()) {
        bnLiesGpsTyp->show();
        ButtonComAbbruch->show();
    }
}

void TFormGPS::CheckBoxUSBClick()
{
    const bool on = usb();
    settingsObjects().SettingsIni.WriteBool(QString::fromLatin1(GarminSettingsSection),
                                            QString::fromLatin1(SettingsKeys::Device::USB), on);
    Label5->setVisible(!on);
    ComboBoxCom->setVisible(!on);
    BitBtnRefresh->setVisible(!on);
    ShowRxTx->setVisible(!on);
    ButtonComAbbruch->setVisible(!on && bnLiesGpsTyp->isVisibleTo(this));
    Label1->setVisible(on);
    if (on) {
        ShowRxTx->setChecked(false);
        ShowRxTxClick();
        bnLiesGpsTyp->show();
    }
    garminGps().Decoder.ProtocolKnown = false;
    showDownloadButtons(false);
    Auswertung->hide();
    cbPrec->hide();
    SetPanelText(0, QString());
}

void TFormGPS::ShowRxTxClick()
{
    const bool on = ShowRxTx->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{Memo2, Memo3, Label2, Label3})
        w->setVisible(on);
    Memo2->clear();
    Memo3->clear();
}

// ---- The serial link

void TFormGPS::appendView(QPlainTextEdit *view, const QByteArray &bytes, bool lineEnd)
{
    if (!view->isVisibleTo(this))
        return;
    QString text;
    for (char c : bytes) {
        const int b = quint8(c);
        text += b >= FirstPrintable && b <= LastPrintable ? QString(QChar(char16_t(b)))
                                                          : QStringLiteral("#%1 ").arg(b);
    }
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text + (lineEnd ? QStringLiteral("\n") : QString()));
    while (view->toPlainText().size() >= GarminViewLimit) {
        QTextCursor c(view->document());
        if (view == Memo2) {
            c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, ViewTrimChars);
        } else {
            c.select(QTextCursor::BlockUnderCursor);
            c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        }
        c.removeSelectedText();
    }
}

bool TFormGPS::WriteGarmin(quint8 packetId, const QByteArray &data)
{
    if (!Port->isOpen()) {
        if (!Port->open()) {
            LabelComErr->show();
            SetPanelText(2, Port->errorText());
            return false;
        }
        ComboBoxCom->hide();
        BitBtnRefresh->hide();
        Label5->hide();
    }
    const QByteArray frame = GarminFrame(packetId, data);
    const bool ok = conversation().send(frame);
    appendView(Memo3, frame, true);
    if (!ok)
        appendView(Memo3, "*** Sendefehler ***", true);
    return ok;
}

void TFormGPS::BefehlAnGarmin(int command)
{
    Memo1->show();
    if (ShowRxTx->isChecked())
        for (QWidget *w : std::initializer_list<QWidget *>{Memo2, Memo3, Label2, Label3})
            w->show();
    CheckListBoxTrack->hide();
    CheckListBoxPunkte->hide();
    WriteGarmin(GarminIdCommand, QByteArray(1, char(command)) + '\0');
}

void TFormGPS::RxData()
{
    GarminGpsState &st = garminGps();
    const QByteArray bytes = RxBuffer;
    RxBuffer.clear();
    appendView(Memo2, bytes, false);
    const GarminReceived got = st.Receiver.Feed(bytes);
    for (const QByteArray &record : got.Records) {
        takeRecord(record);
        if (!isVisible() && result() != 0)
            return;   // too many errors closed the window
    }
    SetPanelText(0, QLatin1Char(' ') + BytesInBufferCaption + QStringLiteral(": ")
                        + QString::number(st.Receiver.Buffer.size()));
    if (got.GiveUp) {
        Memo1->clear();
        AddMemoLine(T(QStringLiteral("Ist das Interface des GPS richtig eingestellt?")));
        Timer1->stop();
        st.TransferActive = false;
        Port->close();
        commandsBack();
    }
}

void TFormGPS::takeRecord(const QByteArray &record)
{
    GarminGpsState &st = garminGps();
    const quint8 id = quint8(record[1]);
    if (!GarminRecordValid(record)) {
        ++st.ChecksumErrors;
        appendView(Memo2, "\n" + (T(QStringLiteral("Fehler Checksumme")) + QStringLiteral(" %1").arg(st.ChecksumErrors)).toUtf8(),
                   true);
        if (st.ChecksumErrors > GarminMaxChecksumErrors) {
            rtl::ShowMessage(T(QStringLiteral("Zu viele Fehler, Routine wird abgebrochen")));
            Timer1->stop();
            st.TransferActive = false;
            done(1);
            return;
        }
        WriteGarmin(GarminNak, QByteArray(1, char(id)) + '\0');
        return;
    }
    if (id == GarminAck || id == GarminNak) {
        if (ShowRxTx->isChecked())
            AddMemoLine(T(QString::fromUtf8(id == GarminAck ? "ACK-Record für Record-Typ" : "NAK-Record für Record-Typ"))
                        + u' ' + QString::number(record.size() > 3 ? quint8(record[3]) : 0));
        return;
    }
    st.LastRecordId = id;
    decode(id, record.mid(3, quint8(record[2])));
    WriteGarmin(GarminAck, QByteArray(1, char(id)) + '\0');
}

void TFormGPS::Timer1Timer()
{
    GarminGpsState &st = garminGps();
    if (!st.TransferActive || usb()) {
        Timer1->stop();
        return;
    }
    // The link time-out: the GPS repeats its last record.
    WriteGarmin(GarminNak, QByteArray(1, char(st.LastRecordId)) + '\0');
    Timer1->start(LinkTimeoutMs);
}

// ---- Decoding

void TFormGPS::Anzeigen(const QString &text)
{
    if (!garminGps().Decoder.Quiet)
        AddMemoLine(text);
}

void TFormGPS::decode(quint8 id, const QByteArray &data)
{
    GarminDecoder &d = garminGps().Decoder;
    d.Usb = usb();
    d.RxTxView = ShowRxTx->isChecked();
    Label4->clear();
    apply(RecordAnalyse(d, id, data, [this](const QString &line) { Anzeigen(line); }));
    if (id == GarminIdProductData)
        repaint();
}

void TFormGPS::decodeApp(const TAppPacket &packet)
{
    decode(quint8(packet.PacketId & 0xFF), packet.Data.left(int(packet.DataSize & 0xFF)));
}

void TFormGPS::apply(const GarminRecordEffects &fx)
{
    GarminGpsState &st = garminGps();
    if (fx.RestartTimer && !usb() && st.TransferActive)
        Timer1->start(LinkTimeoutMs);
    if (fx.StopTimer)
        Timer1->stop();
    if (fx.ProgressMax >= 0)
        ProgressBar1->setMaximum(qMax(fx.ProgressMax, 1));
    if (fx.ProgressPos >= 0)
        ProgressBar1->setValue(qMin(fx.ProgressPos, ProgressBar1->maximum()));
    if (fx.ProgressVisible)
        ProgressBar1->show();
    if (fx.ProgressHidden)
        ProgressBar1->hide();
    if (fx.CollectPackets)
        st.DecodeAtOnce = false;
    if (fx.ClearPanel0)
        SetPanelText(0, QString());
    if (!fx.Panel1.isEmpty())
        SetPanelText(1, fx.Panel1);
    if (!fx.Panel2.isEmpty())
        SetPanelText(2, fx.Panel2);
    if (fx.TransferComplete) {
        st.TransferActive = false;
        commandsBack();
    }
    if (fx.ShowSave) {
        Auswertung->show();
        cbPrec->show();
    }
    if (fx.RestartTimer || fx.ProgressVisible)
        repaint();
}

void TFormGPS::commandsBack()
{
    Button1->show();
    bnLiesGpsTyp->show();
    showDownloadButtons(true);
    CheckBoxUSB->show();
}

// ---- Commands

void TFormGPS::bnLiesGpsTypClick()
{
    GarminGpsState &st = garminGps();
    st.Decoder.TrackDataType = 0;
    Memo1->clear();
    repaint();
    if (usb()) {
        if (!GarminUsbOpen()) {
            SetPanelText(0, T(QStringLiteral("Kein GPS auf USB gefunden")));
            return;
        }
        SetPanelText(0, T(QStringLiteral("Verbunden mit GPS über USB")));
        Label1->hide();
        GarminUsbWriteCommand({GarminPacketTypeApplication, GarminIdProductRequest, 0, {}});
        for (quint16 wanted : {quint16(GarminIdProductData), quint16(GarminIdProtocolArray)}) {
            for (;;) {
                const TAppPacket p = GarminUsbReadAppPacket();
                if (p.PacketId == 0)
                    break;
                decodeApp(p);
                if (p.PacketId == wanted)
                    break;
            }
        }
    } else {
        st.Receiver = GarminSerialReceiver();
        st.LastRecordId = 0;
        RxBuffer.clear();
        if (!WriteGarmin(GarminIdCommand, QByteArray(1, char(CmdAbort)) + '\0'))
            return;
        conversation().pause(AbortPauseMs);
        WriteGarmin(GarminIdProductRequest, {});
    }
    showDownloadButtons(true);
}

void TFormGPS::bnDownloadTracksClick()
{
    GarminDecoder &d = garminGps().Decoder;
    d.ResetDownload();
    GetData(CmdTrackLog);
}

void TFormGPS::bnDownloadWaypointsClick()
{
    garminGps().Decoder.Waypoints = 0;
    GetData(CmdWaypoints);
}

void TFormGPS::bnDownloadRoutesClick()
{
    garminGps().Decoder.RouteRecords = 0;
    GetData(CmdRoutes);
}

void TFormGPS::bnDownloadAlmanacClick()
{
    garminGps().Decoder.AlmanacRecords = 0;
    GetData(CmdAlmanac);
}

void TFormGPS::bnDownloadDateTimeClick()
{
    SetPanelText(2, QString());
    if (!usb()) {
        BefehlAnGarmin(CmdTime);
        return;
    }
    usbTransfer(CmdTime, GarminIdDateTime);
}

void TFormGPS::GetData(int command)
{
    GarminGpsState &st = garminGps();
    for (QWidget *w : std::initializer_list<QWidget *>{Button1, bnLiesGpsTyp, CheckBoxUSB})
        w->hide();
    showDownloadButtons(false);
    SetPanelText(2, QString());
    if (usb()) {
        usbTransfer(command, GarminIdTransferComplete);
        return;
    }
    if (!st.Decoder.ProtocolKnown) {
        bnLiesGpsTypClick();
        conversation().waitUntil([&st] { return st.Decoder.ProtocolKnown; }, TypeWaitMs);
        showDownloadButtons(false);
    }
    garminRecords().GarminRecordsReceived = 0;
    st.TransferActive = true;
    Timer1->start(LinkTimeoutMs);
    BefehlAnGarmin(command);
}

// A USB transfer: the command, then packets until the one with `lastId`.
// After a records packet the packets are kept and decoded at the end, the
// last ones shown.
void TFormGPS::usbTransfer(int command, quint16 lastId)
{
    GarminGpsState &st = garminGps();
    st.Kept.clear();
    st.DecodeAtOnce = true;
    TPacket cmd{GarminPacketTypeApplication, GarminIdCommand, 2, QByteArray(1, char(command)) + '\0'};
    if (!GarminUsbWriteCommand(cmd)) {
        usbTimeout();
        return;
    }
    for (;;) {
        const TAppPacket p = GarminUsbReadAppPacket();
        if (p.PacketId == 0) {
            usbTimeout();
            return;
        }
        if (st.DecodeAtOnce) {
            decodeApp(p);
        } else {
            if (st.Kept.size() == st.Kept.capacity())
                st.Kept.reserve(st.Kept.size() + KeptGrowth);
            st.Kept.append(p);
            if (st.Kept.size() % ProgressEvery == 0) {
                ProgressBar1->setValue(qMin(int(st.Kept.size()), ProgressBar1->maximum()));
                ProgressBar1->repaint();
            }
        }
        if (p.PacketId == lastId)
            break;
    }
    if (!st.Kept.isEmpty()) {
        SetPanelText(1, T(QStringLiteral("Daten konvertieren")) + QStringLiteral("..."));
        repaint();
        Memo1->clear();
        st.Decoder.Quiet = true;
        for (int i = 0; i < st.Kept.size(); ++i) {
            st.Decoder.Quiet = i < st.Kept.size() - ShownAtEnd;
            decodeApp(st.Kept[i]);
            if (i % ProgressEvery == 0)
                ProgressBar1->setValue(qMin(i, ProgressBar1->maximum()));
        }
        st.Decoder.Quiet = false;
        st.Kept.clear();
        SetPanelText(1, QString());
    }
    st.DecodeAtOnce = true;
    commandsBack();
}

void TFormGPS::usbTimeout()
{
    GarminGpsState &st = garminGps();
    st.Kept.clear();
    st.DecodeAtOnce = true;
    st.Decoder.Quiet = false;
    ProgressBar1->hide();
    SetPanelText(1, QString());
    SetPanelText(2, T(QStringLiteral("Datenübertragung Timeout")));
    commandsBack();
}

void TFormGPS::ButtonComAbbruchClick()
{
    GarminGpsState &st = garminGps();
    Timer1->stop();
    st.TransferActive = false;
    commandsBack();
    Memo1->clear();
    Memo2->clear();
    Memo3->clear();
    st.Receiver = GarminSerialReceiver();
    st.LastRecordId = 0;
    RxBuffer.clear();
    WriteGarmin(GarminIdCommand, QByteArray(1, char(CmdAbort)) + '\0');
    ProgressBar1->hide();
    SetPanelText(0, QString());
    SetPanelText(2, QStringLiteral("Communication terminated"));
}

// ---- Choosing tracks and points

void TFormGPS::AuswertungClick()
{
    GarminGpsState &st = garminGps();
    for (QWidget *w : std::initializer_list<QWidget *>{CheckBoxUSB, Memo1, Memo2, Memo3, Label2, Label3, bnLiesGpsTyp,
                                                        ButtonComAbbruch, Auswertung, cbPrec, ShowRxTx})
        w->hide();
    showDownloadButtons(false);
    Label4->clear();
    if (st.Decoder.GpsProductText.isEmpty()) {
        bnLiesGpsTypClick();
        if (!usb())
            conversation().waitUntil([&st] { return st.Decoder.ProtocolKnown; }, TypeWaitMs);
        showDownloadButtons(false);
        bnLiesGpsTyp->hide();
        Memo1->hide();
    }
    Memo4->show();
    CheckListBoxTrack->show();
    CheckListBoxTrack->setEnabled(true);
    const QSignalBlocker block(CheckListBoxTrack);
    CheckListBoxTrack->clear();
    for (const GarminTrackRun &run : GarminTrackRuns(st.Decoder.Points)) {
        auto *item = new QListWidgetItem(GarminTrackItemText(st.Decoder, run), CheckListBoxTrack);
        item->setData(Qt::UserRole, run.Track);
        item->setCheckState(Qt::Unchecked);
        if (run.Count < GarminMinTrackPoints)
            item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
    }
    ButtonWeiter->hide();
}

void TFormGPS::CheckListBoxTrackClickCheck()
{
    bool any = false;
    for (int i = 0; i < CheckListBoxTrack->count(); ++i)
        any = any || CheckListBoxTrack->item(i)->checkState() == Qt::Checked;
    ButtonWeiter->setVisible(any);
}

void TFormGPS::ButtonWeiterClick()
{
    GarminGpsState &st = garminGps();
    QSet<int> tracks;
    for (int i = 0; i < CheckListBoxTrack->count(); ++i)
        if (CheckListBoxTrack->item(i)->checkState() == Qt::Checked)
            tracks.insert(CheckListBoxTrack->item(i)->data(Qt::UserRole).toInt());
    CheckListBoxTrack->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{CheckListBoxTrack, Memo4, ButtonWeiter})
        w->hide();
    st.Listed = GarminListedPoints(st.Decoder.Points, tracks);
    {
        const QSignalBlocker block(CheckListBoxPunkte);
        CheckListBoxPunkte->clear();
        for (int k = 0; k < st.Listed.size(); ++k) {
            auto *item = new QListWidgetItem(GarminPointEntryText(st.Decoder.Points, st.Listed[k], k + 1), CheckListBoxPunkte);
            item->setCheckState(Qt::Checked);
        }
    }
    CheckListBoxPunkte->show();
    if (!st.Listed.isEmpty()) {
        const rtl::TDateTime first = st.Decoder.Points[st.Listed.first()].Time;
        const rtl::TDateTime last = st.Decoder.Points[st.Listed.last()].Time;
        m_choosingPoints = false;   // the pickers' own changes tick nothing yet
        DateTimePicker1->setTime(ToQTime(first));
        DateTimePicker2->setTime(ToQTime(last));
        DateTimePicker3->setDate(ToQDate(first));
        DateTimePicker4->setDate(ToQDate(last));
        m_choosingPoints = true;
    }
    for (QWidget *w : std::initializer_list<QWidget *>{LabelSZ, LabelEZ, DateTimePicker1, DateTimePicker2, DateTimePicker3,
                                                        DateTimePicker4, ButtonFertig})
        w->show();
}

void TFormGPS::DateTimePickerChange()
{
    if (!m_choosingPoints)
        return;
    const GarminGpsState &st = garminGps();
    // Whole seconds: the pickers show no fractions.
    auto seconds = [](rtl::TDateTime t) { return std::llround(t * rtl::SecsPerDay); };
    const qint64 start = seconds(FromQDate(DateTimePicker3->date()) + FromQTime(DateTimePicker1->time()));
    const qint64 end = seconds(FromQDate(DateTimePicker4->date()) + FromQTime(DateTimePicker2->time()));
    for (int k = 0; k < CheckListBoxPunkte->count() && k < st.Listed.size(); ++k) {
        const qint64 t = seconds(st.Decoder.Points[st.Listed[k]].Time);
        CheckListBoxPunkte->item(k)->setCheckState(start <= t && t <= end ? Qt::Checked : Qt::Unchecked);
    }
}

void TFormGPS::ButtonFertigClick()
{
    GarminGpsState &st = garminGps();
    for (QWidget *w : std::initializer_list<QWidget *>{LabelSZ, LabelEZ, DateTimePicker1, DateTimePicker2, DateTimePicker3,
                                                        DateTimePicker4, ButtonFertig})
        w->hide();
    QList<bool> ticked;
    for (int k = 0; k < CheckListBoxPunkte->count(); ++k)
        ticked.append(CheckListBoxPunkte->item(k)->checkState() == Qt::Checked);
    const IgcFromFixesResult r = WriteIgcFromFixes(GarminIgcLayout(st.Decoder.GpsProductText, cbPrec->isChecked()),
                                                   GarminIgcFixes(st.Decoder.Points, st.Listed, ticked));
    if (r.Status == IgcFromFixesStatus::NoFreeName || r.Status == IgcFromFixesStatus::NothingSelected) {
        for (QWidget *w : std::initializer_list<QWidget *>{LabelSZ, LabelEZ, DateTimePicker1, DateTimePicker2,
                                                            DateTimePicker3, DateTimePicker4, ButtonFertig})
            w->show();
        return;
    }
    if (r.Status == IgcFromFixesStatus::Written)
        Label4->setText(T(QStringLiteral("IGC-Datei geschrieben mit G-Record")) + u' ' + r.FileName);
    endChoice();
}

void TFormGPS::endChoice()
{
    Memo1->show();
    ShowRxTxClick();
    for (QWidget *w : std::initializer_list<QWidget *>{Label4, bnLiesGpsTyp, Auswertung, cbPrec})
        w->show();
    showDownloadButtons(true);
    ShowRxTx->setVisible(!usb());
    ButtonComAbbruch->setVisible(!usb());
    CheckBoxUSB->show();
    for (QWidget *w : std::initializer_list<QWidget *>{Memo4, CheckListBoxTrack, CheckListBoxPunkte, ButtonFertig})
        w->hide();
    garminGps().Listed.clear();
    m_choosingPoints = false;
}

void ShowGPS()
{
    ShowDeviceWindow<TFormGPS>();
}
