#include "wintecsim.h"

#include "mainprogram/instruments/wintec/wintecmemory.h"
#include "ptyinstrument.h"

namespace wintecsim {

uint32_t Packed(int y, int m, int d, int hh, int mm, int ss)
{
    return uint32_t(y - 2000) << 26 | uint32_t(m) << 22 | uint32_t(d) << 17 | uint32_t(hh) << 12 | uint32_t(mm) << 6
        | uint32_t(ss);
}

QByteArray Record(uint16_t flags, uint32_t packed, double lat, double lon, int alt)
{
    QByteArray b;
    auto put = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    put(flags, 2);
    put(packed, 4);
    put(uint32_t(int32_t(qRound64(lat * 1e7))), 4);
    put(uint32_t(int32_t(qRound64(lon * 1e7))), 4);
    put(uint32_t(uint16_t(int16_t(alt))), 2);
    return b;
}

} // namespace wintecsim

WintecSim::WintecSim(testkit::PtyInstrument &line, QByteArray memory, int logStart, int logEnd, bool wbt201)
    : m_memory(std::move(memory))
    , m_logStart(logStart)
    , m_logEnd(logEnd)
    , m_wbt201(wbt201)
{
    WintecLogPlan plan{logStart, logEnd, 0, int(m_memory.size())};
    m_total = plan.Total();
    m_detach = [&line] { line.onLine(nullptr); };
    line.onLine([this](testkit::PtyInstrument &self, const QByteArray &text) { this->line(self, text); });
}

void WintecSim::line(testkit::PtyInstrument &self, const QByteArray &text)
{
    if (Silent)
        return;
    const int memEnd = int(m_memory.size());
    auto reply = [&self](const QByteArray &l) { self.send(l + "\r\n", 2); };
    if (text == "@AL") {
        reply("LoginOK");
    } else if (text == "@AL,07,01") {
        reply(m_wbt201 ? "@AL,07,01,WBT201" : "@AL,07,01,WBT202");
    } else if (text == "@AL,07,02") {
        reply("@AL,07,02,G-Rays");
    } else if (text == "@AL,05,01") {
        reply("@AL,05,01," + QByteArray::number(m_logStart));
    } else if (text == "@AL,05,02") {
        reply("@AL,05,02," + QByteArray::number(m_logEnd));
    } else if (text == "@AL,05,09") {
        reply("@AL,05,09,0");
    } else if (text == "@AL,05,10") {
        reply("@AL,05,10," + QByteArray::number(memEnd));
    } else if (text.startsWith("@AL,05,03,")) {
        const int block = Blocks;
        if (StopAtBlock >= 0 && block >= StopAtBlock)
            return;
        ++Blocks;
        const int address = text.mid(10).toInt();
        Requested << address;
        const int size = qMin(WintecBlockSize, m_total - m_sent);
        QByteArray data;
        for (int i = 0; i < size; ++i)
            data.append(m_memory[(address + i) % memEnd]);
        m_sent += size;
        QByteArray cs = WintecBlockChecksum(data).toLatin1();
        if (block == BadChecksumBlock)
            cs = cs == "00" ? "01" : "00";
        QByteArray tail = "@AL,CS," + cs + "\r\n";
        if (m_wbt201)
            tail += "@AL,05,03\r\n";
        if (TailWithBlock) {
            self.send(data.left(size - 100), 2);
            self.send(data.mid(size - 100) + tail, 8);
        } else {
            self.send(data, 2);
            self.send(tail, 30);
        }
    } else if (text == "@AL,05,06") {
        ++Erases;
        reply("@AL,05,06");
    } else if (text.startsWith("@AL,06,")) {
        reply(text);
    }
}
