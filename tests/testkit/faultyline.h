#pragma once
// An instrument's line that goes wrong at a chosen byte.
//
// A simulated instrument sends through this line as through any other
// (instrumentline.h); the line counts the bytes it sends, all answers of an
// operation together, and at byte `at` does what the fault says:
//
//   Cut         the cable is pulled when byte `at` would arrive (the bytes
//               before it arrive); from then on nothing goes either way
//   Flip        byte `at` arrives with one bit inverted (bit `at` % 8)
//   Swap        byte `at` arrives as another character of its kind: a digit
//               as another digit, a hex letter as another hex letter, a
//               letter as another letter; any other byte with one bit
//               inverted (another bit than Flip's)
//   Silence     nothing from byte `at` on; the line stays connected (and,
//               with cancelInSilenceMs, onCancel runs that long after byte
//               `at` was due: the user stops the operation while the program
//               waits for what does not come)
//   Chatter     from byte `at` on the instrument's answers are replaced by a
//               stream of other talkers' sentences and binary noise
//               (nmea::Talkers()), one every ChatterSpacingMs, until stop()
//   Cancel      everything arrives; onCancel runs when byte `at` is due (the
//               user stops the operation then)
// and two counted on the program's bytes instead:
//   CutCommand  the instrument gets the bytes before byte `at` of what the
//               program sends (half a command), and the cable is pulled in
//               the middle of that write
//   CancelCommand  onCancel runs with the first messages the program
//               serves after the write that holds byte `at` (the user stops
//               the operation while it sends)
// and one counted on the program's writes:
//   CancelInSilence  from the program's write number `at` on (1 the first;
//               0 from the start, before it writes anything) the instrument
//               holds back everything it would send, and onCancel runs
//               `stopAfterMs` after that write (HushMs unless told; never
//               with NoStop): the user stops the operation while it waits
//               for an answer that has not begun
//
// Answers the simulator marks (InstrumentLine::sendAnswer) are followed: the
// line tells which of them reached the program whole and unchanged by a
// given time. It tells the time of the last byte it let through, so that a
// test can measure how long the program went on waiting after the
// instrument fell quiet. A recording line also keeps what the instrument
// sent and where each of its answers to the program's writes began, for a
// sweep that aims its faults at line ends or at answers not yet begun.
//
//   testkit::MemoryInstrumentLine plain(pair.instrument);
//   testkit::FaultyLine line(plain, testkit::FaultyLine::Fault::Silence, 17);
//   MtkSim sim(line, flash);                // answers through the faulty line
//   ...
//   line.intactAnswers(clock.nowMs());      // {"$PMTK605", "$PMTK182,2,8"}

#include "instrumentline.h"
#include "mainprogram/instruments/clock.h"
#include "nmeatalker.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

namespace testkit {

class FaultyLine : public InstrumentLine {
public:
    enum class Fault { None, Cut, Flip, Swap, Silence, Chatter, Cancel, CutCommand, CancelCommand, CancelInSilence };
    static constexpr int ChatterSpacingMs = 170;
    // Well inside the shortest wait for an answer of any instrument, so that
    // the stop finds the program waiting and not yet given up.
    static constexpr int HushMs = 20;
    // CancelInSilence without the stop: the instrument only holds back.
    static constexpr int NoStop = -1;

    FaultyLine(InstrumentLine &inner, Fault fault = Fault::None, qint64 at = 0, int stopAfterMs = HushMs)
        : m_inner(inner)
        , m_fault(fault)
        , m_at(at)
        , m_stopAfterMs(stopAfterMs)
    {
        m_inner.setBytesHandler([this](const QByteArray &bytes) { receive(bytes); });
        if (m_fault == Fault::CancelInSilence && m_at == 0)
            hush();
    }
    ~FaultyLine() override
    {
        stop();
        m_inner.setBytesHandler(nullptr);
    }
    FaultyLine(const FaultyLine &) = delete;
    FaultyLine &operator=(const FaultyLine &) = delete;

    // Runs at the Cancel fault (and in the Silence fault, see
    // cancelInSilenceMs).
    std::function<void()> onCancel;
    // With the Silence fault: onCancel runs this long after byte `at` was
    // due; -1: never.
    int cancelInSilenceMs = -1;
    // Keep what passes (sentLog, answerStarts); set before the instrument
    // sends.
    bool recording = false;

    void send(const QByteArray &bytes, int delayMs = 0) override
    {
        if (bytes.isEmpty())
            return;
        const qint64 first = m_sent;
        m_sent += bytes.size();
        if (recording)
            m_sentLog += bytes;
        const qint64 due = deviceClock().nowMs() + qMax(delayMs, 0);
        if (m_cut || m_hushed)
            return;
        if (m_healedAt >= 0) {
            pass(bytes, delayMs, due);
            return;
        }
        if (!answersFaulted() || m_faulted || m_sent <= m_at) {
            if (!m_faulted || m_fault == Fault::Flip || m_fault == Fault::Swap || m_fault == Fault::Cancel)
                pass(bytes, delayMs, due);
            return;   // cut, silent or chattering: nothing more of the answers
        }
        // Byte `at` is in this chunk.
        const int split = int(m_at - first);
        m_faulted = true;
        m_faultAt = due;
        switch (m_fault) {
        case Fault::Flip:
        case Fault::Swap: {
            QByteArray changed = bytes;
            changed[split] = char(m_fault == Fault::Flip ? Flipped(uchar(changed.at(split)), m_at)
                                                         : Swapped(uchar(changed.at(split)), m_at));
            pass(changed, delayMs, due);
            return;
        }
        case Fault::Cancel:
            pass(bytes, delayMs, due);
            deviceClock().callAt(due, nullptr, [this, alive = m_alive] {
                if (*alive)
                    cancel();
            });
            return;
        case Fault::Cut:
            pass(bytes.left(split), delayMs, due);
            m_lastAt = qMax(m_lastAt, due);
            deviceClock().callAt(due, nullptr, [this, alive = m_alive] {
                if (*alive)
                    cut();
            });
            return;
        case Fault::Silence:
            pass(bytes.left(split), delayMs, due);
            if (cancelInSilenceMs >= 0)
                deviceClock().callAt(due + cancelInSilenceMs, nullptr, [this, alive = m_alive] {
                    if (*alive)
                        cancel();
                });
            return;
        case Fault::Chatter:
            pass(bytes.left(split), delayMs, due);
            m_chatter.emplace([this](const QByteArray &sentence, qint64 at) { pass(sentence, 0, at); },
                              ChatterSpacingMs, nmea::Talkers(), due);
            return;
        case Fault::None:
        case Fault::CutCommand:
        case Fault::CancelCommand:
        case Fault::CancelInSilence:
            return;
        }
    }
    void sendAnswer(const QByteArray &what, const QByteArray &bytes, int delayMs = 0) override
    {
        if (bytes.isEmpty())
            return;
        m_answers.append({what, m_sent, m_sent + bytes.size() - 1, deviceClock().nowMs() + qMax(delayMs, 0)});
        send(bytes, delayMs);
    }
    void setBytesHandler(Handler handler) override { m_bytes = std::move(handler); }
    void setLineHandler(Handler handler) override
    {
        m_lines = std::move(handler);
        m_splitter.clear();
    }
    void pullCable() override { cut(); }
    int baudRate() const override { return m_inner.baudRate(); }

    // The chatter ends; a cut or a cancel that has not happened yet does not
    // happen.
    void stop()
    {
        m_chatter.reset();
        *m_alive = false;
    }
    // The fault is over (stop() first): what the instrument sends from now
    // on arrives as it is, as after an instrument that woke up again; a
    // pulled cable stays pulled. For what a user does after a failed
    // operation (the windows' sweep asks the instrument once more).
    void heal()
    {
        stop();
        m_healedAt = m_sent;
        m_hushed = false;
    }

    // Bytes the instrument sent (before any fault) so far, and bytes of the
    // program's that reached the line (all of them, also those the
    // CutCommand kept from the instrument).
    qint64 sentBytes() const { return m_sent; }
    qint64 receivedBytes() const { return m_received; }
    // The program's writes that reached the line.
    qint64 receivedWrites() const { return m_writes; }
    // Whether the fault has happened (byte `at` was reached), and the
    // device-clock time at which byte `at` was due (for CutCommand: was
    // written).
    bool faulted() const { return m_faulted; }
    qint64 faultAt() const { return m_faultAt; }
    // The device-clock time of the last byte let through, or of the cut;
    // -1 before the first.
    qint64 lastByteAt() const { return m_lastAt; }
    // Bytes the program sent after the cancel (0 without one), and the
    // device-clock time of the cancel (-1 without one).
    qint64 receivedAfterCancel() const { return m_cancelled ? m_received - m_receivedAtCancel : 0; }
    qint64 cancelledAt() const { return m_cancelled ? m_cancelAt : -1; }

    // Recording: every byte the instrument sent, and the instrument's byte
    // counts (sentBytes) at which it was spoken to: its next byte, if any,
    // begins the answer to what the program wrote.
    const QByteArray &sentLog() const { return m_sentLog; }
    const QList<qint64> &answerStarts() const { return m_answerStarts; }

    // The names of all answers the instrument gave, and of those that had
    // reached the program whole and unchanged by `nowMs`.
    QSet<QByteArray> answered() const
    {
        QSet<QByteArray> names;
        for (const Answer &a : m_answers)
            names << a.What;
        return names;
    }
    QSet<QByteArray> intactAnswers(qint64 nowMs) const
    {
        QSet<QByteArray> names;
        for (const Answer &a : m_answers)
            if (!spoiled(a) && a.Due <= nowMs && (!m_cut || a.Due <= m_cutAt))
                names << a.What;
        return names;
    }

private:
    struct Answer {
        QByteArray What;
        qint64 First = 0;   // its bytes among all the instrument sent
        qint64 Last = 0;
        qint64 Due = 0;
    };

    bool answersFaulted() const
    {
        return m_fault != Fault::None && m_fault != Fault::CutCommand && m_fault != Fault::CancelCommand
               && m_fault != Fault::CancelInSilence;
    }
    bool spoiled(const Answer &a) const
    {
        if (!m_faulted || (m_healedAt >= 0 && a.First >= m_healedAt))
            return false;
        switch (m_fault) {
        case Fault::CancelInSilence:
            return a.Last >= m_hushedFrom;
        case Fault::Cut:
        case Fault::Silence:
        case Fault::Chatter:
            return a.Last >= m_at;
        case Fault::Flip:
        case Fault::Swap:
            return a.First <= m_at && m_at <= a.Last;
        default:
            return false;
        }
    }

    static uchar Flipped(uchar c, qint64 at) { return uchar(c ^ (1u << (at % 8))); }
    // Another character of the same kind, chosen by `at`.
    static uchar Swapped(uchar c, qint64 at)
    {
        const auto within = [at](uchar c, uchar first, int count) {
            return uchar(first + (c - first + 1 + at % (count - 1)) % count);
        };
        if (c >= '0' && c <= '9')
            return within(c, '0', 10);
        if (c >= 'A' && c <= 'F')
            return within(c, 'A', 6);
        if (c >= 'a' && c <= 'f')
            return within(c, 'a', 6);
        if (c >= 'G' && c <= 'Z')
            return within(c, 'G', 20);
        if (c >= 'g' && c <= 'z')
            return within(c, 'g', 20);
        return uchar(c ^ (1u << ((at + 4) % 8)));
    }

    // What the program sends, on its way to the simulator.
    void receive(const QByteArray &bytes)
    {
        if (m_cut)
            return;   // the cable is gone: nothing reaches the instrument
        const qint64 first = m_received;
        m_received += bytes.size();
        ++m_writes;
        // What the instrument makes of this write is held back already.
        if (m_fault == Fault::CancelInSilence && !m_faulted && m_healedAt < 0 && m_writes == m_at)
            hush();
        if (recording && (m_answerStarts.isEmpty() || m_answerStarts.last() != m_sent))
            m_answerStarts << m_sent;
        QByteArray got = bytes;
        const bool reached = !m_faulted && m_healedAt < 0 && m_received > m_at;
        const bool cutNow = reached && m_fault == Fault::CutCommand;
        const bool cancelNow = reached && m_fault == Fault::CancelCommand;
        if (cutNow || cancelNow) {
            m_faulted = true;
            m_faultAt = deviceClock().nowMs();
        }
        if (cutNow)
            got = bytes.left(m_at - first);
        if (!got.isEmpty()) {
            if (m_bytes)
                m_bytes(got);
            if (m_lines)
                m_splitter.take(got, m_lines);
        }
        if (cutNow)
            cut();
        // The user's stop comes in with the next messages the program
        // lets through.
        if (cancelNow)
            deviceClock().callAt(m_faultAt, nullptr, [this, alive = m_alive] {
                if (*alive)
                    cancel();
            });
    }

    void cancel()
    {
        m_cancelled = true;
        m_cancelAt = deviceClock().nowMs();
        m_receivedAtCancel = m_received;
        if (onCancel)
            onCancel();
    }

    // The instrument falls silent now, and the user's stop comes while it is
    // (unless NoStop).
    void hush()
    {
        m_faulted = true;
        m_faultAt = deviceClock().nowMs();
        m_hushed = true;
        m_hushedFrom = m_sent;
        if (m_stopAfterMs == NoStop)
            return;
        deviceClock().callAt(m_faultAt + m_stopAfterMs, nullptr, [this, alive = m_alive] {
            if (*alive)
                cancel();
        });
    }

    void cut()
    {
        if (m_cut)
            return;
        m_cut = true;
        m_cutAt = deviceClock().nowMs();
        m_lastAt = qMax(m_lastAt, m_cutAt);
        m_chatter.reset();
        m_inner.pullCable();
    }

    void pass(const QByteArray &bytes, int delayMs, qint64 due)
    {
        if (bytes.isEmpty() || m_cut)
            return;
        m_inner.send(bytes, delayMs);
        m_lastAt = qMax(m_lastAt, due);
    }

    InstrumentLine &m_inner;
    Fault m_fault;
    qint64 m_at;
    int m_stopAfterMs;
    qint64 m_sent = 0;
    qint64 m_received = 0;
    qint64 m_lastAt = -1;
    qint64 m_faultAt = -1;
    bool m_faulted = false;
    qint64 m_healedAt = -1;   // heal(): the instrument's bytes sent by then
    bool m_cut = false;
    qint64 m_cutAt = -1;
    qint64 m_writes = 0;
    bool m_hushed = false;      // CancelInSilence: nothing of the instrument's goes through
    qint64 m_hushedFrom = 0;    // the instrument's bytes sent by then
    bool m_cancelled = false;
    qint64 m_cancelAt = -1;
    qint64 m_receivedAtCancel = 0;
    Handler m_bytes;
    Handler m_lines;
    LineSplitter m_splitter;
    QList<Answer> m_answers;
    QByteArray m_sentLog;
    QList<qint64> m_answerStarts;
    std::optional<NmeaTalker> m_chatter;
    // Scheduled calls look here before they touch the line.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace testkit
