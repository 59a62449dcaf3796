#pragma once
// The IGC header dialog: what a window asks the pilot before it writes an IGC
// file (pilot, glider, class, site, contest, pilot ID and the folder), checked
// while the user types, and kept in settings section "IGC" as the defaults of
// the next time.
//
// A window that writes an IGC file:
//
//     igcKonfig().IgcApprovedRecorder = false;   // true for an instrument's own signed file
//     const std::optional<TIgcHeader> header = ShowIgcKonfig();
//     if (!header)
//         return;                                // cancelled: write nothing
//     QString name = header->IgcPath + ... + header->IgcCompId;
//
// The values also stay in igcKonfig() (with IgcKonfigSaved), and
// ReadIgcHeader gives the stored defaults without showing anything.

#include <QDialog>
#include <QString>
#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class SettingsStore;

// The header values of one IGC file.
struct TIgcHeader {
    QString IgcPilot;
    QString IgcGliderType;
    QString IgcGliderId;      // the glider's serial number
    QString IgcCompetitionId; // the contest name
    QString IgcClass;         // one of IgcClassNames
    QString IgcSite;
    QString IgcCompId;        // the pilot ID: four letters
    QString IgcPath;          // the folder for the file, with its closing separator
};

// The dialog's results, kept between showings.
struct IgcKonfig : TIgcHeader {
    // The user left the dialog with "IGC Datei speichern".
    bool IgcKonfigSaved = false;
    // Set by the caller before the dialog: the file comes from an IGC-approved
    // recorder, so only the fields outside its signed header may be asked.
    bool IgcApprovedRecorder = false;
};
IgcKonfig &igcKonfig();

// The competition classes, position 1 .. 6 of the class control.
inline constexpr std::array<const char *, 6> IgcClassNames = {
    "Paraglider open",           "Paraglider sport",         "Flexible Wing (FAI class 1)",
    "Rigid Wing (FAI class 5)", "Paraglider (FAI class 3)", "Paraglider Tandem"};
inline constexpr char IgcDefaultCompetitionId[] = "DHV-XC-2011";

// The eight stored values with their defaults (the folder defaults to the
// documents folder).
TIgcHeader ReadIgcHeader(const SettingsStore &store);
// Writes them; the pilot and glider keys only when `approvedRecorder` is not
// set, since those belong to the recorder's signed header then.
void WriteIgcHeader(SettingsStore &store, const TIgcHeader &header, bool approvedRecorder);

// The folder a path field names: the field itself when it is an existing
// folder, else its folder part (up to its last separator); trailing blanks
// removed and a closing separator added.
QString IgcFolderFromPathField(const QString &text);

// Shows the dialog modally. Returns the confirmed header values when the user
// left with "IGC Datei speichern", nothing otherwise; igcKonfig() holds the
// same outcome.
std::optional<TIgcHeader> ShowIgcKonfig();

class TFormIGCKonfig : public QDialog {
    Q_OBJECT

public:
    explicit TFormIGCKonfig(QWidget *parent = nullptr);

    // Translates the window and puts the stored values into the fields.
    void FormShow();

private:
    struct Row {
        QLabel *label = nullptr;
        QLineEdit *edit = nullptr;
    };

    void FieldCheck();
    void bnIgcSpeichernClick();
    void bnKonfigSpeichernClick();
    void bnDurchsuchenClick();
    void colourLabel(QLabel *label, bool fails);

    Row m_pilot, m_gliderType, m_gliderId, m_class, m_site, m_competitionId, m_compId, m_path;
    QSpinBox *m_classPosition = nullptr;
    QPushButton *m_igcSpeichern = nullptr;
    QList<QLabel *> m_pathNote;
    QWidget *m_approvedNote = nullptr;
    bool m_copySuspended = false;
};
