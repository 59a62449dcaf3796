/*
 * Builds and runs the Garmin read-out window on a GarminDriver over the window's port, with USB or
 * serial chosen by a check box kept in the settings. A command runs through RunOperation and gets
 * a record handler from records(), which shows decoded records and applies their
 * GarminRecordEffects to the controls. Any failure goes to failed(). After a track log, Auswertung
 * leads through three steps: tick tracks; Weiter lists their points; then a time window or single
 * points are unticked, and Fertig writes the IGC file from the ticked points. The RX and TX views
 * show the raw serial traffic while Zeige RX TX is ticked.
 */
#include "mainprogram/devices/garmin/formgps.h"
#include "mainprogram/windowbase/handlerguard.h"

#include "mainprogram/instruments/devicekeys.h"
#include "mainprogram/instruments/deviceport.h"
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

constexpr int MemoKeepLines = 20;
constexpr int ViewTrimChars = 100;
// Printable bytes of the views.
constexpr int FirstPrintable = 32;
// Bytes from FirstPrintable to LastPrintable, both included, appear as characters in the views;
// any other byte appears as "#n ", e.g. a CR as "#13 ".
constexpr int LastPrintable = 128;

constexpr char UsbHintText[] = "Nur echte USB-Geräte. Bei USB-Seriell-Adaptern bitte den emulierten COM-Port verwenden.";
constexpr char TrackChoiceText[] =
    "Bitte die Tracks anhaken, die in die IGC-Datei sollen, dann <Weiter>. Danach können einzelne Punkte "
    "abgewählt oder ein Zeitfenster gewählt werden.";

DeviceWindowStyle GpsStyle()
{
    DeviceWindowStyle s = DeviceWindowStyle::Logger(QString::fromLatin1(GarminSettingsSection), QString());
    s.CaptionVerb = QStringLiteral("Garmin auslesen");
    s.CaptionGap = QStringLiteral("     ");
    s.ItemWithoutNumber = DeviceWindowStyle::NoNumber::Port1;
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

// Sets the object name and returns the same widget, so building and naming fit in one expression.
template <class W>
W *Named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

TFormGPS::TFormGPS()
    : TDeviceWindow(GpsStyle())
{
    setObjectName(QStringLiteral("TFormGPS"));
    // Button1 is the base window's close button under another name; GetData hides it while a
    // transfer runs, and commandsBack shows it again.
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
    // Week-rollover correction is ticked by default; it is shown only together with the download
    // buttons.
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

    // Everything except the memo, the option boxes and the port choice starts hidden;
    // CheckBoxUSBClick and PortChanged later show the commands that fit the link.
    for (QWidget *w : std::initializer_list<QWidget *>{Memo2, Memo3, Label2, Label3, Memo4, CheckListBoxTrack, ButtonWeiter,
                                                        CheckListBoxPunkte, LabelSZ, LabelEZ, DateTimePicker1,
                                                        DateTimePicker2, DateTimePicker3, DateTimePicker4, ButtonFertig,
                                                        Auswertung, cbPrec, cbWeekRollover, bnLiesGpsTyp,
                                                        ButtonComAbbruch})
        w->hide();
    // The download buttons wait for a successful type read.
    showDownloadButtons(false);

    // The driver on the window's port, with its line (DTR and RTS raised
    // for the read-out); its serial traffic goes to the views.
    m_driver = std::make_unique<GarminDriver>(*Port, GarminLineUse::ReadOut);
    GarminLinkTaps &taps = m_driver->taps();
    taps.Received = [this](const QByteArray &bytes) { appendView(Memo2, bytes, false); };
    taps.Sent = [this](const QByteArray &frame, bool written) {
        appendView(Memo3, frame, true);
        // A frame that could not be written is still shown, followed by a send-error line.
        if (!written)
            appendView(Memo3, "*** Sendefehler ***", true);
    };
    taps.ChecksumError = [this](int errors) {
        // Keeps the driver's running count of checksum errors; FormShow resets it.
        m_checksumErrors = errors;
        appendView(Memo2, "\n" + (T(QStringLiteral("Fehler Checksumme")) + QStringLiteral(" %1").arg(errors)).toUtf8(), true);
    };
    taps.Buffered = [this](qsizetype bytes) {
        SetPanelText(0, QLatin1Char(' ') + BytesInBufferCaption + QStringLiteral(": ") + QString::number(bytes));
    };
}

TFormGPS::~TFormGPS() = default;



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
    // The checksum count is reset before the base FormShow runs.
    m_checksumErrors = 0;
    TDeviceWindow::FormShow();
    // Reads the USB choice from the settings; CheckBoxUSBClick then applies it to the driver and
    // the controls, and writes it back.
    CheckBoxUSB->setChecked(settingsObjects().SettingsIni.ReadBool(QString::fromLatin1(GarminSettingsSection),
                                                                   QString::fromLatin1(SettingsKeys::Device::USB), false));
    CheckBoxUSBClick();
    if (usb())
        bnLiesGpsTyp->show();
    // Restarts the driver's decoding state, so nothing decoded in an earlier showing is carried
    // over.
    m_driver->decoding().restart();
    for (int i = 0; i < 3; ++i)
        SetPanelText(i, QString());
    // The memo's first line is the count of the window's child objects.
    AddMemoLine(QStringLiteral("   ") + QString::number(findChildren<QObject *>().size()));
}

void TFormGPS::PortChanged(bool opened)
{
    // Opening a serial port offers the type read and the abort; with USB, the check-box handler
    // shows the type button instead.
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
    m_driver->setUsb(on);
    showPortChoice();
    ShowRxTx->setVisible(!on);
    // The abort is offered only on serial, and only when the type button is already visible.
    ButtonComAbbruch->setVisible(!on && bnLiesGpsTyp->isVisibleTo(this));
    Label1->setVisible(on);
    if (on) {
        // USB has no raw views, so the box is unticked and the views are hidden and cleared.
        ShowRxTx->setChecked(false);
        ShowRxTxClick();
        bnLiesGpsTyp->show();
    }
    // Changing the link withdraws the download and save buttons; a new type read brings the
    // downloads back.
    showDownloadButtons(false);
    Auswertung->hide();
    cbPrec->hide();
    SetPanelText(0, QString());
}

void TFormGPS::showPortChoice()
{
    // The port choice shows only for serial while the port is closed; failed() and each command
    // call this again, since they may have closed the port.
    const bool shown = !usb() && !Port->isOpen();
    for (QWidget *w : std::initializer_list<QWidget *>{Label5, ComboBoxCom, BitBtnRefresh})
        w->setVisible(shown);
}

void TFormGPS::ShowRxTxClick()
{
    const bool on = ShowRxTx->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{Memo2, Memo3, Label2, Label3})
        w->setVisible(on);
    Memo2->clear();
    Memo3->clear();
}

// ---- The views

void TFormGPS::appendView(QPlainTextEdit *view, const QByteArray &bytes, bool lineEnd)
{
    // A hidden view converts nothing, so no traffic is kept while the views are off.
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
    // Trims from the front until the text is shorter than GarminViewLimit: the RX view drops
    // ViewTrimChars characters per step, the TX view its first line with its line break.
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

void TFormGPS::showViews()
{
    Memo1->show();
    if (ShowRxTx->isChecked())
        for (QWidget *w : std::initializer_list<QWidget *>{Memo2, Memo3, Label2, Label3})
            w->show();
    CheckListBoxTrack->hide();
    CheckListBoxPunkte->hide();
}

// ---- Decoding

void TFormGPS::Anzeigen(const QString &text)
{
    // A quiet decoder shows nothing in the memo.
    if (!decoder().Quiet)
        AddMemoLine(text);
}

// The GPS's answer to a packet of the program, shown with the link view on.
void TFormGPS::takeAnswer(bool ack, quint8 forId)
{
    if (ShowRxTx->isChecked())
        AddMemoLine(T(QString::fromUtf8(ack ? "ACK-Record für Record-Typ" : "NAK-Record für Record-Typ")) + u' '
                    + QString::number(forId));
}

// What the driver decodes is shown as it goes; the packets a USB transfer
// keeps count on the progress bar, and their decoding at the end says so.
GarminRecordHandler TFormGPS::records()
{
    GarminDecodingView view;
    // The link-view state is taken when the handler is built, once per operation.
    view.LinkShown = ShowRxTx->isChecked();
    view.Memo = [this](const QString &line) { Anzeigen(line); };
    view.Decoded = [this](quint8 id, const GarminRecordEffects &fx) {
        Label4->clear();
        apply(fx);
        // A product record repaints at once, so the GPS type appears while the command is still
        // running.
        if (id == GarminIdProductData)
            repaint();
    };
    view.Answer = [this](bool ack, quint8 forId) { takeAnswer(ack, forId); };
    view.Progress = [this](int count) {
        // Clamped to the bar's maximum, so a count past it leaves the bar full.
        ProgressBar1->setValue(qMin(count, ProgressBar1->maximum()));
        ProgressBar1->repaint();
    };
    view.Converting = [this](bool begins) {
        // The end of conversion clears panel 1; its start announces it, repaints and clears the
        // memo.
        if (!begins) {
            SetPanelText(1, QString());
            return;
        }
        SetPanelText(1, T(QStringLiteral("Daten konvertieren")) + QStringLiteral("..."));
        repaint();
        Memo1->clear();
    };
    return m_driver->decodingInput(std::move(view));
}

void TFormGPS::apply(const GarminRecordEffects &fx)
{
    // Negative values leave the bar as it is, and a maximum of 0 becomes 1.
    if (fx.ProgressMax >= 0)
        ProgressBar1->setMaximum(qMax(fx.ProgressMax, 1));
    if (fx.ProgressPos >= 0)
        ProgressBar1->setValue(qMin(fx.ProgressPos, ProgressBar1->maximum()));
    if (fx.ProgressVisible)
        ProgressBar1->show();
    if (fx.ProgressHidden)
        ProgressBar1->hide();
    if (fx.ClearPanel0)
        SetPanelText(0, QString());
    if (!fx.Panel1.isEmpty())
        SetPanelText(1, fx.Panel1);
    if (!fx.Panel2.isEmpty())
        SetPanelText(2, fx.Panel2);
    // A completed transfer gives the commands back.
    if (fx.TransferComplete)
        commandsBack();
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

// What an operation that failed leaves: its message, and the port choice
// back when the GPS did not answer at all.
void TFormGPS::failed(const DeviceError &error)
{
    ProgressBar1->hide();
    SetPanelText(1, QString());
    const QString text = error.Text;
    switch (error.Kind) {
    case DeviceErrorKind::Cancelled:
        // A cancel from ButtonComAbbruch (m_comAbort set) finishes the abort here; other cancels
        // do nothing more. std::exchange clears the flag either way.
        if (std::exchange(m_comAbort, false))
            comAbort();
        break;
    case DeviceErrorKind::Port:
        // The no-USB text goes untranslated to panel 0; any other port failure goes to
        // ReportPortFailure.
        if (text == QLatin1String(GarminNoUsbText))
            SetPanelText(0, T(text));
        else
            ReportPortFailure(text);
        break;
    case DeviceErrorKind::Corrupt:
        // Too many errors show a message and close the window with result 1, returning before the
        // port choice is refreshed.
        if (text == QLatin1String(GarminTooManyErrorsText)) {
            rtl::ShowMessage(T(text));
            done(1);
            return;
        }
        Memo1->clear();
        AddMemoLine(T(text));
        // Any other corrupt data closes the port, so showPortChoice below offers the choice again
        // on serial.
        Port->close();
        break;
    case DeviceErrorKind::NoAnswer:
        if (text == QLatin1String(GarminNoUsbText)) {
            SetPanelText(0, T(text));
        } else if (text == QLatin1String(GarminSilentText)) {
            // Nothing there: the port goes back to the choice.
            const QString line = QStringLiteral("GPS ") + T(text) + u'!';
            AddMemoLine(line);
            SetPanelText(2, line);
            // The port is closed only on serial; with USB there is no port choice to return to.
            if (!usb())
                Port->close();
        } else {
            // Any other no-answer text is reported as a time-out.
            SetPanelText(2, T(QString::fromUtf8(GarminTimeoutText)));
        }
        break;
    default:
        SetPanelText(2, T(QString::fromUtf8(GarminTimeoutText)));
        break;
    }
    showPortChoice();
}

bool TFormGPS::readType()
{
    // The decoding state is set for identification before the memo is cleared and the operation
    // runs.
    m_driver->decoding().beginIdentify();
    Memo1->clear();
    repaint();
    const DeviceResult<GarminIdentity> id = RunOperation(
        [this](OperationContext &ctx) {
            return m_driver->identify(ctx, records(), !usb());
        },
        {ButtonComAbbruch});
    showPortChoice();
    if (!id) {
        failed(id.error());
        return false;
    }
    // Only USB reports the connection in panel 0 and removes the USB hint.
    if (usb()) {
        SetPanelText(0, T(QStringLiteral("Verbunden mit GPS über USB")));
        Label1->hide();
    }
    return true;
}

void TFormGPS::bnLiesGpsTypClick()
{
    // The download buttons appear only after a successful type read.
    if (readType())
        showDownloadButtons(true);
}

void TFormGPS::bnDownloadTracksClick()
{
    // The points of the track log before are gone: only a track log that
    // comes to its end offers its own again.
    Auswertung->hide();
    cbPrec->hide();
    GetData(GarminCommandTransferTracks);
}

void TFormGPS::bnDownloadWaypointsClick()
{
    GetData(GarminCommandTransferWaypoints);
}

void TFormGPS::bnDownloadRoutesClick()
{
    GetData(GarminCommandRoutes);
}

void TFormGPS::bnDownloadAlmanacClick()
{
    GetData(GarminCommandAlmanac);
}

void TFormGPS::bnDownloadDateTimeClick()
{
    SetPanelText(2, QString());
    showViews();
    // The date and time transfer ends at the date-time record, not at the transfer-complete
    // record, and does not hide the other commands.
    runTransfer(GarminCommandTime, GarminIdDateTime);
}

void TFormGPS::GetData(quint8 command)
{
    m_driver->decoding().beginTransfer(command);
    for (QWidget *w : std::initializer_list<QWidget *>{Button1, bnLiesGpsTyp, CheckBoxUSB})
        w->hide();
    showDownloadButtons(false);
    SetPanelText(2, QString());
    // A serial transfer needs a known protocol first: an unknown one triggers a type read, and if
    // that read fails the commands come back without a transfer.
    if (!usb() && !decoder().ProtocolKnown) {
        // The transfer needs the record types of the protocol array.
        if (!readType()) {
            commandsBack();
            return;
        }
    }
    showViews();
    runTransfer(command, GarminIdTransferComplete);
    // The commands come back whatever the transfer's outcome; failed() has already shown any
    // error.
    commandsBack();
}

// The command and its records up to `lastId`.
bool TFormGPS::runTransfer(quint8 command, quint16 lastId)
{
    const DeviceResult<GarminRecord> end = RunOperation(
        [&](OperationContext &ctx) {
            return m_driver->transfer(ctx, command, records(), lastId);
        },
        {ButtonComAbbruch});
    showPortChoice();
    if (!end) {
        failed(end.error());
        return false;
    }
    return true;
}

void TFormGPS::ButtonComAbbruchClick()
{
    // A running command ends at its next wait and the window then does the rest.
    if (OperationRunning()) {
        // m_comAbort tells failed() that this cancel comes from the button, so it finishes with
        // comAbort.
        m_comAbort = true;
        StopOperation();
        return;
    }
    comAbort();
}

void TFormGPS::comAbort()
{
    commandsBack();
    Memo1->clear();
    Memo2->clear();
    Memo3->clear();
    m_driver->abort();
    ProgressBar1->hide();
    SetPanelText(0, QString());
    SetPanelText(2, QStringLiteral("Communication terminated"));
}

// ---- Choosing tracks and points

void TFormGPS::AuswertungClick()
{
    for (QWidget *w : std::initializer_list<QWidget *>{CheckBoxUSB, Memo1, Memo2, Memo3, Label2, Label3, bnLiesGpsTyp,
                                                        ButtonComAbbruch, Auswertung, cbPrec, ShowRxTx})
        w->hide();
    showDownloadButtons(false);
    Label4->clear();
    // Without a product text, a type read runs first; the choice goes on whatever its outcome.
    if (decoder().GpsProductText.isEmpty()) {
        // The A record names the GPS.
        readType();
        Memo1->hide();
    }
    Memo4->show();
    CheckListBoxTrack->show();
    CheckListBoxTrack->setEnabled(true);
    // Signals are blocked while the list is filled, so setCheckState on each new item does not run
    // CheckListBoxTrackClickCheck.
    const QSignalBlocker block(CheckListBoxTrack);
    CheckListBoxTrack->clear();
    for (const GarminTrackRun &run : GarminTrackRuns(decoder().Points)) {
        auto *item = new QListWidgetItem(GarminTrackItemText(decoder(), run), CheckListBoxTrack);
        // The track number is kept in the item; ButtonWeiterClick reads it back to collect the
        // ticked tracks.
        item->setData(Qt::UserRole, run.Track);
        item->setCheckState(Qt::Unchecked);
        // Runs shorter than GarminMinTrackPoints are listed but can be neither enabled nor ticked.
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
    // Weiter is shown only while at least one track is ticked.
    ButtonWeiter->setVisible(any);
}

void TFormGPS::ButtonWeiterClick()
{
    QSet<int> tracks;
    for (int i = 0; i < CheckListBoxTrack->count(); ++i)
        if (CheckListBoxTrack->item(i)->checkState() == Qt::Checked)
            tracks.insert(CheckListBoxTrack->item(i)->data(Qt::UserRole).toInt());
    CheckListBoxTrack->setEnabled(false);
    for (QWidget *w : std::initializer_list<QWidget *>{CheckListBoxTrack, Memo4, ButtonWeiter})
        w->hide();
    // m_listed holds indexes into decoder().Points in row order; DateTimePickerChange and
    // ButtonFertigClick rely on row k matching m_listed[k].
    m_listed = GarminListedPoints(decoder().Points, tracks);
    {
        const QSignalBlocker block(CheckListBoxPunkte);
        CheckListBoxPunkte->clear();
        for (int k = 0; k < m_listed.size(); ++k) {
            // Entries are numbered from 1 and all start ticked.
            auto *item = new QListWidgetItem(GarminPointEntryText(decoder().Points, m_listed[k], k + 1), CheckListBoxPunkte);
            item->setCheckState(Qt::Checked);
        }
    }
    CheckListBoxPunkte->show();
    // With no points listed, the pickers keep their previous values.
    if (!m_listed.isEmpty()) {
        const rtl::TDateTime first = decoder().Points[m_listed.first()].Time;
        const rtl::TDateTime last = decoder().Points[m_listed.last()].Time;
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
    // Whole seconds: the pickers show no fractions.
    auto seconds = [](rtl::TDateTime t) { return std::llround(t * rtl::SecsPerDay); };
    const qint64 start = seconds(FromQDate(DateTimePicker3->date()) + FromQTime(DateTimePicker1->time()));
    const qint64 end = seconds(FromQDate(DateTimePicker4->date()) + FromQTime(DateTimePicker2->time()));
    // Bounded by both the rows and m_listed, so a mismatch in their counts cannot index past
    // either.
    for (int k = 0; k < CheckListBoxPunkte->count() && k < m_listed.size(); ++k) {
        const qint64 t = seconds(decoder().Points[m_listed[k]].Time);
        // Both ends are included: a point at exactly the start or end time stays ticked.
        CheckListBoxPunkte->item(k)->setCheckState(start <= t && t <= end ? Qt::Checked : Qt::Unchecked);
    }
}

void TFormGPS::ButtonFertigClick()
{
    for (QWidget *w : std::initializer_list<QWidget *>{LabelSZ, LabelEZ, DateTimePicker1, DateTimePicker2, DateTimePicker3,
                                                        DateTimePicker4, ButtonFertig})
        w->hide();
    QList<bool> ticked;
    for (int k = 0; k < CheckListBoxPunkte->count(); ++k)
        ticked.append(CheckListBoxPunkte->item(k)->checkState() == Qt::Checked);
    // ticked is in row order, matching m_listed, so GarminIgcFixes can pair each listed point with
    // its tick.
    const FlightSaveResult r = WriteIgcFromFixes(GarminIgcLayout(decoder().GpsProductText, cbPrec->isChecked()),
                                                 GarminIgcFixes(decoder().Points, m_listed, ticked));
    // No free name, or nothing ticked, brings the pickers back so the choice can be changed; every
    // other status ends the choice.
    if (r.Status == FlightSaveStatus::NoFreeName || r.Status == FlightSaveStatus::NothingSelected) {
        for (QWidget *w : std::initializer_list<QWidget *>{LabelSZ, LabelEZ, DateTimePicker1, DateTimePicker2,
                                                            DateTimePicker3, DateTimePicker4, ButtonFertig})
            w->show();
        return;
    }
    if (r.Status == FlightSaveStatus::Written)
        Label4->setText(T(QStringLiteral("IGC-Datei geschrieben mit G-Record")) + u' ' + r.FileName);
    endChoice();
}

void TFormGPS::endChoice()
{
    Memo1->show();
    // ShowRxTxClick re-applies the view state and clears both views.
    ShowRxTxClick();
    for (QWidget *w : std::initializer_list<QWidget *>{Label4, bnLiesGpsTyp, Auswertung, cbPrec})
        w->show();
    showDownloadButtons(true);
    ShowRxTx->setVisible(!usb());
    ButtonComAbbruch->setVisible(!usb());
    CheckBoxUSB->show();
    for (QWidget *w : std::initializer_list<QWidget *>{Memo4, CheckListBoxTrack, CheckListBoxPunkte, ButtonFertig})
        w->hide();
    // The listed points and the picker flag are cleared, so a later choice starts from nothing.
    m_listed.clear();
    m_choosingPoints = false;
}

void ShowGPS()
{
    ShowDeviceWindow<TFormGPS>();
}
