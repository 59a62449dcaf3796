// The aircotec TopNavigator and XC-Trainer operations in the drivers' fault
// sweep: the transfer the instrument sends by itself, and the waypoint
// records it takes.

#include "sweep.h"

#include "mainprogram/instruments/aircotec/topnavdriver.h"
#include "mainprogram/instruments/aircotec/topnavupload.h"
#include "mainprogram/instruments/upload/uploadsentences.h"
#include "varios/sims/topnavsim.h"
#include "varios/upload/wptlisttestkit.h"

#include <QCryptographicHash>

namespace {

// The instruments' times, in device-clock milliseconds: a transfer ends
// when the line has been quiet for 0.000003 day; the XC-Trainer takes its
// records at 9600 baud and confirms one within its watchdog's second, the
// window writes the next one 30 ms and "XCT Delay" (at least 500 ms) after
// it, and the record after the one without an answer still goes.
constexpr int QuietMs = 260;
constexpr int XctWatchdogMs = 1000;
constexpr int XctWriteMs = 30;
constexpr int XctDelayMs = 500;
constexpr int Records = 2;
constexpr int XctLimitMs = Records * (XctWatchdogMs + XctWriteMs + XctDelayMs);
constexpr int XctLineBaud = 9600;
// The read-out window's speed as it starts ("COM Speed TopNav" position 1).
constexpr int TransferBaud = 57600;

// The present moment of the decoding, so that the digest does not depend on
// the day the test runs.
const rtl::TDateTime Now = rtl::EncodeDate(2024, 6, 1);

// A fix no fix on the earth can be: the read-out drops it, and the transfer
// that brought it is whole all the same.
constexpr size_t ImpossibleFix = 1;
constexpr int ImpossibleAltitude = 30000;

// The track, over midnight UTC: beside the north pole and the date line,
// 30 km up (impossible, dropped), in the south-west (one fix without a
// valid position), beside the south pole on the date line's other side,
// and just north-west of where the equator meets the prime meridian. The
// position fields (24 bits, signed) hold all of these; the altitudes'
// fields hold no sign: from 0 to the highest height a fix may have, a
// height below the sea cannot be sent.
std::vector<topnavsim::Fix> Track(int interval)
{
    // Record, Seconds, Flags, Lat, Lon, Altitude, GpsAltitude (1/24000 degree)
    return {{1, 0, 0x83, 2159999, -4319999, 20000, 20000},
            {2, interval, 0x03, 1130000, 220000, ImpossibleAltitude, 1000},
            {3, 2 * interval, 0x03, -813895, -1694962, 0, 0},
            {4, 3 * interval, 0x02, -2159999, 4319999, 1720, 1750},
            {5, 4 * interval, 0x01, 1, -1, 5, 19999}};
}

// What the instrument holds: the track it sends when the pilot starts it,
// in short records (one altitude) or long ones (the GPS altitude besides).
template <bool LongRecords>
struct Receive : sweep::Run {
    Receive(testkit::InstrumentLine &line, DevicePort &port)
        : options(Options())
        , transfer(topnavsim::Transfer(options, Track(options.Interval)))
        , topNav(port)
    {
        topnavsim::SendTransfer(line, transfer, 64, 20);
    }
    static topnavsim::Options Options()
    {
        topnavsim::Options o;
        o.LongRecords = LongRecords;
        o.Start = QDateTime(QDate(2011, 8, 3), QTime(23, 59, 50), Qt::UTC);
        return o;
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        // A transfer with faults reported, cut short or lost with the cable
        // is listed, but not as the whole track.
        return sweep::Of(
            topNav.receive(ctx, {}, Now),
            [](const TopNavReceived &got) {
                return TopNavModelText(got.Transfer.Header).toUtf8() + '\n' + sweep::FixesDigest(got.Transfer.Fixes);
            },
            [](const TopNavReceived &got) { return !got.Whole(); });
    }
    std::optional<sweep::Holdings> instrument() const override
    {
        return sweep::Holdings{{"track", QCryptographicHash::hash(transfer, QCryptographicHash::Md5).toHex()}};
    }
    // The model line and the fixes, from the header's and records' fields:
    // an XC-Trainer's firmware "1604" is v1.6-04; the fields count 1/24000
    // degree and seconds from the start; barometric and GPS altitudes
    // ("2") in the short records give the altitude field alone, the long
    // records the GPS altitude besides; the fix 30 km up is left out.
    std::optional<sweep::Expected> expected() const override
    {
        std::vector<TDownloadedFix> fixes;
        const QDate d = options.Start.date();
        const QTime t = options.Start.time();
        const rtl::TDateTime start =
            rtl::EncodeDate(d.year(), d.month(), d.day()) + rtl::EncodeTime(t.hour(), t.minute(), t.second(), 0);
        const std::vector<topnavsim::Fix> track = Track(options.Interval);
        for (size_t i = 0; i < track.size(); ++i) {
            if (i == ImpossibleFix)
                continue;
            const topnavsim::Fix &f = track[i];
            TDownloadedFix fix;
            fix.Number = f.Record;
            fix.Time = start + f.Seconds / rtl::SecsPerDay;
            fix.Flags = uint8_t(f.Flags);
            fix.Lat = f.Lat / 24000.0;
            fix.Lon = f.Lon / 24000.0;
            fix.Alt = f.Altitude;
            fix.GpsAlt = LongRecords ? f.GpsAltitude : 0;
            fixes.push_back(fix);
        }
        return sweep::Expected{"XC-Trainer FirmwareVersion: v1.6-04 SerNr. " + QByteArray::number(options.Serial) + '\n'
                                   + sweep::FixesDigest(fixes),
                               *instrument()};
    }
    topnavsim::Options options;
    QByteArray transfer;
    TopNavDriver topNav;
};

// The waypoints sent, `Records` of them: in the south-west below the sea,
// beside the north pole and the date line at the highest altitude the
// record's 16 bits hold. (The record's position fields carry the sign of
// the thousandths of a minute divided by ten: a waypoint within 0.009' of
// the equator or the prime meridian loses its south or west.)
std::vector<TWpt> Targets()
{
    return {wpttest::Waypoint("Ziel1", "", -33.5, -70.25, -5), wpttest::Waypoint("Ziel2", "", 89.99, 179.99, 32767)};
}

QList<QByteArray> RecordsToSend()
{
    QList<QByteArray> records;
    for (const TWpt &w : Targets())
        records << XctWaypointRecord(w);
    return records;
}

struct XctRun : sweep::Run {
    explicit XctRun(testkit::InstrumentLine &line)
        : taker(line, topnavsim::WaypointOptions())
    {
    }
    std::optional<sweep::Holdings> instrument() const override { return taker.holdings(); }
    // Both waypoints, in upper case, at their altitude and position in
    // thousandths of a minute.
    sweep::Expected expect(const QByteArray &digest) const
    {
        return {digest, {{"waypoint ZIEL1", "-5 -2010000 -4215000"}, {"waypoint ZIEL2", "32767 5399400 10799400"}}};
    }
    topnavsim::WaypointTaker taker;
};

struct SendRecords : XctRun {
    SendRecords(testkit::InstrumentLine &line, DevicePort &port)
        : XctRun(line)
        , topNav(port)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        // A record without its answer: the send ended early; an answer
        // without "OK": the window says the record was not taken.
        int unconfirmed = 0;
        TopNavUploadEvents events;
        events.answer = [&](const QByteArray &answer) { unconfirmed += XctAnswerOk(answer) ? 0 : 1; };
        return sweep::Of(
            topNav.sendWaypointRecords(ctx, RecordsToSend(), XctDelayMs, events),
            [](const TopNavUploadResult &u) { return QByteArray::number(u.Sent); },
            [&](const TopNavUploadResult &u) { return u.TimedOut || u.Aborted || unconfirmed > 0; });
    }
    std::optional<sweep::Expected> expected() const override { return expect(QByteArray::number(Records)); }
    TopNavDriver topNav;
};

struct UploadSend : XctRun {
    UploadSend(testkit::InstrumentLine &line, DevicePort &port)
        : XctRun(line)
        , up(port, UploadListener(), XctDelayMs)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(up.send(ctx, Targets())); }
    std::optional<sweep::Expected> expected() const override { return expect({}); }
    XctWaypointUpload up;
};

sweep::Limits ReceiveLimits()
{
    return sweep::Limits(QuietMs).idleBaud(TransferBaud).valuesUnchecked(
        "hex digits count in either case: a letter's case turned by the fault changes no value (the lines' "
        "checksums catch every other change, so the result must stay the same)",
        [](const QByteArray &digest) { return digest; });
}

const sweep::Registrar registrar({
    sweep::Make<Receive<false>>("TopNavDriver", "receive", ReceiveLimits()),
    sweep::Make<Receive<true>>("TopNavDriver", "receive", ReceiveLimits(), "long records"),
    sweep::Make<SendRecords>("TopNavDriver", "sendWaypointRecords", sweep::Limits(XctLimitMs).idleBaud(XctLineBaud)),
    sweep::Make<UploadSend>("XctWaypointUpload", "send", sweep::Limits(XctLimitMs).idleBaud(XctLineBaud)),
});

} // namespace
