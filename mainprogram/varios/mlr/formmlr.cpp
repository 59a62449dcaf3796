/*
 * Adapts the shared "$PMLR" read-out window to the MLR and Log_it! loggers. Frame() sets how the
 * device window behaves and MlrPanel() supplies the texts, memo limits and timings that
 * TPmlrWindow reads. TFormMLR adds only what depends on the identified kind held in the shared
 * read-out state: the offered speeds, the Log_it!'s erase button and the kind of fix list. A
 * successful erase copies the window's LastReadOut back into the state, so the next showing
 * restores it.
 */
#include "mainprogram/varios/mlr/formmlr.h"

#include "mainprogram/flight/settingskeys/mlr.h"
#include "mainprogram/flight/settingsstore.h"
#include "platform/prompt.h"

#include <QComboBox>
#include <QPushButton>

namespace {

// ChosenSpeed falls back to this when the combo text yields no positive baud rate, for example
// before FillSpeeds has filled the list.
constexpr int FallbackSpeed = 19200;

DeviceWindowStyle Frame()
{
    DeviceWindowStyle s = DeviceWindowStyle::Instrument(QString::fromLatin1(SettingsKeys::MLR::Section),
                                                        QStringLiteral("MLR/Log_it! "), QStringLiteral("MLR / Log_it!"));
    // A text without a port number tests nothing and stores nothing.
    s.ItemWithoutNumber = DeviceWindowStyle::NoNumber::FailedTest;
    s.HideCommandsWhenPortFails = false;
    s.RetestAtEnd = false;
    s.PortStaysOpen = true;
    s.ErrorsToMemoOnlyWithShowRx = true;
    s.ErrorsToPanel = false;
    s.ReportAlmostFull = false;
    s.MemoClearAt = 0;
    s.ShowRxChecked = false;
    return s;
}

PmlrPanel MlrPanel()
{
    PmlrPanel s;
    s.Timings = PmlrMlrTimings();
    s.SpeedKey = QString::fromLatin1(SettingsKeys::MLR::ComSpeed);
    // A list position, not a baud rate: position 1 is "19200 bps" in both the two-item and the
    // four-item list.
    s.DefaultSpeed = 1;
    s.DeviceText = QStringLiteral("MLR / Log_it! ");
    s.WaitingIdentify = QStringLiteral(" MLR oder Log_it!");
    const QString section = QString::fromLatin1(ProgramTextSection);
    // The read-out wait text is the translated lead followed by WaitingIdentify, so it ends in "
    // MLR oder Log_it!".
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
    // The base starts Timer2 with this when identifying, so the NMEA hint appears if no
    // identification line arrives within three seconds.
    s.NmeaHintMs = 3000;
    // Limits are counted in memo lines: 50 while identifying, 40 while reading out and 100 while
    // evaluating, after which trimMemo drops the oldest lines.
    s.MemoLimitInLines = true;
    s.MemoLimitIdentify = 50;
    s.MemoLimitReadOut = 40;
    s.MemoLimitEvaluation = 100;
    s.WakeUpOnOpen = true;
    // After an identification, Timer3 waits this long before ShowIdentifiedButtons brings up
    // "Track auslesen".
    s.StartButtonDelayMs = 864;
    s.HidePortChooserWhenBusy = true;
    return s;
}

} // namespace

TFormMLR::TFormMLR(PmlrUnitState *state)
    : TPmlrWindow(Frame(), MlrPanel(), state)
{
    setObjectName(QStringLiteral("TFormMLR"));
    // The button starts hidden and is made visible only by ShowIdentifiedButtons for a Log_it!.
    ButtonErase = addButton(QStringLiteral("ButtonErase"), QStringLiteral("Lösche Log_it! Flash"),
                            [this] { ButtonEraseClick(); });
    MarkErasingButton(ButtonErase);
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
    // The stored value is a list index, so it is range-checked against the current list. For
    // example, index 3 (57600) stored for a Log_it! does not fit an MLR's two-item list and falls
    // back to 0, which is 19200.
    const int stored = settingsObjects().SettingsIni.ReadInteger(style().SettingsSection, Panel().SpeedKey,
                                                                 Panel().DefaultSpeed);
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
    // This is re-evaluated each time the base shows the identified commands, so an MLR never gets
    // the erase button.
    ButtonErase->setVisible(State().ReadOut.Kind == PmlrKind::LogIt);
}

void TFormMLR::HideButtons()
{
    // The erase is a command like the others: never in the middle of one.
    TPmlrWindow::HideButtons();
    ButtonErase->hide();
}

void TFormMLR::CommunicationEnded()
{
    // After "Com Abbruch" the erase stays hidden until the next identification shows it again.
    ButtonErase->hide();
}

DownloadedFixWindow TFormMLR::ListKind() const
{
    return State().ReadOut.Kind == PmlrKind::LogIt ? DownloadedFixWindow::LogIt : DownloadedFixWindow::Mlr;
}

void TFormMLR::ButtonEraseClick()
{
    // Returns while a read-out or identification runs, so the erase never interleaves with another
    // conversation.
    if (OperationRunning())
        return;
    // The question is built together with the last read-out's verdict. Any answer but Ok leaves
    // the memory untouched.
    if (rtl::Confirm(EraseQuestion(T(QStringLiteral("Soll der Track-Speicher des Log_it! wirklich gelöscht werden?")),
                                   LastReadOut),
                     rtl::Ok | rtl::Cancel, T(QStringLiteral("Löschen bestätigen")))
        != rtl::Ok)
        return;
    // This runs directly on the driver and not through RunOperation, so "Com Abbruch" cannot stop
    // it.
    const DeviceStatus erased = Driver().eraseTrackMemory();
    if (erased) {
        EraseCompleted();
        // The state keeps the verdict as EraseCompleted leaves it, and FormShow copies it back
        // into LastReadOut on the next showing.
        State().ReadOutVerdict = LastReadOut;
    }
    // Only port errors are reported here. Other erase failures show nothing.
    if (!erased && erased.error().Kind == DeviceErrorKind::Port)
        ReportPortFailure(erased.error().Text);
}

void ShowMLR(PmlrUnitState &state)
{
    // The window gets the registry's state, so it does not create its own and the read-out
    // survives closing it.
    ShowDeviceWindow<TFormMLR>(&state);
}
