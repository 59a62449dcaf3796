#pragma once
// The IGC header dialog as the writers of downloaded flights use it.
//
// The writers sign their files themselves, so the dialog must ask for every
// header field: AskIgcHeaderForSignedFile clears the approved-recorder flag
// (which a window that saves an instrument's own signed file may have left
// set) before it shows the dialog.

#include <QString>
#include <functional>
#include <optional>

// The header values the dialog confirms.
struct IgcHeaderValues {
    QString IgcPilot;
    QString IgcGliderType;
    QString IgcGliderId;
    QString IgcCompetitionId;
    QString IgcClass;
    QString IgcSite;
    QString IgcCompId;   // four letters, part of the short file name
    QString IgcPath;     // folder of the file, with its closing separator
};

// Shows the header dialog; nothing when the user left it without saving.
std::optional<IgcHeaderValues> AskIgcHeaderForSignedFile();

// Replaces the dialog (nullptr: the real one again).
void SetIgcHeaderAsk(std::function<std::optional<IgcHeaderValues>()> ask);
