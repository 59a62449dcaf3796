/*
 * Builds the $GPWPL sentences of an MLR airspace upload and the message shown when its link
 * breaks.
 */
#include "mainprogram/instruments/mlr/airspacemlr.h"

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/instruments/upload/airspacesentences.h"

using Translate::T;

QString AirspaceLinkLost(DeviceConversation &link)
{
    const QString why = link.port().errorText();
    // The port's error text, if there is one, follows the translated message after a colon.
    return T(QStringLiteral("Verbindung zum Gerät unterbrochen")) + (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
}

namespace {

// The instrument names the boundary's points "------F" with "C" for the
// start of the chain and "A" for the others.
QString pointSentence(const TLatLon &p, QChar last)
{
    return QStringLiteral("$GPWPL,") + AirspaceLatitudeField(p.Lat) + u',' + AirspaceLongitudeField(p.Lon)
        + QStringLiteral(",------F") + last;
}

} // namespace

QStringList MlrAirspaceSentences(const TAirspace &airspace, const QList<int> &checked)
{
    QStringList out;
    for (int index : checked) {
        // Indices outside Points are skipped, so the C goes to the first valid checked point.
        if (index < 0 || size_t(index) >= airspace.Points.size())
            continue;
        out << pointSentence(airspace.Points[size_t(index)], out.isEmpty() ? u'C' : u'A');
    }
    // The closing sentence repeats the first one with its last letter replaced by A:
    // "...,------FC" becomes "...,------FA".
    if (!out.isEmpty())
        out << out.first().chopped(1) + u'A';
    return out;
}
