/*
 * Simulates a Garmin GPS for tests, over serial frames and over 12-byte-header USB packets. On
 * serial, receive() takes frames apart and ACKs or NAKs them. answer() keeps the host's uploads
 * and otherwise asks answerTo() for the packets to send back. Those packets wait in m_queue, and
 * sendCurrent() sends the first one until an ACK removes it; a NAK sends it again. On USB,
 * usbAnswer() wraps the same packets, and AttachUsb() or ServeUsbLine() deliver them. The public
 * switches change what sendCurrent(), receive() and usbAnswer() let through, and sendOut() puts
 * the result on the instrument line.
 */
#include "garminsim.h"

#include "fakeusb.h"
#include "instrumentline.h"

#include <QCryptographicHash>

#include <cmath>
#include <cstring>

namespace {

// Link and application ids of the published tables.
enum : int {
    Dle = 0x10, Etx = 0x03, Ack = 6, Nak = 21, Command = 10, TransferComplete = 12, DateTime = 14,
    Records = 27, RouteHeader = 29, RouteWaypoint = 30, Almanac = 31, TrackPointId = 34, WaypointId = 35,
    TrackHeaderId = 99, ExtProductData = 248, ProtocolArray = 253, ProductRequest = 254, ProductData = 255
};
// answerTo() reads the command code from the first data byte only, while answer() reads a
// transfer-complete code as two bytes.
enum : int { CmdAbort = 0, CmdAlmanac = 1, CmdRoutes = 4, CmdTime = 5, CmdTrackLog = 6, CmdWaypoints = 7 };
// USB: protocol-layer packets and the application layer's packet type.
enum : int { UsbProtocolLayer = 0, UsbApplication = 20, UsbDataAvailable = 2, UsbStartSession = 5,
             UsbSessionStarted = 6, UsbHeader = 12 };

// Writes the lowest byte first; for example, Le(b, 310, 2) appends 0x36 then 0x01.
void Le(QByteArray &b, quint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// Builds the value from the highest byte down, so the first byte ends up lowest. Bytes past the
// end of b count as zero, so a short record gives a smaller value instead of reading out of range.
quint64 FromLe(const QByteArray &b, int at, int bytes)
{
    quint64 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | quint8(at + i < b.size() ? b[at + i] : 0);
    return v;
}

// Converts degrees to semicircles, where 2^31 is 180 degrees; 90.0 gives 1073741824.
qint32 Semi(double deg)
{
    return qint32(std::llround(deg * 2147483648.0 / 180.0));
}

// Copies the float's IEEE bits unchanged and writes them low byte first.
void Float(QByteArray &b, float v)
{
    quint32 raw = 0;
    std::memcpy(&raw, &v, 4);
    Le(b, raw, 4);
}

// Builds a 12-byte header of three 4-byte little-endian fields (type, id, data size) followed by
// the data; UsbHeader matches this length.
QByteArray UsbPacket(int type, int id, const QByteArray &data)
{
    QByteArray b;
    Le(b, quint64(type), 4);
    Le(b, quint64(id), 4);
    Le(b, quint64(data.size()), 4);
    return b + data;
}

} // namespace

// Puts the fields at fixed offsets: latitude at 24, longitude at 28, altitude at 32 and the ident
// at 48. holdings() and WaypointHolding() read the record at these same offsets.
QByteArray GarminSim::D108(const QString &ident, double latDeg, double lonDeg, float alt)
{
    QByteArray d;
    d.append(char(0)).append(char(0xFF)).append(char(0)).append(char(0x60));   // class, colour, display, attr
    Le(d, 18, 2);                                                              // symbol: waypoint dot
    d.append(QByteArray(6, '\0')).append(QByteArray(12, char(0xFF)));          // subclass
    Le(d, quint32(Semi(latDeg)), 4);
    Le(d, quint32(Semi(lonDeg)), 4);
    Float(d, alt);
    Float(d, 1.0e25f);   // depth
    Float(d, 1.0e25f);   // proximity distance
    d.append("  ").append("  ");   // state, country
    d.append(ident.toLatin1()).append('\0');
    d.append(QByteArray(5, '\0'));   // comment, facility, city, address, cross road
    return d;
}

// Builds DLE, id, size, data, checksum, DLE, ETX. Every DLE in the body is doubled, and the size
// is kept only as one byte.
QByteArray GarminSim::frame(int id, const QByteArray &data)
{
    QByteArray body;
    body.append(char(id)).append(char(data.size())).append(data);
    int sum = 0;
    for (char c : body)
        sum += quint8(c);
    // Chooses the checksum so that all body bytes sum to 0 mod 256. For id 10, size 2 and data 06
    // 00, the sum is 18 and the checksum is 238. The outer % 256 turns a sum of 0 into 0 rather
    // than 256.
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

// The device's packets for a request of the host; an upload is kept.
QList<GarminSim::Packet> GarminSim::answer(int id, const QByteArray &data, bool usb)
{
    // A records packet starts an upload: it keeps the announced count, empties the waypoint buffer
    // and restarts the track under way with this packet. No packets come back, so the host only
    // gets its ACK from receive().
    if (id == Records) {
        AnnouncedUpload = int(FromLe(data, 0, 2));
        m_upload.clear();
        TrackUnderWay = {QByteArray(1, char(id)) + data};
        return {};
    }
    if (id == TrackHeaderId || id == TrackPointId) {
        TrackUnderWay.append(QByteArray(1, char(id)) + data);
        return {};
    }
    // This check has to come before the general transfer-complete branch below. Otherwise a track
    // log's completion would commit the waypoint buffer instead of the track.
    if (id == TransferComplete && FromLe(data, 0, 2) == CmdTrackLog) {
        ++CompletesReceived;
        TransferCompleteData.append(data);
        TrackUpload = TrackUnderWay + QList<QByteArray>{QByteArray(1, char(id)) + data};
        TrackUnderWay.clear();
        return {};
    }
    if (id == WaypointId) {
        m_upload.append(data);
        return {};
    }
    if (id == TransferComplete) {
        ++CompletesReceived;
        TransferCompleteData.append(data);
        Waypoints += m_upload;
        m_upload.clear();
        return {};
    }
    // Anything that is not part of an upload is a request.
    return answerTo(id, data, usb);
}

// Const so that holdings() can run it for the track log without changing the transfer state.
QList<GarminSim::Packet> GarminSim::answerTo(int id, const QByteArray &data, bool usb) const
{
    QList<Packet> out;
    auto records = [&out](int n) {
        QByteArray count;
        Le(count, quint64(n), 2);
        out.append({Records, count});
    };
    auto complete = [&out](int command) {
        QByteArray d;
        Le(d, quint64(command), 2);
        out.append({TransferComplete, d});
    };
    // The product data is the product id, then 310 as two bytes, then the description ending in
    // NUL.
    if (id == ProductRequest) {
        QByteArray pd;
        Le(pd, ProductId, 2);
        Le(pd, 310, 2);
        pd.append(Description.toLatin1()).append('\0');
        out.append({ProductData, pd});
        if (usb)   // the extended product data comes over USB only
            out.append({ExtProductData, QByteArray("PROPERTY\0", 9)});
        QByteArray pa;
        // Each entry is a tag letter and a 2-byte number, so the array is 16 × 3 = 48 bytes.
        std::pair<char, int> tags[] = {{'P', 0},   {'L', 1},   {'A', 10},  {'T', 1},   {'A', 100},
                                       {'D', 108}, {'A', 200}, {'D', 201}, {'D', 108}, {'A', 301},
                                       {'D', 310}, {'D', 301}, {'A', 500}, {'D', 501}, {'A', 600},
                                       {'D', 600}};
        // Entries 9 to 11 are the A301, D310 and D301 entries.
        if (PlainTracks) {
            tags[9] = {'A', 300};
            tags[10] = {'D', 300};
            tags[11] = {'A', 400};   // a protocol of no interest, so the array keeps its length
        }
        for (const auto &[t, n] : tags) {
            pa.append(t);
            Le(pa, quint64(n), 2);
        }
        out.append({ProtocolArray, pa});
        return out;
    }
    if (id != Command || data.isEmpty())
        return out;
    switch (quint8(data[0])) {
    case CmdTrackLog: {
        // The count covers the header as well as the points: four points announce 5.
        records(int(Track.size()) + 1);
        QByteArray header(2, '\0');
        header[0] = 1;            // display
        header[1] = char(0xFF);   // colour
        header.append(TrackName.toLatin1()).append('\0');
        out.append({TrackHeaderId, header});
        for (const Point &p : Track) {
            QByteArray d;
            // A latitude above 90 is sent as 0x7FFFFFFF, meaning no position. Each point is
            // latitude, longitude, time, altitude, depth and the new-track flag, 21 bytes in all.
            Le(d, quint32(p.LatDeg > 90 ? 0x7FFFFFFF : Semi(p.LatDeg)), 4);
            Le(d, quint32(Semi(p.LonDeg)), 4);
            Le(d, p.Time, 4);
            Float(d, p.Alt);
            Float(d, 1.0e25f);   // depth
            d.append(char(p.NewTrack ? 1 : 0));
            out.append({TrackPointId, d});
        }
        complete(CmdTrackLog);
        break;
    }
    case CmdWaypoints:
        records(int(Waypoints.size()));
        for (const QByteArray &w : std::as_const(Waypoints))
            out.append({WaypointId, w});
        complete(CmdWaypoints);
        break;
    case CmdRoutes: {
        // The count of 3 covers the route header and its two waypoints. The header is the route
        // number followed by a 20-character name.
        records(3);
        QByteArray header(1, char(1));
        header.append(QByteArray("TO THE LANDING      ", 20));
        out.append({RouteHeader, header});
        out.append({RouteWaypoint, D108(QStringLiteral("START"), 47.5, 11.5, 1700)});
        out.append({RouteWaypoint, D108(QStringLiteral("LANDE"), 47.6, 11.6, 700)});
        complete(CmdRoutes);
        break;
    }
    case CmdAlmanac:
        records(2);
        for (int sat = 1; sat <= 2; ++sat) {
            QByteArray d;
            Le(d, 1100, 2);
            for (int i = 0; i < 10; ++i)
                Float(d, float(i) + 0.5f * float(sat));
            d.append(char(sat));   // health
            out.append({Almanac, d});
        }
        complete(CmdAlmanac);
        break;
    // The date and time is a single packet with no records count and no transfer complete.
    case CmdTime: {
        QByteArray d;
        d.append(char(7)).append(char(26));   // month, day
        Le(d, 2011, 2);
        Le(d, 9, 2);                          // hour
        d.append(char(15)).append(char(30));  // minute, second
        out.append({DateTime, d});
        break;
    }
    default: break;
    }
    return out;
}

// Each waypoint's key comes from the ident starting at offset 48 and ending at its NUL. The track
// log is built from the same packets a track-log command would bring, each with its id in front,
// so it follows Track and TrackName.
QMap<QByteArray, QByteArray> GarminSim::holdings() const
{
    QMap<QByteArray, QByteArray> h;
    // An ident held twice is there twice.
    for (const QByteArray &w : Waypoints) {
        const QByteArray ident = w.mid(48, w.indexOf('\0', 48) - 48);
        QByteArray &held = h["waypoint " + ident];
        if (!held.isEmpty())
            held += "; ";
        held += WaypointHolding(w);
    }
    QList<QByteArray> log;
    for (const Packet &p : answerTo(Command, QByteArray(1, char(CmdTrackLog)) + '\0', false))
        log << QByteArray(1, char(p.Id)) + p.Data;
    h.insert("track log", TrackHolding(log));
    h.insert("track upload", TrackUpload.isEmpty() ? QByteArray("none") : TrackHolding(TrackUpload));
    return h;
}

// Reads latitude and longitude as signed semicircles and converts the altitude's raw bits back to
// a float.
QByteArray GarminSim::WaypointHolding(const QByteArray &d108)
{
    float alt = 0;
    const quint32 raw = quint32(FromLe(d108, 32, 4));
    std::memcpy(&alt, &raw, 4);
    return QByteArray::number(qint32(FromLe(d108, 24, 4))) + ' ' + QByteArray::number(qint32(FromLe(d108, 28, 4)))
           + ' ' + QByteArray::number(alt);
}

// Gives the packet count and the first 12 hex digits of an MD5 over the packets joined by '\n'.
// Equal packet lists therefore give equal values.
QByteArray GarminSim::TrackHolding(const QList<QByteArray> &packets)
{
    return QByteArray::number(packets.size()) + " packets "
           + QCryptographicHash::hash(packets.join('\n'), QCryptographicHash::Md5).toHex().left(12);
}

// The first frame of the queue; sent again after a NAK, it is the same
// answer.
GarminSim::Out GarminSim::sendCurrent()
{
    // With nothing queued, the device stops waiting, and later ACKs only come back here to no
    // effect.
    if (m_queue.isEmpty()) {
        m_waiting = false;
        return {};
    }
    // m_waiting is set even when the frame is held back, so a NAK still asks for it again. A frame
    // at or after StopAfter is never sent, and a lost frame is skipped only once because of
    // m_lost.
    m_waiting = true;
    if (StopAfter >= 0 && m_sentInTransfer >= StopAfter)
        return {};
    if (m_sentInTransfer == LoseFrame && !m_lost) {
        m_lost = true;
        return {};
    }
    QByteArray f = frame(m_queue.first().Id, m_queue.first().Data);
    const QByteArray name = m_queueFor + " #" + QByteArray::number(m_sentInTransfer);
    // CorruptNext is cleared at once, so the copy sent after the host's NAK is intact. The spoiled
    // copy has no name and is not marked as an answer.
    if (CorruptNext) {
        CorruptNext = false;
        // A data or checksum byte outside any DLE pair, changed into another such byte.
        for (qsizetype at = 3; at < f.size() - 2; ++at) {
            if (quint8(f[at]) == Dle || quint8(f[at - 1]) == Dle)
                continue;
            const quint8 flipped = quint8(f[at]) ^ 0x01;
            f[at] = char(flipped == Dle ? quint8(f[at]) ^ 0x02 : flipped);
            break;
        }
        return {{}, f};
    }
    return {name, f};
}

// Joins the frames and drops their names.
QByteArray GarminSim::Receive(const QByteArray &hostBytes)
{
    QByteArray bytes;
    for (const Out &o : receive(hostBytes))
        bytes += o.Bytes;
    return bytes;
}

QList<GarminSim::Out> GarminSim::receive(const QByteArray &hostBytes)
{
    // m_in keeps an unfinished frame until the next call. Bytes before the first DLE are thrown
    // away.
    m_in.append(hostBytes);
    QList<Out> out;
    // Host frames: DLE id size data checksum DLE ETX, doubled DLEs inside.
    for (;;) {
        const qsizetype start = m_in.indexOf(char(Dle));
        if (start < 0) {
            m_in.clear();
            break;
        }
        m_in.remove(0, start);
        QByteArray body;
        qsizetype i = 1;
        bool complete = false;
        // Undoes the escaping: DLE DLE becomes one DLE, and DLE ETX ends the frame. A frame
        // without its end stays in m_in.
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
        // The frame has already been consumed, so a silent device or a frame too short to have id,
        // size and checksum is simply dropped.
        if (Silent || body.size() < 3)
            continue;
        const int id = quint8(body[0]);
        int sum = 0;
        for (char c : body)
            sum += quint8(c);
        // A frame is good when its bytes sum to 0 mod 256 and its size byte equals the body length
        // minus 3.
        const bool good = sum % 256 == 0 && quint8(body[1]) == body.size() - 3;
        // Only an ACK that arrives while the device is waiting removes the first packet and counts
        // it. Any ACK then leads to the next frame.
        if (id == Ack && good) {
            if (m_waiting && !m_queue.isEmpty()) {
                m_queue.removeFirst();
                ++m_sentInTransfer;
            }
            out << sendCurrent();
            continue;
        }
        if (id == Nak && good) {
            ++NaksReceived;
            if (m_waiting)
                out << sendCurrent();
            continue;
        }
        ++HostFrames;
        const QByteArray data = body.mid(2, quint8(body[1]));
        // NakHostFrames counts down only on good frames and only when NakForever is not set.
        if (!good || NakForever || NakHostFrames > 0) {
            if (good && !NakForever)
                --NakHostFrames;
            out << Out{{}, frame(Nak, QByteArray(1, char(id)) + '\0')};
            continue;
        }
        // The ACK answers the frame it acknowledges: that frame sent again
        // gets the same answer.
        if (!NoAck)
            out << Out{"ACK of " + body.toHex(), frame(Ack, QByteArray(1, char(id)) + '\0')};
        // The abort is ACKed first; then the queue is dropped and the device stops waiting.
        if (id == Command && !data.isEmpty() && quint8(data[0]) == CmdAbort) {
            ++AbortsReceived;
            m_queue.clear();
            m_waiting = false;
            continue;
        }
        // A new request replaces any queue still pending and starts its frame count again.
        // m_queueFor leaves out the checksum byte.
        const QList<Packet> packets = answer(id, data, false);
        if (packets.isEmpty())
            continue;
        m_queue = packets;
        m_queueFor = "answer to " + body.left(body.size() - 1).toHex();
        m_sentInTransfer = 0;
        m_lost = false;
        out << sendCurrent();
    }
    return out;
}

// Reads the type from one byte, the id from two bytes and the data size from four bytes at offset
// 8. A start-session packet is answered with session set and a 4-byte unit id. Only application
// packets are answered otherwise.
QList<GarminSim::Out> GarminSim::usbAnswer(const QByteArray &bytes, bool &session)
{
    session = false;
    if (bytes.size() < UsbHeader || Silent)
        return {};
    const int type = int(FromLe(bytes, 0, 1));
    const int id = int(FromLe(bytes, 4, 2));
    const QByteArray data = bytes.mid(UsbHeader, qsizetype(FromLe(bytes, 8, 4)));
    if (type == UsbProtocolLayer && id == UsbStartSession) {
        QByteArray unitId;
        Le(unitId, 3456789012u, 4);
        session = true;
        return {{"session", UsbPacket(UsbProtocolLayer, UsbSessionStarted, unitId)}};
    }
    if (type != UsbApplication)
        return {};
    QList<Packet> packets = answer(id, data, true);
    if (StopAfter >= 0)
        packets = packets.mid(0, StopAfter);
    QList<Out> out;
    const QByteArray request = "answer to " + bytes.toHex();
    for (int i = 0; i < packets.size(); ++i) {
        // The extra protocol-layer packet has no name and goes in before packet i.
        if (i == UsbProtocolPacketAt)   // a session-started packet once more
            out.append({{}, UsbPacket(UsbProtocolLayer, UsbSessionStarted, QByteArray(4, '\0'))});
        out.append({request + " #" + QByteArray::number(i), UsbPacket(UsbApplication, packets[i].Id, packets[i].Data)});
    }
    return out;
}

void GarminSim::AttachUsb(fakeusb::Device &device)
{
    device.onBulkIn = [this](fakeusb::Device &self) {
        // Because of short-circuiting, m_usbRead only counts while UnplugAfter is set. With
        // UnplugAfter 2, the third bulk read pulls the cable.
        if (UnplugAfter >= 0 && m_usbRead++ >= UnplugAfter)
            self.Unplugged = true;
    };
    device.onBulkOut = [this](fakeusb::Device &self, const QByteArray &bytes) {
        bool session = false;
        const QList<Out> packets = usbAnswer(bytes, session);
        if (packets.isEmpty())
            return;
        // The session-started packet goes on the interrupt pipe. Any other answer is announced
        // there, and its packets then go on the bulk pipe.
        if (session) {
            self.queueInterrupt(packets.first().Bytes);
            return;
        }
        self.queueInterrupt(UsbPacket(UsbProtocolLayer, UsbDataAvailable, {}));
        for (const Out &p : packets)
            self.queueBulk(p.Bytes);
    };
}

void GarminSim::ServeUsbLine(testkit::InstrumentLine &line)
{
    m_line = &line;
    line.setBytesHandler([this](const QByteArray &bytes) {
        m_usbIn.append(bytes);
        QList<Out> out;
        // Cuts off whole packets by the size in their header and keeps a partial one for the next
        // chunk. The session flag is not needed here, because the line carries every packet the
        // same way.
        while (m_usbIn.size() >= UsbHeader) {
            const qsizetype length = UsbHeader + qsizetype(FromLe(m_usbIn, 8, 4));
            if (m_usbIn.size() < length)
                break;
            bool session = false;
            out += usbAnswer(m_usbIn.left(length), session);
            m_usbIn.remove(0, length);
        }
        if (AfterReceive)
            AfterReceive();
        sendOut(out);
    });
}

void GarminSim::ServeLine(testkit::InstrumentLine &line)
{
    m_line = &line;
    line.setBytesHandler([this](const QByteArray &bytes) {
        const QList<Out> out = receive(bytes);
        if (AfterReceive)
            AfterReceive();
        sendOut(out);
    });
}

// Empty bytes, such as a frame held back by sendCurrent(), are skipped. Unnamed bytes go through
// send(), and named ones are marked through sendAnswer().
void GarminSim::sendOut(const QList<Out> &out)
{
    for (const Out &o : out) {
        if (o.Bytes.isEmpty())
            continue;
        if (o.Name.isEmpty())
            m_line->send(o.Bytes, ReplyDelayMs);
        else
            m_line->sendAnswer(o.Name, o.Bytes, ReplyDelayMs);
    }
}

GarminSim::~GarminSim()
{
    // Removes the handler, whose lambdas capture this, so the line keeps no handler that calls
    // into a destroyed simulator.
    if (m_line)
        m_line->setBytesHandler(nullptr);
}
