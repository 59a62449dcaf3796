/*
 * A proposed path is split into its folder and a seven-character stem, and each flight character
 * is appended in turn until no file of that name exists in the folder, ignoring letter case.
 */
#include "mainprogram/flight/igcfilenames.h"

#include "platform/paths.h"
#include "platform/prompt.h"

namespace {

struct NameParts {
    QString folder;   // with its final separator, as given
    QString stem;
};

NameParts split(const QString &fileName)
{
    // For example, "/f/abcdefghij.igc" gives the folder "/f/" and the stem "abcdefg", so
    // "abcdefg1.igc" is tried first.
    return {rtl::ExtractFilePath(fileName), rtl::ExtractFileName(fileName).left(IgcNameStemLength)};
}

bool taken(const QString &folder, const QString &name)
{
    return !rtl::FindInFolderNoCase(rtl::NormalizePath(folder), name).isEmpty();
}

} // namespace

QString NextFreeIgcPath(const QString &fileName)
{
    const NameParts parts = split(fileName);
    for (const char *c = IgcFlightChars; *c; ++c) {
        const QString name = parts.stem + QLatin1Char(*c) + QStringLiteral(".igc");
        if (!taken(parts.folder, name))
            return parts.folder + name;
    }
    // Reached only when all 31 names are taken.
    return {};
}

bool NextFreeIgcName(QString &fileName)
{
    const QString free = NextFreeIgcPath(fileName);
    if (!free.isEmpty()) {
        fileName = free;
        return true;
    }
    const NameParts parts = split(fileName);
    // The stem is shown with "?" in place of the flight character.
    rtl::ShowMessage(QStringLiteral("Es gibt keinen freien igc-Dateinamen\nVerzeichnis: ") + parts.folder
                     + QStringLiteral("\nDateiname: ") + parts.stem + QStringLiteral("?.igc"));
    return false;
}
