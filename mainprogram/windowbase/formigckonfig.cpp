/*
 * Builds and runs the modal dialog that collects the IGC header: one label-and-edit row per field,
 * a wrapping spin box that picks the class from IgcClassNames, and some notes. FormShow loads the
 * stored header from the settings into igcKonfig() and into the fields. After that, every edit or
 * spin change runs FieldCheck, which copies the fields into igcKonfig(), colours failing labels
 * red and shows the save button only when everything is plausible. The save button sets
 * IgcKonfigSaved and accepts, which is what ShowIgcKonfig tests; "Konfiguration speichern" writes
 * igcKonfig() back to the settings without closing.
 */
#include "mainprogram/windowbase/formigckonfig.h"

#include "mainprogram/windowbase/handlerguard.h"
#include "mainprogram/flight/settingskeys/igc.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/windowbase/formtranslation.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Shortest plausible entries; the pilot ID is exactly this long.
constexpr int MinPilotLength = 5;
constexpr int MinGliderTypeLength = 5;
constexpr int MinGliderIdLength = 2;
constexpr int MinClassLength = 5;
constexpr int MinSiteLength = 4;
constexpr int MinCompetitionIdLength = 5;
// The pilot ID edit's maximum length, and also the exact length FieldCheck demands for that field.
constexpr int CompIdLength = 4;

constexpr char Caption[] = "Angaben zur IGC-Datei";
// Goes between the translated caption and the application name in FormShow.
constexpr char CaptionGap[] = "    ";

bool isAsciiLetter(QChar c)
{
    // Only A–Z and a–z count; umlauts, digits and all other characters fail.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

QString className(int position)
{
    // Positions are 1-based, as the spin box gives them, so position 1 is the first name; callers
    // keep position within 1 .. IgcClassNames.size(), as the spin box range does.
    return QString::fromLatin1(IgcClassNames[static_cast<size_t>(position - 1)]);
}

void setTextIfChanged(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

QLabel *noteLine(QWidget *parent, const QString &name, const char *text)
{
    auto *l = new QLabel(QString::fromUtf8(text), parent);
    l->setObjectName(name);
    return l;
}

} // namespace


std::optional<TIgcHeader> ShowIgcKonfig()
{
    TFormIGCKonfig dialog;
    // FormShow fills the fields before the dialog runs. The result code of execDialog is not used;
    // only the flag below counts.
    dialog.FormShow();
    rtl::prompts().execDialog(dialog);
    // Only the button sets the flag; a dialog closed any other way, whatever
    // its result code, has not been confirmed.
    if (!igcKonfig().IgcKonfigSaved)
        return std::nullopt;
    // Slices the TIgcHeader part out of the IgcKonfig state and returns it in the optional.
    return static_cast<const TIgcHeader &>(igcKonfig());
}

TFormIGCKonfig::TFormIGCKonfig(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormIGCKonfig"));
    setWindowTitle(QString::fromUtf8(Caption));

    auto *grid = new QGridLayout;
    int row = 0;
    // Each row gets the object names Label<name> and Edit<name>, with the label as the edit's
    // buddy, and then moves on to the next grid row. Because row is captured by reference, later
    // code can address the row just added as row - 1.
    auto addRow = [&](Row &r, const QString &name, const char *caption) {
        r.label = new QLabel(QString::fromUtf8(caption), this);
        r.label->setObjectName(QStringLiteral("Label") + name);
        r.edit = new QLineEdit(this);
        r.edit->setObjectName(QStringLiteral("Edit") + name);
        r.label->setBuddy(r.edit);
        grid->addWidget(r.label, row, 0);
        grid->addWidget(r.edit, row, 1);
        ++row;
    };
    addRow(m_pilot, QStringLiteral("Pilot"), "Pilot");
    addRow(m_gliderType, QStringLiteral("GliderType"), "Glider Typ");
    addRow(m_gliderId, QStringLiteral("GliderId"), "Glider ID (Serien-Nr.)");

    // Takes the place of the three rows above when they are hidden.
    m_approvedNote = new QWidget(this);
    m_approvedNote->setObjectName(QStringLiteral("PanelApprovedRecorder"));
    auto *approvedLayout = new QVBoxLayout(m_approvedNote);
    approvedLayout->setContentsMargins(0, 0, 0, 0);
    approvedLayout->addWidget(noteLine(m_approvedNote, QStringLiteral("LabelApproved1"),
                                       "Es wurde eine IGC Datei aus einem IGC-kompatiblen Flight Recorder eingelesen"));
    approvedLayout->addWidget(noteLine(m_approvedNote, QStringLiteral("LabelApproved2"),
                                       "In diesem Fall können nur noch folgende Parameter eingegeben werden, ohne die"));
    approvedLayout->addWidget(noteLine(m_approvedNote, QStringLiteral("LabelApproved3"), "Gültigkeit der Datei zu verletzen"));
    m_approvedNote->hide();
    // Spans the first three rows and all three columns, over the pilot and glider rows, so hiding
    // those rows and showing this note keeps the grid's shape.
    grid->addWidget(m_approvedNote, 0, 0, 3, 3);

    addRow(m_class, QStringLiteral("Class"), "Class (Wettb. Klasse)");
    m_class.edit->setReadOnly(true);   // the control beside it chooses the class
    m_classPosition = new QSpinBox(this);
    m_classPosition->setObjectName(QStringLiteral("UpDownClass"));
    // One spin position per class name; wrapping makes stepping past the last name return to the
    // first.
    m_classPosition->setRange(1, static_cast<int>(IgcClassNames.size()));
    m_classPosition->setWrapping(true);
    // row - 1 is the class row that addRow has just filled.
    grid->addWidget(m_classPosition, row - 1, 2);

    addRow(m_site, QStringLiteral("Site"), "Site (Fluggelände)");
    addRow(m_competitionId, QStringLiteral("CompetitionId"), "Contest Bezeichnung");
    addRow(m_compId, QStringLiteral("CompId"), "Pilot ID");
    m_compId.edit->setMaxLength(CompIdLength);
    auto *compIdNote = new QVBoxLayout;
    compIdNote->addWidget(noteLine(this, QStringLiteral("LabelCompIdNote1"), "Hier bitte exakt 4 Buchstaben wählen, die an"));
    compIdNote->addWidget(noteLine(this, QStringLiteral("LabelCompIdNote2"), "den Pilotennamen erinnern sollten"));
    grid->addLayout(compIdNote, row - 1, 2);

    addRow(m_path, QStringLiteral("Path"), "Pfad zum Speichern der IGC-Datei");
    auto *browse = new QPushButton(QStringLiteral("Durchsuchen"), this);
    browse->setObjectName(QStringLiteral("bnDurchsuchen"));
    grid->addWidget(browse, row - 1, 2);

    auto *pathNote = new QVBoxLayout;
    m_pathNote << noteLine(this, QStringLiteral("LabelPathNote1"),
                           "Erst wenn hier alles plausibel eingegeben ist, erscheint der Button zum speichern der IGC-Datei")
               << noteLine(this, QStringLiteral("LabelPathNote2"),
                           "Mit <Konfiguration speichern> werden  diese Angaben beim nächsten Mal automatisch wieder")
               << noteLine(this, QStringLiteral("LabelPathNote3"), "vorgeschlagen");
    for (QLabel *l : std::as_const(m_pathNote))
        pathNote->addWidget(l);
    // The notes take a full-width row of their own, and row++ keeps any later row below them.
    grid->addLayout(pathNote, row++, 0, 1, 3);

    m_igcSpeichern = new QPushButton(QStringLiteral("IGC Datei speichern"), this);
    m_igcSpeichern->setObjectName(QStringLiteral("bnIgcSpeichern"));
    // Stays hidden until FieldCheck finds every required field plausible.
    m_igcSpeichern->hide();
    auto *cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel->setObjectName(QStringLiteral("bnAbbrechen"));
    auto *saveConfig = new QPushButton(QStringLiteral("Konfiguration speichern"), this);
    saveConfig->setObjectName(QStringLiteral("bnKonfigSpeichern"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_igcSpeichern);
    buttons->addStretch();
    buttons->addWidget(saveConfig);
    buttons->addWidget(cancel);

    // Enter in a field presses nothing: no button of this dialog is a default.
    for (QPushButton *b : {browse, m_igcSpeichern, cancel, saveConfig})
        b->setAutoDefault(false);

    auto *top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);

    // Every text change in any row runs FieldCheck again. This includes the setText calls FormShow
    // makes while m_copySuspended is set, and the cut of a non-letter in the pilot ID.
    for (const Row *r : {&m_pilot, &m_gliderType, &m_gliderId, &m_class, &m_site, &m_competitionId, &m_compId, &m_path})
        connect(r->edit, &QLineEdit::textChanged, this, guarded(this, &TFormIGCKonfig::FieldCheck));
    connect(m_classPosition, &QSpinBox::valueChanged, this, guarded(this, &TFormIGCKonfig::FieldCheck));
    connect(m_igcSpeichern, &QPushButton::clicked, this, guarded(this, &TFormIGCKonfig::bnIgcSpeichernClick));
    connect(cancel, &QPushButton::clicked, this, guarded(this, &QDialog::reject));
    connect(saveConfig, &QPushButton::clicked, this, guarded(this, &TFormIGCKonfig::bnKonfigSpeichernClick));
    connect(browse, &QPushButton::clicked, this, guarded(this, &TFormIGCKonfig::bnDurchsuchenClick));
}

void TFormIGCKonfig::FormShow()
{
    const QString section = translation().LanguageSection;
    TranslateForm(section, this);
    setWindowTitle(TranslateText(section, QString::fromUtf8(Caption)) + QString::fromLatin1(CaptionGap)
                   + QApplication::applicationName());

    IgcKonfig &k = igcKonfig();
    // For an instrument's own signed file the pilot and glider rows are hidden and the note is
    // shown in their place; FieldCheck then no longer requires those three fields.
    if (k.IgcApprovedRecorder) {
        for (const Row *r : {&m_pilot, &m_gliderType, &m_gliderId}) {
            r->label->hide();
            r->edit->hide();
        }
        m_approvedNote->show();
    }

    // While this is set, the FieldCheck runs triggered by the setText calls below only check and
    // colour. Without it, the first setText would copy the still-empty later edits into
    // igcKonfig() before their stored values are read from it.
    m_copySuspended = true;
    // Assigns only the TIgcHeader part of igcKonfig(), taking the values from the settings file.
    static_cast<TIgcHeader &>(k) = ReadIgcHeader(settingsObjects().SettingsIni);
    m_pilot.edit->setText(k.IgcPilot);
    m_gliderType.edit->setText(k.IgcGliderType);
    m_gliderId.edit->setText(k.IgcGliderId);
    m_class.edit->setText(k.IgcClass);
    m_site.edit->setText(k.IgcSite);
    m_competitionId.edit->setText(k.IgcCompetitionId);
    m_compId.edit->setText(k.IgcCompId);
    m_path.edit->setText(k.IgcPath);

    // Starts at 1, so a class text that matches no name leaves the first position; the loop moves
    // to the matching name, and the last match wins if names repeat.
    m_classPosition->setValue(1);
    for (int position = 1; position <= static_cast<int>(IgcClassNames.size()); ++position)
        if (className(position) == k.IgcClass)
            m_classPosition->setValue(position);

    // The first check only colours the fields: a stored class text that is
    // none of the six stays until the user changes something.
    FieldCheck();
    m_copySuspended = false;
    // Cleared after loading, so only a click on the save button during this showing can set it
    // again.
    k.IgcKonfigSaved = false;
}

void TFormIGCKonfig::FieldCheck()
{
    IgcKonfig &k = igcKonfig();
    // Copies every field into igcKonfig() on each change, so a cancelled dialog still leaves the
    // typed values there, only without IgcKonfigSaved.
    if (!m_copySuspended) {
        k.IgcPilot = m_pilot.edit->text();
        k.IgcGliderType = m_gliderType.edit->text();
        k.IgcGliderId = m_gliderId.edit->text();
        {
            // The class text follows the spin box; blocking the edit's signals keeps this setText
            // from running FieldCheck again from inside itself.
            const QSignalBlocker quiet(m_class.edit);
            setTextIfChanged(m_class.edit, className(m_classPosition->value()));
        }
        k.IgcClass = m_class.edit->text();
        k.IgcSite = m_site.edit->text();
        k.IgcCompetitionId = m_competitionId.edit->text();
        k.IgcCompId = m_compId.edit->text();
        // The stored path is the IgcFolderFromPathField form of the text, while the edit keeps
        // what was typed.
        k.IgcPath = IgcFolderFromPathField(m_path.edit->text());
    }

    const QString compId = m_compId.edit->text();
    // At the first character that is not an ASCII letter, the text is cut there. The setText fires
    // textChanged, and that FieldCheck run does the rest, so this run stops. For example, "AB1C"
    // becomes "AB".
    for (qsizetype i = 0; i < compId.size(); ++i) {
        if (!isAsciiLetter(compId[i])) {
            m_compId.edit->setText(compId.left(i));   // checks again with the cut text
            return;
        }
    }

    const bool pilotOk = m_pilot.edit->text().size() >= MinPilotLength;
    const bool gliderTypeOk = m_gliderType.edit->text().size() >= MinGliderTypeLength;
    const bool gliderIdOk = m_gliderId.edit->text().size() >= MinGliderIdLength;
    const bool classOk = m_class.edit->text().size() >= MinClassLength;
    const bool siteOk = m_site.edit->text().size() >= MinSiteLength;
    const bool competitionIdOk = m_competitionId.edit->text().size() >= MinCompetitionIdLength;
    // Exactly four letters; the edit's maximum length stops longer input, so the failing case is a
    // shorter text.
    const bool compIdOk = compId.size() == CompIdLength;
    // Tests the raw field text, not the IgcFolderFromPathField form stored in k.IgcPath.
    const bool pathOk = rtl::DirectoryExists(m_path.edit->text());
    colourLabel(m_pilot.label, !pilotOk);
    colourLabel(m_gliderType.label, !gliderTypeOk);
    colourLabel(m_gliderId.label, !gliderIdOk);
    colourLabel(m_class.label, !classOk);
    colourLabel(m_site.label, !siteOk);
    colourLabel(m_competitionId.label, !competitionIdOk);
    colourLabel(m_compId.label, !compIdOk);
    colourLabel(m_path.label, !pathOk);

    // With an approved recorder the hidden pilot and glider fields do not count; every other field
    // must pass. The path notes turn red whenever the button is hidden.
    const bool plausible = ((pilotOk && gliderTypeOk && gliderIdOk) || k.IgcApprovedRecorder) && classOk && siteOk
                           && competitionIdOk && compIdOk && pathOk;
    m_igcSpeichern->setVisible(plausible);
    for (QLabel *l : std::as_const(m_pathNote))
        colourLabel(l, !plausible);
}

void TFormIGCKonfig::colourLabel(QLabel *label, bool fails)
{
    QPalette p = label->palette();
    // A passing label takes the dialog's own text colour, so a label that was red turns back to
    // normal.
    p.setColor(QPalette::WindowText, fails ? QColor(Qt::red) : palette().color(QPalette::WindowText));
    label->setPalette(p);
}

void TFormIGCKonfig::bnIgcSpeichernClick()
{
    IgcKonfig &k = igcKonfig();
    // Disabled at once so that a second click cannot run this again before the dialog has closed.
    m_igcSpeichern->setEnabled(false);
    // The button shows only while the field names an existing folder, so
    // this is that folder, also when nothing was typed since the showing.
    k.IgcPath = IgcFolderFromPathField(m_path.edit->text());
    setTextIfChanged(m_path.edit, k.IgcPath);
    k.IgcKonfigSaved = true;
    // From here on FieldCheck stops copying the fields, so the confirmed values in igcKonfig()
    // stay as they are while the dialog closes.
    m_copySuspended = true;
    accept();
}

void TFormIGCKonfig::bnKonfigSpeichernClick()
{
    const IgcKonfig &k = igcKonfig();
    // Writes the current igcKonfig() values, which FieldCheck keeps in step with the fields,
    // whether or not they are plausible; the dialog stays open.
    WriteIgcHeader(settingsObjects().SettingsIni, k, k.IgcApprovedRecorder);
    // Puts the path into the field in the form it was stored in.
    setTextIfChanged(m_path.edit, k.IgcPath);
}

void TFormIGCKonfig::bnDurchsuchenClick()
{
    // The folder prompt starts at the field's folder and writes the chosen folder back into this
    // variable; a cancelled prompt leaves the field unchanged.
    QString folder = IgcFolderFromPathField(m_path.edit->text());
    const QString caption = Translate::T(QStringLiteral("Pfad zum Speichern der IGC-Datei"));
    if (rtl::prompts().selectFolder(caption, folder))
        m_path.edit->setText(rtl::IncludeTrailingPathDelimiter(folder));
}
