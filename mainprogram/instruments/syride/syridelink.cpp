/*
 * Carries out the Syride commands on a DevicePort. Each command goes through exchange, which
 * clears stale input, sends one 64-byte request, waits for one 64-byte reply and logs both.
 * readFlightList chains the serial, firmware, count and per-flight select and header requests;
 * download fetches memory in blocks with retries; deleteFlight repeats the delete command. The
 * port is held by reference and must outlive the link. Each command reports through a
 * SyrideFailure it fills, which a caller must check before using any other result.
 */
#include "mainprogram/instruments/syride/syridelink.h"

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/deviceport.h"

SyrideLink::SyrideLink(DevicePort &port, Log log)
    : m_port(port)
    , m_log(std::move(log))
    , m_conversation(std::make_unique<DeviceConversation>(port))
{
}

SyrideLink::~SyrideLink() = default;

QByteArray SyrideLink::exchange(const QByteArray &request, bool ackLine, SyrideFailure &failure)
{
    failure = SyrideFailure::None;
    // Purging first keeps a late reply to an earlier request from being read as the reply to this
    // one.
    m_port.purge();
    if (!m_conversation->send(request)) {
        const QString error = m_port.errorText();
        m_log(QStringLiteral("WRITE ERROR: %1 (%2)").arg(error).arg(1, 0, 16));
        failure = SyrideFailure::WriteFailed;
        return {};
    }
    m_log(SyrideWriteLogLine(request));
    const QByteArray reply = m_conversation->readUpTo(SyrideReportSize, SyrideReadMs);
    // Only a short read counts as failure here; the reply's ack byte and checksum are left to the
    // callers.
    if (reply.size() < SyrideReportSize) {
        m_log(QStringLiteral("READ ERROR: %1").arg(m_port.isOpen() ? QStringLiteral("no reply") : m_port.errorText()));
        failure = SyrideFailure::NoReply;
        return {};
    }
    m_log(SyrideReadLogLine(reply));
    if (ackLine)
        m_log(SyrideAckLogLine(reply));
    return reply;
}

SyrideListing SyrideLink::readFlightList(int kind)
{
    SyrideListing list;
    // On any failure the listing comes back as far as it got, e.g. with Serial set but no flights,
    // so Failure must be checked first.
    QByteArray r = exchange(SyrideRequest(SyrideCommand::Serial), true, list.Failure);
    if (list.Failure != SyrideFailure::None)
        return list;
    // Little-endian bytes 1-4: bytes 39 30 00 00 give 12345, which is logged as hex 39300000 in
    // wire order.
    list.Serial = SyrideUInt32(r, 1);
    m_log(QStringLiteral("Serial_number: (hex") + QString::fromLatin1(r.mid(1, 4).toHex().toUpper()) + QStringLiteral(") ")
          + QString::number(list.Serial));

    r = exchange(SyrideRequest(SyrideCommand::Firmware), true, list.Failure);
    if (list.Failure != SyrideFailure::None)
        return list;
    list.Major = SyrideUInt32(r, 1);
    list.Minor = SyrideUInt32(r, 5);
    m_log(QStringLiteral("Firmware Version: %1.%2").arg(list.Major).arg(list.Minor));
    list.Qne = QneRecorded(kind, list.Major, list.Minor);

    r = exchange(SyrideRequest(SyrideCommand::FlightCount), true, list.Failure);
    if (list.Failure != SyrideFailure::None)
        return list;
    // The count is a single byte, so at most 255 flights are walked.
    const int n = quint8(r[1]);
    m_log(QStringLiteral("Number of sessions: %1").arg(n));

    for (int i = 0; i < n; ++i) {
        r = exchange(SyrideRequest(SyrideCommand::Select, quint8(i)), false, list.Failure);
        if (list.Failure != SyrideFailure::None)
            return list;
        // A select that is not acknowledged (judged by byte 1 here, not byte 62) is only logged,
        // and the listing goes on.
        m_log(quint8(r[1]) == SyrideAckByte ? QStringLiteral("Session selected") : QStringLiteral("Session select failed"));
        // Kinds without a flight list get no header request, and so no Flights or Items, even
        // though the count was read.
        if (!SyrideListsFlights(kind))
            continue;
        r = exchange(SyrideRequest(SyrideCommand::Header, quint8(i)), false, list.Failure);
        if (list.Failure != SyrideFailure::None)
            return list;
        const SyrideFlightHeader h = DecodeSyrideFlightHeader(r);
        TSyrideFlight f;
        f.StartTime = h.StartTime;
        // Only kind 4 gets an address; for the others the flight's address fields stay as
        // constructed.
        if (kind == 4) {
            f.FlightAddress = FlightAddress(h.Block);
            f.AddressKnown = true;
        }
        f.FlightSize = FlightSize(h.Duration, list.Qne);
        m_log(QStringLiteral("Session structure OK"));
        const QString text = SyrideFlightText(h);
        m_log(text);
        list.Flights << f;
        // Width 3 right-aligns the index, giving "Session:   0  Flightdate: ...".
        list.Items << QStringLiteral("Session: %1  ").arg(i, 3) + text;
    }
    return list;
}

SyrideDownload SyrideLink::download(quint32 address, quint32 size, const std::function<void(quint32)> &progress)
{
    SyrideDownload d;
    d.Data.reserve(qsizetype(size));
    quint32 requested = 0;
    while (size > 0) {
        // Blocks are SyrideBlockBytes long except the last: 150 bytes go as 61, 61 and 28, and
        // progress reports 61, 122 and 150, each before its block is fetched. A size of 0 returns
        // empty data with no failure.
        const quint8 n = quint8(qMin<quint32>(size, SyrideBlockBytes));
        requested += n;
        if (progress)
            progress(requested);
        QByteArray reply;
        for (int attempt = 1;; ++attempt) {
            ++d.Exchanges;
            reply = exchange(SyrideMemoryRequest(address, n), false, d.Failure);
            // A failed write or a closed port ends the download at once, with no retry; a closed
            // port with no other failure counts as NoReply.
            if (d.Failure == SyrideFailure::WriteFailed || !m_port.isOpen()) {
                if (d.Failure == SyrideFailure::None)
                    d.Failure = SyrideFailure::NoReply;
                return d;
            }
            // A block is taken only when its reply came, is acknowledged at byte 62 and has a
            // checksum that holds.
            if (d.Failure == SyrideFailure::None && SyrideAcknowledged(reply) && SyrideChecksumOk(reply))
                break;
            if (attempt >= SyrideBlockTries) {
                // After the last try a missing reply stays NoReply; a reply that came but was
                // wrong becomes BlockRejected.
                if (d.Failure == SyrideFailure::None)
                    d.Failure = SyrideFailure::BlockRejected;
                return d;
            }
            m_log(QStringLiteral("Block %1 wiederholt").arg(address));
            ++d.Retries;
        }
        // The payload follows the reply's first byte; the address then moves on by the bytes
        // taken.
        d.Data.append(reply.mid(1, n));
        address += n;
        size -= n;
    }
    return d;
}

bool SyrideLink::deleteFlight(quint8 flight, SyrideFailure &failure)
{
    // A reply that does not come or is not acknowledged gets another try; only a failed write or a
    // closed port stops early. After the last try the result is false with the failure of that
    // try: None when the device answered without acknowledging, NoReply when it did not answer.
    for (int attempt = 1; attempt <= SyrideDeleteTries; ++attempt) {
        const QByteArray r = exchange(SyrideRequest(SyrideCommand::Delete, flight), false, failure);
        if (failure == SyrideFailure::WriteFailed || !m_port.isOpen())
            return false;
        if (failure == SyrideFailure::None && SyrideAcknowledged(r))
            return true;
    }
    return false;
}

QString SyrideFailureText(SyrideFailure failure)
{
    switch (failure) {
    case SyrideFailure::None:
        return {};
    case SyrideFailure::WriteFailed:
        return QStringLiteral("Senden an das Gerät fehlgeschlagen");
    case SyrideFailure::NoReply:
        return QStringLiteral("Das Gerät antwortet nicht");
    case SyrideFailure::BlockRejected:
        return QStringLiteral("Datenübertragung fehlerhaft, keine Datei geschrieben");
    }
    // Reached only for a value outside the enumeration.
    return {};
}
