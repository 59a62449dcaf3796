/*
 * Checks the task point dialog's entries in a fixed order and returns the translated text of the
 * first one that fails. It also finds a waypoint's entry in the list by its exact name.
 */
#include "mainprogram/competition/taskpointrules.h"

#include "mainprogram/flight/translation.h"
#include "platform/rtl.h"

using Translate::T2;

namespace {

// Whole seconds of a time of day, so that picker values compare as shown.
int64_t seconds(double timeOfDay)
{
    // Only the fraction of the day counts. It is rounded to whole seconds, so two times that
    // differ by less than half a second compare as equal.
    return rtl::Round(rtl::Frac(timeOfDay) * rtl::SecsPerDay);
}

} // namespace

QString TaskPointProblem(const TaskPointEntries &e)
{
    // Only take-off and speed-section start points have their opening and closing times checked.
    const bool timed = e.Kind == KindTakeOff || e.Kind == KindSsStart;
    if (e.WptIndex < 1)
        return T2(QStringLiteral("Wählen sie einen Wegpunkt"));
    if (e.Kind < KindTakeOff || e.Kind > KindSsEnd)
        return T2(QStringLiteral("Wählen sie die Art des Wegpunkts"));
    if (timed && seconds(e.OpenTime) == 0)
        return T2(QStringLiteral("Eröffnungszeit angeben"));
    // The closing time must be at least one whole second later; equal seconds fail.
    if (timed && seconds(e.CloseTime) <= seconds(e.OpenTime))
        return T2(QStringLiteral("Schlusszeit muss nach der Eröffnungszeit liegen"));
    if (e.Kind != KindSsEnd && e.Radius == 0)
        return T2(QStringLiteral("Geben sie den Radius an"));
    // An end of speed section may have radius 0 as long as a distance error is given.
    if (e.Kind == KindSsEnd && e.Radius == 0 && e.DistanceError == 0)
        return T2(QStringLiteral("Geben sie den Radius oder Abstandfehler an"));
    return {};
}

int WaypointEntryOf(const std::vector<TWpt> &list, int count, const QString &name)
{
    int entry = 0;
    // The loop also stops at the list's last element when count exceeds it. Later matches
    // overwrite earlier ones, so the last duplicate wins.
    for (int k = 1; k <= count && k < static_cast<int>(list.size()); ++k)
        if (list[k].Name == name)
            entry = k;
    return entry;
}
