// The aircotec TopNavigator and XC-Trainer operations in the drivers' fault
// sweep: the transfer the instrument sends by itself, and the waypoint
// records it takes.

#include "sweep.h"

#include "mainprogram/instruments/aircotec/topnavdriver.h"
#include "mainprogram/instruments/aircotec/topnavupload.h"
#include "mainprogram/instruments/upload/uploadsentences.h"
#include "varios/sims/topnavsim.h"
#include "varios/upload/wptlisttestkit.h"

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
        // A transfer with faults reported, cut short or lost with the cable
        // is listed, but not as the whole track.
        return sweep::Of(
            topNav.receive(ctx, {}, Now),
            [](const TopNavReceived &got) {
                return TopNavModelText(got.Transfer.Header).toUtf8() + '\n' + sweep::FixesDigest(got.Transfer.Fixes);
            },
            [](const TopNavReceived &got) { return !got.Whole(); });
    }
    TopNavDriver topNav;
};

// The waypoints sent, `Records` of them.
std::vector<TWpt> Targets()
{
    return {wpttest::Waypoint("Ziel1", "", 47.5, 11.25, 1720), wpttest::Waypoint("Ziel2", "", 47.51, 11.25, 1720)};
}

QList<QByteArray> RecordsToSend()
{
    QList<QByteArray> records;
    for (const TWpt &w : Targets())
        records << XctWaypointRecord(w);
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
        // A record without its answer: the send ended early.
        return sweep::Of(
            topNav.sendWaypointRecords(ctx, RecordsToSend(), XctDelayMs, TopNavUploadEvents()),
            [](const TopNavUploadResult &u) { return QByteArray::number(u.Sent); },
            [](const TopNavUploadResult &u) { return u.TimedOut || u.Aborted; });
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
        return sweep::Of(up.send(ctx, Targets()));
    }
    topnavsim::WaypointTaker taker;
    XctWaypointUpload up;
};

const sweep::Registrar registrar({
    sweep::Make<Receive>("TopNavDriver", "receive", sweep::Limits(QuietMs)),
    sweep::Make<SendRecords>("TopNavDriver", "sendWaypointRecords", sweep::Limits(XctLimitMs).idleBaud(XctLineBaud)),
    sweep::Make<UploadSend>("XctWaypointUpload", "send", sweep::Limits(XctLimitMs).idleBaud(XctLineBaud)),
});

} // namespace
