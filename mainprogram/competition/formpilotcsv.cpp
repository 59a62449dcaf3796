/*
 * Lets the user pick a pilot from the list read in the program folder and stores that pilot in the
 * settings. ShowPilotCSV creates the dialog with the separator of the system locale, and FormShow
 * loads and shows the lines. A selection enables OK, and OK splits the chosen line against the
 * country list and writes it with StorePilotSplit.
 */
#include "mainprogram/competition/formpilotcsv.h"

#include "mainprogram/competition/pilotcsv.h"
#include "mainprogram/flight/mainformvalues.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/windowbase/formtranslation.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using Translate::T;

bool ShowPilotCSV(const QStringList &countryList)
{
    // The separator follows QLocale::system() and stays fixed for the lifetime of the dialog.
    TFormPilotCSV dialog(countryList, PilotCsvSeparator(QLocale::system()), QApplication::activeWindow());
    dialog.FormShow(mainFormValues().ProgramFolder);
    return rtl::prompts().execDialog(dialog) == QDialog::Accepted;
}

TFormPilotCSV::TFormPilotCSV(const QStringList &countryList, QChar separator, QWidget *parent)
    : QDialog(parent)
    , CountryList(countryList)
    , Separator(separator)
{
    setObjectName(QStringLiteral("TFormPilotCSV"));
    // A window of its own with its own task-bar entry.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Pilotendaten aus CSV-Datei importieren"));
    resize(560, 360);

    auto *layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    layout->addWidget(Label1);
    ListBoxPilots = new QListWidget(this);
    ListBoxPilots->setObjectName(QStringLiteral("ListBoxPilots"));
    ListBoxPilots->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(ListBoxPilots, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BitBtnOK = new QPushButton(QStringLiteral("OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    // OK stays disabled until a line is selected.
    BitBtnOK->setEnabled(false);
    BitBtnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    layout->addLayout(buttons);

    connect(ListBoxPilots, &QListWidget::itemSelectionChanged, this, guarded([this] { ListBoxPilotsClick(); }));
    connect(BitBtnOK, &QPushButton::clicked, this, guarded([this] { BitBtnOKClick(); }));
    connect(BitBtnCancel, &QPushButton::clicked, this, guarded(this, &QDialog::reject));
}

void TFormPilotCSV::FormShow(const QString &programFolder)
{
    TranslateForm(translation().LanguageSection, this);
    setWindowTitle(T(QStringLiteral("Pilotendaten aus CSV-Datei importieren")) + QStringLiteral("    ")
                   + QApplication::applicationDisplayName());
    // Found decides whether the list is shown at all. Message goes to Label1 either way, so a
    // missing file leaves only the explanation.
    const PilotCsvList list = LoadPilotCsv(programFolder);
    ListBoxPilots->clear();
    ListBoxPilots->setVisible(list.Found);
    ListBoxPilots->addItems(list.Lines);
    Label1->setText(list.Message);
    // Reloading drops the selection, so OK is disabled again.
    BitBtnOK->setEnabled(false);
}

void TFormPilotCSV::ListBoxPilotsClick()
{
    // Needs both a current row and a selected item; deselecting the current row disables OK.
    BitBtnOK->setEnabled(ListBoxPilots->currentRow() >= 0 && !ListBoxPilots->selectedItems().isEmpty());
}

void TFormPilotCSV::BitBtnOKClick()
{
    QListWidgetItem *item = ListBoxPilots->currentItem();
    // Guards against a click with no current line.
    if (!item)
        return;
    // The pilot is stored before accept(); Label1 shows the rest that the split left over.
    const PilotCsvSplit split = SplitPilotLine(item->text(), Separator, CountryList);
    StorePilotSplit(split, settingsObjects().SettingsIni);
    Label1->setText(split.Rest);
    accept();
}
