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

#include "mainprogram/flight/igcheader.h"

#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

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
