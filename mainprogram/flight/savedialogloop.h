#pragma once
// The save dialog of the main window's file commands (IGC, ".olc", ".kml",
// ".csv"): the dialog with its preset, the extension rule of the command,
// and the question before an existing file is overwritten, whose "No" shows
// the dialog again.

#include <QString>
#include <functional>

struct SaveDialogChoice {
    QString Title;
    QString Filter;       // in the notation "text|*.ext"
    QString DefaultExt;
    // A folder opens the dialog there; a file name presets the dialog.
    QString Preset;
    // The name a chosen name is saved under (an extension appended).
    std::function<QString(const QString &chosen)> NameRule;
};

// The name to write, or an empty text when the user cancelled.
QString ChooseSaveFile(const SaveDialogChoice &choice);

// The name with `ext` (".olc") appended unless the name without its folder
// contains it in any letter case.
QString WithExtensionUnlessContained(const QString &name, const QString &ext);
