/*
 * Builds and runs the modal dialog that asks how many turnpoints the experimental optimisation
 * should use, and passes the answer back through one shared static. ShowInputN first resets
 * InputNResult to InputNClosed. It then builds the dialog, has FormShow load the stored count into
 * the spin edit, and runs it modally. Finally it returns whatever the button handlers left behind:
 * the spin value after OK, which is also written to the settings; 0 after Cancel; or still
 * InputNClosed when the window was closed without either button.
 */
#include "mainprogram/mainwindow/forminputn.h"

#include "mainprogram/flight/settingskeys/experimental.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/views/viewwindows.h"
#include "platform/prompt.h"

#include "mainprogram/flight/registry.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace {

constexpr int ClientWidth = 328;
constexpr int ClientHeight = 165;
constexpr int MaxTurnpoints = 100;
constexpr int DefaultTurnpoints = 10;

constexpr char CaptionText[] = "Experimentelle Einstellungen für";
constexpr char NoteText[] =
    "Dies ist eine experimentelles Feature, um eine große Anzahl von Wendepunkten zu optimieren. Das Ergebnis "
    "wird nur in die Karte eingezeichnet. Eine entsprechende Wertung gibt es derzeit beim DHV-XC nicht.";
constexpr char CountText[] = "Anzahl der zu optimierenden Wendepunkte:";

} // namespace

int &InputNResult()
{
    // A function-local static, so ShowInputN and the button handlers of whichever dialog is open
    // all read and write the same value across calls.
    static int result = InputNClosed;
    return result;
}

int ShowInputN()
{
    // The static keeps the answer from the previous run, so without this reset a dialog closed by
    // its frame would return that earlier number instead of InputNClosed.
    InputNResult() = InputNClosed;
    TFormInputN dialog(MainWindow());
    // Must run before the dialog is executed so that the spin edit already shows the stored count
    // when the window appears.
    dialog.FormShow();
    rtl::prompts().execDialog(dialog);
    return InputNResult();
}

TFormInputN::TFormInputN(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormInputN"));
    setWindowTitle(Translate::T(QString::fromUtf8(CaptionText))
                   + QStringLiteral(" %1").arg(ApplicationTitle()));
    setFixedSize(ClientWidth, ClientHeight);

    Label2 = new QLabel(QString::fromUtf8(NoteText), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setGeometry(8, 8, ClientWidth - 16, 64);
    Label1 = new QLabel(QString::fromUtf8(CountText), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 84, 220, 22);
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    // 0 is an allowed choice, so an OK with 0 returns the same result as Cancel.
    SpinEdit1->setRange(0, MaxTurnpoints);
    SpinEdit1->setGeometry(236, 82, 84, 24);
    Label1->setBuddy(SpinEdit1);
    BitBtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    BitBtnCancel->setGeometry(8, 126, 100, 28);
    BitBtnOK = new QPushButton(QStringLiteral("OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setDefault(true);
    BitBtnOK->setGeometry(ClientWidth - 108, 126, 100, 28);
    connect(BitBtnOK, &QPushButton::clicked, this, [this] { BitBtnOKClick(); });
    connect(BitBtnCancel, &QPushButton::clicked, this, [this] { BitBtnCancelClick(); });
}

void TFormInputN::FormShow()
{
    using namespace SettingsKeys;
    // QSpinBox clamps values to its range, so a stored 250 shows as 100. With no stored key the
    // spin starts at DefaultTurnpoints (10).
    SpinEdit1->setValue(settingsObjects().SettingsIni.ReadInteger(Experimental::Section, Experimental::nTurnpoints,
                                                                  DefaultTurnpoints));
}

void TFormInputN::BitBtnOKClick()
{
    using namespace SettingsKeys;
    // The result is set first and then written, so the stored count and the returned count are the
    // same number.
    InputNResult() = SpinEdit1->value();
    settingsObjects().SettingsIni.WriteInteger(Experimental::Section, Experimental::nTurnpoints, InputNResult());
    accept();
}

void TFormInputN::BitBtnCancelClick()
{
    // Cancel returns 0, which keeps it apart from InputNClosed (-2), the value for a window closed
    // by its close box.
    InputNResult() = 0;
    reject();
}
