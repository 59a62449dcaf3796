#pragma once
// A Wintec logger for the tests: its records built one by one, and
// (WintecSim) the logger on a pseudo-terminal answering the "@AL" command
// lines from the protocol table: login, model texts, the four addresses,
// 4096-byte blocks of its ring memory each followed by "@AL,CS,", and (a
// WBT201) "@AL,05,03" once a block has gone.

#include <functional>
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <cstdint>

namespace testkit {
class PtyInstrument;
}

namespace wintecsim {

uint32_t Packed(int y, int m, int d, int hh, int mm, int ss);
QByteArray Record(uint16_t flags, uint32_t packed, double lat, double lon, int alt);

} // namespace wintecsim

class WintecSim {
public:
    // `memory` is the whole ring (memory start 0, memory end its size).
    WintecSim(testkit::PtyInstrument &line, QByteArray memory, int logStart, int logEnd, bool wbt201);
    ~WintecSim() { if (m_detach) m_detach(); }
    WintecSim(const WintecSim &) = delete;
    WintecSim &operator=(const WintecSim &) = delete;

    std::atomic<bool> Silent{false};
    std::atomic<int> BadChecksumBlock{-1};   // this block's "@AL,CS," is off
    std::atomic<int> StopAtBlock{-1};        // from this block on nothing is answered
    std::atomic<int> Blocks{0};
    std::atomic<int> Erases{0};
    // The "@AL,CS," line (and a WBT201's "@AL,05,03") in the same write as
    // the block's last bytes.
    bool TailWithBlock = true;
    QList<int> Requested;   // block addresses, read once the exchange is over

private:
    // Drops the handler when the simulator goes, before the line does.
    std::function<void()> m_detach;
    void line(testkit::PtyInstrument &self, const QByteArray &text);

    QByteArray m_memory;
    int m_logStart, m_logEnd;
    bool m_wbt201;
    int m_total = 0;
    int m_sent = 0;
};
