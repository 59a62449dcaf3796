/*
 * Reads one flight that a Bräuniger variometer sends on its own in memo mode, shows it, and fills
 * the barogram hand-over. The constructor adds a check box, a read-only text area and a label to
 * the shared device window, creates a driver on the window's port, and connects the port's
 * readyRead to DumpArrives. DumpArrives runs the driver's receiveMemoDump as the window's
 * operation, closes the port and passes the bytes to evaluate. evaluate decodes the bytes, lists
 * the flight, and writes the samples, serial number, start time and interval into the hand-over
 * given at construction. ShowBrVario calls BeginBaroHandOver before opening the window on
 * baroHandOver().
 */
#include "mainprogram/varios/flytec/formbrvario.h"

#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/flytec/memodump.h"
#include "mainprogram/varios/barohandover.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Errors go to the status panels, which are cleared first, and not to the memo. The caption has no
// device part, only the verb.
DeviceWindowStyle BrVarioStyle()
{
    DeviceWindowStyle s;
    s.SettingsSection = QStringLiteral("BrVario");
    s.TextSection = QStringLiteral("Volantrix2");
    s.CaptionDevice = QString();
    s.CaptionVerb = QStringLiteral("Bräuniger Vario IQ- und AV-Serie auslesen");
    s.Ports = DeviceWindowStyle::PortList::FixedWithErrorItem;
    s.ErrorItemText = QStringLiteral("Com ???");
    s.ErrorItemInRed = false;
    // The port is left open so the window can wait for the instrument to start sending.
    // DumpArrives closes it after each dump.
    s.PortStaysOpen = true;
    s.ErrorsToMemo = false;
    s.ErrorsToPanel = true;
    s.ClearPanelBeforeErrors = true;
    s.ClearsDownloadFlag = false;
    return s;
}

// Asked when the pilot clears "Daten prüfen".
constexpr char UncheckQuestion[] =
    "Bitte nochmals prüfen, ob die Überprüfung der übertragenen Daten auf Plausibliltät wirklich deaktiviert werden "
    "soll. Risiko!!!. Bitte selbst die Daten im Fenster nach Auswertung prüfen!";

} // namespace

// m_handOver is held by reference, so the BaroHandOver passed in must outlive the window.
TFormBrV::TFormBrV(BaroHandOver &handOver)
    : TDeviceWindow(BrVarioStyle())
    , m_handOver(handOver)
{
    setObjectName(QStringLiteral("TFormBrV"));
    CheckBox1 = new QCheckBox(QStringLiteral("Daten prüfen"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    // Checking is on at start. Turning it off goes through the confirmation in CheckBox1Click.
    CheckBox1->setChecked(true);
    connectGuarded(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    Memo2 = new QPlainTextEdit(this);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setWordWrap(true);
    Content->addWidget(CheckBox1);
    Content->addWidget(Memo2);
    Content->addWidget(Label3);
    // The line (9600 baud, DTR and RTS on) is the driver's.
    m_driver = std::make_unique<FlytecDriver>(*Port, FlytecLine::MemoMode);
    // Panel 1: the bytes of this dump so far; panel 2: every byte received
    // since the window was shown.
    Operation().onProgress = [this](qint64 received, qint64) {
        // For example, with 500 bytes from earlier dumps and 200 in this one, panel 1 shows 200
        // and panel 2 shows 700.
        RxByteCount = m_receivedBefore + received;
        SetPanelText(0, BytesInBufferCaption + QStringLiteral(": ") + QString::number(received));
        SetPanelText(1, BytesReceivedCaption + QStringLiteral(": ") + QString::number(RxByteCount));
    };
    // Every arrival of bytes may start a dump. DumpArrives ignores the signal while a dump is
    // already being read.
    connectGuarded(Port, &DevicePort::readyRead, this, &TFormBrV::DumpArrives);
}

TFormBrV::~TFormBrV() = default;

void TFormBrV::FormShow()
{
    TDeviceWindow::FormShow();
    // Resets the total behind panel 2, so the count starts when the window is shown.
    RxByteCount = 0;
    Label3->setText(T(QStringLiteral("Anleitung")) + QStringLiteral(": ") + T(QStringLiteral("COM Port auswählen"))
                    + QStringLiteral(". ") + T(QStringLiteral("Vario in den Memo-Mode schalten")) + QStringLiteral(". ")
                    + T(QStringLiteral("Am Gerät den Flug auswählen und Memo-Taste für mindestens 3 Sekunden drücken"))
                    + QStringLiteral(". "));
}

void TFormBrV::CheckBox1Click()
{
    // Re-checking the box needs no question. Only clearing it asks, and any answer other than Yes
    // checks it again.
    if (CheckBox1->isChecked())
        return;
    if (rtl::Confirm(QString::fromUtf8(UncheckQuestion)) != rtl::Yes)
        CheckBox1->setChecked(true);
}

void TFormBrV::DumpArrives()
{
    // readyRead keeps firing during a dump. The running-operation test stops those signals from
    // starting a second read, and the port and byte tests skip signals with nothing to read.
    if (OperationRunning() || !Port->isOpen() || Port->bytesWaiting() == 0)
        return;
    // Disabled during the read so the port cannot be switched under it.
    ComboBoxCom->setEnabled(false);
    SetPanelText(2, QString());
    Memo1->setPlainText(T(QStringLiteral("Nach beendeter Übertragung Daten auf Plausibilität prüfen")) + QStringLiteral(". ")
                        + T(QStringLiteral("In beiden Datenbereichen kann gescrollt werden")) + QStringLiteral(". ")
                        + T(QStringLiteral("Wenn alles in Ordnung, mit <Schließen> Fenster schließen und Daten übernehmen"))
                        + QStringLiteral(". ")
                        + T(QStringLiteral("Bei hartnäckigen Fehlern mit der Länge in Bytes, kann man versuchen, vor dem "
                                           "Auswerten die Datenprüfung zu deaktivieren"))
                        + QLatin1Char('.'));
    // Saves the total from before this dump so onProgress can add this dump's count to it.
    m_receivedBefore = RxByteCount;
    const DeviceResult<BarographAnswer> dump =
        RunOperation([this](OperationContext &ctx) { return m_driver->receiveMemoDump(ctx); });
    // A cancelled read returns before the port is closed and the chooser is enabled again, and it
    // shows no message.
    if (!dump && dump.error().Kind == DeviceErrorKind::Cancelled)
        return;
    SetPanelText(0, BytesInBufferCaption + QStringLiteral(": 0"));
    Port->close();
    // A second dump needs a new port choice.
    ComboBoxCom->setEnabled(true);
    if (!dump) {
        // The line went away in the middle of the dump: nothing to hand over.
        Label3->setStyleSheet(QStringLiteral("color: red"));
        Label3->setText(T(QStringLiteral("Übertragungsfehler ,bitte wiederholen")) + QStringLiteral("!!!\n"));
        return;
    }
    evaluate(dump->Bytes);
}

void TFormBrV::evaluate(const QByteArray &dump)
{
    // The expected length is written before decoding, so it stays visible even when decoding
    // fails.
    Memo2->setPlainText(QStringLiteral("Soll Bytes: ") + QString::number(MemoExpectedLength(dump)) + QLatin1Char('\n'));
    const bool checked = CheckBox1->isChecked();
    MemoFlight flight;
    // The check box state decides whether the decoder checks the data. Any result other than Ok
    // returns before the hand-over is touched.
    if (DecodeMemoDump(dump, checked, flight) != MemoDecode::Ok) {
        // Nothing is handed over from a dump that cannot be read whole.
        Label3->setStyleSheet(QStringLiteral("color: red"));
        Label3->setText(T(QStringLiteral("Übertragungsfehler ,bitte wiederholen")) + QStringLiteral("!!!\n"));
        return;
    }
    if (checked) {
        Label3->setStyleSheet(QString());
        Label3->setText(T(QStringLiteral("Keine Fehler gefunden")) + QStringLiteral("! ")
                        + T(QStringLiteral("Das Barogramm steht jetzt in Volantrix zur Verfügung. Mit <Exit> zurück ins Hauptprogramm"))
                        + QStringLiteral(". ")
                        + T(QStringLiteral("Dort eventuelle Zeitverschiebungen korrigieren und danach igc-Datei nochmals speichern"))
                        + QLatin1Char('!'));
    } else {
        // Without the check, the result is still handed over but is marked in red as unchecked.
        Label3->setStyleSheet(QStringLiteral("color: red"));
        Label3->setText(QStringLiteral("übertragene Daten ungeprüft"));
    }
    MemoWords words;
    // Each caption word of the listing is passed through T before MemoFlightLines formats the
    // flight with it.
    for (QString *w : {&words.Flugnummer, &words.BarografSNr, &words.Pilot, &words.Datum, &words.MaxHoehe,
                       &words.MaxVario, &words.Flugzeit, &words.ScanRate, &words.Startzeit, &words.Landezeit,
                       &words.Landeplatzhoehe})
        *w = T(*w);
    // Courier is fixed-width, so the characters of the listing line up in columns.
    Memo2->setFont(QFont(QStringLiteral("Courier")));
    Memo2->appendPlainText(MemoFlightLines(flight, words).join(QLatin1Char('\n')));

    BaroHandOver &h = m_handOver;
    // Altitude and speed become the barogram samples, and the speed is labelled as indicated
    // airspeed.
    SetBaroSamples(h, flight.Altitude, &flight.Speed);
    h.BaroSpeedSensor = QStringLiteral("IAS");
    h.BaroSerialNumber = flight.SerialNumber;
    h.BaroStartTime = flight.Start();
    h.BaroInterval = flight.IntervalDays();
}

// Starts the hand-over first, then shows the window that evaluate will fill it from.
void ShowBrVario()
{
    BeginBaroHandOver();
    ShowDeviceWindow<TFormBrV>(baroHandOver());
}
