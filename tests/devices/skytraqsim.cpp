#include "skytraqsim.h"

#include "instrumentline.h"

SkytraqSim::SkytraqSim(testkit::InstrumentLine &line)
    : m_line(line)
{
    line.setBytesHandler([this](const QByteArray &bytes) { arrived(bytes); });
}

SkytraqSim::~SkytraqSim()
{
    // Drops the handler before the simulator goes.
    m_line.setBytesHandler(nullptr);
}

QByteArray SkytraqSim::frame(const QByteArray &payload, bool goodChecksum)
{
    quint8 cs = 0;
    for (char c : payload)
        cs ^= quint8(c);
    if (!goodChecksum)
        cs ^= 0x5A;
    QByteArray f("\xA0\xA1", 2);
    f.append(char(payload.size() / 256)).append(char(payload.size() % 256));
    return f + payload + char(cs) + "\r\n";
}

QByteArray SkytraqSim::logStatusReply(quint32 address, int left, int total, quint32 minTime, bool logging)
{
    QByteArray p(34, '\0');
    p[0] = char(0x94);
    for (int i = 0; i < 4; ++i) {
        p[1 + i] = char(address >> (8 * i));
        p[13 + i] = char(minTime >> (8 * i));
    }
    p[5] = char(left);
    p[6] = char(left >> 8);
    p[7] = char(total);
    p[8] = char(total >> 8);
    p[33] = logging ? 1 : 0;
    return p;
}

void SkytraqSim::arrived(const QByteArray &bytes)
{
    LineBaud = m_line.baudRate();
    if (Baud != 0 && LineBaud != Baud)
        return;   // noise at the wrong rate
    m_in += bytes;
    for (;;) {
        const int start = m_in.indexOf("\xA0\xA1");
        if (start < 0 || m_in.size() < start + 4)
            return;
        m_in.remove(0, start);
        const int length = quint8(m_in[2]) * 256 + quint8(m_in[3]);
        if (m_in.size() < length + 7)
            return;
        const QByteArray payload = m_in.mid(4, length);
        m_in.remove(0, length + 7);
        Commands.push_back(payload);
        answer(payload);
    }
}

void SkytraqSim::answer(const QByteArray &payload)
{
    if (Silent || payload.isEmpty())
        return;
    const quint8 id = quint8(payload[0]);
    const bool switchTo115200 = id == 0x05 && payload.size() == 4 && quint8(payload[2]) == 0x05;
    const bool known = QByteArray("\x02\x05\x09\x17\x18\x19\x1D\x76\x77", 9).contains(char(id));
    QByteArray out;
    if (NmeaChatter)
        out += "$GPGGA,051937.000,4732.8650,N,00940.7700,E,1,08,1.0,435.4,M,48.0,M,,*6B\r\n";
    out += frame(QByteArray(1, char(known ? 0x83 : 0x84)) + char(id));
    QByteArray reply;
    switch (id) {
    case 0x02: // kernel 1.4.20, firmware 1.8.27, revision 2012-3-17
        reply = QByteArray::fromHex("80 01 00 01 04 14 00 01 08 1B 00 0C 03 11");
        break;
    case 0x17:
        reply = logStatusReply(WriteAddress, SectorsLeft, TotalSectors, MinLogTime, Logging);
        break;
    case 0x77:
        reply = QByteArray("\xD0", 1) + char(Id.size()) + Id;
        break;
    case 0x76:
        reply = QByteArray("\xF0", 1) + "MH";
        break;
    default:
        break;
    }
    if (!reply.isEmpty())
        out += frame(reply, !WrongReplyChecksum);
    m_line.send(out, DelayMs);
    if (switchTo115200 && Baud != 0)
        Baud = 115200;   // after the acknowledgement
    if (id == 0x1D && payload.size() == 5) {
        // 1D: the first sector and the number of sectors, big-endian.
        const int first = quint8(payload[1]) * 256 + quint8(payload[2]);
        const int count = quint8(payload[3]) * 256 + quint8(payload[4]);
        quint8 cs = 0;
        for (int s = 0; s < count; ++s) {
            QByteArray sector = Flash.mid(qsizetype(first + s) * 4096, 4096);
            sector.append(QByteArray(4096 - sector.size(), char(0xFF)));
            for (char c : sector)
                cs ^= quint8(c);
            if (s + 1 == ShortSector)
                sector.chop(100);
            if (StopAfterSectors >= 0 && s >= StopAfterSectors)
                return;
            m_line.send(sector, DelayMs + SectorSpacingMs * (s + 1));
            ++SectorsSent;
        }
        QByteArray trailer(20, '\0');
        trailer[13] = char(WrongLogChecksum ? cs ^ 0x01 : cs);
        m_line.send(trailer, DelayMs + SectorSpacingMs * (count + 1));
    }
}
