/*
 * Builds Syride flight files and plays the instrument for the tests. Srd writes the stored flight
 * big-endian, in the form ExpandSyrideFlight reads. SyrideSim::reply builds the 64-byte
 * little-endian reports, each with its ACK in byte 62 and its sum in byte 63. Both constructors
 * route each request to reply: the line one cuts a byte stream into reports and sends the answers
 * after a delay, while the HID one answers at once into the fake device's input queue. The fault
 * settings are consulted in reply and in the line handler, and the destructor detaches the
 * handlers, which capture this.
 */
#include "syridesim.h"

#include "fakehid.h"

namespace syridesim {

namespace {

constexpr int ReportSize = 64;
constexpr uint8_t Ack = 23;

void Be(QByteArray &out, uint32_t v, int bytes)
{
    // Most significant byte first: 0x0102 written with 2 bytes becomes 01 02.
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

uint32_t Le32(const QByteArray &b, int at)
{
    uint32_t v = 0;
    // Least significant byte first: 00 C8 10 01 gives 0x0110C800.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(b[at + i]);
    return v;
}

// Byte 63: the sum of bytes 1 .. 62.
void SetSum(QByteArray &report)
{
    uint8_t sum = 0;
    // The uint8_t sum wraps modulo 256, so a total of 0x1234 leaves 0x34.
    for (int i = 1; i <= 62; ++i)
        sum = uint8_t(sum + uint8_t(report[i]));
    report[63] = char(sum);
}

} // namespace

QByteArray Srd(uint8_t major, uint8_t minor, uint32_t start, const QList<Record> &records, bool qne)
{
    QByteArray out;
    out.append(char(major)).append(char(minor));
    Be(out, start, 4);
    // Two fixed bytes complete the 8-byte header; the decoder reports them as HeaderRest.
    Be(out, 0x0102, 2);
    for (int k = 0; k < records.size(); ++k) {
        const Record &r = records[k];
        // Every 60th record, the first included, is stored in full, so the chain of deltas
        // restarts each minute.
        if (k % 60 == 0) {
            Be(out, uint32_t(r.Lat), 4);
            Be(out, uint32_t(r.Lon), 4);
            Be(out, r.GpsAlt, 2);
            if (qne)
                Be(out, uint16_t(r.PressureAlt), 2);
        } else {
            const Record &p = records[k - 1];
            // Previous minus current, narrowed to 16 bits (8 bits for the altitudes); Track's
            // steps fit, but larger jumps would wrap.
            Be(out, uint16_t(int16_t(p.Lat - r.Lat)), 2);
            Be(out, uint16_t(int16_t(p.Lon - r.Lon)), 2);
            out.append(char(int8_t(p.GpsAlt - r.GpsAlt)));
            if (qne)
                out.append(char(int8_t(p.PressureAlt - r.PressureAlt)));
        }
        // These four bytes and the five 0x55 bytes appear in both forms: the 9 bytes per second of
        // FlightSizeOf.
        out.append(char(r.Speed)).append(char(r.Satellites)).append(char(r.Temperature)).append(char(r.Climb));
        out.append(QByteArray(5, '\x55'));
    }
    // The instrument's flight size counts one byte more than the records.
    out.append('\0');
    return out;
}

QList<Record> Track(int seconds)
{
    QList<Record> records;
    for (int k = 0; k < seconds; ++k) {
        Record r;
        // Each second, latitude rises 100 (1e-5 degree) and longitude falls 50; the altitudes gain
        // 1 m every second second, and the speed cycles through 30 .. 34.
        r.Lat = 455000000 + 100 * k;
        r.Lon = 61000000 - 50 * k;
        r.GpsAlt = uint16_t(1000 + k / 2);
        r.PressureAlt = int16_t(990 + k / 2);
        r.Speed = uint8_t(30 + k % 5);
        r.Satellites = 9;
        records << r;
    }
    return records;
}

uint32_t FlightAddressOf(uint8_t block)
{
    // Block 0 lies at 34916 × 512 = 17876992, and the blocks are 2432 × 512 bytes apart.
    return (uint32_t(block) * 2432 + 34916) * 512;
}

uint32_t FlightSizeOf(uint32_t seconds, bool pressure)
{
    // Of each 60 seconds, one record is full and 59 are deltas. Deltas add 5 bytes (6 with
    // pressure) and full records 10 (12) to the 9 common bytes; the final 9 are the header and the
    // trailing byte.
    const uint32_t deltas = 59 * seconds / 60, fulls = seconds / 60;
    return pressure ? 6 * deltas + 9 * seconds + 12 * fulls + 9 : 5 * deltas + 9 * seconds + 10 * fulls + 9;
}

bool RecordsCarryPressure(int kind, uint32_t major, uint32_t minor)
{
    // Firmware 3.16 gives 316; kinds 2 and 0 never carry pressure.
    const uint32_t version = major * 100 + minor;
    return (kind == 4 && version >= 316) || (kind == 3 && version >= 121) || (kind == 1 && version >= 302);
}

int KindOf(uint16_t productId)
{
    // Ids 0x5755 and 0x5756 repeat kinds 1 and 2, and any other id gives 0.
    switch (productId) {
    case 0x5751:
    case 0x5755:
        return 1;
    case 0x5752:
    case 0x5756:
        return 2;
    case 0x5753:
        return 3;
    case 0x5754:
        return 4;
    default:
        return 0;
    }
}

} // namespace syridesim

SyrideSim::SyrideSim(testkit::InstrumentLine &line, int kind)
    : m_kind(kind)
    , m_line(&line)
{
    // Bytes may come in pieces: m_pending keeps a partial report until the rest arrives, and
    // several whole reports in one chunk are answered in order.
    line.setBytesHandler([this](const QByteArray &bytes) {
        m_pending += bytes;
        while (m_pending.size() >= syridesim::ReportSize) {
            const QByteArray request = m_pending.left(syridesim::ReportSize);
            m_pending.remove(0, syridesim::ReportSize);
            bool gone = false;
            const QByteArray answer = reply(request, gone);
            // On removal the cable is pulled, and the reports still pending stay unanswered.
            if (gone) {
                m_line->pullCable();
                return;
            }
            // A silent request is consumed without a reply and is not counted in Replies.
            if (answer.isEmpty())
                continue;
            // The answer is named by the request's command and parameters;
            // its report number (byte 0) is nobody's concern.
            const QByteArray what = request.mid(1, 6).toHex(' ');
            const auto send = [&](int delayMs) {
                // The report number goes out alone, and the rest goes out under the request's
                // label.
                m_line->send(answer.left(1), delayMs);
                m_line->sendAnswer(what, answer.mid(1), delayMs);
            };
            // Only replies actually sent are counted, and the default of -1 never matches.
            if (++Replies == PullAfterReplies) {
                // The reply arrives, then the cable goes.
                send(0);
                m_line->pullCable();
                return;
            }
            // Only a delete (command 8) can have its own delay, and only when DeleteReplyDelayMs
            // is 0 or more.
            const bool lateDelete = quint8(request[1]) == 8 && DeleteReplyDelayMs >= 0;
            send(lateDelete ? DeleteReplyDelayMs : ReplyDelayMs);
        }
    });
}

SyrideSim::SyrideSim(fakehid::Device &device)
    : m_kind(syridesim::KindOf(device.ProductId))
    , m_device(&device)
{
    // The reply is built inside the program's write; on removal the device is marked unplugged and
    // nothing is queued.
    device.onReport = [this](fakehid::Device &self, const QByteArray &request) {
        bool gone = false;
        const QByteArray answer = reply(request, gone);
        if (gone)
            self.Unplugged = true;
        else if (!answer.isEmpty())
            self.input.push_back(answer);
    };
}

SyrideSim::~SyrideSim()
{
    // Both handlers capture this, so clearing them keeps the line or device from calling into a
    // destroyed simulator.
    if (m_line)
        m_line->setBytesHandler(nullptr);
    if (m_device)
        m_device->onReport = nullptr;
}

QMap<QByteArray, QByteArray> SyrideSim::holdings() const
{
    QMap<QByteArray, QByteArray> h{{"serial", QByteArray::number(Serial)},
                                   {"firmware", QByteArray::number(Major) + '.' + QByteArray::number(Minor)}};
    // QMap::insert replaces, so two flights with the same start show as one entry.
    for (const Flight &f : Flights)
        h.insert("flight " + QByteArray::number(f.Start),
                 QByteArray::number(f.Duration) + " s in block " + QByteArray::number(f.Block));
    return h;
}

void SyrideSim::addFlight(uint32_t start, uint8_t block, const QList<syridesim::Record> &records)
{
    Flight f;
    f.Start = start;
    f.Block = block;
    // One record per second, so the record count is the duration, truncated to 16 bits.
    f.Duration = uint16_t(records.size());
    // The pressure choice uses the kind and firmware at the time of adding; changing Major or
    // Minor afterwards does not rewrite stored data.
    f.Data = syridesim::Srd(uint8_t(Major), uint8_t(Minor), start, records,
                            syridesim::RecordsCarryPressure(m_kind, Major, Minor));
    Flights << f;
}

QByteArray SyrideSim::reply(const QByteArray &request, bool &gone)
{
    if (Silent)
        return {};
    // Each reply starts as an ACK full of zeros, and only a NAK clears byte 62.
    QByteArray reply(syridesim::ReportSize, '\0');
    reply[62] = char(syridesim::Ack);
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            reply[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    // Byte 1 is the command, and byte 2 the flight index for select, header and delete.
    const quint8 command = quint8(request[1]);
    const int flight = quint8(request[2]);
    bool nak = false, badSum = false;
    switch (command) {
    case 0:
        put32(1, Serial);
        break;
    case 9:
        put32(1, Major);
        put32(5, Minor);
        break;
    case 3:
        reply[1] = char(Flights.size());
        break;
    case 4:
        // Select puts Ack in byte 1 only for an existing flight, while byte 62 acknowledges either
        // way.
        reply[1] = char(flight < Flights.size() ? syridesim::Ack : 0);
        break;
    case 5:
        // An unknown index leaves the header all zeros; every flight reports Track's starting
        // point as its position.
        if (flight < Flights.size()) {
            const Flight &f = Flights[flight];
            put32(1, f.Start);
            reply[7] = char(f.Block);
            reply[9] = char(f.Duration & 0xFF);
            reply[10] = char(f.Duration >> 8);
            reply[11] = char(0x60);
            reply[12] = char(0x09);   // 2400 m
            put32(13, uint32_t(455000000));
            put32(17, uint32_t(61000000));
        }
        break;
    case 6: {
        // The read index is taken before the removal check, so RemoveAfterReads = 0 removes the
        // device at the first read.
        const int read = MemoryReads++;
        if (RemoveAfterReads >= 0 && read >= RemoveAfterReads) {
            gone = true;
            return {};
        }
        // Removing the index makes each listed read fail only once, and a NAK takes precedence
        // over a wrong checksum.
        nak = NakReads.remove(read);
        badSum = !nak && BadChecksumReads.remove(read);
        const uint32_t address = syridesim::Le32(request, 2);
        const int count = quint8(request[6]);
        for (const Flight &f : std::as_const(Flights)) {
            const uint32_t base = syridesim::FlightAddressOf(f.Block);
            // A flight serves any address up to 64 bytes past its data. Bytes beyond the data,
            // like addresses outside any flight, come back as acknowledged zeros.
            if (address >= base && address < base + uint32_t(f.Data.size()) + 64) {
                const QByteArray part = f.Data.mid(address - base, count);
                for (int i = 0; i < part.size(); ++i)
                    reply[1 + i] = part[i];
            }
        }
        break;
    }
    case 8:
        // Each delete is counted, whether NAKed or not. An index out of range is acknowledged
        // without removal, and a removal moves later flights down one index.
        ++Deletes;
        if (DeleteNaks > 0) {
            --DeleteNaks;
            nak = true;
        } else if (flight < Flights.size()) {
            Flights.removeAt(flight);
        }
        break;
    default:
        nak = true;
    }
    if (nak)
        reply[62] = 0;
    // value() gives 0 for an absent command without inserting it.
    if (BadChecksumCommands.value(command) > 0) {
        --BadChecksumCommands[command];
        badSum = true;
    }
    syridesim::SetSum(reply);
    if (badSum)
        reply[63] = char(quint8(reply[63]) ^ 0x5A);
    return reply;
}

MemoryHidDevice::MemoryHidDevice(const QString &path, quint16 vendorId, quint16 productId, const QString &product,
                                 const QString &serial)
{
    m_entry.Path = path;
    m_entry.VendorId = vendorId;
    m_entry.ProductId = productId;
    m_entry.ProductName = product;
    m_entry.SerialNumber = serial;
    // Each open makes a new program-side port joined to instrument, opening instrument first if
    // needed. m_program follows the latest port, and the QPointer goes null once that port is
    // deleted.
    m_entry.Open = [this]() -> std::unique_ptr<DevicePort> {
        auto end = std::make_unique<MemoryPort>();
        MemoryPort::join(*end, instrument);
        if (!instrument.isOpen())
            instrument.open();
        m_program = end.get();
        ++opens;
        return end;
    };
    plugIn();
}

MemoryHidDevice::~MemoryHidDevice()
{
    // Removing the entry keeps the catalogue from holding an Open lambda that captures a destroyed
    // this.
    unplug();
}

void MemoryHidDevice::unplug()
{
    // Every entry with this path is removed, including duplicates.
    hidCatalogState().Registered.removeIf([this](const HidDeviceEntry &e) { return e.Path == m_entry.Path; });
}

void MemoryHidDevice::plugIn()
{
    // Unplugging first keeps plugIn from listing the device twice.
    unplug();
    hidCatalogState().Registered << m_entry;
}
