/*
 * Edits the VolLogger's settings and writes them into the logger. FormShow fills the controls from
 * the settings section, using "not set" or the constructor's defaults when a key is missing. A
 * send click stores the controls' values, opens the port, builds the table of sentences from those
 * values and hands it to sendTable, and repeats that whole pass while sendTable returns true.
 * Editing any field clears the label with the logger's last answer, and the operation's status
 * texts go to that same label.
 */
#include "mainprogram/varios/vollogger/formsetvlg.h"

#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/flight/settingskeys/vollog.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/instruments/vollogger/volloggerdriver.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/prompt.h"
#include "platform/rtl.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

using namespace SettingsKeys;

// Shown, and if left unchanged stored and sent, as the text of a field that has no stored value.
constexpr char NotSet[] = "not set";
constexpr int MaxInterval = 60;
// By the window's own hint one step is 30 seconds, so 255 is about 127 minutes and the default 33
// is 990 seconds, about 16.5 minutes.
constexpr int MaxPowerDown = 255;
constexpr int ClosePauseMs = 500;

QString Key(const char *key)
{
    return QString::fromLatin1(key);
}

QLineEdit *TextEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // Typed text stops at VolLogTextLength characters, and setText cuts a longer stored value to
    // that length.
    e->setMaxLength(VolLogTextLength);
    return e;
}

QSpinBox *SpinEdit(QWidget *parent, const char *name, int max)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    // The range starts at 1; setValue clamps to the range, so a stored 0 shows as 1 and a stored
    // interval of 90 shows as 60.
    s->setRange(1, max);
    return s;
}

} // namespace

TSetVLG::TSetVLG(QWidget *parent)
    : TVolLogSetWindow(VolLogSettingsQuietMs, ClosePauseMs, parent)
{
    setObjectName(QStringLiteral("TSetVLG"));
    setWindowTitle(QStringLiteral("VolLogger Einstellungen vornehmen für %1").arg(QCoreApplication::applicationName()));

    EditPilot = TextEdit(this, "EditPilot");
    EditGliderType = TextEdit(this, "EditGliderType");
    EditGliderID = TextEdit(this, "EditGliderID");
    EditReserve = TextEdit(this, "EditReserve");
    // The reserve edit and its label stay hidden, yet its text is still read, stored and sent, so
    // a stored reserve text passes through unchanged.
    EditReserve->hide();
    SpinEditInterval = SpinEdit(this, "SpinEditInterval", MaxInterval);
    // These defaults match FormShow's fallbacks for a missing setting: 5 seconds and 33.
    SpinEditInterval->setValue(5);
    SpinEditPowerDown = SpinEdit(this, "SpinEditPowerDown", MaxPowerDown);
    SpinEditPowerDown->setValue(33);
    CheckBoxLCD = new QCheckBox(QStringLiteral("LCD-Display am Logger aktivieren (bitte nicht unnötig einschalten, "
                                               "insbesondere wenn gar kein Display vorhanden)"),
                                this);
    CheckBoxLCD->setObjectName(QStringLiteral("CheckBoxLCD"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QStringLiteral(
        "Pilotenname, Glidertyp und Glider-ID müssen vor dem Flug im VolLogger gespeichert sein, damit eine "
        "vollständige IGC-Datei entsteht.\nNach einem Flug geänderte Daten gelten erst für den nächsten Track."));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Pilot:"), EditPilot);
    form->addRow(QStringLiteral("Glidertype:"), EditGliderType);
    form->addRow(QStringLiteral("GliderID:"), EditGliderID);
    auto *reserveLabel = new QLabel(QStringLiteral("Reserve:"), this);
    reserveLabel->hide();
    form->addRow(reserveLabel, EditReserve);
    form->addRow(QStringLiteral("MinIntervall:"), SpinEditInterval);
    form->addRow(QString(), new QLabel(QStringLiteral(
                                 "Dieser Wert setzt das minimale Zeitintervall in Sekunden zwischen zwei "
                                 "aufgezeichneten Datenpunkten.\nDie tatsächliche Aufzeichnungsintervall hängt aber "
                                 "auch vom Zeitintervall der eingespeisten NMEA-Daten ab."),
                                 this));
    form->addRow(QStringLiteral("PowerDown"), SpinEditPowerDown);
    form->addRow(QString(), new QLabel(QStringLiteral(
                                 "Hiermit wird festgesetzt, nach welcher inaktiven Zeit (ohne Daten am Eingang) der "
                                 "VolLogger abschaltet\nDie effektive Zeit ergibt sich aus diesem Wert * 30 sec, "
                                 "Beispiel:  Wert 20 entspricht ca. 10 min"),
                                 this));

    ButtonSend = new QPushButton(QStringLiteral("=> &VolLogger"), this);
    ButtonSend->setObjectName(QStringLiteral("ButtonSend"));
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    Label11 = new QLabel(this);
    Label11->setObjectName(QStringLiteral("Label11"));

    auto *top = new QVBoxLayout(this);
    top->addWidget(Memo1);
    top->addLayout(form);
    top->addWidget(CheckBoxLCD);
    top->addWidget(Label11);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonSend);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    top->addLayout(buttons);

    connectGuarded(ButtonSend, &QPushButton::clicked, this, &TSetVLG::ButtonSendClick);
    connectGuarded(ButtonOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    // Any edit clears Label11, so an answer from the logger is not left beside values it has not
    // received.
    for (QLineEdit *e : {EditPilot, EditGliderType, EditGliderID, EditReserve})
        connectGuarded(e, &QLineEdit::textChanged, this, [this](const QString &) { EditChange(); });
    for (QSpinBox *s : {SpinEditInterval, SpinEditPowerDown})
        connectGuarded(s, &QSpinBox::valueChanged, this, [this](int) { EditChange(); });

    // Status texts of the running operation replace Label11's text.
    Operation().onStatus = [this](const QString &text) { Label11->setText(text); };
}

TSetVLG::~TSetVLG() = default;

void TSetVLG::FormShow()
{
    const SettingsStore &ini = settingsObjects().SettingsIni;
    const QString section = Key(VolLog::Section);
    const QString notSet = QString::fromLatin1(NotSet);
    EditPilot->setText(ini.ReadString(section, Key(VolLog::setPLT), notSet));
    EditGliderType->setText(ini.ReadString(section, Key(VolLog::setGTY), notSet));
    EditGliderID->setText(ini.ReadString(section, Key(VolLog::setGID), notSet));
    EditReserve->setText(ini.ReadString(section, Key(VolLog::setRES), notSet));
    SpinEditInterval->setValue(rtl::StrToInt(ini.ReadString(section, Key(VolLog::setINT), QStringLiteral("5"))));
    SpinEditPowerDown->setValue(rtl::StrToInt(ini.ReadString(section, Key(VolLog::setPWD), QStringLiteral("33"))));
    // Only a stored "TRUE", in any letter case, checks the box; a missing key or any other text
    // leaves it unchecked.
    CheckBoxLCD->setChecked(ini.ReadString(section, Key(VolLog::setLCD), QStringLiteral("FALSE")).toUpper()
                            == QLatin1String("TRUE"));
    // Cleared even when no value above changed, so that no EditChange fired.
    Label11->clear();
}

void TSetVLG::ButtonSendClick()
{
    // A click while the table is written starts it again.
    if (Sending()) {
        restartSending();
        return;
    }
    // Each pass stores and reads the controls anew. While sendTable returns true, another pass
    // runs with the values the controls hold at that moment; the loop stops on a failed port open
    // or a false result.
    do {
        if (!sendOnce())
            return;
    } while (sendTable(m_table, ButtonSend, ButtonOK, Label11));
}

bool TSetVLG::sendOnce()
{
    // A No to the second question unchecks the box before anything is stored, so both the stored
    // setting and the table have the LCD off; any other answer keeps it on.
    if (CheckBoxLCD->isChecked()
        && rtl::Confirm(QStringLiteral("Bitte nochmals prüfen, ob der LCD wirklich aktiviert werden soll. Nicht "
                                       "vorhandene LCD auch nicht aktivieren!"))
               == rtl::No)
        CheckBoxLCD->setChecked(false);

    SettingsStore &ini = settingsObjects().SettingsIni;
    const QString section = Key(VolLog::Section);
    // The settings are stored before the port is opened, so they are kept even when the logger
    // cannot be reached.
    ini.WriteString(section, Key(VolLog::setPLT), EditPilot->text());
    ini.WriteString(section, Key(VolLog::setGTY), EditGliderType->text());
    ini.WriteString(section, Key(VolLog::setGID), EditGliderID->text());
    ini.WriteString(section, Key(VolLog::setRES), EditReserve->text());
    ini.WriteString(section, Key(VolLog::setINT), QString::number(SpinEditInterval->value()));
    ini.WriteString(section, Key(VolLog::setPWD), QString::number(SpinEditPowerDown->value()));
    ini.WriteString(section, Key(VolLog::setLCD), CheckBoxLCD->isChecked() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));

    // The send button stays hidden while the port opens and is shown again here only after a
    // successful open.
    ButtonSend->hide();
    if (!openLink(Label11, ButtonSend))
        return false;
    VolLogSettings values;
    values.Pilot = EditPilot->text();
    values.GliderType = EditGliderType->text();
    values.GliderId = EditGliderID->text();
    values.Reserve = EditReserve->text();
    values.MinInterval = SpinEditInterval->value();
    values.PowerDown = SpinEditPowerDown->value();
    values.Lcd = CheckBoxLCD->isChecked();
    // Built from the same control values that were just stored, and kept as a member for sendTable
    // and for later passes.
    m_table = VolLogSettingsTable(values);
    ButtonSend->show();
    return true;
}

void TSetVLG::EditChange()
{
    Label11->clear();
}

void ShowSetVLG()
{
    ShowVolLogSetWindow<TSetVLG>();
}
