// The aircotec TopNavigator and XC-Trainer operations in the drivers' fault
// sweep: the transfer the instrument sends by itself, and the waypoint
// records it takes.

#include "sweep.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/instruments/aircotec/topnavdriver.h"
#include "mainprogram/instruments/aircotec/topnavupload.h"
#include "mainprogram/instruments/upload/uploadsentences.h"
#include "varios/sims/topnavsim.h"

namespace {

// The times of the Parts, in device-clock milliseconds: a transfer ends
// when the line has been quiet for 0.000003 day; the XC-Trainer confirms a
// record within its watchdog's second, the window writes the next one 30 ms
// and "XCT Delay" (at least 500 ms) after it, and the record after the one
// without an answer still goes.
constexpr int QuietMs = 260;
constexpr int XctWatchdogMs = 1000;
constexpr int XctWriteMs = 30;
constexpr int XctDelayMs = 500;
constexpr int Records = 2;
constexpr int XctLimitMs = Records * (XctWatchdogMs + XctWriteMs + XctDelayMs);

// The present moment of the decoding, so that the digest does not depend on
// the day the test runs.
const rtl::TDateTime Now = rtl::EncodeDate(2024, 6, 1);

struct Receive : sweep::Run {
    Receive(testkit::InstrumentLine &line, DevicePort &port)
        : topNav(port)
    {
        topnavsim::Options options;
        topnavsim::SendTransfer(line, topnavsim::Transfer(options, topnavsim::MakeTrack(4, options.Interval)), 64, 20);
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        const DeviceResult<TopNavReceived> r = topNav.receive(ctx, {}, Now);
        sweep::Outcome o = sweep::Of(r, [](const TopNavReceived &got) {
            QByteArray d = TopNavModelText(got.Transfer.Header).toUtf8() + '\n';
            for (const TDownloadedFix &f : got.Transfer.Fixes)
                d += QByteArray::number(f.Number) + ' ' + QByteArray::number(f.Time, 'f', 8) + ' '
                     + QByteArray::number(f.Lat, 'f', 7) + ' ' + QByteArray::number(f.Lon, 'f', 7) + ' '
                     + QByteArray::number(f.Alt) + ' ' + QByteArray::number(f.GpsAlt) + ' '
                     + QByteArray::number(f.Flags) + '\n';
            return d;
        });
        // A transfer with faults reported, cut short or lost with the cable
        // is listed, but not as the whole track.
        o.Incomplete = r && !r->Whole();
        return o;
    }
    TopNavDriver topNav;
};

QList<QByteArray> RecordsToSend()
{
    QList<QByteArray> records;
    for (int i = 0; i < Records; ++i) {
        TWpt w;
        w.Name = QStringLiteral("Ziel%1").arg(i + 1);
        w.Lat = (47.5 + i / 100.0) * DegToRad;
        w.Lon = 11.25 * DegToRad;
        w.Altitude = 1720;
        records << XctWaypointRecord(w);
    }
    return records;
}

struct SendRecords : sweep::Run {
    SendRecords(testkit::InstrumentLine &line, DevicePort &port)
        : taker(line, topnavsim::WaypointOptions())
        , topNav(port)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        const DeviceResult<TopNavUploadResult> r =
            topNav.sendWaypointRecords(ctx, RecordsToSend(), XctDelayMs, TopNavUploadEvents());
        sweep::Outcome o = sweep::Of(r, [](const TopNavUploadResult &u) { return QByteArray::number(u.Sent); });
        // A record without its answer: the send ended early.
        o.Incomplete = r && (r->TimedOut || r->Aborted);
        return o;
    }
    topnavsim::WaypointTaker taker;
    TopNavDriver topNav;
};

struct UploadSend : sweep::Run {
    UploadSend(testkit::InstrumentLine &line, DevicePort &port)
        : taker(line, topnavsim::WaypointOptions())
        , up(port, UploadListener(), XctDelayMs)
    {
    }
    sweep::Outcome run(OperationContext &ctx) override
    {
        std::vector<TWpt> list(Records);
        for (int i = 0; i < Records; ++i) {
            list[size_t(i)].Name = QStringLiteral("Ziel%1").arg(i + 1);
            list[size_t(i)].Lat = (47.5 + i / 100.0) * DegToRad;
            list[size_t(i)].Lon = 11.25 * DegToRad;
        }
        return sweep::Of(up.send(ctx, list));
    }
    topnavsim::WaypointTaker taker;
    XctWaypointUpload up;
};

const sweep::Registrar registrar({
    sweep::Make<Receive>("TopNavDriver", "receive", sweep::Limits(QuietMs, QuietMs)),
    sweep::Make<SendRecords>("TopNavDriver", "sendWaypointRecords",
                             sweep::Limits(XctLimitMs, XctLimitMs).idleBaud(XctBaud)),
    sweep::Make<UploadSend>("XctWaypointUpload", "send", sweep::Limits(XctLimitMs, XctLimitMs).idleBaud(XctBaud)),
});

} // namespace
