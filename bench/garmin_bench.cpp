// A Garmin track log read over USB as the read-out window handles it: the
// collected packets decoded quietly (the last 50 shown), then every point
// listed for the choice. Target: 20000 track points in under 1 s.

#include "mainprogram/devices/garmin/garminreadout.h"
#include "mainprogram/instruments/garmin/garminrecords.h"
#include "mainprogram/instruments/ieee.h"

#include <QtEndian>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int TrackPoints = 20000;
constexpr int ShownAtEnd = 50;

TAppPacket Packet(quint16 id, const QByteArray &data)
{
    return {id, quint32(data.size()), data};
}

// Records, a D310 header, D301 points one second apart, transfer complete.
QList<TAppPacket> TrackLog()
{
    QList<TAppPacket> packets;
    QByteArray count(2, '\0');
    // The record count covers the header and every point: 20000 + 1 = 20001.
    qToLittleEndian<quint16>(TrackPoints + 1, count.data());
    packets.append(Packet(GarminIdRecords, count));
    packets.append(Packet(GarminIdTrackHeader, QByteArray("\x01\xff" "ACTIVE LOG\0", 13)));
    for (int i = 0; i < TrackPoints; ++i) {
        QByteArray d(21, '\0');
        // Positions go in as semicircles, degrees times 2^31/180: 47.0 degrees gives about
        // 560731841, and each point adds 1e-5 degrees.
        qToLittleEndian<qint32>(qint32(std::llround((47.0 + 1e-5 * i) * 2147483648.0 / 180)), d.data());
        qToLittleEndian<qint32>(qint32(std::llround((11.0 + 1e-5 * i) * 2147483648.0 / 180)), d.data() + 4);
        // Consecutive points are one second apart.
        qToLittleEndian<quint32>(682000000u + quint32(i), d.data() + 8);
        qToLittleEndian<quint32>(SingleToBytes(float(900 + i % 500)), d.data() + 12);
        // 1.0e25 is the value the D301 format uses for an unknown depth.
        qToLittleEndian<quint32>(SingleToBytes(1.0e25f), d.data() + 16);
        // Only the first point starts a new track segment.
        d[20] = char(i == 0 ? 1 : 0);
        packets.append(Packet(GarminIdTrackPoint, d));
    }
    packets.append(Packet(GarminIdTransferComplete, QByteArray("\x06\x00", 2)));
    return packets;
}

void BM_GarminUsbTrackLog(benchmark::State &state)
{
    const QList<TAppPacket> packets = TrackLog();
    int listed = 0;
    // A fresh decoder each iteration, so no points carry over between runs.
    for (auto _ : state) {
        GarminDecoder d;
        d.Usb = true;
        d.TrackHeaderType = 310;
        d.TrackDataType = 301;
        QStringList memo;
        for (int i = 0; i < packets.size(); ++i) {
            // With 20003 packets (records, header, 20000 points, transfer complete), indices 0 to
            // 19952 are decoded quietly and only the last ShownAtEnd = 50 write lines to the memo.
            d.Quiet = i < packets.size() - ShownAtEnd;
            AppPacketAnalyse(d, packets[i], [&memo](const QString &line) { memo.append(line); });
        }
        QStringList entries;
        for (const GarminTrackRun &run : GarminTrackRuns(d.Points))
            entries.append(GarminTrackItemText(d, run));
        const QList<int> points = GarminListedPoints(d.Points, {1});
        for (int k = 0; k < points.size(); ++k)
            entries.append(GarminPointEntryText(d.Points, points[k], k + 1));
        // The number of listed points is reported as the "points" counter after the loop.
        listed = int(points.size());
        benchmark::DoNotOptimize(entries.data());
    }
    state.counters["points"] = listed;
}
BENCHMARK(BM_GarminUsbTrackLog)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
