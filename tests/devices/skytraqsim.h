#pragma once
// A SkyTraq Venus chip on the instrument end of a memory port pair, written
// from the chip's message tables: it acknowledges every well-framed command
// (83 id, or 84 id for a command it does not know) and answers the queries
// (02 -> 80, 17 -> 94, 77 -> D0, 76 -> F0).

#include "mainprogram/devices/memoryport.h"

#include <QByteArray>
#include <vector>

class SkytraqSim {
public:
    explicit SkytraqSim(MemoryPort &instrument);

    // Switches for faults.
    bool Silent = false;             // answers nothing
    bool WrongReplyChecksum = false; // answers (not acknowledgements) carry a bad checksum
    bool NmeaChatter = false;        // an NMEA sentence comes before every acknowledgement
    int DelayMs = 5;
    int ShortSector = 0;             // this sector (from 1) comes 100 bytes short
    bool WrongLogChecksum = false;   // the trailer's checksum byte is off

    // The log flash; a read beyond it gives erased bytes (FF).
    QByteArray Flash;

    // Log status the chip reports.
    quint32 WriteAddress = 0x6000;
    int SectorsLeft = 250;
    int TotalSectors = 255;
    quint32 MinLogTime = 5;
    bool Logging = true;
    QByteArray Id = "NAVIN";

    // Payloads of the commands that came, in order.
    std::vector<QByteArray> Commands;

    static QByteArray frame(const QByteArray &payload, bool goodChecksum = true);
    // The 94 reply (34 bytes, little-endian fields).
    static QByteArray logStatusReply(quint32 address, int left, int total, quint32 minTime, bool logging);

private:
    void arrived(const QByteArray &bytes);
    void answer(const QByteArray &payload);

    MemoryPort &m_port;
    QByteArray m_in;
};
