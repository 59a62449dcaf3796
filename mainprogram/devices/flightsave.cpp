/*
 * Saves a downloaded flight and words the reports about one that did not come whole. In
 * SaveDownloadedFlight the verdict decides three things: whether the approved-recorder flag
 * reaches the header dialog, whether G lines are removed from the built lines, and whether the
 * program signs the written file. The steps run in a fixed order: error message, header dialog,
 * clearing of DownloadedIgcFile, free short name, build, write, signing, hand-over. The remaining
 * functions put together the German texts, translated in the program's section.
 */
#include "mainprogram/devices/flightsave.h"

#include "mainprogram/devices/igcfromfixes.h"
#include "mainprogram/flight/gsigner.h"
#include "mainprogram/flight/igcfilenames.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/windowbase/formigckonfig.h"
#include "mainprogram/windowbase/handover.h"
#include "platform/codepage.h"
#include "platform/inouterror.h"
#include "platform/paths.h"
#include "platform/prompt.h"

namespace {

QString T(const char *german)
{
    return TranslateText(QString::fromLatin1(ProgramTextSection), QString::fromUtf8(german));
}

// Any line that starts with 'G' counts as a security record.
bool IsSecurityRecord(const QString &line)
{
    return line.startsWith(QLatin1Char('G'));
}

} // namespace

FlightSaveResult SaveDownloadedFlight(const DownloadedFlight &flight)
{
    FlightSaveResult result;
    const bool whole = flight.Verdict == TransferVerdict::Whole;
    // Said before the pilot is asked anything about the file.
    if (!whole)
        rtl::ErrorMessage(T(TransferBrokeOffText));
    // A flight that is not whole is never treated as coming from an approved recorder, so the
    // dialog asks for every field.
    igcKonfig().IgcApprovedRecorder = flight.ApprovedRecorder && whole;
    const std::optional<TIgcHeader> header = ShowIgcKonfig();
    // This is cleared before the cancel check, so it is also cleared when the dialog is left
    // without saving.
    loadedFlight().DownloadedIgcFile.clear();
    if (!header)
        return result;
    QString name = IgcShortNameProposal(header->IgcPath, flight.Date, header->IgcCompId);
    if (!NextFreeIgcName(name)) {
        result.Status = FlightSaveStatus::NoFreeName;
        return result;
    }
    name = rtl::NormalizePath(name);
    FlightFile file = flight.Build(*header, rtl::Now());
    // Nobody's signature vouches for a flight that did not come whole, not
    // even the instrument's own over the part that came.
    if (!whole)
        file.Lines.removeIf(IsSecurityRecord);
    if (!rtl::WriteTextFile(name, file.Lines))
        throw rtl::EInOutError(name + QStringLiteral(": the file cannot be written"));
    // The program adds its signature only to a whole flight whose lines do not already end in the
    // instrument's G record.
    if (whole && !file.InstrumentSigned)
        SignIgcFile(name, SigningKeyFromSettings(settingsObjects().SettingsIni));
    HandOverDownloadedIgc(name);
    result.Status = FlightSaveStatus::Written;
    result.FileName = name;
    // Signed equals whole, because a whole flight ends up with exactly one G record, either the
    // instrument's or the program's.
    result.Signed = whole;
    return result;
}

QString IncompleteMark()
{
    return QLatin1Char('(') + T(IncompleteText) + QLatin1Char(')');
}

QString WrittenFileWords(bool fileSigned, const QString &signedWords)
{
    if (fileSigned)
        return signedWords;
    return T(WrittenUnsignedText) + QLatin1Char(' ') + IncompleteMark();
}

QString EraseQuestion(const QString &question, const ReadOutRecord &lastReadOut)
{
    // The question is returned unchanged after a whole read-out, when no read-out has happened yet
    // (Verdict is empty), or once an erase has completed since.
    if (lastReadOut.Verdict != TransferVerdict::Incomplete || lastReadOut.ErasedSince)
        return question;
    return T(LastReadOutIncompleteText) + QStringLiteral("!\n") + question;
}
