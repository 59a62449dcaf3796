#pragma once
// What every driver operation takes and gives back.
//
// A driver's operation (identify, list, download, erase, configure, send
// waypoints, read back, send airspace ...) takes one OperationContext: the
// window (or a test, or a tool) hears the progress, the status text and the
// message lines through it, and stops the operation with cancel(). The
// operation returns its result or a DeviceError whose text is the one the
// window shows.
//
//   OperationContext ctx;
//   ctx.onProgress = [&](qint64 done, qint64 total) { bar->setRange(0, total); bar->setValue(done); };
//   ctx.onMessage = [&](const QString &line) { memo->appendPlainText(line); };
//   stopButton->onClick = [&] { ctx.cancel(); };
//   const DeviceResult<MtkLog> log = driver.download(ctx);
//   if (!log)
//       return showError(log.error().Text);
//
// Every wait of the operation runs on the context's clock and ends within
// one wait slice once cancel() is called: the conversation the driver talks
// through watches the context (DeviceConversation::OperationScope) and
// takes its time from it. A driver never asks for the application's clock
// itself.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <utility>

class DeviceClock;

class OperationContext {
public:
    // `done` of `total` steps (bytes, chunks, waypoints); total 0: not known.
    std::function<void(qint64 done, qint64 total)> onProgress;
    // The text of the status line (what the instrument is doing now).
    std::function<void(const QString &text)> onStatus;
    // A line for the window's message list.
    std::function<void(const QString &line)> onMessage;

    void progress(qint64 done, qint64 total) const
    {
        if (onProgress)
            onProgress(done, total);
    }
    void status(const QString &text) const
    {
        if (onStatus)
            onStatus(text);
    }
    void message(const QString &line) const
    {
        if (onMessage)
            onMessage(line);
    }

    // Asks the operation to stop; safe from a slot that runs inside one of
    // its waits.
    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }
    // For the next operation with the same context.
    void reset() { m_cancelled = false; }

    // The clock every wait, pause and time-out of the operation is measured
    // on. Whoever makes the context chooses it: a window takes the
    // application's device clock (clock.h), a test hands in its fake one.
    OperationContext();
    explicit OperationContext(DeviceClock &clock)
        : m_clock(&clock)
    {
    }
    DeviceClock &clock() const { return *m_clock; }
    void setClock(DeviceClock &clock) { m_clock = &clock; }

private:
    DeviceClock *m_clock;
    bool m_cancelled = false;
};

// Why an operation failed.
enum class DeviceErrorKind {
    Port,        // the port could not be opened or written
    NoAnswer,    // the instrument said nothing within its time
    Corrupt,     // what came could not be read (checksum, length, content)
    CableGone,   // the instrument went away in the middle
    Cancelled,   // the user stopped it, or the window closed
    Refused,     // the instrument answered that it cannot
    Failed,      // anything else; the text says what
};

struct DeviceError {
    DeviceErrorKind Kind = DeviceErrorKind::Failed;
    QString Text;   // as the window shows it (the program's own words)
};

// The result of an operation, or why there is none.
template <class T>
class DeviceResult {
public:
    DeviceResult(T value)
        : m_value(std::move(value))
    {
    }
    DeviceResult(DeviceError error)
        : m_error(std::move(error))
    {
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const T &operator*() const { return *m_value; }
    T &operator*() { return *m_value; }
    const T *operator->() const { return &*m_value; }
    T *operator->() { return &*m_value; }
    const DeviceError &error() const { return m_error; }

private:
    std::optional<T> m_value;
    DeviceError m_error;
};

// An operation that has no result but success.
template <>
class DeviceResult<void> {
public:
    DeviceResult() = default;
    DeviceResult(DeviceError error)
        : m_failed(true)
        , m_error(std::move(error))
    {
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const DeviceError &error() const { return m_error; }

private:
    bool m_failed = false;
    DeviceError m_error;
};

using DeviceStatus = DeviceResult<void>;

inline DeviceError CancelledError()
{
    return {DeviceErrorKind::Cancelled, QString()};
}
