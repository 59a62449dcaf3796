#pragma once
// Bounded waits of the device conversations.
//
// The device windows wait for answers in loops of a short pause plus message
// processing. Here every such loop has an end: a condition or a time-out
// (the waits for an answer, which also end when the line falls quiet or the
// port goes away, are the conversation's: conversation.h). Timers and port
// events run while they wait; keyboard and mouse input does not. All times
// are taken from the clock the caller hands in (an operation's, clock.h).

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
