/*
 * Edits one waypoint held in the competition state and, behind a button, imports a C-record line
 * into it. ShowEditWPT builds TFormEditWpt, whose FormShow copies EditWpt into the fields under
 * the Filling flag. That way filling does not count as a change, while every later edit sets
 * EditWptChanged through changed(). OK converts and checks the altitude and the coordinates in the
 * notation chosen by EditWptNotation, and writes EditWpt only when all of them pass. The import
 * button runs ShowImport, which keeps the last confirmed line in ImportedCRecord, and
 * bnImportClick spreads the parsed fields over the dialog in decimal-minute notation.
 */
#include "mainprogram/competition/formeditwpt.h"

#include "mainprogram/competition/competitionstate.h"
#include "mainprogram/competition/waypointedit.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/windowbase/formtranslation.h"
#include "mainprogram/windowbase/handlerguard.h"
#include "platform/prompt.h"
#include "platform/rtl.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Translation section in which tr2 and TranslateForm look up the German texts.
const QString Section = QStringLiteral("Volantrix2");
// A link shorter than "http://x.y" cannot name a page.
constexpr int LinkMinLength = 11;
// Window flags shared by both dialogs: a top-level window with a title bar, a system menu and a
// close button.
const Qt::WindowFlags OwnWindow = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                  | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// Translates a German UTF-8 text through Section.
QString tr2(const char *german)
{
    return TranslateText(Section, QString::fromUtf8(german));
}

// Sets the object name and returns the same widget, so that creating, naming and storing a widget
// fit in one expression.
template <typename W> W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// A named spin box that accepts 0 to `max`; the callers pass 59 for minutes and seconds and 9 for
// tenths.
QSpinBox *spin(QWidget *parent, const char *name, int max)
{
    auto *s = named(new QSpinBox(parent), name);
    s->setRange(0, max);
    return s;
}

// Error text for a field that failed to convert; for example, text "12a" with kind "integer" gives
// '12a' is not a valid integer value.
QString conversionError(const QString &text, const char *kind)
{
    return QStringLiteral("'%1' is not a valid %2 value").arg(text, QLatin1String(kind));
}

// Accepts only a well-formed URL that has a host and whose scheme, compared case-insensitively, is
// http or https. Anything else, such as a file path, makes bnInfoClick report failure instead of
// opening it.
bool webLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

// Parents the dialog to the active window and fills it before it runs; the result is true only
// when the dialog ended with accept().
bool ShowEditWPT()
{
    TFormEditWpt dialog(QApplication::activeWindow());
    dialog.FormShow();
    return rtl::prompts().execDialog(dialog) == QDialog::Accepted;
}

QString ShowImport()
{
    TFormImport dialog(QApplication::activeWindow());
    // A reference into the shared state: the assignments below change ImportedCRecord itself, so
    // the next call starts from the line confirmed here.
    QString &imported = competitionState().ImportedCRecord;
    if (!imported.isEmpty())
        dialog.EditCRecord->setText(imported);
    const int result = rtl::prompts().execDialog(dialog);
    // OK stores the line as cleaned by ImportedCRecordText, and the Cancel button clears it.
    // Closing the window or pressing Escape rejects without setting CancelPressed, which keeps the
    // old line.
    if (result == QDialog::Accepted)
        imported = ImportedCRecordText(dialog.EditCRecord->text());
    else if (dialog.CancelPressed)
        imported.clear();
    return imported;
}

TFormEditWpt::TFormEditWpt(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormEditWpt"));
    setWindowFlags(OwnWindow);
    // The title is set here and again in FormShow, after TranslateForm has run.
    setWindowTitle(tr2("Wegpunkt editieren") + QStringLiteral("    ") + QApplication::applicationDisplayName());

    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    auto label = [this](const QString &text) { return new QLabel(text, this); };

    grid->addWidget(label(QStringLiteral("Name")), 0, 0);
    EditName = named(new QLineEdit(this), "EditName");
    grid->addWidget(EditName, 0, 1, 1, 3);
    grid->addWidget(label(QStringLiteral("Beschreibung")), 1, 0);
    EditBeschreibung = named(new QLineEdit(this), "EditBeschreibung");
    grid->addWidget(EditBeschreibung, 1, 1, 1, 9);
    grid->addWidget(label(QStringLiteral("Höhe [m]")), 2, 0);
    EditAlt = named(new QLineEdit(this), "EditAlt");
    grid->addWidget(EditAlt, 2, 1, 1, 3);

    // One line per coordinate: direction, degrees, minutes (a spin edit or
    // the decimal-minute edit in the same place), seconds and tenths.
    ComboBoxLat = named(new QComboBox(this), "ComboBoxLat");
    ComboBoxLat->addItems({QStringLiteral("N"), QStringLiteral("S")});
    ComboBoxLon = named(new QComboBox(this), "ComboBoxLon");
    ComboBoxLon->addItems({QStringLiteral("E"), QStringLiteral("W")});
    // A carry of the minutes may reach the next degree.
    SpinEditGLat = spin(this, "SpinEditGLat", 90);
    SpinEditGLon = spin(this, "SpinEditGLon", 180);
    SpinEditMLat = spin(this, "SpinEditMLat", 59);
    SpinEditMLon = spin(this, "SpinEditMLon", 59);
    SpinEditSLat = spin(this, "SpinEditSLat", 59);
    SpinEditSLon = spin(this, "SpinEditSLon", 59);
    SpinEditDSLat = spin(this, "SpinEditDSLat", 9);
    SpinEditDSLon = spin(this, "SpinEditDSLon", 9);
    EditMLat = named(new QLineEdit(QStringLiteral("00.000"), this), "EditMLat");
    EditMLon = named(new QLineEdit(QStringLiteral("00.000"), this), "EditMLon");
    Label13 = named(label(QStringLiteral(".")), "Label13");
    Label14 = named(label(QStringLiteral(".")), "Label14");
    Label9 = named(label(QStringLiteral("\"")), "Label9");
    Label12 = named(label(QStringLiteral("\"")), "Label12");
    // The widgets of one coordinate row, so that latitude and longitude are laid out by the same
    // loop.
    struct Line {
        const char *Caption;
        QComboBox *Direction;
        QSpinBox *Degrees, *Minutes, *Seconds, *Tenths;
        QLineEdit *DecimalMinutes;
        QLabel *Point, *SecondSign;
    };
    const Line lines[] = {
        {"Latitude", ComboBoxLat, SpinEditGLat, SpinEditMLat, SpinEditSLat, SpinEditDSLat, EditMLat, Label13, Label9},
        {"Longitude", ComboBoxLon, SpinEditGLon, SpinEditMLon, SpinEditSLon, SpinEditDSLon, EditMLon, Label14, Label12},
    };
    int row = 3;
    for (const Line &l : lines) {
        grid->addWidget(label(QLatin1String(l.Caption)), row, 0);
        grid->addWidget(l.Direction, row, 1);
        grid->addWidget(l.Degrees, row, 2);
        grid->addWidget(label(QStringLiteral("°")), row, 3);
        grid->addWidget(l.Minutes, row, 4);
        // Shares column 4 with the minutes spin box; showNotation keeps exactly one of the two
        // visible.
        grid->addWidget(l.DecimalMinutes, row, 4);
        grid->addWidget(label(QStringLiteral("'")), row, 5);
        grid->addWidget(l.Seconds, row, 6);
        grid->addWidget(l.Point, row, 7);
        grid->addWidget(l.Tenths, row, 8);
        grid->addWidget(l.SecondSign, row, 9);
        ++row;
    }

    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    bnImport = named(new QPushButton(QStringLiteral("Importieren"), this), "bnImport");
    bnInfo = named(new QPushButton(QStringLiteral("zeige im WWW"), this), "bnInfo");
    BitBtnOK = named(new QPushButton(QStringLiteral("OK"), this), "BitBtnOK");
    BitBtnCancel = named(new QPushButton(QStringLiteral("Abbrechen"), this), "BitBtnCancel");
    buttons->addWidget(bnImport);
    buttons->addWidget(bnInfo);
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);

    connect(BitBtnOK, &QPushButton::clicked, this, guarded([this] { BitBtnOKClick(); }));
    connect(BitBtnCancel, &QPushButton::clicked, this, guarded(this, &QDialog::reject));
    connect(bnInfo, &QPushButton::clicked, this, guarded([this] { bnInfoClick(); }));
    connect(bnImport, &QPushButton::clicked, this, guarded([this] { bnImportClick(); }));
    // textEdited fires only for user input, so the length limit in nameEdited does not act on
    // names set by FormShow or by the import.
    connect(EditName, &QLineEdit::textEdited, this, guarded([this](const QString &t) { nameEdited(t); }));
    // textChanged also fires for setText, so OK follows the name however it was set and is enabled
    // only while the name is not empty.
    connect(EditName, &QLineEdit::textChanged, this, guarded([this](const QString &t) {
        changed();
        BitBtnOK->setEnabled(!t.isEmpty());
    }));
    // Every other field marks the waypoint as changed; changed() ignores the signals raised while
    // FormShow is filling.
    for (QLineEdit *e : {EditBeschreibung, EditAlt, EditMLat, EditMLon})
        connect(e, &QLineEdit::textChanged, this, guarded([this] { changed(); }));
    for (QComboBox *c : {ComboBoxLat, ComboBoxLon})
        connect(c, &QComboBox::currentIndexChanged, this, guarded([this] { changed(); }));
    for (QSpinBox *s : {SpinEditGLat, SpinEditGLon, SpinEditMLat, SpinEditMLon, SpinEditSLat, SpinEditSLon,
                        SpinEditDSLat, SpinEditDSLon})
        connect(s, &QSpinBox::valueChanged, this, guarded([this] { changed(); }));
}

// Records an edit in EditWptChanged unless FormShow is filling, so opening the dialog alone never
// counts as a change and OK can skip the conversion.
void TFormEditWpt::changed()
{
    if (!Filling)
        competitionState().EditWptChanged = true;
}

// Undoes a keystroke or paste that makes the name longer than WaypointNameTypedMax: it restores
// LastName and moves the cursor back by the number of characters added. For example, take LastName
// "ABCDEF" with the cursor at 6 and a limit below 9. Pasting "GHI" gives length 9 and cursor 9, so
// the cursor goes back to 9 − 3 = 6. Shortening is always accepted, so a longer existing name can
// still be edited down. setText raises textChanged rather than textEdited, so the undo does not
// re-enter this method.
void TFormEditWpt::nameEdited(const QString &text)
{
    if (text.size() > WaypointNameTypedMax && text.size() > LastName.size()) {
        const int cursor = EditName->cursorPosition() - static_cast<int>(text.size() - LastName.size());
        EditName->setText(LastName);
        // Clamped at 0 so that the cursor position is never negative.
        EditName->setCursorPosition(std::max(cursor, 0));
        return;
    }
    LastName = text;
}

// Notation 2 shows degrees, minutes, seconds and tenths; any other value shows the degrees with
// the decimal-minute edit.
void TFormEditWpt::showNotation(int notation)
{
    const bool dms = notation == 2;
    for (QWidget *w : std::initializer_list<QWidget *>{SpinEditMLat, SpinEditMLon, SpinEditSLat, SpinEditSLon,
                                                       SpinEditDSLat, SpinEditDSLon, Label9, Label12, Label13, Label14})
        w->setVisible(dms);
    EditMLat->setVisible(!dms);
    EditMLon->setVisible(!dms);
}

void TFormEditWpt::FormShow()
{
    TranslateForm(Section, this);
    setWindowTitle(tr2("Wegpunkt editieren") + QStringLiteral("    ") + QApplication::applicationDisplayName());
    CompetitionState &s = competitionState();
    // A negative notation is the caller's request for the import button. The sign is dropped at
    // once, so the later tests against 2 see the plain notation.
    bnImport->setVisible(s.EditWptNotation < 0);
    s.EditWptNotation = std::abs(s.EditWptNotation);

    // Filling keeps the setters below from marking the waypoint as changed.
    Filling = true;
    const TWpt &w = s.EditWpt;
    EditName->setText(w.Name);
    LastName = w.Name;
    EditBeschreibung->setText(w.Description);
    EditAlt->setText(QString::number(w.Altitude));
    const CoordinateFields lat = CoordinateFieldsOf(w.Lat);
    const CoordinateFields lon = CoordinateFieldsOf(w.Lon);
    // Index 1 (S or W) stands for a negative coordinate.
    ComboBoxLat->setCurrentIndex(lat.Negative ? 1 : 0);
    ComboBoxLon->setCurrentIndex(lon.Negative ? 1 : 0);
    // Each notation shows the position rounded in its own way.
    const bool dms = s.EditWptNotation == 2;
    // Only the degree spin box depends on the notation. Both the decimal-minute edits and the
    // minute, second and tenth spin boxes are filled, whichever of them is visible.
    SpinEditGLat->setValue(dms ? lat.DmsDegrees : lat.Degrees);
    SpinEditGLon->setValue(dms ? lon.DmsDegrees : lon.Degrees);
    EditMLat->setText(lat.DecimalMinutes);
    EditMLon->setText(lon.DecimalMinutes);
    SpinEditMLat->setValue(lat.Minutes);
    SpinEditMLon->setValue(lon.Minutes);
    SpinEditSLat->setValue(lat.Seconds);
    SpinEditSLon->setValue(lon.Seconds);
    SpinEditDSLat->setValue(lat.Tenths);
    SpinEditDSLon->setValue(lon.Tenths);
    Filling = false;

    showNotation(s.EditWptNotation);
    bnInfo->setEnabled(w.Link.size() >= LinkMinLength);
    BitBtnOK->setEnabled(!w.Name.isEmpty());
    // Reset last, after all the setters, so that the dialog starts unchanged.
    s.EditWptChanged = false;
}

void TFormEditWpt::BitBtnOKClick()
{
    CompetitionState &s = competitionState();
    // Nothing was edited, so EditWpt stays exactly as the caller filled it, without a round trip
    // through the text fields.
    if (!s.EditWptChanged) {
        accept();
        return;
    }
    // Every field is checked before anything is taken over.
    int altitude = 0;
    // A failed conversion shows an error and returns without accept(), so the dialog stays open
    // with the user's input.
    if (!rtl::TryStrToInt(EditAlt->text(), altitude)) {
        rtl::ErrorMessage(conversionError(EditAlt->text(), "integer"));
        return;
    }
    double lat = 0;
    double lon = 0;
    const bool south = ComboBoxLat->currentIndex() == 1;
    const bool west = ComboBoxLon->currentIndex() == 1;
    // Notation 2 reads the four spin boxes; otherwise the decimal-minute texts are parsed. If
    // either fails, the method stops before any field of EditWpt is written.
    if (s.EditWptNotation == 2) {
        lat = RadiansOfDegMinSec(south, SpinEditGLat->value(), SpinEditMLat->value(), SpinEditSLat->value(),
                                 SpinEditDSLat->value());
        lon = RadiansOfDegMinSec(west, SpinEditGLon->value(), SpinEditMLon->value(), SpinEditSLon->value(),
                                 SpinEditDSLon->value());
    } else {
        const std::optional<double> latMinutes = DecimalMinutesOf(EditMLat->text());
        const std::optional<double> lonMinutes = DecimalMinutesOf(EditMLon->text());
        // Latitude is checked before longitude, so only the first bad field is reported.
        for (const auto &[minutes, edit] : {std::pair{latMinutes, EditMLat}, std::pair{lonMinutes, EditMLon}})
            if (!minutes) {
                rtl::ErrorMessage(conversionError(edit->text(), "floating point"));
                return;
            }
        lat = RadiansOfDegMin(south, SpinEditGLat->value(), *latMinutes);
        lon = RadiansOfDegMin(west, SpinEditGLon->value(), *lonMinutes);
    }
    TWpt &w = s.EditWpt;
    w.Name = StoredWaypointName(EditName->text());
    w.Description = EditBeschreibung->text();
    w.Lat = lat;
    w.Lon = lon;
    w.Altitude = altitude;
    accept();
}

void TFormEditWpt::bnInfoClick()
{
    // The link may come from a waypoint file: only web pages are opened.
    const QUrl url(competitionState().EditWpt.Link, QUrl::StrictMode);
    // StrictMode rejects malformed text outright; a refusal by webLink and a failure of the
    // desktop service give the same message.
    if (!webLink(url) || !QDesktopServices::openUrl(url))
        rtl::ShowMessage(tr2("Internetseite konnte nicht geöffnet werden!"));
}

void TFormEditWpt::bnImportClick()
{
    // An empty or unreadable record yields no latitude degrees and leaves the dialog untouched.
    // Every other field is applied only when the record carried it.
    const CRecordFields r = ReadCRecord(ShowImport());
    if (!r.LatDegrees)
        return;
    CompetitionState &s = competitionState();
    // The record's minutes are decimal, so the dialog switches to notation 1 both in the state and
    // in the visible fields.
    s.EditWptNotation = 1;
    showNotation(1);
    SpinEditGLat->setValue(*r.LatDegrees);
    if (r.LatMinutes)
        EditMLat->setText(PaddedDecimalMinutes(*r.LatMinutes));
    if (r.South)
        ComboBoxLat->setCurrentIndex(*r.South ? 1 : 0);
    if (r.LonDegrees)
        SpinEditGLon->setValue(*r.LonDegrees);
    if (r.LonMinutes)
        EditMLon->setText(PaddedDecimalMinutes(*r.LonMinutes));
    if (r.West)
        ComboBoxLon->setCurrentIndex(*r.West ? 1 : 0);
    if (r.Description)
        EditBeschreibung->setText(*r.Description);
    if (r.Name) {
        // LastName is set first, so that later typing is measured against the imported name, which
        // may be longer than the typing limit.
        LastName = *r.Name;
        EditName->setText(*r.Name);
    }
    // Marked as changed explicitly, so that OK converts and stores the imported values even when
    // they equal the old ones and no field signal fired.
    s.EditWptChanged = true;
    BitBtnOK->setEnabled(!EditName->text().isEmpty());
}

TFormImport::TFormImport(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormImport"));
    setWindowFlags(OwnWindow);
    setWindowTitle(tr2("Import von C-Records für Wegpunkte"));
    auto *layout = new QVBoxLayout(this);
    // The edit starts with a prompt text; ShowImport replaces it with the last confirmed line when
    // there is one.
    EditCRecord = named(new QLineEdit(tr2("Eingabe für C-Record "), this), "EditCRecord");
    QFont courier(QStringLiteral("Courier New"));
    // The style hint keeps the font fixed-width on systems without Courier New.
    courier.setStyleHint(QFont::Monospace);
    courier.setBold(true);
    EditCRecord->setFont(courier);
    layout->addWidget(EditCRecord);
    auto *hidden = new QLabel(tr2("Dies ist ein hidden feature"), this);
    QPalette red = hidden->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    hidden->setPalette(red);
    layout->addWidget(hidden);
    layout->addWidget(new QLabel(tr2("Bitte C-Record in obiges Feld kopieren und mit OK ins Programm übernehmen"), this));
    auto *buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    buttons->addStretch();
    BitBtnOK = named(new QPushButton(QStringLiteral("OK"), this), "BitBtnOK");
    BitBtnCancel = named(new QPushButton(QStringLiteral("Abbrechen"), this), "BitBtnCancel");
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    connect(BitBtnOK, &QPushButton::clicked, this, guarded(this, &QDialog::accept));
    // Sets CancelPressed before rejecting, so ShowImport can tell this button apart from closing
    // the window, which rejects with the flag still false.
    connect(BitBtnCancel, &QPushButton::clicked, this, guarded([this] {
        CancelPressed = true;
        reject();
    }));
}
