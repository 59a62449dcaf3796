#pragma once
// An instrument's line that goes wrong at a chosen byte of its answers.
//
// A simulated instrument sends through this line as through any other
// (instrumentline.h); the line counts the bytes it sends, all answers of an
// operation together, and at byte `at` does what the fault says:
//
//   Cut      the cable is pulled when byte `at` would arrive (the bytes before
//            it arrive)
//   Flip     byte `at` arrives with its bits inverted, the rest as sent
//   Silence  nothing from byte `at` on; the line stays connected
//   Chatter  from byte `at` on the instrument's answers are replaced by a
//            stream of unrelated NMEA sentences, one every ChatterSpacingMs,
//            until stop()
//
// What the program sends reaches the simulator unchanged. The line tells the
// time of the last byte it let through, so that a test can measure how long
// the program went on waiting after the instrument fell quiet.
//
//   testkit::MemoryInstrumentLine plain(pair.instrument);
//   testkit::FaultyLine line(plain, testkit::FaultyLine::Fault::Silence, 17);
//   MtkSim sim(line, flash);                // answers through the faulty line

#include "instrumentline.h"
#include "mainprogram/instruments/clock.h"
#include "nmeatalker.h"

#include <QByteArray>
#include <QtGlobal>
#include <memory>
#include <optional>

namespace testkit {

class FaultyLine : public InstrumentLine {
public:
    enum class Fault { None, Cut, Flip, Silence, Chatter };
    static constexpr int ChatterSpacingMs = 170;

    FaultyLine(InstrumentLine &inner, Fault fault = Fault::None, qint64 at = 0)
        : m_inner(inner)
        , m_fault(fault)
        , m_at(at)
    {
    }
    ~FaultyLine() override { stop(); }
    FaultyLine(const FaultyLine &) = delete;
    FaultyLine &operator=(const FaultyLine &) = delete;

    void send(const QByteArray &bytes, int delayMs = 0) override
    {
        if (bytes.isEmpty())
            return;
        const qint64 first = m_sent;
        m_sent += bytes.size();
        const qint64 due = deviceClock().nowMs() + qMax(delayMs, 0);
        if (m_fault == Fault::None || (m_faulted && m_fault == Fault::Flip) || (!m_faulted && m_sent <= m_at)) {
            pass(bytes, delayMs, due);
            return;
        }
        if (m_faulted)
            return;   // cut, silent or chattering: nothing more of the answers
        // Byte `at` is in this chunk.
        const int split = int(m_at - first);
        m_faulted = true;
        m_faultAt = due;
        switch (m_fault) {
        case Fault::Flip: {
            QByteArray changed = bytes;
            changed[split] = char(~uchar(changed.at(split)));
            pass(changed, delayMs, due);
            return;
        }
        case Fault::Cut:
            pass(bytes.left(split), delayMs, due);
            m_lastAt = qMax(m_lastAt, due);
            deviceClock().callAt(due, nullptr, [inner = &m_inner, alive = m_alive] {
                if (*alive)
                    inner->pullCable();
            });
            return;
        case Fault::Silence:
            pass(bytes.left(split), delayMs, due);
            return;
        case Fault::Chatter:
            pass(bytes.left(split), delayMs, due);
            m_chatter.emplace([this](const QByteArray &sentence, qint64 at) { pass(sentence, 0, at); },
                              ChatterSpacingMs, nmea::Fix(), due);
            return;
        case Fault::None:
            return;
        }
    }
    void setBytesHandler(Handler handler) override { m_inner.setBytesHandler(std::move(handler)); }
    void setLineHandler(Handler handler) override { m_inner.setLineHandler(std::move(handler)); }
    void pullCable() override { m_inner.pullCable(); }
    int baudRate() const override { return m_inner.baudRate(); }

    // The chatter ends; a cut that has not happened yet does not happen.
    void stop()
    {
        m_chatter.reset();
        *m_alive = false;
    }

    // Bytes the instrument sent (before any fault) so far.
    qint64 sentBytes() const { return m_sent; }
    // Whether the fault has happened (byte `at` was reached), and the
    // device-clock time at which byte `at` was due.
    bool faulted() const { return m_faulted; }
    qint64 faultAt() const { return m_faultAt; }
    // The device-clock time of the last byte let through, or of the cut;
    // -1 before the first.
    qint64 lastByteAt() const { return m_lastAt; }

private:
    void pass(const QByteArray &bytes, int delayMs, qint64 due)
    {
        if (bytes.isEmpty())
            return;
        m_inner.send(bytes, delayMs);
        m_lastAt = qMax(m_lastAt, due);
    }

    InstrumentLine &m_inner;
    Fault m_fault;
    qint64 m_at;
    qint64 m_sent = 0;
    qint64 m_lastAt = -1;
    qint64 m_faultAt = -1;
    bool m_faulted = false;
    std::optional<NmeaTalker> m_chatter;
    // Scheduled calls look here before they touch the line.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace testkit
