#include "mainprogram/instruments/mlr/airspacemlr.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/instruments/upload/airspacesentences.h"
#include "mainprogram/instruments/upload/wptuploadtext.h"


using Translate::T;

QString AirspaceLinkLost(DeviceConversation &link)
{
    const QString why = link.port().errorText();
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
        if (index < 0 || size_t(index) >= airspace.Points.size())
            continue;
        out << pointSentence(airspace.Points[size_t(index)], out.isEmpty() ? u'C' : u'A');
    }
    if (!out.isEmpty())
        out << out.first().chopped(1) + u'A';
    return out;
}

MlrAirspaceResult SendMlrAirspace(DeviceConversation &link, const QStringList &sentences,
                                  const MlrAirspaceEvents &events)
{
    MlrAirspaceResult result;
    int sentBytes = 0;
    auto panel = [&events](int index, const QString &text) {
        if (events.Panel)
            events.Panel(index, text);
    };
    for (const QString &sentence : sentences) {
        if (link.cancelled())
            break;
        const QByteArray line = NmeaLine(sentence);
        panel(3, QString());
        if (!link.send(line)) {
            result.Error = AirspaceLinkLost(link);
            break;
        }
        ++result.Sentences;
        if (events.Memo)
            events.Memo(NmeaText(sentence));
        sentBytes += int(line.size());
        if (events.Sent)
            events.Sent(sentBytes);
        // The write returns once the bytes have left: the transmit buffer is empty.
        panel(3, T(QStringLiteral("Tx-Puffer leer")));
        panel(4, T(QStringLiteral("warten")));
        // The panels repaint; no click gets in between two sentences.
        deviceClock().processMessages(0);
        link.pause(MlrAirspacePauseMs);
        panel(4, QString());
    }
    return result;
}
