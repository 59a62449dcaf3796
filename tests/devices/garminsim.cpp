#include "garminsim.h"

#include <cmath>
#include <cstring>

namespace {

enum : int {
    Dle = 0x10, Etx = 0x03, Ack = 6, Nak = 21, Command = 10, TransferComplete = 12, Records = 27,
    TrackPointId = 34, TrackHeaderId = 99, ProtocolArray = 253, ProductRequest = 254, ProductData = 255,
    CmdTrackLog = 6
};

void Le(QByteArray &b, quint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

qint32 Semi(double deg)
{
    return qint32(std::llround(deg * 2147483648.0 / 180.0));
}

} // namespace

QByteArray GarminSim::frame(int id, const QByteArray &data)
{
    QByteArray body;
    body.append(char(id)).append(char(data.size())).append(data);
    int sum = 0;
    for (char c : body)
        sum += quint8(c);
    body.append(char((256 - sum % 256) % 256));
    QByteArray out(1, char(Dle));
    for (char c : body) {
        out.append(c);
        if (quint8(c) == Dle)
            out.append(char(Dle));
    }
    out.append(char(Dle)).append(char(Etx));
    return out;
}

QByteArray GarminSim::sendCurrent()
{
    if (m_queue.isEmpty()) {
        m_waiting = false;
        return {};
    }
    m_waiting = true;
    QByteArray f = m_queue.first();
    if (CorruptNext) {
        CorruptNext = false;
        f[3] = char(f[3] ^ 0x01);   // first data byte (no stuffing before it in the frames sent)
    }
    return f;
}

QByteArray GarminSim::Receive(const QByteArray &hostBytes)
{
    m_in.append(hostBytes);
    QByteArray out;
    // Host frames: DLE id size data checksum DLE ETX, doubled DLEs inside.
    for (;;) {
        if (m_in.size() < 2)
            break;
        QByteArray body;
        int i = 1;
        bool complete = false;
        while (i < m_in.size()) {
            const quint8 b = quint8(m_in[i]);
            if (b == Dle) {
                if (i + 1 >= m_in.size())
                    break;
                if (quint8(m_in[i + 1]) == Etx) {
                    complete = true;
                    i += 2;
                    break;
                }
                ++i;   // the doubled DLE
            }
            body.append(char(b));
            ++i;
        }
        if (!complete)
            break;
        m_in.remove(0, i);
        if (body.size() < 3)
            continue;
        const int id = quint8(body[0]);
        if (id == Ack) {
            if (m_waiting && !m_queue.isEmpty())
                m_queue.removeFirst();
            out += sendCurrent();
            continue;
        }
        if (id == Nak) {
            ++NaksReceived;
            out += sendCurrent();
            continue;
        }
        out += frame(Ack, QByteArray(1, char(id)) + '\0');
        if (id == ProductRequest) {
            QByteArray pd;
            Le(pd, ProductId, 2);
            Le(pd, 310, 2);
            pd.append(Description.toLatin1()).append('\0');
            queue(ProductData, pd);
            QByteArray pa;
            const std::pair<char, int> tags[] = {{'P', 0}, {'L', 1}, {'A', 10}, {'A', 100}, {'D', 108},
                                                 {'A', 301}, {'D', 310}, {'D', 301}};
            for (const auto &[t, n] : tags) {
                pa.append(t);
                Le(pa, quint64(n), 2);
            }
            queue(ProtocolArray, pa);
        } else if (id == Command && quint8(body[2]) == CmdTrackLog) {
            QByteArray count;
            Le(count, quint64(Track.size() + 1), 2);
            queue(Records, count);
            QByteArray header(2, '\0');
            header[0] = 1;   // display
            header[1] = char(0xFF);   // colour
            header.append(TrackName.toLatin1()).append('\0');
            queue(TrackHeaderId, header);
            for (const Point &p : Track) {
                QByteArray d;
                Le(d, quint32(p.LatDeg > 90 ? 0x7FFFFFFF : Semi(p.LatDeg)), 4);
                Le(d, quint32(Semi(p.LonDeg)), 4);
                Le(d, p.Time, 4);
                quint32 alt = 0;
                std::memcpy(&alt, &p.Alt, 4);
                Le(d, alt, 4);
                float depth = 1.0e25f;
                quint32 dep = 0;
                std::memcpy(&dep, &depth, 4);
                Le(d, dep, 4);
                d.append(char(p.NewTrack ? 1 : 0));
                queue(TrackPointId, d);
            }
            QByteArray done;
            Le(done, CmdTrackLog, 2);
            queue(TransferComplete, done);
        }
        if (!m_waiting)
            out += sendCurrent();
    }
    return out;
}
