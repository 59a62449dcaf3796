/*
 * Turns Garmin records into text lines for a memo callback and into effects for the caller,
 * keeping the download state in a GarminDecoder. RecordAnalyse wraps one record in a Decoding,
 * dispatches on the packet id to one member, and that member appends text to out and sets fields
 * of fx; the text is then passed to the memo line by line. The protocol array sets the waypoint,
 * track and almanac formats that later records are read with, so it has to come before them.
 * records() starts a transfer by setting the expected count and clearing the reference time, and
 * track points build up in decoder.Points until ResetDownload. The remaining functions turn
 * protocol tags, symbols, classes, times and floats into values or names.
 */
#include "mainprogram/instruments/garmin/garminrecords.h"

#include "mainprogram/instruments/fixplausibility.h"
#include "mainprogram/instruments/ieee.h"
#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/translation.h"

#include <QtEndian>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

using Translate::T;

namespace {

// The record buffer holds 261 bytes; texts end there at the latest.
constexpr int RecordDataCapacity = 258;
// A 154 waypoint whose altitude equals this value, or is 0, prints no altitude.
constexpr int NoAltitude = 32767;

// Reads of the record: everything past the data counts as 0.
class Record {
public:
    // Keeps a reference, so the array must outlive the Record. In AppPacketAnalyse the temporary
    // from left() lasts until RecordAnalyse returns.
    explicit Record(const QByteArray &data) : m_data(data) {}
    // Reads past the end give 0, so a short record decodes as zeros rather than failing.
    quint8 u8(int at) const { return at >= 0 && at < m_data.size() ? quint8(m_data[at]) : 0; }
    // Little-endian: the byte at `at` is the low byte.
    quint16 u16(int at) const { return quint16(u8(at) | (u8(at + 1) << 8)); }
    quint32 u32(int at) const { return quint32(u16(at)) | (quint32(u16(at + 2)) << 16); }
    qint32 s32(int at) const { return qint32(u32(at)); }
    // Semicircles: 2^31 units make pi. Example: 0x40000000 gives pi/2, which is 90 degrees.
    double radians(int at) const { return s32(at) * std::numbers::pi / 2147483648.0; }
    double single(int at) const { return GarminFloat(u32(at)); }
    // A fixed-width field; zero bytes become blanks.
    QString fixed(int at, int width) const
    {
        QString s;
        for (int i = 0; i < width; ++i) {
            const quint8 b = u8(at + i);
            // Each byte becomes the character with that code, as in Latin-1.
            s.append(QChar(b == 0 ? ' ' : char16_t(b)));
        }
        return s;
    }
    // A zero-terminated text; `next` is where the following one starts.
    QString text(int at, int *next = nullptr) const
    {
        QString s;
        int i = at;
        // Stops at a zero byte or at index 258. Past the data u8 returns 0, so the text also stops
        // at the end of the record.
        for (; i < RecordDataCapacity && u8(i) != 0; ++i)
            s.append(QChar(char16_t(u8(i))));
        // next points just past the terminator. Example: "AB" followed by 0 at 4 gives next = 7.
        if (next)
            *next = i + 1;
        return s;
    }
    int size() const { return int(m_data.size()); }

private:
    const QByteArray &m_data;
};

QString ShortestFloat(double value)
{
    char buf[32];
    // Converting through float gives the shortest text that reads back as the same float, such as
    // "0.1" instead of a long double expansion.
    const auto r = std::to_chars(buf, buf + sizeof buf, float(value));
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

// Holds the state for decoding one record. d is the decoder state that lasts across records; fx
// and out collect this record's results.
struct Decoding {
    GarminDecoder &d;
    const Record r;
    GarminRecordEffects fx;
    QString out;

    void progress(int pos)
    {
        fx.ProgressMax = d.RecordsExpected;
        fx.ProgressPos = pos;
    }

    void protocolArray();
    void productData();
    void dateTime();
    void waypoint();
    void routeHeader();
    void routeWaypoint();
    void trackHeader();
    void trackPoint();
    void almanac();
    void records();
    void transferComplete();
};

void Decoding::protocolArray()
{
    struct Triple {
        char tag;
        int number;
    };
    QList<Triple> triples;
    // The data is a list of 3-byte triples: a tag, then a 16-bit number. The bound 3k+2 < size
    // keeps only complete triples, so 8 bytes give 2.
    for (int k = 0; 3 * k + 2 < r.size(); ++k)
        triples.append({char(r.u8(3 * k)), r.u16(3 * k + 1)});
    // Out of range it yields an empty triple, so name() of an entry past the end prints as empty
    // text.
    auto at = [&](int k) { return k >= 0 && k < triples.size() ? triples[k] : Triple{'\0', 0}; };
    auto name = [&](int k) {
        const Triple t = at(k);
        return t.tag ? GarminProtocolText(t.tag, t.number) : QString();
    };
    auto find = [&](std::initializer_list<int> numbers) {
        // Starts at 3 because entries 0 to 2 are printed as physical, link and command. It returns
        // the first 'A' entry whose number is in the list.
        for (int k = 3; k < triples.size(); ++k)
            for (int n : numbers)
                if (triples[k].tag == 'A' && triples[k].number == n)
                    return k;
        return -1;
    };
    auto isD = [&](int k, std::initializer_list<int> numbers) {
        for (int n : numbers)
            if (at(k).tag == 'D' && at(k).number == n)
                return true;
        return false;
    };

    // Resetting to 0 means a format absent from the array leaves later records of that kind
    // undecoded: waypoints print the "not supported" line and track points keep no flag.
    d.WaypointType = d.TrackHeaderType = d.TrackDataType = d.AlmanacType = 0;
    if (d.RxTxView)
        out += QStringLiteral("Protokoll Array:\n");
    out += QStringLiteral("Product Data      : A000, Physical      : ") + name(0) + u'\n';
    out += QStringLiteral("Link              : ") + name(1) + QStringLiteral(", Command       : ") + name(2) + u'\n';
    for (int k = 3; k < triples.size(); ++k)
        if (triples[k].tag == 'T')
            out += QStringLiteral("Was ist das?      : ") + name(k) + u'\n';

    if (const int k = find({100}); k >= 0) {
        out += QStringLiteral("Waypoint Transfer : ") + name(k) + QStringLiteral(", Waypoint Data : ") + name(k + 1) + u'\n';
        if (isD(k + 1, {100, 107, 108, 109, 110, 154}))
            d.WaypointType = at(k + 1).number;
    }
    if (const int k = find({200}); k >= 0)
        out += QStringLiteral("Route Transfer    : ") + name(k) + QStringLiteral(", Route Header  : ") + name(k + 1)
            + QStringLiteral(", Route Data: ") + name(k + 2) + QStringLiteral(", Route Link Data: None\n");
    if (const int k = find({300, 301, 302}); k >= 0) {
        out += QStringLiteral("Track Transfer    : ") + name(k) + QStringLiteral(", Track Header  : ");
        int data = k + 1;
        // A D entry two places on means the array gives a header and then data. Example: A301 D310
        // D301 sets header 310 and data 301; A300 D300 has no header, so the data is D300.
        if (at(k + 2).tag == 'D') {
            out += name(k + 1);
            if (isD(k + 1, {310, 311, 312}))
                d.TrackHeaderType = at(k + 1).number;
            data = k + 2;
        } else {
            out += QStringLiteral("None");
        }
        out += QStringLiteral(", Track Data: ") + name(data) + u'\n';
        if (isD(data, {300, 301, 302, 303, 304}))
            d.TrackDataType = at(data).number;
    }
    if (const int k = find({400}); k >= 0)
        out += QStringLiteral("Proximity Transfer: ") + name(k) + QStringLiteral(", Proximity Data: ") + name(k + 1) + u'\n';
    else
        out += QStringLiteral("Proximity Transfer: None, Proximity Data: None\n");
    if (const int k = find({500}); k >= 0) {
        out += QStringLiteral("Almanac Transfer  : ") + name(k) + QStringLiteral(", Almanac Data  : ") + name(k + 1) + u'\n';
        if (isD(k + 1, {500, 501}))
            d.AlmanacType = at(k + 1).number;
    }
    const struct {
        int number;
        const char *caption;
        const char *data;
    } others[] = {{600, "Date/Time Transfer: ", ", Date/Time Data: "},
                  {700, "Position Transfer : ", ", Position Data : "},
                  {800, "PVT Transfer      : ", ", PVT Data      : "}};
    for (const auto &o : others)
        if (const int k = find({o.number}); k >= 0)
            out += QString::fromLatin1(o.caption) + name(k) + QString::fromLatin1(o.data) + name(k + 1) + u'\n';
    // Read only by code outside this file; ResetDownload does not clear it, nor the format types.
    d.ProtocolKnown = true;
}

void Decoding::productData()
{
    // The 16-bit product id is at 0, the version at 2, and the zero-terminated description starts
    // at 4.
    const int id = r.u16(0);
    out += QStringLiteral("ProductID: %1  SoftwareVers.: %2\n").arg(id).arg(r.u16(2));
    int next = 0;
    const QString description = r.text(4, &next);
    out += description;
    // Joins description and id, e.g. "xyz - 123", for use outside this decoder.
    d.GpsProductText = description + QStringLiteral(" - ") + QString::number(id);
    // The further texts of the record, the description's own end included.
    for (int i = next - 1; i < r.size(); ++i)
        out += r.u8(i) == 0 ? QChar(u'\n') : QChar(char16_t(r.u8(i)));
    out += QStringLiteral(" \n");
}

void Decoding::dateTime()
{
    // Prints byte 1, then byte 0, then the 16-bit value at 2 as the date. The time uses the 16-bit
    // value at 4 and bytes 6 and 7.
    out += QStringLiteral("UTC: %1.%2.%3   %4:%5:%6\n")
               .arg(r.u8(1)).arg(r.u8(0)).arg(r.u16(2)).arg(r.u16(4)).arg(r.u8(6)).arg(r.u8(7));
}

void Decoding::waypoint()
{
    fx.RestartTimer = true;
    ++d.Waypoints;
    progress(d.Waypoints);
    // Formats 100, 107 and 154 share fixed offsets: a 6-byte ident at 0, latitude at 6, longitude
    // at 10 and a 40-byte comment at 18.
    switch (d.WaypointType) {
    case 100:
    case 107:
    case 154: {
        out += r.fixed(0, 6) + QStringLiteral("  ") + FormatRadiansPadded(r.radians(6)) + QStringLiteral("  ")
            + FormatRadiansPadded(r.radians(10)) + QStringLiteral("  ") + r.fixed(18, 40);
        int symbol = 0;
        if (d.WaypointType == 154) {
            // Read as signed 16-bit, so 0xFFFF prints as -1.
            const int alt = qint16(r.u16(118));
            if (alt != NoAltitude && alt != 0)
                out += QString::number(alt) + u' ';
            symbol = r.u16(124);
        }
        if (d.WaypointType == 107)
            out += QStringLiteral("  ") + GarminSymbolName16(r.u8(58));
        if (symbol != 0)
            out += GarminSymbolName(symbol);
        out += u'\n';
        break;
    }
    case 108:
    case 109:
    case 110: {
        // Formats 108 to 110 have variable-length texts that start at 48, 52 or 62. The loop reads
        // six zero-terminated texts, each starting after the previous terminator.
        int at = d.WaypointType == 108 ? 48 : d.WaypointType == 109 ? 52 : 62;
        QStringList texts;
        for (int i = 0; i < 6; ++i)
            texts.append(r.text(at, &at));
        // texts[0] is printed first, and texts 1 to 4 after the altitude, which is the float at
        // 32.
        out += texts[0] + u' ' + FormatRadiansPadded(r.radians(24)) + QStringLiteral("  ")
            + FormatRadiansPadded(r.radians(28)) + QStringLiteral("  alt: ")
            + QString::number(r.single(32), 'f', 1) + QStringLiteral("m  ");
        for (int i = 1; i <= 4; ++i)
            out += texts[i] + QStringLiteral("  ");
        out += u'\n';
        break;
    }
    default:
        // Also reached when no protocol array set a format, because WaypointType is then 0.
        out += T(QStringLiteral("WPT-Format nicht unterstützt")) + u'\n';
    }
}

void Decoding::routeHeader()
{
    const int number = r.u8(0);
    // Pads numbers below 10 with a blank: 7 prints as "Route  7: ", so the names line up with
    // two-digit numbers.
    out += QStringLiteral("\nRoute ") + (number < 10 ? QStringLiteral(" ") : QString()) + QString::number(number)
        + QStringLiteral(": ") + r.fixed(1, 20) + u'\n';
    ++d.RouteRecords;
    progress(d.RouteRecords);
    fx.RestartTimer = true;
}

void Decoding::routeWaypoint()
{
    fx.RestartTimer = true;
    ++d.RouteRecords;
    progress(d.RouteRecords);
    out += r.fixed(0, 6) + QStringLiteral("  ") + FormatRadiansPadded(r.radians(6)) + QStringLiteral("  ")
        + FormatRadiansPadded(r.radians(10)) + QStringLiteral("  ");
    // For 154 the comment column comes from offset 18 (40 bytes) for class 4. Other classes use 30
    // bytes from 62 plus 10 blanks, so both take 40 columns.
    if (d.WaypointType != 154) {
        out += r.fixed(18, 40);
    } else {
        const QString alt = QString::number(qint16(r.u16(118)));
        const int cls = r.u8(123);
        const QString names = GarminClassName(cls) + QStringLiteral(" / ") + GarminSymbolName(r.u16(124));
        if (cls == 4)
            out += r.fixed(18, 40) + u' ' + alt + QStringLiteral("  ") + names;
        else
            out += r.fixed(62, 30) + QString(10, u' ') + alt + QStringLiteral("  ") + names;
    }
    out += u'\n';
}

void Decoding::trackHeader()
{
    // Formats 310 and 312 carry a name from offset 2, and 311 carries a 16-bit index at 0. Both
    // are kept until the next header.
    if (d.TrackHeaderType == 310 || d.TrackHeaderType == 312) {
        d.HeaderName = r.text(2);
        out += QStringLiteral("\nTrack Header:  ") + d.HeaderName + u'\n';
    } else if (d.TrackHeaderType == 311) {
        d.HeaderIndex = r.u16(0);
        out += QStringLiteral("\nTrack Index:  ") + QString::number(d.HeaderIndex) + u'\n';
    }
    // Formats 303 and 304 have no flag of their own, so this makes the next point start a new
    // track.
    d.HeaderPending = true;
    fx.RestartTimer = true;
}

void Decoding::trackPoint()
{
    // The timer is restarted here only on the serial link.
    if (!d.Usb)
        fx.RestartTimer = true;
    ++d.PointsReceived;
    progress(d.PointsReceived);

    // Kept so that a dropped point can put the pending header back for the point after it.
    const bool headerWasPending = d.HeaderPending;
    bool newTrack = false;
    switch (d.TrackDataType) {
    // Formats 300 to 302 carry their own new-track byte, at offsets 12, 20 and 24.
    case 300: newTrack = r.u8(12) != 0; break;
    case 301: newTrack = r.u8(20) != 0; break;
    case 302: newTrack = r.u8(24) != 0; break;
    case 303:
    case 304:
        newTrack = d.HeaderPending;
        d.HeaderPending = false;
        break;
    default: break;
    }
    if (newTrack) {
        ++d.Tracks;
        d.TrackNames.append(d.HeaderName);
        d.TrackIndices.append(d.HeaderIndex);
    }

    GarminTrackPoint p;
    p.Latitude = r.radians(0);
    p.Longitude = r.radians(4);
    p.Time = GarminTime(r.u32(8));
    // Floats up to the not-available mark still overflow an integer.
    constexpr double AltitudeLimit = 1e9;
    // Format 300 has no altitude and gets 0. The clamp keeps a huge float from overflowing the
    // conversion to int.
    p.Altitude = d.TrackDataType >= 301 && d.TrackDataType <= 304
        ? int(std::lround(std::clamp(r.single(12), -AltitudeLimit, AltitudeLimit)))
        : 0;
    // A point gets the current track count, so points before the first new track belong to track
    // 0.
    p.Track = d.Tracks;

    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    rtl::DecodeDateTime(p.Time, year, month, day, hour, minute, second, msec);
    const int n = d.PointsReceived;
    out += QString::number(d.Tracks) + QStringLiteral(". ") + T(QStringLiteral("Track")) + QStringLiteral(": ")
        + QString((n < 10) + (n < 100) + (n < 1000), u' ') + QString::number(n) + QStringLiteral(". ")
        + T(QStringLiteral("Punkt")) + QStringLiteral(":  ")
        + QStringLiteral("%1.%2.%3  ").arg(day).arg(month).arg(year)
        + QStringLiteral("%1:%2:%3").arg(hour, 2).arg(minute, 2, 10, QChar(u'0')).arg(second, 2, 10, QChar(u'0'))
        + QStringLiteral(" UTC  N ") + FormatRadiansPadded(p.Latitude) + QStringLiteral("  E ")
        + FormatRadiansPadded(p.Longitude) + QStringLiteral("  ") + QString::number(p.Altitude) + QStringLiteral(" m");
    if (newTrack)
        out += QStringLiteral("  ") + T(QStringLiteral("neuer Track"));
    out += u'\n';

    // A point without position (the devices send the largest semicircle
    // value) is dropped; so is one that cannot be a fix on the earth, which
    // is counted. A track either would have started waits for the next.
    const bool noPosition = std::abs(p.Latitude) > std::numbers::pi / 2;
    // Taken once per transfer, at the first point with a position, and only when no Now is set;
    // records() clears it for the next transfer.
    if (!noPosition && d.Now <= 0 && d.TransferNow <= 0)
        d.TransferNow = rtl::NowUtc();
    const bool impossible = !noPosition
        && !IsPlausibleFixRadians(p.Latitude, p.Longitude, p.Altitude, p.Time, d.Now > 0 ? d.Now : d.TransferNow);
    if (noPosition || impossible) {
        if (impossible)
            ++d.Dropped;
        d.HeaderPending = headerWasPending;
        // Only 303 and 304 undo the new track. Their pending header is restored, so the next point
        // counts the track again, and not undoing it would count it twice.
        if (newTrack && (d.TrackDataType == 303 || d.TrackDataType == 304)) {
            --d.Tracks;
            d.TrackNames.removeLast();
            d.TrackIndices.removeLast();
        }
        return;
    }
    // A point at the time of the one before replaces it.
    if (!newTrack && !d.Points.isEmpty() && std::abs(p.Time - d.Points.last().Time) < GarminSameTimeDays)
        d.Points.last() = p;
    else
        d.Points.append(p);
}

void Decoding::almanac()
{
    ++d.AlmanacRecords;
    progress(d.AlmanacRecords);
    // The satellite number is the 16-bit value at 0. Ten floats follow from offset 2, each 4 bytes
    // wide.
    QString first = QStringLiteral("  ") + QString::number(r.u16(0));
    QString second = QStringLiteral("     ");
    for (int i = 0; i < 10; ++i) {
        const QString v = ShortestFloat(r.single(2 + 4 * i));
        if (i < 5)
            first += u' ' + v;
        else
            second += (i > 5 ? QStringLiteral(" ") : QString()) + v;
    }
    // Format 501 adds the byte at 42; other formats print 0.
    second += u' ' + QString::number(d.AlmanacType == 501 ? r.u8(42) : 0);
    out += first + u'\n' + second + u'\n';
}

void Decoding::records()
{
    d.RecordsExpected = r.u16(0);
    // Clearing it makes each transfer take a new reference time for the plausibility check.
    d.TransferNow = 0;
    out += T(QStringLiteral("Anzahl der folgenden Records")) + QStringLiteral(": ") + QString::number(d.RecordsExpected)
        + u'\n';
    fx.ProgressMax = d.RecordsExpected;
    fx.ProgressPos = 0;
    fx.ProgressVisible = true;
    fx.RestartTimer = true;
    if (d.Usb) {
        fx.Panel1 = T(QStringLiteral("Daten übertragen")) + QStringLiteral("...");
        // Only on USB is the caller told to collect packets and shown the transfer text.
        fx.CollectPackets = true;
    }
}

void Decoding::transferComplete()
{
    fx.StopTimer = true;
    fx.TransferComplete = true;
    fx.ProgressHidden = true;
    // Panel 0 is cleared only on the serial link.
    fx.ClearPanel0 = !d.Usb;
    QString text;
    // The 16-bit value at 0 selects the text; an unknown value leaves it empty.
    switch (r.u16(0)) {
    case 1: text = QStringLiteral("transfer almanac complete (%1 Satelliten)").arg(d.AlmanacRecords); break;
    case 2: text = QStringLiteral("transfer position complete"); break;
    case 3: text = QStringLiteral("transfer proximity waypoints complete"); break;
    case 4: text = QStringLiteral("transfer route complete (%1 Records)").arg(d.RouteRecords); break;
    case 5: text = QStringLiteral("transfer time complete"); break;
    case 6:
        text = QStringLiteral("transfer track log complete (%1 ").arg(d.Points.size()) + T(QStringLiteral("Punkte"))
            + u')';
        // Saving is offered only when at least one track was started.
        fx.ShowSave = d.Tracks >= 1;
        break;
    case 7:
        text = QStringLiteral("transfer waypoints complete (%1 ").arg(d.Waypoints) + T(QStringLiteral("Wegpunkte"))
            + u')';
        break;
    default: break;
    }
    fx.Panel2 = text;
    out += text + u'\n';
    // The dropped-fix line is added only after a track transfer with at least one dropped point.
    if (r.u16(0) == GarminCommandTransferTracks && d.Dropped > 0)
        out += DroppedFixesLine(d.Dropped, [](const QString &german) { return T(german); }) + u'\n';
}

} // namespace

void GarminDecoder::ResetDownload()
{
    // Clears counters, points and track names, but leaves the protocol formats, so one protocol
    // array serves later downloads.
    RecordsExpected = Waypoints = RouteRecords = AlmanacRecords = PointsReceived = Tracks = Dropped = 0;
    TransferNow = 0;
    HeaderName.clear();
    HeaderIndex = 0;
    HeaderPending = false;
    TrackNames.clear();
    TrackIndices.clear();
    Points.clear();
}

GarminRecordEffects RecordAnalyse(GarminDecoder &decoder, quint8 packetId, const QByteArray &data,
                                  const GarminMemo &memo)
{
    // Each record starts with empty effects and text; state carries over only through decoder.
    Decoding run{decoder, Record(data), {}, {}};
    switch (packetId) {
    case GarminIdProtocolArray: run.protocolArray(); break;
    case GarminIdProductData: run.productData(); break;
    // Extended product data is accepted but produces no text and no effects.
    case GarminIdExtProductData: break;
    case GarminIdDateTime: run.dateTime(); break;
    case GarminIdWaypoint: run.waypoint(); break;
    case GarminIdRouteHeader: run.routeHeader(); break;
    case GarminIdRouteWaypoint: run.routeWaypoint(); break;
    case GarminIdTrackHeader: run.trackHeader(); break;
    case GarminIdTrackPoint: run.trackPoint(); break;
    case GarminIdAlmanac: run.almanac(); break;
    case GarminIdRecords: run.records(); break;
    case GarminIdTransferComplete: run.transferComplete(); break;
    default: run.out = QStringLiteral("Unbekannter RecordTyp %1\n").arg(packetId);
    }
    // With Quiet set the text is still built and the effects returned; only the memo stays silent.
    if (memo && !decoder.Quiet && !run.out.isEmpty()) {
        QStringList lines = run.out.split(u'\n');
        // A trailing newline would leave an empty last element. Newlines inside, such as the one
        // that opens a route header, still give empty lines.
        if (run.out.endsWith(u'\n'))
            lines.removeLast();
        for (const QString &line : lines)
            memo(line);
    }
    return run.fx;
}

GarminRecordEffects AppPacketAnalyse(GarminDecoder &decoder, const TAppPacket &packet, const GarminMemo &memo)
{
    // Only the low 8 bits of size and id are kept, as a serial record carries them. Example: a
    // DataSize of 300 keeps 44 bytes.
    const int size = int(packet.DataSize & 0xFF);
    return RecordAnalyse(decoder, quint8(packet.PacketId & 0xFF), packet.Data.left(size), memo);
}

QString GarminProtocolText(char tag, int number)
{
    // Zero-pads the number to three digits: 'A' with 10 gives "A010".
    return QChar(char16_t(quint8(tag))) + QStringLiteral("%1").arg(number, 3, 10, QChar(u'0'));
}

QString GarminSymbolName16(int symbol)
{
    static const char *const names[] = {"dot symbol", "house symbol", "gas symbol", "car symbol",
                                        "fish symbol", "boat symbol", "anchor symbol", "wreck symbol",
                                        "exit symbol", "skull symbol", "flag symbol", "camp symbol",
                                        "circle with x symbol", "deer symbol", "first aid symbol",
                                        "back track symbol"};
    // Numbers outside 0 to 15 give empty text.
    return symbol >= 0 && symbol < 16 ? QString::fromLatin1(names[symbol]) : QString();
}

QString GarminClassName(int cls)
{
    static const char *const names[] = {
        "airport waypoint class", "intersection waypoint class", "NDB waypoint class",
        "VOR waypoint class", "user defined waypoint class", "airport runway threshold waypoint class",
        "airport intersection waypoint class", "airport NDB waypoint class",
        "user defined symbol-only waypoint class"};
    // Classes outside 0 to 8 give empty text.
    return cls >= 0 && cls < 9 ? QString::fromLatin1(names[cls]) : QString();
}

QString GarminSymbolName(int symbol)
{
    // Runs of consecutive numbers and their names.
    static const struct {
        int first;
        std::initializer_list<const char *> names;
    } runs[] = {
        {0, {"white anchor symbol", "white bell symbol", "green diamond symbol", "red diamond symbol",
             "diver down flag 1l", "diver down flag 2", "white dollar symbol", "white fish symbol",
             "white fuel symbol", "white horn symbol", "white house symbol", "white knife symbol",
             "white light symbol", "white mug symbol"}},
        {15, {"green square symbol", "red square symbol", "white buoy waypoint symbol", "waypoint dot",
              "white wreck symbol", "null symbol (transparent)", "man overboard symbol", "amber map buoy symbol",
              "black map buoy symbol", "blue map buoy symbol", "green map buoy symbol",
              "green/red map buoy symbol", "green/white map buoy symbol", "orange map buoy symbol",
              "ed map buoy symbol", "red/green map buoy symbol", "red/white map buoy symbol",
              "violet map buoy symbol", "white map buoy symbol", "white/green map buoy symbol",
              "white/red map buoy symbol", "white dot symbol", "radio beacon symbol"}},
        {150, {"boat ramp symbol", "campground symbol", "restrooms symbol", "shower symbol",
               "drinking water symbol", "telephone symbol", "first aid symbol", "information symbol",
               "parking symbol", "park symbol", "picnic symbol", " scenic area symbol", "skiing symbol",
               "swimming symbol", "dam symbol", "controlled area symbol", "danger symbol",
               "restricted area symbol", "null symbol", "ball symbol", "car symbol", "deer symbol",
               "shopping cart symbol", "lodging symbol"}},
        {8192, {"interstate hwy symbol", "us hwy symbol", "state hwy symbol", "mile marker symbol",
                "TracBack (feet) symbol", "golf symbol", "small city symbol", "medium city symbol",
                "large city symbol", "intl freeway hwy symbol", "intl national hwy symbol",
                "capitol city symbol (star)", "amusement park symbol", "bowling symbol", "car rental symbol",
                "car repair symbol", "fast food symbol", "fitness symbol", "movie symbol", "museum symbol",
                "pharmacy symbol", "pizza symbol", "post office symbol", "RV park symbol", "school symbol",
                "stadium symbol", "dept. store symbol", "zoo symbol"}},
        {16384, {"airport symbol", "intersection symbol", "non-directional beacon symbol",
                 "VHF omni-range symbol", "heliport symbol", "private field symbol", "soft field symbol",
                 "tall tower symbol", "short tower symbol", "glider symbol", "ultralight symbol",
                 "parachute symbol", "VOR/TACAN symbol", "VOR-DME symbol", "first approach fix",
                 "localizer outer marker", "missed approach point", "TACAN symbol", "Seaplane Base"}},
    };
    for (const auto &run : runs) {
        // Each run covers first onward, one number per name. Example: 16385 is one past 16384 and
        // gives "intersection symbol"; numbers between runs give empty text.
        const int offset = symbol - run.first;
        if (offset >= 0 && offset < int(run.names.size()))
            return QString::fromLatin1(run.names.begin()[offset]);
    }
    return {};
}

rtl::TDateTime GarminTime(quint32 seconds)
{
    // 0xFFFFFFFF is read as 0, so the time falls on the epoch date itself.
    if (seconds == 0xFFFFFFFFu)
        seconds = 0;
    // The seconds are turned into days and added to the epoch date.
    return rtl::EncodeDate(GarminEpochYear, GarminEpochMonth, GarminEpochDay) + seconds / rtl::SecsPerDay;
}

double GarminFloat(quint32 raw)
{
    const double v = BytesToSingle(raw);
    // Non-finite values, and values larger in magnitude than GarminFloatNotAvailable, read as 0.
    return std::isfinite(v) && std::abs(v) <= GarminFloatNotAvailable ? v : 0.0;
}
