#include "syridesim.h"

#include "fakehid.h"
#include "mainprogram/instruments/syride/syrideprotocol.h"

namespace syridesim {

namespace {

void Be(QByteArray &out, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

} // namespace

QByteArray Srd(uint8_t major, uint8_t minor, uint32_t start, const QList<Record> &records, bool qne)
{
    QByteArray out;
    out.append(char(major)).append(char(minor));
    Be(out, start, 4);
    Be(out, 0x0102, 2);
    for (int k = 0; k < records.size(); ++k) {
        const Record &r = records[k];
        if (k % 60 == 0) {
            Be(out, uint32_t(r.Lat), 4);
            Be(out, uint32_t(r.Lon), 4);
            Be(out, r.GpsAlt, 2);
            if (qne)
                Be(out, uint16_t(r.PressureAlt), 2);
        } else {
            const Record &p = records[k - 1];
            Be(out, uint16_t(int16_t(p.Lat - r.Lat)), 2);
            Be(out, uint16_t(int16_t(p.Lon - r.Lon)), 2);
            out.append(char(int8_t(p.GpsAlt - r.GpsAlt)));
            if (qne)
                out.append(char(int8_t(p.PressureAlt - r.PressureAlt)));
        }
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

} // namespace syridesim

SyrideSim::SyrideSim(fakehid::Device &device)
{
    device.onReport = [this](fakehid::Device &self, const QByteArray &request) { report(self, request); };
}

void SyrideSim::addFlight(uint32_t start, uint8_t block, const QList<syridesim::Record> &records)
{
    Flight f;
    f.Start = start;
    f.Block = block;
    f.Duration = uint16_t(records.size());
    f.Data = syridesim::Srd(uint8_t(Major), uint8_t(Minor), start, records, QneRecorded(4, Major, Minor));
    Flights << f;
}

void SyrideSim::report(fakehid::Device &self, const QByteArray &request)
{
    if (Silent)
        return;
    QByteArray reply(SyrideReportSize, '\0');
    reply[62] = char(SyrideAckByte);
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            reply[at + i] = char((v >> (8 * i)) & 0xFF);
    };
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
        reply[1] = char(flight < Flights.size() ? SyrideAckByte : 0);
        break;
    case 5:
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
        const int read = MemoryReads++;
        if (RemoveAfterReads >= 0 && read >= RemoveAfterReads) {
            self.Unplugged = true;
            return;
        }
        nak = NakReads.remove(read);
        badSum = !nak && BadChecksumReads.remove(read);
        const uint32_t address = SyrideUInt32(request, 2);
        const int count = quint8(request[6]);
        for (const Flight &f : std::as_const(Flights)) {
            const uint32_t base = FlightAddress(f.Block);
            if (address >= base && address < base + uint32_t(f.Data.size()) + 64) {
                const QByteArray part = f.Data.mid(address - base, count);
                for (int i = 0; i < part.size(); ++i)
                    reply[1 + i] = part[i];
            }
        }
        break;
    }
    case 8:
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
    SyrideSetChecksum(reply);
    if (badSum)
        reply[63] = char(quint8(reply[63]) ^ 0x5A);
    self.input.push_back(reply);
}
