#include "mainprogram/devices/digifly/formdigifly.h"

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/devicetimer.h"
#include "mainprogram/devices/igcfromfixes.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QStringList Instructions = {
    QStringLiteral("Anleitung"),
    QString(),
    QStringLiteral("Zunächst den richtigen COM-Port wählen"),
    QString(),
    QStringLiteral("Geräteeinstellung"),
    QStringLiteral("1. Verbinde PC und Digifly über PC-VL100-Kabel oder FLASHPRO-100-Kabel"),
    QStringLiteral("2. Gerät einschalten, Taste M mindestens 2 sec drücken um Menümodus zu aktivieren"),
    QStringLiteral("3. Mit Pfeiltasten zum Link-Menü gehen"),
    QStringLiteral("4. <enter> Taste drücken, im Display erscheint DIGI, das Gerät ist jetzt bereit"),
    QString(),
    QStringLiteral("Nach dem Auslesen eines Tracks erscheint der Button <igc-Datei speichern>"),
    QString(),
    QStringLiteral("Wenn alles gespeichert ist, <Beenden> anklicken"),
};

constexpr int MemoMaxChars = 5000;

DeviceWindowStyle DigiflyStyle()
{
    DeviceWindowStyle s =
        DeviceWindowStyle::Instrument(QStringLiteral("Digifly"), QStringLiteral("Digifly Cartesio "), QStringLiteral("Digifly"));
    s.Ports = DeviceWindowStyle::PortList::Fixed1To8;
    s.BaudRate = DigiflyBaudRate;
    s.ReceiveBufferSize = 2048;
    s.WatchdogMs = DigiflyAnswerMs;
    s.PollMs = 10;
    s.Lines = DeviceWindowStyle::LineEnd::None;   // the answer is evaluated whole
    s.KeepLines = false;
    s.RemainderAsLastLine = false;
    s.ErrorsToPanel = false;
    s.MemoClearAt = 0;
    s.RawLogName = QStringLiteral("Digifly");
    s.RawLogDialogTitle = QStringLiteral("Filename für Log-File Digifly");
    s.RawLogDialogFileName = QStringLiteral("Digiflylog.txt");
    s.RawLogFilter = QStringLiteral("Textdatei (*.txt)|*.txt");
    s.RawLogFallbackName = QStringLiteral("Digiflylog.txt");
    return s;
}

} // namespace

DigiflyState &digifly()
{
    static DigiflyState state;
    return state;
}

TFormDigifly::TFormDigifly()
    : TDeviceWindow(DigiflyStyle())
{
    setObjectName(QStringLiteral("TFormDigifly"));
    ButtonSN = addCommandButton(QStringLiteral("ButtonSN"), QStringLiteral("Geräte-ID auslesen"), [this] { ButtonSNClick(); });
    bnLastTrack = addButton(QStringLiteral("bnLastTrack"), QStringLiteral("Letzten Track auslesen"),
                            [this] { bnLastTrackClick(); });
    bnAllTracks = addButton(QStringLiteral("bnAllTracks"), QStringLiteral("Alle Tracks auslesen"),
                            [this] { bnAllTracksClick(); });
    ButtonAuswertung = addButton(QStringLiteral("ButtonAuswertung"), QStringLiteral("igc-Datei speichern"),
                                 [this] { ButtonIGCClick(); });
    LabelTrkNr = new QLabel(QStringLiteral("Wähle Track Nr"), this);
    LabelTrkNr->setObjectName(QStringLiteral("LabelTrkNr"));
    SpinEditTrkNr = new QSpinBox(this);
    SpinEditTrkNr->setObjectName(QStringLiteral("SpinEditTrkNr"));
    SpinEditTrkNr->setRange(1, 1);
    Content->addWidget(LabelTrkNr);
    Content->addWidget(SpinEditTrkNr);
    Label1->setWordWrap(true);
    QFont fixed(QStringLiteral("Monospace"));
    fixed.setStyleHint(QFont::TypeWriter);
    Memo1->setFont(fixed);
    Memo1->setMaximumBlockCount(0);
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] {
        // The memo keeps its last 5000 characters.
        const QString text = Memo1->toPlainText();
        if (text.size() > MemoMaxChars) {
            const QSignalBlocker block(Memo1);
            Memo1->setPlainText(text.right(MemoMaxChars));
        }
    });
    setWindowTitle(QStringLiteral("Digifly Cartesio ") + T(QStringLiteral("auslesen")) + QStringLiteral("    ")
                   + QCoreApplication::applicationName());
}

void TFormDigifly::FormShow()
{
    TDeviceWindow::FormShow();
    Memo1->setPlainText(Instructions.join(QLatin1Char('\n')));
    bnLastTrack->hide();
    bnAllTracks->hide();
    ButtonAuswertung->hide();
    SpinEditTrkNr->hide();
    LabelTrkNr->hide();
    Label1->clear();
    Label1->hide();
    SpinEditTrkNr->setMinimum(1);
    WaitingText = T(QStringLiteral("Warten auf Antwort von")) + QStringLiteral(" Digifly");
}

void TFormDigifly::showCommands(bool identified)
{
    ButtonSN->show();
    bnLastTrack->setVisible(identified);
    bnAllTracks->setVisible(identified);
}

void TFormDigifly::SendDigifly(const QString &text)
{
    SetPanelText(1, QString());
    RawLog(QStringLiteral("Tx: ") + text);
    conversation().sendText(text);
}

void TFormDigifly::command(const QString &letter, bool allFlights)
{
    if (!checkCOM())
        return;
    bnLastTrack->hide();
    bnAllTracks->hide();
    ButtonAuswertung->hide();
    Label1->clear();
    Label1->hide();
    // The identification leaves the flag of the last flight command.
    if (letter != QLatin1String("V"))
        digifly().AllFlights = allFlights;
    SendDigifly(letter);
}

void TFormDigifly::ButtonSNClick()
{
    command(QStringLiteral("V"), digifly().AllFlights);
}

void TFormDigifly::bnLastTrackClick()
{
    command(QStringLiteral("z"), false);
}

void TFormDigifly::bnAllTracksClick()
{
    command(QStringLiteral("y"), true);
}

void TFormDigifly::NoAnswer()
{
    SetPanelText(2, T(QStringLiteral("keine Daten")));
    showCommands(false);
}

void TFormDigifly::Evaluate()
{
    ButtonAuswertung->hide();
    RawLogBytes(RxBuffer);
    if (IsDigiflyIdentification(RxBuffer)) {
        AddMemoLine(QString::fromLatin1(RxBuffer));
        digifly().GpsProductText = DigiflyDeviceText(RxBuffer);
        SetPanelText(2, QString());
        showCommands(true);
    } else {
        evaluateImage();
        showCommands(true);
    }
    RxBuffer.clear();
}

void TFormDigifly::evaluateImage()
{
    const DigiflyImage image = DigiflyImageFromReception(RxBuffer);
    if (image.Dropped > 0) {
        const QString text = QString::number(image.Dropped) + QLatin1Char(' ')
                             + T(QStringLiteral("Bytes über die Puffergröße hinaus verworfen"));
        AddMemoLine(text);
        RawLog(text);
    }
    SetPanelText(2, T(DigiflyChecksumOk(image) ? QStringLiteral("Checksumme OK") : QStringLiteral("Checksumme fehlerhaft")));
    const DigiflyDecodeResult r =
        DecodeDigiflyImage(image.Bytes, digifly().AllFlights, [this](const QString &line) { RawLog(line); });
    for (const QString &line : r.Memo)
        AddMemoLine(line.startsWith(QLatin1String("Flug Nr.")) ? line : T(line));
    if (!r.Error.isEmpty()) {
        const QString text = T(QStringLiteral("Fehler beim Auswerten der Daten")) + QLatin1Char('\n') + r.Error
                             + QLatin1Char('\n') + T(QStringLiteral("Position")) + QStringLiteral(": ")
                             + QString::number(r.ErrorIndex) + QStringLiteral("  ") + QString::number(r.ErrorBit);
        AddMemoLine(text);
        RawLog(text);
    }
    digifly().Flights = r.Flights;
    const int count = int(r.Flights.size());
    if (count == 0)
        return;
    ButtonAuswertung->show();
    SpinEditTrkNr->setRange(1, count);
    if (r.Chain) {
        SpinEditTrkNr->setValue(count);
        SpinEditTrkNr->show();
        LabelTrkNr->show();
    } else {
        SpinEditTrkNr->setValue(1);
    }
}

void TFormDigifly::ButtonIGCClick()
{
    const int k = SpinEditTrkNr->value();
    if (k < 1 || k > int(digifly().Flights.size()))
        return;
    const TFlug &flight = digifly().Flights[size_t(k - 1)];
    IgcFileLayout layout;
    layout.ARecord = QStringLiteral("AXVT ") + digifly().GpsProductText;
    layout.DeviceHLines << QStringLiteral("HFFXA100") << QStringLiteral("HFGPSGPS:XXXXXXXXXXX");
    layout.HoDatumLine = false;
    layout.IRecord = QStringLiteral("I033639VAR4042IAS4345GSP");
    std::vector<TIgcFix> fixes;
    for (int p = 1; p <= flight.PointCount; ++p) {
        const TDigiflyPoint &point = flight.Points[size_t(p)];
        if (!point.HasPosition)
            continue;
        TIgcFix f;
        f.Lat = point.Lat;
        f.Lon = point.Lon;
        f.Time = point.Time;
        f.PressureAlt = point.PressureAlt;
        f.GnssAlt = 0;
        f.Extensions = DigiflyBExtensions(point);
        fixes.push_back(f);
    }
    Label1->setStyleSheet(QStringLiteral("color: red"));
    const IgcFromFixesResult r = WriteIgcFromFixes(layout, fixes);
    if (r.Status != IgcFromFixesStatus::Written)
        return;
    Label1->setStyleSheet(QString());
    Label1->setText(T(QStringLiteral("IGC-Datei geschrieben mit G-Record")) + QLatin1Char(' ') + r.FileName);
    Label1->show();
}

void ShowDigifly()
{
    ShowDeviceWindow<TFormDigifly>();
}
