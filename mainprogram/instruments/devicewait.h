#pragma once
// Bounded waits of the device conversations.
//
// The device windows wait for answers in loops of a short pause plus message
// processing. Here every such loop has an end: a condition, a time-out, the
// line falling quiet, or the port going away. Timers and port events run
// while they wait; keyboard and mouse input does not. All times are taken
// from the clock the caller hands in (an operation's, clock.h).

#include <QByteArray>
#include <functional>

class DeviceClock;

// Length of one pass of a waiting loop, as the windows always used it.
constexpr int WaitStepMs = 10;
// Upper bound of one collection even while an instrument keeps sending: a
// flash dump of several megabytes at 9600 baud ends well inside it.
constexpr int CollectLimitMs = 60 * 60 * 1000;

// Serves window messages in steps of `stepMs` until `done` holds or
// `timeoutMs` have passed. `done` is asked first, so a condition that holds
// already returns at once. Returns whether `done` held.
bool WaitUntil(DeviceClock &clock, const std::function<bool()> &done, int timeoutMs, int stepMs = WaitStepMs);
// The same on the application's device clock, for the program's edge (a
// window, a test); drivers wait on their operation's clock.
bool WaitUntil(const std::function<bool()> &done, int timeoutMs, int stepMs = WaitStepMs);

struct QuietCollectResult {
    enum class End {
        Quiet,    // no byte for longer than the quiet time
        Limit,    // the overall limit was reached while bytes kept coming
        Closed,   // the port went away (cable pulled, device gone)
        Cancelled,   // the conversation was cancelled (conversation.h)
    };
    End end = End::Quiet;
    qint64 bytes = 0;   // bytes handed to onChunk
};

// Takes what `readAvailable` returns, pass by pass, and hands every non-empty
// chunk to `onChunk` until no byte came for more than `quietMs`, `isOpen`
// turns false, or `limitMs` have passed since the start. Between passes the
// messages are served for `stepMs`.
QuietCollectResult CollectUntilQuiet(DeviceClock &clock, const std::function<QByteArray()> &readAvailable,
                                     const std::function<bool()> &isOpen,
                                     const std::function<void(const QByteArray &)> &onChunk,
                                     int quietMs, int limitMs = CollectLimitMs,
                                     int stepMs = WaitStepMs);
QuietCollectResult CollectUntilQuiet(const std::function<QByteArray()> &readAvailable,
                                     const std::function<bool()> &isOpen,
                                     const std::function<void(const QByteArray &)> &onChunk,
                                     int quietMs, int limitMs = CollectLimitMs,
                                     int stepMs = WaitStepMs);

