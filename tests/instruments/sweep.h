#pragma once
// The drivers' fault sweep: how an operation is set up for it.
//
// Every operation of the drivers' list (driveroperations.h) has at least one
// subject here: a simulated instrument on the far end of an in-memory port,
// the driver on the near end, and the call. The sweep (driversweep_test.cpp)
// runs the subject once as it is, then again and again with the
// instrument's answers cut, changed, silenced or replaced by unrelated NMEA
// sentences at one byte after another (testkit/faultyline.h), and checks
// what a user needs of every run: it ends in time, it never reports a plain
// success with less than the whole answer, and the line is left closed or at
// its idle speed.
//
// A maker's file registers its subjects:
//
//   namespace {
//   struct MtkDownload : sweep::Run {
//       MtkDownload(testkit::InstrumentLine &line, DevicePort &port) : sim(line, Flash()), mtk(port) {}
//       sweep::Outcome run(OperationContext &ctx) override
//       {
//           return sweep::Of(mtk.download(ctx), [](const MtkDownload &d) { return d.RawLog; });
//       }
//       MtkSim sim;
//       MtkDriver mtk;
//   };
//   const sweep::Registrar registrar({
//       sweep::Make<MtkDownload>("MtkDriver", "download", sweep::Limits(3000)),
//       sweep::Make<PmlrList>("PmlrDriver", "readOut", sweep::Limits(2000, 5000).idleBaud(4800)),
//   });
//   } // namespace

#include "faultyline.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/downloadedfix.h"
#include "mainprogram/instruments/operation.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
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
    // the fixes as text).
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

// Downloaded fixes, comparable between runs.
QByteArray FixesDigest(const std::vector<TDownloadedFix> &fixes);

// One set-up of an operation: the simulator and the driver, made for one
// run and thrown away after it.
class Run {
public:
    virtual ~Run() = default;
    virtual Outcome run(OperationContext &ctx) = 0;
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
    // The port's speed between operations; after every run the port is
    // closed or back at it.
    Limits &idleBaud(int baud)
    {
        IdleBaud = baud;
        return *this;
    }
    // The protocol carries no checksum over these answers, or over some of
    // them: a changed byte may change a value without anybody noticing. A
    // success must then still agree with the undisturbed run in what
    // `checked` takes of the digest (the count of its items, the part a
    // checksum covers); without it, in the digest's length.
    Limits &valuesUnchecked(std::function<QByteArray(const QByteArray &digest)> checked = {})
    {
        ValuesUnchecked = true;
        Checked = std::move(checked);
        return *this;
    }

    // The protocol marks no end of its answers: the instrument falling
    // silent ends one (after the protocol's quiet time), so an answer silenced
    // early is a whole one to the operation. A success after Silence may
    // then hold what came up to the silence: the undisturbed digest's
    // beginning.
    Limits &endsWhenQuiet()
    {
        EndsWhenQuiet = true;
        return *this;
    }

    int QuietLimitMs;
    int StreamLimitMs;
    int IdleBaud = 0;   // 0: the operation never changes the speed
    bool ValuesUnchecked = false;
    std::function<QByteArray(const QByteArray &digest)> Checked;
    bool EndsWhenQuiet = false;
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
