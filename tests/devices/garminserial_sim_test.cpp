// The serial receive path and the record decoder against the simulated
// Garmin: product data, protocol array and a track log, with ACKs, a NAK
// for a spoiled checksum and the device's repeat.

#include "garminsim.h"
#include "mainprogram/instruments/garmin/garminlink.h"
#include "mainprogram/instruments/garmin/garminrecords.h"

#include <gtest/gtest.h>

namespace {

// The host side as the download window runs it: frames in, records decoded
// and answered.
struct Host {
    GarminSim &sim;
    GarminSerialReceiver rx;
    GarminDecoder decoder;
    QStringList memo;
    int checksumErrors = 0;

    void run(const QByteArray &request)
    {
        QByteArray toDevice = request;
        for (int round = 0; round < 1000 && !toDevice.isEmpty(); ++round) {
            const GarminReceived got = rx.Feed(sim.Receive(toDevice));
            toDevice.clear();
            for (const QByteArray &record : got.Records) {
                if (!GarminRecordValid(record))
                    ++checksumErrors;
                else if (quint8(record[1]) != GarminAck && quint8(record[1]) != GarminNak)
                    RecordAnalyse(decoder, quint8(record[1]), record.mid(3, quint8(record[2])),
                                  [this](const QString &l) { memo.append(l); });
                toDevice += GarminAnswer(record);
            }
        }
    }
};

TEST(GarminSerialSim, ReadsTypeAndTrackLog)
{
    GarminSim sim;
    // 26.07.2011, from 09:00:00 UTC.
    const quint32 t0 = 680572800 + 9 * 3600;
    sim.Track = {{47.0, 11.0, t0, 900, true}, {47.001, 11.001, t0 + 10, 910, false},
                 {100, 11.0, t0 + 20, 920, false}, {47.002, 11.002, t0 + 30, 930, false}};
    Host host{sim, {}, {}, {}, 0};
    host.run(GarminFrame(GarminIdProductRequest, {}));
    EXPECT_EQ(host.decoder.GpsProductText, QStringLiteral("Outdoor GPS Software Version 3.10 - 410"));
    EXPECT_EQ(host.decoder.TrackHeaderType, 310);
    EXPECT_EQ(host.decoder.TrackDataType, 301);
    EXPECT_EQ(host.decoder.WaypointType, 108);

    // A spoiled checksum is NAKed and the device repeats the record.
    sim.CorruptNext = true;
    host.run(GarminFrame(GarminIdCommand, QByteArray("\x06\x00", 2)));
    EXPECT_EQ(host.checksumErrors, 1);
    EXPECT_EQ(sim.NaksReceived, 1);
    EXPECT_EQ(host.decoder.RecordsExpected, 5);
    EXPECT_EQ(host.decoder.Tracks, 1);
    EXPECT_EQ(host.decoder.TrackNames, QStringList{QStringLiteral("ACTIVE LOG")});
    ASSERT_EQ(host.decoder.Points.size(), 3);   // the point without position is dropped
    EXPECT_EQ(host.decoder.Points[2].Altitude, 930);
    EXPECT_EQ(host.memo.last(), QStringLiteral("transfer track log complete (3 Punkte)"));
}

} // namespace
