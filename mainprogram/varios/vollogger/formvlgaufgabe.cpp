/*
 * Builds a VolLogger flight declaration from the controls and writes it into the logger. A send
 * click opens the port and turns the UTC offset, flight date, task number, turnpoint count,
 * comment and current clock into declaration text. Text longer than VolLogDeclarationBytes is
 * refused with a message in Label1; otherwise the sentence table goes to sendTable, and the pass
 * repeats while sendTable returns true. The progress bar follows the bytes sent, each change of
 * the UTC offset is stored at once, and the file button only lists the lines of a chosen turnpoint
 * file.
 */
#include "mainprogram/varios/vollogger/formvlgaufgabe.h"

#include "mainprogram/instruments/comdeviceport.h"
#include "mainprogram/flight/settingskeys/vollog.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/instruments/vollogger/vollogprotocol.h"
#include "mainprogram/instruments/vollogger/volloggerdriver.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/codepage.h"
#include "platform/prompt.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

using namespace SettingsKeys;

constexpr int MaxUtcOffset = 12;
constexpr int MaxTask = 9999;
constexpr int MaxTurnpoints = 6;
constexpr char DmsFilter[] = "DMS WEndepunkte (*.DMS)|*.dms";

QString Key(const char *key)
{
    return QString::fromLatin1(key);
}

QSpinBox *Spin(QWidget *parent, const char *name, int min, int max, int value)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    // The range is set before the value because QSpinBox clamps setValue to its current range,
    // which is 0 .. 99 by default.
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

rtl::TDateTime DateOf(const QDate &d)
{
    // Only the year, month and day become the flight date.
    return rtl::EncodeDate(d.year(), d.month(), d.day());
}

} // namespace

TFormVLGAufgabe::TFormVLGAufgabe(QWidget *parent)
    : TVolLogSetWindow(VolLogDeclarationQuietMs, 0, parent)
    , Now(&rtl::Now)
{
    setObjectName(QStringLiteral("TFormVLGAufgabe"));
    setWindowTitle(QStringLiteral("VolLogger Aufgabe für %1").arg(QCoreApplication::applicationName()));

    LabelBaustelle = new QLabel(QStringLiteral("Das ist eine Baustelle. Diese Routine funktioniert noch nicht!!!"), this);
    LabelBaustelle->setObjectName(QStringLiteral("LabelBaustelle"));
    LabelBaustelle->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));

    SpinEditUTC = Spin(this, "SpinEditUTC", -MaxUtcOffset, MaxUtcOffset, 0);
    SpinEditTask = Spin(this, "SpinEditTask", 1, MaxTask, 1);
    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    SpinEditWP = Spin(this, "SpinEditWP", 0, MaxTurnpoints, 1);
    EditKommentar = new QLineEdit(this);
    EditKommentar->setObjectName(QStringLiteral("EditKommentar"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Unterschied Systemzeit zu UTC:"), SpinEditUTC);
    form->addRow(QStringLiteral("Tagestask Nr.:"), SpinEditTask);
    form->addRow(QStringLiteral("Datum des Fluges:"), DateTimePicker1);
    form->addRow(QStringLiteral("Anzahl der Wendepunkte:"), SpinEditWP);
    form->addRow(QString(), new QLabel(QStringLiteral("Anmerkung: 1 für Ziel-Rück, 2 für ein Dreieck, usw."), this));
    form->addRow(QStringLiteral("optionaler Kommentar:"), EditKommentar);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QStringLiteral("Die Aufgabe wird im VolLogger gespeichert und erscheint in jeder folgenden "
                                       "IGC-Datei, bis eine neue gespeichert oder der Logger gelöscht wird."));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setToolTip(QStringLiteral("Liste der Wendepunkte in der *.dms-Datei"));
    ListBox1->hide();

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar counts the declaration's bytes, up to its greatest allowed length.
    ProgressBar1->setRange(0, VolLogDeclarationBytes);
    ProgressBar1->hide();

    ButtonSend = new QPushButton(QStringLiteral("=> VolLogger"), this);
    ButtonSend->setObjectName(QStringLiteral("ButtonSend"));
    ButtonOK = new QPushButton(QStringLiteral("Beenden"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonDMS = new QPushButton(QStringLiteral("*.dms öffnen"), this);
    ButtonDMS->setObjectName(QStringLiteral("ButtonDMS"));

    auto *top = new QVBoxLayout(this);
    top->addWidget(LabelBaustelle);
    top->addLayout(form);
    top->addWidget(Memo1);
    top->addWidget(ListBox1);
    top->addWidget(Label1);
    top->addWidget(ProgressBar1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonSend);
    buttons->addWidget(ButtonDMS);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    top->addLayout(buttons);

    connectGuarded(ButtonSend, &QPushButton::clicked, this, &TFormVLGAufgabe::ButtonSendClick);
    connectGuarded(ButtonOK, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connectGuarded(ButtonDMS, &QPushButton::clicked, this, &TFormVLGAufgabe::ButtonDMSClick);
    connectGuarded(SpinEditUTC, &QSpinBox::valueChanged, this, [this](int) { SpinEditUTCChange(); });

    Operation().onStatus = [this](const QString &text) { Label1->setText(text); };
    // The reported total is not read; the value is the number of bytes sent, and the bar hides
    // once that count reaches VolLogDeclarationBytes.
    Operation().onProgress = [this](qint64 sent, qint64) {
        ProgressBar1->setValue(int(sent));
        if (sent >= VolLogDeclarationBytes)
            ProgressBar1->hide();
    };
}

TFormVLGAufgabe::~TFormVLGAufgabe() = default;

void TFormVLGAufgabe::FormShow()
{
    const QDate today = QDate::currentDate();
    // A date before today cannot be picked, and each showing starts again at today.
    DateTimePicker1->setMinimumDate(today);
    DateTimePicker1->setDate(today);
}

void TFormVLGAufgabe::ButtonSendClick()
{
    // A click while the declaration is written starts it again.
    if (Sending()) {
        restartSending();
        return;
    }
    // Declared outside the loop so that each pass's buildTable replaces it. The loop ends on a
    // failed port open, a text that is too long, or a false result from sendTable.
    std::vector<VolLogSetEntry> table;
    do {
        if (!buildTable(table))
            return;
    } while (sendTable(table, ButtonSend, ButtonOK, Label1));
    // Reached only when sendTable returns false; it hides the bar whatever its last value was.
    ProgressBar1->hide();
}

bool TFormVLGAufgabe::buildTable(std::vector<VolLogSetEntry> &table)
{
    ButtonSend->hide();
    if (!openLink(Label1, ButtonSend))
        return false;
    // Progress starts again at zero on every pass, a restarted one included.
    ProgressBar1->setMaximum(VolLogDeclarationBytes);
    ProgressBar1->setValue(0);
    ProgressBar1->show();

    VolLogDeclaration d;
    // The clock is read anew on each pass, so a restarted send carries the time of that pass.
    d.Now = Now();
    d.UtcOffsetHours = SpinEditUTC->value();
    d.FlightDate = DateOf(DateTimePicker1->date());
    d.TaskNumber = SpinEditTask->value();
    d.TurnpointCount = SpinEditWP->value();
    d.Comment = EditKommentar->text();
    const QByteArray text = VolLogDeclarationText(d);
    // Shown again before the length check, so after a refusal the comment can be shortened and the
    // send tried again.
    ButtonSend->show();
    // A text of 300 bytes, for example, puts "Aufgabe erfordert 300 Bytes" in Label1, and nothing
    // is sent.
    if (text.size() > VolLogDeclarationBytes) {
        Label1->setText(QStringLiteral("Aufgabe erfordert ") + QString::number(text.size())
                        + QStringLiteral(" Bytes. Max zulässig: 270. Bitte anpassen, z.B. Kommentare entfernen!"));
        ProgressBar1->hide();
        return false;
    }
    table = VolLogDeclarationTable(text);
    return true;
}

void TFormVLGAufgabe::SpinEditUTCChange()
{
    // Every change of the offset is written to the settings at once.
    settingsObjects().SettingsIni.WriteString(Key(VolLog::Section), Key(VolLog::UTCoffset),
                                              QString::number(SpinEditUTC->value()));
}

void TFormVLGAufgabe::ButtonDMSClick()
{
    SettingsStore &ini = settingsObjects().SettingsIni;
    rtl::FileDialogRequest request;
    request.filter = QString::fromLatin1(DmsFilter);
    // The dialog starts at the last file that was read successfully.
    request.fileName = ini.ReadString(Key(VolLog::Section), Key(VolLog::DMSDatei), QString());
    const rtl::FileDialogResult chosen = rtl::prompts().openFile(request);
    // A cancelled dialog or an empty name leaves the window as it was.
    if (!chosen.accepted || chosen.fileName.isEmpty())
        return;
    // The memo gives way to an emptied list before the file is read, so a failed read leaves an
    // empty list in its place and stores no file name.
    Memo1->hide();
    ListBox1->show();
    ListBox1->clear();
    QStringList lines;
    if (!rtl::ReadTextFile(chosen.fileName, lines)) {
        rtl::ErrorMessage(chosen.fileName + QStringLiteral(": the file cannot be read"));
        return;
    }
    ListBox1->addItems(lines);
    ini.WriteString(Key(VolLog::Section), Key(VolLog::DMSDatei), chosen.fileName);
}

void ShowVLGAufgabe()
{
    ShowVolLogSetWindow<TFormVLGAufgabe>();
}
