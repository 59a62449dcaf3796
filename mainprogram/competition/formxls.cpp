/*
 * Shows the result of the Ostrawind race and exports it as one row of a workbook. The race scoring
 * writes its report and cells into the one XlsHandOver reached through xlsHandOver(); the window
 * only reads them. ShowXLS builds the window and runs FormShow before the modal run, so the
 * translated texts and the report are in place when it appears. The export button reads the
 * workbook name from the settings and passes the stored cells, with XlsHeader for a new workbook,
 * to AppendWorkbookRow.
 */
#include "mainprogram/competition/formxls.h"

#include "mainprogram/competition/xlsworkbook.h"
#include "mainprogram/flight/settingskeys/ostrawindline.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/windowbase/formtranslation.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Used when the setting "Ostrawindline"/"XLS_Datei" is absent; it is given to WorkbookPath
// together with the documents folder.
const QString DefaultWorkbook = QStringLiteral("Ostrawindline.xlsx");
// Shown untranslated, as it always was.
const QString ExportError = QStringLiteral("Error while exporting data to Excel");

// Translates in the section XlsSection, which the race scoring uses for the same texts.
QString tr3(const char *german)
{
    return TranslateText(QString::fromLatin1(XlsSection), QString::fromUtf8(german));
}

template <typename W> W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

// Created on first call and shared by the whole program, so the window always shows the result
// stored last.
XlsHandOver &xlsHandOver()
{
    static XlsHandOver state;
    return state;
}

// The order matches cells 0 to 6 as the scoring fills them: file name, farthest point, number of
// flights, total flown, missing distance, score, walked distance; cells 7 to 9 have no header.
QStringList XlsHeader()
{
    const QString km = QStringLiteral(" [km]");
    return {tr3("Dateiname"),
            tr3("Weitester erreichter Punkt") + km,
            tr3("Anz. Flüge"),
            tr3("Gesamtflugstrecke") + km,
            tr3("Fehlstrecke") + km,
            tr3("Wertung Ostrawindline") + km,
            tr3("Gelaufene Strecke") + km};
}

void ShowXLS()
{
    TFormXLS form(QApplication::activeWindow());
    form.FormShow();
    rtl::prompts().execDialog(form);
}

TFormXLS::TFormXLS(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormXLS"));
    setWindowTitle(QStringLiteral("Ostrawindline Ergebnisanzeige"));
    setFixedSize(482, 310);
    QFont font(QStringLiteral("Tahoma"));
    setFont(font);
    Memo1 = named(new QPlainTextEdit(this), "Memo1");
    Memo1->setGeometry(8, 8, 362, 264);
    Memo1->setReadOnly(true);
    btmExport = named(new QPushButton(QStringLiteral("Export > Excel"), this), "btmExport");
    btmExport->setGeometry(378, 8, 96, 28);
    BitBtn1 = named(new QPushButton(QStringLiteral("Schließen"), this), "BitBtn1");
    BitBtn1->setGeometry(378, 244, 96, 28);
    connect(btmExport, &QPushButton::clicked, this, guarded([this] { btmExportClick(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guarded(this, &QDialog::accept));
}

void TFormXLS::FormShow()
{
    TranslateForm(translation().LanguageSection, this);
    TranslateForm(QString::fromLatin1(XlsSection), this);
    Memo1->setPlainText(xlsHandOver().XlsReportText);
}

void TFormXLS::btmExportClick()
{
    using namespace SettingsKeys;
    // The caption is kept before it is replaced so that Restore can put it back.
    const QString caption = btmExport->text();
    btmExport->setEnabled(false);
    btmExport->setText(tr3("in Arbeit") + QStringLiteral("..."));
    // Forces the "in Arbeit..." caption onto the screen before the export blocks the event loop.
    repaint();
    // The destructor re-enables the button and restores its caption on every way out of the
    // method, an exception from the export included.
    struct Restore {
        QPushButton *button;
        QString caption;
        ~Restore()
        {
            button->setEnabled(true);
            button->setText(caption);
        }
    } restore{btmExport, caption};

    const SettingsStore &ini = settingsObjects().SettingsIni;
    const QString setting = ini.ReadString(QString::fromLatin1(Ostrawindline::Section),
                                           QString::fromLatin1(Ostrawindline::XLS_Datei), DefaultWorkbook);
    const QString path = WorkbookPath(setting, rtl::DocumentsFolder());
    const XlsAppendResult result = AppendWorkbookRow(path, XlsHeader(), xlsHandOver().XlsCells);
    // The detail goes only to the log; the user sees the fixed message.
    if (!result.Ok) {
        qWarning("workbook export: %s", qPrintable(result.Error));
        rtl::ShowMessage(ExportError);
    }
}
