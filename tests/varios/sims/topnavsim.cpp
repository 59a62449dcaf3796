#include "topnavsim.h"

namespace topnavsim {

namespace {

QByteArray Hex(qint64 value, int digits)
{
    return QByteArray::number(value, 16).toUpper().rightJustified(digits, '0').right(digits);
}

QByteArray Dec2(int value)
{
    return QByteArray::number(value).rightJustified(2, '0');
}

QByteArray Closed(const QByteArray &text, bool wrong = false)
{
    quint8 x = 0;
    for (const char c : text)
        x ^= quint8(c);
    if (wrong)
        x ^= 0x21;
    return text + Hex(x, 2) + "\r\n";
}

} // namespace

QByteArray Hex24(int value)
{
    return Hex(value & 0xFFFFFF, 6);
}

std::vector<Fix> MakeTrack(int count, int interval)
{
    std::vector<Fix> fixes;
    for (int i = 0; i < count; ++i) {
        Fix f;
        f.Record = i + 1;
        f.Seconds = i * interval;
        f.Lat = 1140000 + i * 3;
        f.Lon = -270000 + i * 5;
        f.Altitude = 1720 + i;
        f.GpsAltitude = 1750 + i;
        fixes.push_back(f);
    }
    return fixes;
}

QByteArray HeaderLine(const Options &o, int count)
{
    const QDate d = o.Start.date();
    const QTime t = o.Start.time();
    QByteArray h = "@";
    h += o.XcTrainer ? "xc" : "tn";
    h += o.Firmware.left(4).leftJustified(4, '0');
    h += Hex(o.Serial, 4) + "00";
    h += Dec2(d.year() % 100) + Dec2(d.month()) + Dec2(d.day()) + Dec2(t.hour()) + Dec2(t.minute()) + Dec2(t.second());
    h += Hex(o.Datum, 2) + Hex(count, 4) + Hex(o.Interval, 2);
    h += o.AltitudeKind;
    h += "00";
    return Closed(h, o.BadHeaderChecksum);
}

QByteArray RecordLine(const Fix &f, bool longForm)
{
    QByteArray r = Hex(f.Record, 4) + Hex(f.Seconds, 4) + Hex(f.Flags, 2) + Hex24(f.Lat) + Hex24(f.Lon) + Hex(f.Altitude, 4);
    if (longForm)
        r += Hex(f.GpsAltitude, 4);
    return Closed(r);
}

QByteArray Transfer(const Options &o, const std::vector<Fix> &fixes)
{
    QByteArray t = o.Noise;
    t += HeaderLine(o, o.AnnouncedOverride >= 0 ? o.AnnouncedOverride : int(fixes.size()));
    for (size_t i = 0; i < fixes.size(); ++i) {
        Fix f = fixes[i];
        if (o.SkipIntervalAt >= 0 && int(i) >= o.SkipIntervalAt)
            f.Seconds += o.Interval;
        QByteArray line = RecordLine(f, o.LongRecords);
        if (int(i) == o.BadChecksumAt)
            line[line.size() - 3] = line[line.size() - 3] == '0' ? '1' : '0';
        if (int(i) == o.ShortRecordAt)
            line = line.left(20) + "\r\n";
        t += line;
    }
    return t;
}

void SendTransfer(testkit::PtyInstrument &line, const QByteArray &transfer, int chunk, int spacingMs)
{
    int delay = 0;
    for (qsizetype at = 0; at < transfer.size(); at += chunk, delay += spacingMs)
        line.send(transfer.mid(at, chunk), delay);
}

} // namespace topnavsim
