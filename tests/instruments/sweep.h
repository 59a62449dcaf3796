#pragma once
// The drivers' fault sweep: how an operation is set up for it.
//
// Every operation of the drivers' list (driveroperations.h) has at least one
// subject here: a simulated instrument on the far end of an in-memory port,
// the driver on the near end, and the call. The sweep (driversweep_test.cpp)
// runs the subject once as it is, then again and again with a fault at one
// byte after another (testkit/faultyline.h): the instrument's answers cut,
// one bit flipped, a character swapped for another of its kind, silenced,
// replaced by other talkers, the operation cancelled while the instrument
// answers or while the program sends, or the program's own command cut in
// half by a pulled cable; and after one write of the program after
// another (and before the first), the instrument holding back its answer:
// the operation left to give up, and stopped by the user, once soon after
// the write and once just before the program's next step (the end of its
// wait, as the run left to give up showed it).
//
// The instrument is the judge. Its simulator keeps what it holds and what it
// applied (Holdings: flights by identity, the memory erased or not,
// settings written, waypoints stored), and marks the bytes of each answer
// (testkit::InstrumentLine::sendAnswer), so that the sweep knows which answers
// reached the driver whole. Then for every run:
// - it ends in time: within QuietLimitMs of the instrument's last byte (or
//   of the pulled cable), within StreamLimitMs of the first unrelated
//   sentence, within CancelMs of the cancel (also of a cancel while the
//   line is silent, early or late in the wait), and sends nothing after
//   the cancel; nor, where it did not end well, after its own time-out
//   (the end of its last wait, which went on after the instrument's last
//   byte), but its goodbye;
// - the instrument keeps everything the user did not ask to change: each
//   holding the undisturbed run leaves as it was stays so under every fault;
// - a plain success (Ok, not Incomplete) is the undisturbed run's: the same
//   result, the instrument left the same, and every answer the undisturbed
//   run received also received whole. A status operation (erase, configure,
//   delete) whose acknowledgement was cut, changed or silenced therefore
//   reports an error even where the instrument did act, and a run that
//   changed the instrument only in part never reports success. Nor does a
//   run stopped while the instrument held back an answer it needs (a stop
//   in the pause after an upload's last sentence, with nothing more to
//   hear, may still end well);
// - the port is left closed or at its idle speed.
// The undisturbed run itself must give the expected value the subject
// computes from the simulator's own tables (never from the program's code;
// downloaded fixes decoded as the read-out decodes them, with every field
// the file will carry: FileFix),
// leave the instrument as expected, hear every answer the instrument gave,
// end within QuietLimitMs of the last one and leave the port idle.
//
// A maker's file registers its subjects:
//
//   namespace {
//   struct MtkErase : sweep::Run {
//       MtkErase(testkit::InstrumentLine &line, DevicePort &port) : sim(line, Flash()), mtk(port) {}
//       sweep::Outcome run(OperationContext &ctx) override { return sweep::Of(mtk.erase(ctx)); }
//       // The instrument now: asked before and after every run.
//       std::optional<sweep::Holdings> instrument() const override { return sim.holdings(); }
//       // Asked before the run, from the simulator's tables: no result
//       // value, and the log gone, the settings as they were.
//       std::optional<sweep::Expected> expected() const override
//       {
//           sweep::Holdings after = sim.holdings();
//           after["log"] = "empty";
//           return sweep::Expected{{}, after};
//       }
//       MtkSim sim;
//       MtkDriver mtk;
//   };
//   const sweep::Registrar registrar({
//       sweep::Make<MtkErase>("MtkDriver", "erase", sweep::Limits(40000).idleBaud(57600)),
//       sweep::Make<SyrideDelete>("SyrideDriver", "deleteSession", sweep::Limits(6000).closesPort()),
//       sweep::Make<PmlrList>("PmlrDriver", "readOut",
//                             sweep::Limits(2000, 5000).idleBaud(4800).valuesUnchecked(
//                                 "the records carry no checksum", RecordCount)),
//   });
//   } // namespace
//
// and its simulator marks its answers, named by what they answer:
//
//   line.sendAnswerLine("$PMTK182,6,1", "$PMTK001,182,6,3*21", 2);   // not line.send(...)
//
// (the line's CR LF goes apart: it frames the answer and says nothing);
// bytes that answer nothing, as a receiver's own sentences or a report
// number nobody reads, go with send(). The same answer given again (after a
// resend) has the same name: one whole copy is enough.
//
// Every subject states its idle speed (idleBaud) or that the operation
// closes the port (closesPort). A check is eased only through the options
// below, each with the reason as its first argument; the sweep reports a
// subject that leaves out the expected value, the instrument or the idle
// speed, or eases a check without a reason.

#include "faultyline.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/downloadedfix.h"
#include "mainprogram/instruments/operation.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace sweep {

// The line's port lent to an operation that opens ports of its own (a port
// search, a device chooser): it opens and closes the lent one and passes
// everything else through.
class BorrowedPort : public DevicePort {
public:
    explicit BorrowedPort(DevicePort &port)
        : m_port(port)
    {
        connect(&port, &DevicePort::readyRead, this, &DevicePort::readyRead);   // not a handler
        connect(&port, &DevicePort::cableGone, this, &DevicePort::cableGone);   // not a handler
    }
    bool open() override { return keep(m_port.isOpen() || m_port.open()); }
    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }
    bool write(const QByteArray &bytes) override { return keep(m_port.write(bytes)); }
    QByteArray read(int maxCount = -1) override { return m_port.read(maxCount); }
    int bytesWaiting() override { return m_port.bytesWaiting(); }
    void purge() override { m_port.purge(); }
    bool setBaudRate(int baud) override { return m_port.setBaudRate(baud); }
    using DevicePort::waitForBytes;
    bool waitForBytes(DeviceClock &clock, int count, int timeoutMs, const std::function<bool()> &stop = {}) override
    {
        return m_port.waitForBytes(clock, count, timeoutMs, stop);
    }

private:
    bool keep(bool ok)
    {
        setErrorText(m_port.errorText());
        return ok;
    }
    DevicePort &m_port;
};

// What one run of an operation gave.
struct Outcome {
    bool Ok = false;
    // The operation succeeded but says that its result lacks something (a
    // track cut short, a list the instrument did not end); the window shows
    // it as such and never as a whole result.
    bool Incomplete = false;
    DeviceErrorKind Kind = DeviceErrorKind::Failed;
    QString ErrorText;
    // What the result holds, comparable between runs (the bytes, the lines,
    // the fixes as text); empty for an operation that returns only a status.
    QByteArray Digest;
};

// Outcome of a DeviceResult: `digest` makes the comparable form of a value.
template <class T, class Digest>
Outcome Of(const DeviceResult<T> &result, Digest digest)
{
    Outcome o;
    o.Ok = result.ok();
    if (o.Ok)
        o.Digest = digest(result.value());
    else {
        o.Kind = result.error().Kind;
        o.ErrorText = result.error().Text;
    }
    return o;
}
// The same for a value that may say it lacks something (a track cut short,
// a list without its end): `incomplete` tells it from the value.
template <class T, class Digest, class Partial>
Outcome Of(const DeviceResult<T> &result, Digest digest, Partial incomplete)
{
    Outcome o = Of(result, digest);
    if (o.Ok)
        o.Incomplete = incomplete(result.value());
    return o;
}
Outcome Of(const DeviceStatus &status);
// A call that says only whether it wrote its bytes.
Outcome Of(bool written, const QString &errorText = {});

// Downloaded fixes, comparable between runs.
QByteArray FixesDigest(const std::vector<TDownloadedFix> &fixes);

// A fix as the flight's file will carry it: every field of its B record
// and every further field the fix holds (the track it belongs to), in
// units at least as fine as the file's. A subject makes these from what
// the decoder gave (the helpers below) and, for its expected value, from
// the simulator's own table, never through the program's conversions.
struct FileFix {
    qint64 TimeMs = 0;     // UTC, since 1970
    qint64 LatE7 = 0;      // 1e-7 degree, north positive
    qint64 LonE7 = 0;      // east positive
    bool Valid = true;     // "A", else "V"
    int PressureAlt = 0;   // metres; 0 where none is measured
    int GnssAlt = 0;       // metres
    QByteArray Further;    // "track 2"
};
QByteArray FileFixesDigest(const std::vector<FileFix> &fixes);
qint64 TimeMsOf(rtl::TDateTime utc);
qint64 E7OfRadians(double radians);
qint64 E7OfDegrees(double degrees);

// The instrument as its simulator keeps it: each thing it holds or applied
// under a name of its own ("flight 1783159200", "log", "interval") with a
// value that tells it ("20 s", a hash of the memory, "50"). Nothing the
// program computed goes in.
using Holdings = QMap<QByteArray, QByteArray>;

// The undisturbed run, as the simulator's tables say it must go.
struct Expected {
    QByteArray Digest;    // the result's digest (empty for a status)
    Holdings Instrument;  // the instrument after it
};

// One set-up of an operation: the simulator and the driver, made for one
// run and thrown away after it.
class Run {
public:
    virtual ~Run() = default;
    virtual Outcome run(OperationContext &ctx) = 0;
    // The instrument now, asked before and after every run. What the
    // undisturbed run leaves as it found it is what no run may lose.
    virtual std::optional<Holdings> instrument() const { return std::nullopt; }
    // Asked before the run: what the undisturbed run gives.
    virtual std::optional<Expected> expected() const { return std::nullopt; }
};

struct Limits {
    // Once the instrument has sent its last byte (or the cable was pulled),
    // the operation has ended within `quietMs` of device-clock time: the
    // longest an operation may wait for an answer that does not come,
    // resends and pauses included. With the answers replaced by a stream of
    // unrelated sentences it has ended within `streamMs` of the first.
    Limits(int quietMs, int streamMs)
        : QuietLimitMs(quietMs)
        , StreamLimitMs(streamMs)
    {
    }
    // Most operations wait as long for an answer that does not come as they
    // go on under unrelated sentences.
    explicit Limits(int limitMs)
        : Limits(limitMs, limitMs)
    {
    }

    // ---- The port after the operation: one of the two is required.
    // The port's speed between operations; after every run the port is
    // closed or back at it.
    Limits &idleBaud(int baud)
    {
        IdleBaud = baud;
        return *this;
    }
    // The operation closes the port it opened (a device it opens by
    // itself): after every run the port is closed.
    Limits &closesPort()
    {
        ClosesPort = true;
        return *this;
    }

    // ---- Eased checks, each with its reason.
    // The operation takes longer than one wait slice (DeviceWaitSliceMs) to
    // end after a cancel: `ms` is its longest step.
    Limits &cancelWithin(const char *why, int ms)
    {
        return eased(why, [ms](Limits &l) { l.CancelMs = ms; });
    }
    // After a cancel the operation sends nothing more but its goodbye (an
    // abort command) of at most `bytes`.
    Limits &sendsAfterCancel(const char *why, int bytes)
    {
        return eased(why, [bytes](Limits &l) { l.CancelBytes = bytes; });
    }
    // After giving up on an instrument that fell silent, the operation
    // sends nothing more but its goodbye of at most `bytes` (or the one
    // after a cancel).
    Limits &sendsAfterTimeout(const char *why, int bytes)
    {
        return eased(why, [bytes](Limits &l) { l.TimeoutBytes = bytes; });
    }
    // The protocol carries no checksum over these answers, or over some of
    // them: a changed byte may change a value without anybody noticing. A
    // success after a changed byte must then still agree with the
    // undisturbed run in what `checked` takes of the digest (the count of
    // its items, the part a checksum covers; without it, the digest's
    // length), and need not have received the changed answer whole.
    Limits &valuesUnchecked(const char *why, std::function<QByteArray(const QByteArray &digest)> checked = {})
    {
        return eased(why, [&checked](Limits &l) {
            l.ValuesUnchecked = true;
            l.Checked = std::move(checked);
        });
    }
    // The protocol marks no end of its answers: the instrument falling
    // silent ends one (after the protocol's quiet time), so an answer
    // silenced early is a whole one to the operation. A success after
    // Silence may then hold what came up to the silence (the undisturbed
    // digest's beginning), without the silenced answer whole. Where an
    // answer is made of units (lines), `mayEnd` tells the results that end
    // where an answer may end: one silenced inside a unit is no whole one.
    Limits &endsWhenQuiet(const char *why, std::function<bool(const QByteArray &digest)> mayEnd = {})
    {
        return eased(why, [&mayEnd](Limits &l) {
            l.EndsWhenQuiet = true;
            l.QuietEnd = std::move(mayEnd);
        });
    }
    // The operation only writes (a command the instrument does not answer,
    // or whose answer the caller reads): it waits for no answer, and cannot
    // tell a command the pulled cable cut short. The undisturbed run may
    // end before the instrument's answers arrive; a success may come
    // without them, and after CutCommand with the instrument left
    // otherwise (what it keeps is still checked).
    Limits &sendsOnly(const char *why)
    {
        return eased(why, [](Limits &l) { l.SendsOnly = true; });
    }

    // The operation may end well without these answers (`which` tells them
    // by name): a success need not have received them whole, nor the
    // undisturbed run have waited for them.
    Limits &mayGoWithout(const char *why, std::function<bool(const QByteArray &answer)> which)
    {
        return eased(why, [&which](Limits &l) { l.Optional = std::move(which); });
    }

    // The forms of the first sweep, without a reason: the sweep reports
    // them until the subject says why.
    Limits &valuesUnchecked(std::function<QByteArray(const QByteArray &digest)> checked = {})
    {
        return valuesUnchecked("", std::move(checked));
    }
    Limits &endsWhenQuiet() { return endsWhenQuiet(""); }

    int QuietLimitMs;
    int StreamLimitMs;
    int IdleBaud = 0;   // 0: not stated
    bool ClosesPort = false;
    int CancelMs = DeviceWaitSliceMs;
    int CancelBytes = 0;
    int TimeoutBytes = 0;
    bool ValuesUnchecked = false;
    std::function<QByteArray(const QByteArray &digest)> Checked;
    bool EndsWhenQuiet = false;
    std::function<bool(const QByteArray &digest)> QuietEnd;
    bool SendsOnly = false;
    std::function<bool(const QByteArray &answer)> Optional;
    // The reasons given, and the count of checks eased without one.
    QStringList Reasons;
    int Unreasoned = 0;

private:
    template <class Change>
    Limits &eased(const char *why, Change change)
    {
        change(*this);
        if (why && *why)
            Reasons << QString::fromUtf8(why);
        else
            ++Unreasoned;
        return *this;
    }
};

struct Subject {
    QString Driver;
    QString Operation;
    QString Case;   // several set-ups of one operation: what this one is
    Limits Limit;
    std::function<std::unique_ptr<Run>(testkit::InstrumentLine &line, DevicePort &port)> Make;
};

template <class R>
Subject Make(const char *driver, const char *operation, Limits limits, const char *caseName = "")
{
    return Subject{QString::fromLatin1(driver), QString::fromLatin1(operation), QString::fromLatin1(caseName),
                   std::move(limits), [](testkit::InstrumentLine &line, DevicePort &port) -> std::unique_ptr<Run> {
                       return std::make_unique<R>(line, port);
                   }};
}

std::vector<Subject> &Subjects();

struct Registrar {
    Registrar(std::initializer_list<Subject> subjects);
};

} // namespace sweep
