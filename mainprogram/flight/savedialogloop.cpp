/*
 * Shows the save dialog until the user cancels, picks a name that does not exist yet, or confirms
 * overwriting an existing file. If the user refuses the overwrite, the dialog opens again preset
 * with that name.
 */
#include "mainprogram/flight/savedialogloop.h"

#include "mainprogram/flight/translation.h"

#include "platform/paths.h"
#include "platform/prompt.h"

using Translate::T;

QString ChooseSaveFile(const SaveDialogChoice &choice)
{
    QString preset = choice.Preset;
    for (;;) {
        rtl::FileDialogRequest request;
        request.title = choice.Title;
        request.filter = choice.Filter;
        request.defaultExt = choice.DefaultExt;
        // A folder preset only sets where the dialog opens. A file preset also fills in the name
        // and opens the dialog in that file's folder.
        if (rtl::DirectoryExists(preset)) {
            request.initialDir = preset;
        } else {
            request.initialDir = rtl::ExtractFilePath(preset);
            request.fileName = preset;
        }
        const rtl::FileDialogResult chosen = rtl::prompts().saveFile(request);
        if (!chosen.accepted || chosen.fileName.isEmpty())
            return {};
        // The rule is applied before the existence check, so the overwrite question is about the
        // name that is actually written.
        const QString fileName = choice.NameRule ? choice.NameRule(chosen.fileName) : chosen.fileName;
        if (!rtl::FileExists(fileName))
            return fileName;
        const QString question = T(QStringLiteral("Wollen Sie diese Datei wirklich überschreiben")) + QStringLiteral(": ")
                                 + rtl::ExtractFileName(fileName) + QStringLiteral("?");
        if (rtl::Confirm(question, rtl::Yes | rtl::No) == rtl::Yes)
            return fileName;
        preset = fileName;
    }
}

QString WithExtensionUnlessContained(const QString &name, const QString &ext)
{
    // Only the name without its folder is searched, anywhere in it and in any case: "a.OLC.bak"
    // stays as it is, and "a" becomes "a.olc".
    if (rtl::ExtractFileName(name).contains(ext, Qt::CaseInsensitive))
        return name;
    return name + ext;
}
