#pragma once
// Two ports joined in memory: what one end writes waits at the other.
//
// The protocol and conversation tests put a simulated instrument on one end
// and the code under test on the other, with no thread and no real time:
// the instrument answers inside the write that reached it, and an answer
// sent with a delay waits until the device clock (clock.h; a fake one in
// tests) has moved that far, which the waits of the code under test do.
//
//   MemoryPortPair pair;
//   pair.instrument.onReceived = [&](const QByteArray &bytes) {
//       if (bytes.startsWith("$PFMSNP")) pair.instrument.send(reply, 5);
//   };
//   DeviceConversation c(pair.program);
//   pair.program.open();
//   c.send("$PFMSNP,*3A\r\n");
//   c.readUpTo(64, 500);                  // the reply, 5 ms later
//
// Bytes arrive when the device clock reaches their time (the clock's
// schedule, or a read that asks first); readyRead then follows from the
// event loop.

#include "mainprogram/instruments/deviceport.h"

#include <deque>
#include <utility>

class MemoryPort : public DevicePort {
    Q_OBJECT
public:
    explicit MemoryPort(QObject *parent = nullptr);
    ~MemoryPort() override;

    // Joins two ends (each end has at most one partner).
    static void join(MemoryPort &a, MemoryPort &b);

    bool open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray &bytes) override;
    QByteArray read(int maxCount = -1) override;
    int bytesWaiting() override;
    void purge() override;
    bool setBaudRate(int baud) override;
    bool setDtr(bool on) override;
    bool setRts(bool on) override;

    // Bytes for the partner that wait there once the device clock has moved
    // `delayMs` on (in order of their time). Nothing arrives at a closed end.
    void send(const QByteArray &bytes, int delayMs = 0);
    // Every chunk that arrives from the partner, inside the partner's write.
    std::function<void(const QByteArray &bytes)> onReceived;

    // The line as the partner set it.
    int baudRate() const { return m_baud; }
    bool dtr() const { return m_dtr; }
    bool rts() const { return m_rts; }
    // The next open fails with this text (empty: opens).
    void setOpenError(const QString &text) { m_openError = text; }
    // Everything that arrived from the partner.
    QByteArray received() const { return m_log; }

    // The cable is pulled: both ends close and raise cableGone; bytes not yet
    // due are lost.
    void pullCable();

private:
    void arrive(const QByteArray &bytes, qint64 dueMs);
    void settle();
    void lose();
    void notifyLater();

    MemoryPort *m_partner = nullptr;
    bool m_open = false;
    bool m_cut = false;
    QString m_openError;
    int m_baud = 0;
    bool m_dtr = false;
    bool m_rts = false;
    QByteArray m_rx;
    QByteArray m_log;
    std::deque<std::pair<qint64, QByteArray>> m_due;
    bool m_notifyQueued = false;
};

// A program end and an instrument end, joined; the instrument end is open.
struct MemoryPortPair {
    MemoryPortPair();
    MemoryPort program;
    MemoryPort instrument;
};
