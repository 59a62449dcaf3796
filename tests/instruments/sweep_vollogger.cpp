// The VolLogger's operations in the drivers' fault sweep.
//
// The logger's answers carry no length, end mark or checksum: an answer ends
// when the line has been quiet for half a second, so one silenced at any
// byte is whole to the driver (endsWhenQuiet; the tracks, IGC lines, only
// after a whole line, and once a G line told that the logger signs them,
// only after a G line), and a changed byte goes unnoticed as long as the
// answer keeps its length (valuesUnchecked). A cut cable or other talkers'
// sentences after the logger stopped leave the answer incomplete.

#include "sweep.h"

#include "mainprogram/instruments/vollogger/volloggerdriver.h"
#include "varios/sims/volloggersim.h"

#include <algorithm>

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

// The logger's tracks, its own IGC lines, which the read-out copies into
// the file as they stand (its list reads the date and the B records'
// times): the first over midnight UTC into the new year, in the
// south-west below the sea, beside both poles and the date line, at the
// highest and lowest heights a fix may have, one fix not valid; the
// second in the north-east.
QByteArray Tracks()
{
    const auto track = [](const QByteArray &date, const QList<QByteArray> &fixes) {
        QByteArray t = "AVLG001 VolLogger USB FW2.2\r\nHFDTE" + date
                       + "\r\nHFPLTPILOT: Hans Mueller\r\nHFGIDGLIDERID: D-1234\r\nLVLGSendTrk 1\r\n";
        for (const QByteArray &b : fixes)
            t += b + "\r\n";
        return t + "G3A7F0C11D2E4F5061728394A5B6C7D8E\r\nG0112233445566778899AABBCCDDEEFF0\r\n";
    };
    return track("311225", {"B2359583330000S07015000WA-0012-0035", "B0000028959999N17959999EA2000020000",
                            "B0000058959999S17959999WV-100000000"})
           + track("010126", {"B1200004708100N00928120EA0120001300"});
}

volloggersim::Options Small(bool on = true)
{
    volloggersim::Options o;
    o.Tracks = Tracks();
    for (int i = 0; i < 300; ++i)
        o.Hex += char(i % 256);
    o.On = on;
    return o;
}

sweep::Outcome Answer(const DeviceResult<VolLogAnswer> &result)
{
    return sweep::Of(
        result, [](const VolLogAnswer &a) { return a.Bytes; }, [](const VolLogAnswer &a) { return !a.Complete; });
}

template <bool On = true>
struct VolLogRun : sweep::Run {
    VolLogRun(testkit::InstrumentLine &line, DevicePort &port)
        : sim(line, Small(On))
        , vlg(port)
    {
    }
    std::optional<sweep::Holdings> instrument() const override { return sim.holdings(); }
    // The logger as it is now with `changes` applied.
    sweep::Expected expect(const QByteArray &digest, const sweep::Holdings &changes = {}) const
    {
        sweep::Holdings after = sim.holdings();
        after.insert(changes);
        return {digest, after};
    }
    volloggersim::Logger sim;
    VolLoggerDriver vlg;
};

template <VolLogCmd Cmd, int SpeedIndex, int WatchdogMs>
struct Command : VolLogRun<> {
    using VolLogRun::VolLogRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        return Answer(vlg.command(ctx, Cmd, SpeedIndex, WatchdogMs));
    }
    std::optional<sweep::Expected> expected() const override;
};

template <>
std::optional<sweep::Expected> Command<VolLogCmd::Status, 0, StatusWatchdogMs>::expected() const
{
    return expect(volloggersim::StatusAnswer(Small().PageField));
}
template <>
std::optional<sweep::Expected> Command<VolLogCmd::Tracks, 4, TracksWatchdogMs>::expected() const
{
    return expect(Small().Tracks);
}
template <>
std::optional<sweep::Expected> Command<VolLogCmd::Hex, 2, HexWatchdogMs>::expected() const
{
    return expect(Small().Hex);
}
template <>
std::optional<sweep::Expected> Command<VolLogCmd::Erase, 0, EraseWatchdogMs>::expected() const
{
    return expect("DATAFLASH ERASED\r\n", {{"tracks", "empty"}});
}

struct SwitchOff : VolLogRun<> {
    using VolLogRun::VolLogRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(vlg.switchLogger(ctx, false)); }
    std::optional<sweep::Expected> expected() const override { return expect({}, {{"logger", "off"}}); }
};

// The answer to "on", taken as the window takes it when it comes.
struct SwitchedOnAnswer : VolLogRun<false> {
    using VolLogRun::VolLogRun;
    sweep::Outcome run(OperationContext &ctx) override
    {
        const DeviceStatus sent = vlg.switchLogger(ctx, true);
        if (!sent)
            return sweep::Of(sent);
        return Answer(vlg.receive(ctx));
    }
    std::optional<sweep::Expected> expected() const override
    {
        return expect("VolLogger ON\r\n", {{"logger", "on"}});
    }
};

// A few bytes of the settings memory: the pilot's first letters and the
// interval.
const std::vector<VolLogSetEntry> Settings = {{0x0000, 'H'}, {0x0001, 'a'}, {0x0002, 'n'}, {0x00CF, 5}};

struct WriteSettings : VolLogRun<> {
    using VolLogRun::VolLogRun;
    sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(vlg.writeMemory(ctx, Settings, SetQuietMs)); }
    std::optional<sweep::Expected> expected() const override
    {
        sweep::Holdings written;
        for (const VolLogSetEntry &e : Settings)
            written.insert("setting " + QByteArray::number(e.Address, 16).toUpper().rightJustified(4, '0'),
                           QByteArray::number(e.Value, 16));
        return expect({}, written);
    }
};

// The LF CR after the port opened.
struct WakeUp : VolLogRun<> {
    using VolLogRun::VolLogRun;
    sweep::Outcome run(OperationContext &) override { return sweep::Of(vlg.wakeUp()); }
    std::optional<sweep::Expected> expected() const override { return expect({}); }
};

// `mayEnd`: where the line falling quiet may end the answer (anywhere
// without it).
sweep::Limits AnswerLimits(int watchdogMs, std::function<bool(const QByteArray &answer)> mayEnd = {})
{
    return sweep::Limits(watchdogMs)
        .idleBaud(LineBaud)
        .valuesUnchecked("the answers carry no checksum: a changed byte goes unnoticed while the answer keeps its "
                         "length")
        .endsWhenQuiet(mayEnd ? "the tracks have no end mark: the line falling quiet after a whole IGC line ends "
                                "them, until a G line tells that the logger signs its tracks; from then on only "
                                "after a G line (the G record carries no count of its lines)"
                              : "an answer has no end mark: the line falling quiet ends it",
                       std::move(mayEnd));
}

// The logger ends each track it signs with its G record: once one G line
// has come, a download that stops after any other line lacks its end,
// however quiet the line. Before the first one nothing tells that it signs.
bool WhereTracksMayEnd(const QByteArray &tracks)
{
    const QList<QByteArray> lines = tracks.split('\n');
    const bool signs = std::any_of(lines.begin(), lines.end(), [](const QByteArray &l) { return l.startsWith('G'); });
    return tracks.endsWith("\r\n") && (!signs || lines[lines.size() - 2].startsWith('G'));
}

// "Logger off" waits for nothing; the answer to "on" is over a quiet time
// after its last byte; a settings sentence goes out every quiet period
// whether the logger answers or not.
const sweep::Registrar registrar({
    sweep::Make<SwitchOff>("VolLoggerDriver", "switchLogger",
                           sweep::Limits(QuietMs).idleBaud(LineBaud).sendsOnly(
                               "\"Logger on\" and \"off\" wait for nothing: the answer is the caller's to take "
                               "(receive)")),
    sweep::Make<Command<VolLogCmd::Status, 0, StatusWatchdogMs>>("VolLoggerDriver", "command",
                                                                  AnswerLimits(StatusWatchdogMs), "status"),
    sweep::Make<Command<VolLogCmd::Tracks, 4, TracksWatchdogMs>>("VolLoggerDriver", "command",
                                                                  AnswerLimits(TracksWatchdogMs, WhereTracksMayEnd),
                                                                  "tracks at 57600"),
    sweep::Make<Command<VolLogCmd::Hex, 2, HexWatchdogMs>>("VolLoggerDriver", "command", AnswerLimits(HexWatchdogMs),
                                                            "memory dump at 19200"),
    sweep::Make<Command<VolLogCmd::Erase, 0, EraseWatchdogMs>>("VolLoggerDriver", "command",
                                                                AnswerLimits(EraseWatchdogMs), "erase"),
    sweep::Make<SwitchedOnAnswer>("VolLoggerDriver", "receive", AnswerLimits(QuietMs)),
    sweep::Make<WriteSettings>(
        "VolLoggerDriver", "writeMemory",
        sweep::Limits(int(Settings.size()) * SetQuietMs)
            .idleBaud(LineBaud)
            .mayGoWithout("\"SET OK\" only paces the sentences: a logger that does not answer still gets every one",
                          [](const QByteArray &answer) { return answer.startsWith("$PVLG,SET,"); })),
    sweep::Make<WakeUp>("VolLoggerDriver", "wakeUp",
                        sweep::Limits(QuietMs).idleBaud(LineBaud).sendsOnly("the wake-up bytes have no answer")),
});

} // namespace
