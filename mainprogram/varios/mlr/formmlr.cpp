#include "mainprogram/varios/mlr/formmlr.h"

#include "mainprogram/flight/settingskeys/mlr.h"
#include "mainprogram/flight/settingsstore.h"
#include "platform/prompt.h"

#include <QComboBox>
#include <QPushButton>

namespace {

constexpr int FallbackSpeed = 19200;

DeviceWindowStyle Frame()
{
    DeviceWindowStyle s = DeviceWindowStyle::Instrument(QString::fromLatin1(SettingsKeys::MLR::Section),
                                                        QStringLiteral("MLR/Log_it! "), QStringLiteral("MLR / Log_it!"));
    s.BaudRate = 4800;
    s.Dtr = true;
    s.Rts = false;
    s.RetestAtEnd = false;
    s.PortStaysOpen = true;
    s.Watch = DeviceWindowStyle::Watchdog::WindowOwned;
    s.Lines = DeviceWindowStyle::LineEnd::None;
    s.ErrorsToMemoOnlyWithShowRx = true;
    s.ErrorsToPanel = false;
    s.ReportAlmostFull = false;
    s.MemoClearAt = 0;
    s.ShowRxChecked = false;
    return s;
}

PmlrWindowStyle Style()
{
    PmlrWindowStyle s;
    s.Flavour = PmlrFlavour::Mlr;
    s.SpeedKey = QString::fromLatin1(SettingsKeys::MLR::ComSpeed);
    s.DefaultSpeed = 1;
    s.DeviceText = QStringLiteral("MLR / Log_it! ");
    s.WaitingIdentify = QStringLiteral(" MLR oder Log_it!");
    const QString section = QString::fromLatin1(ProgramTextSection);
    s.WaitingReadOut = TranslateText(section, QStringLiteral("Warten auf Antwort von")) + s.WaitingIdentify;
    s.AbortText = TranslateText(section, QStringLiteral("Kommunikation abgebrochen"));
    s.Instructions = {
        QStringLiteral("Anleitung"),
        QString(),
        QStringLiteral("Prüfe, ob der richtige COM-Port gewählt ist. Danach auslesen der Seriennummer"),
        QStringLiteral("Sobald die Seriennummer der Geräts erfaßt ist, erscheint der Button <Track auslesen>"),
        QString(),
        QStringLiteral("Vom Programm wird auf grund der Seriennummer festgestellt, ob es sich um ein Gerät"),
        QStringLiteral("der Typs MLR odere ein Log_it! handelt"),
        QString(),
        QStringLiteral("Die Auslesevorgänge werden bei Übertragungsfehlern ggf. so oft wiederholt, bis alles korrekt"),
        QStringLiteral("übertragen wurde"),
        QString(),
        QStringLiteral("Dann weiter mit dem Button <igc-Datei speichern>"),
        QString(),
    };
    s.IdentifyWatchdogMs = 1500;
    s.NmeaHintMs = 3000;
    s.ReadOutWatchdogMs = 2000;
    s.RecordWatchdogMs = 1500;
    s.MemoLimitInLines = true;
    s.MemoLimitIdentify = 50;
    s.MemoLimitReadOut = 40;
    s.MemoLimitEvaluation = 100;
    s.WakeUpOnOpen = true;
    s.SpeedSwitchByTimer = false;
    s.SpeedSwitchMs = 104;
    s.StartButtonByTimer = false;
    s.StartButtonDelayMs = 864;
    return s;
}

} // namespace

PmlrUnitState &mlrState()
{
    static PmlrUnitState state;
    return state;
}

TFormMLR::TFormMLR()
    : TPmlrWindow(Frame(), Style(), mlrState())
{
    setObjectName(QStringLiteral("TFormMLR"));
    ButtonErase = addButton(QStringLiteral("ButtonErase"), QStringLiteral("Lösche Log_it! Flash"),
                            [this] { ButtonEraseClick(); });
    ButtonErase->hide();
}

void TFormMLR::FillSpeeds(PmlrKind kind)
{
    ComboBoxBaud->clear();
    if (PmlrKindHasAllSpeeds(kind))
        ComboBoxBaud->addItems({QStringLiteral("4800 bps"), QStringLiteral("19200 bps"), QStringLiteral("38400 bps"),
                                QStringLiteral("57600 bps")});
    else
        ComboBoxBaud->addItems({QStringLiteral("19200 bps"), QStringLiteral("38400 bps")});
    const int stored = settingsObjects().SettingsIni.ReadInteger(style().SettingsSection, PmlrStyle().SpeedKey,
                                                                 PmlrStyle().DefaultSpeed);
    ComboBoxBaud->setCurrentIndex(stored >= 0 && stored < ComboBoxBaud->count() ? stored : 0);
}

int TFormMLR::ChosenSpeed() const
{
    const int baud = PmlrSpeedOfText(ComboBoxBaud->currentText());
    return baud > 0 ? baud : FallbackSpeed;
}

void TFormMLR::ShowIdentifiedButtons()
{
    TPmlrWindow::ShowIdentifiedButtons();
    if (State().Kind == PmlrKind::LogIt)
        ButtonErase->show();
}

DownloadedFixWindow TFormMLR::ListKind() const
{
    return State().Kind == PmlrKind::LogIt ? DownloadedFixWindow::LogIt : DownloadedFixWindow::Mlr;
}

void TFormMLR::ButtonEraseClick()
{
    if (rtl::Confirm(T(QStringLiteral("Soll der Track-Speicher des Log_it! wirklich gelöscht werden?")),
                     rtl::Ok | rtl::Cancel, T(QStringLiteral("Löschen bestätigen")))
        == rtl::Ok)
        SendSentence(PmlrEraseSentence);
}

void ShowMLR()
{
    ShowDeviceWindow<TFormMLR>();
}
