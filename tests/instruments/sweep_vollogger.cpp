// The VolLogger's operations in the drivers' fault sweep.
//
// The logger's answers carry no length, end mark or checksum: an answer ends
// when the line has been quiet for half a second, so one silenced at any
// byte is whole to the driver (endsWhenQuiet), and a changed byte goes
// unnoticed as long as the answer keeps its length (valuesUnchecked). A cut
// cable or other talkers' sentences after the logger stopped leave the
// answer incomplete.

#include "sweep.h"

#include "mainprogram/instruments/vollogger/volloggerdriver.h"
#include "varios/sims/volloggersim.h"

namespace {

// The logger's times: the watchdog of each command, the quiet time that
// ends an answer, the quiet time after each settings sentence.
constexpr int StatusWatchdogMs = 3500;
constexpr int TracksWatchdogMs = 1500;
constexpr int HexWatchdogMs = 3500;
constexpr int EraseWatchdogMs = 1000;
constexpr int QuietMs = 518;
constexpr int SetQuietMs = 100;
constexpr int LineBaud = 4800;

// A short memory: a few settings bytes.
constexpr int SetEntries = 4;

volloggersim::Options Small()
{
    volloggersim::Options o;
    o.Tracks = volloggersim::TwoTracks(2);
    for (int i = 0; i < 300; ++i)
        o.Hex += char(i % 256);
    return o;
}

sweep::Outcome Answer(const DeviceResult<VolLogAnswer> &result)
{
    return sweep::Of(
        result, [](const VolLogAnswer &a) { return a.Bytes; }, [](const VolLogAnswer &a) { return !a.Complete; });
}

struct VolLogRun : sweep::Run {
    VolLogRun(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line, Small())
        , vlg(port)
    {
    }
    volloggersim::Logger sim;
    VolLoggerDriver vlg;
};

template <VolLogCmd Cmd, int SpeedIndex, int WatchdogMs>
struct Command : VolLogRun {
    using VolLogRun::VolLogRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return Answer(vlg.command(ctx, Cmd, SpeedIndex, WatchdogMs));
    }
};

struct SwitchOff : VolLogRun {
    using VolLogRun::VolLogRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(vlg.switchLogger(ctx, false)); }
};

// The answer to "on", taken as the window takes it when it comes.
struct SwitchedOnAnswer : VolLogRun {
    using VolLogRun::VolLogRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        const DeviceStatus sent = vlg.switchLogger(ctx, true);
        if (!sent)
            return sweep::Of(sent);
        return Answer(vlg.receive(ctx));
    }
};

struct WriteSettings : VolLogRun {
    using VolLogRun::VolLogRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        VolLogSettings values;
        values.Pilot = QStringLiteral("Hans");
        std::vector<VolLogSetEntry> table = VolLogSettingsTable(values);
        table.resize(SetEntries);
        return sweep::Of(vlg.writeMemory(ctx, table, SetQuietMs));
    }
};

sweep::Limits AnswerLimits(int watchdogMs)
{
    return sweep::Limits(watchdogMs).idleBaud(LineBaud).valuesUnchecked().endsWhenQuiet();
}

// "Logger off" waits for nothing; the answer to "on" is over a quiet time
// after its last byte; a settings sentence goes out every quiet period
// whether the logger answers or not.
const sweep::Registrar registrar({
    sweep::Make<SwitchOff>("VolLoggerDriver", "switchLogger", sweep::Limits(QuietMs).idleBaud(LineBaud)),
    sweep::Make<Command<VolLogCmd::Status, 0, StatusWatchdogMs>>("VolLoggerDriver", "command",
                                                                  AnswerLimits(StatusWatchdogMs), "status"),
    sweep::Make<Command<VolLogCmd::Tracks, 4, TracksWatchdogMs>>("VolLoggerDriver", "command",
                                                                  AnswerLimits(TracksWatchdogMs), "tracks at 57600"),
    sweep::Make<Command<VolLogCmd::Hex, 2, HexWatchdogMs>>("VolLoggerDriver", "command", AnswerLimits(HexWatchdogMs),
                                                            "memory dump at 19200"),
    sweep::Make<Command<VolLogCmd::Erase, 0, EraseWatchdogMs>>("VolLoggerDriver", "command",
                                                                AnswerLimits(EraseWatchdogMs), "erase"),
    sweep::Make<SwitchedOnAnswer>("VolLoggerDriver", "receive", AnswerLimits(QuietMs)),
    sweep::Make<WriteSettings>("VolLoggerDriver", "writeMemory",
                               sweep::Limits(SetEntries * SetQuietMs).idleBaud(LineBaud)),
});

} // namespace
