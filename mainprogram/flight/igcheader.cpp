/*
 * The eight IGC header values are read from settings section "IGC" and written back there. Each
 * value not yet stored takes a default: empty text, the default contest name, or the documents
 * folder. igcKonfig holds one dialog state that every caller shares between showings.
 * IgcFolderFromPathField turns whatever the user typed into a folder ending in a separator.
 */
#include "mainprogram/flight/igcheader.h"

#include "mainprogram/flight/settingskeys/igc.h"
#include "mainprogram/flight/settingsstore.h"
#include "platform/paths.h"

IgcKonfig &igcKonfig()
{
    // Built on the first call and kept until the program ends, so every caller reads and writes
    // the same object.
    static IgcKonfig state;
    return state;
}

TIgcHeader ReadIgcHeader(const SettingsStore &store)
{
    using namespace SettingsKeys;
    TIgcHeader h;
    h.IgcPilot = store.ReadString(IGC::Section, IGC::PILOT, QString());
    h.IgcGliderType = store.ReadString(IGC::Section, IGC::GLIDERTYPE, QString());
    h.IgcGliderId = store.ReadString(IGC::Section, IGC::GLIDERID, QString());
    h.IgcCompetitionId = store.ReadString(IGC::Section, IGC::COMPETITIONID, QString::fromLatin1(IgcDefaultCompetitionId));
    h.IgcClass = store.ReadString(IGC::Section, IGC::CLASS, QString());
    h.IgcSite = store.ReadString(IGC::Section, IGC::SITE, QString());
    h.IgcCompId = store.ReadString(IGC::Section, IGC::COMPID, QString());
    // The default folder gets a closing separator, matching what IgcFolderFromPathField produces.
    h.IgcPath = store.ReadString(IGC::Section, IGC::PFAD, rtl::IncludeTrailingPathDelimiter(rtl::DocumentsFolder()));
    return h;
}

void WriteIgcHeader(SettingsStore &store, const TIgcHeader &header, bool approvedRecorder)
{
    using namespace SettingsKeys;
    // For a file from an approved recorder, the stored pilot and glider values stay as they were,
    // since those fields belong to the recorder's signed header.
    if (!approvedRecorder) {
        store.WriteString(IGC::Section, IGC::PILOT, header.IgcPilot);
        store.WriteString(IGC::Section, IGC::GLIDERTYPE, header.IgcGliderType);
        store.WriteString(IGC::Section, IGC::GLIDERID, header.IgcGliderId);
    }
    store.WriteString(IGC::Section, IGC::COMPETITIONID, header.IgcCompetitionId);
    store.WriteString(IGC::Section, IGC::CLASS, header.IgcClass);
    store.WriteString(IGC::Section, IGC::SITE, header.IgcSite);
    store.WriteString(IGC::Section, IGC::COMPID, header.IgcCompId);
    store.WriteString(IGC::Section, IGC::PFAD, header.IgcPath);
}

QString IgcFolderFromPathField(const QString &text)
{
    // A field naming an existing folder means that folder, with or without
    // its closing separator; anything else is read as a file name in it.
    QString folder = (!text.isEmpty() && rtl::DirectoryExists(text)) ? text : rtl::ExtractFilePath(text);
    // For example, "/f/x.igc" gives "/f/", and an existing folder "/f" gives "/f/". Blanks are
    // removed only after the folder has been chosen, so the existence check sees the text as
    // typed.
    while (folder.endsWith(u' '))
        folder.chop(1);
    return rtl::IncludeTrailingPathDelimiter(folder);
}
