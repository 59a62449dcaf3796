#pragma once
// The SkyTraq Venus logger (NAVIN miniHomer, SkyTraq Venus 5/6) over its
// port, as the read-out window uses it: single commands, erase, and the
// whole download (firmware, the miniHomer's ID, log status, the log flash).
//
// Every command is polled as the chip wants it (skytraqlink.h): sent, then
// its acknowledgement and, for a query, after a pause its answer taken. What
// the replies set (firmware text, ID, log status) stays in link() while the
// window is open; the message lines go to the context's messages, the
// message panel's text to its status (cleared by every send).
//
//   SkytraqDriver chip(port);
//   const DeviceResult<SkytraqDownload> got = chip.download(ctx, true, [&] { memo->clear(); });
//   if (got && got->Read.ChecksumOk && !got->Read.ReadError) decode(got->Read.RawLog);
//
// The driver sets the line it talks on: 38400 baud when it takes the port,
// then the rate the user chose among Rates (useBaudRate) or the search
// found; no flow control, DTR and RTS off, a receive buffer for eight
// sectors.

#include "mainprogram/instruments/operation.h"
#include "mainprogram/instruments/skytraq/skytraqlink.h"

#include <QByteArray>
#include <QList>
#include <array>
#include <functional>

class DevicePort;

struct SkytraqDownload {
    int SectorCount = 0;
    SkytraqLogRead Read;
};

// Where the search found the logger.
struct SkytraqFound {
    int Port = 0;           // the port number
    int RateIndex = 0;      // in SkytraqDriver::Rates
};

// What the search tells the window as it goes.
struct SkytraqSearchSteps {
    // Before each port and rate is tried.
    std::function<void(int port, int rateIndex)> trying;
    // After one that gave no answer.
    std::function<void()> missed;
};

inline constexpr char SkytraqNotFoundText[] = "miniHomer nicht gefunden";

class SkytraqDriver {
public:
    // The line's rate until the user's choice or the search sets another.
    static constexpr int StartBaudRate = 38400;
    // The rates the chip talks at, in the order a window offers them and
    // the search tries them; the choice before the user made one (57600),
    // and the rate the chip takes on SkytraqSet115200().
    static constexpr std::array<int, 6> Rates = {4800, 9600, 19200, 38400, 57600, 115200};
    static constexpr int DefaultRateIndex = 4;
    static constexpr int FastRateIndex = 5;
    static constexpr int ReceiveBufferBytes = 32768;
    // The pause after a query before its answer is taken, and between the
    // attempts of the download's questions.
    static constexpr int QueryPauseMs = 50;
    static constexpr int AttemptPauseMs = 600;
    // Firmware, ID and log status are asked for this often.
    static constexpr int Attempts = 4;
    // The search's pauses: before a rate is set, after the port closed, and
    // after a rate without an answer.
    static constexpr int SearchPauseMs = 100;
    static constexpr int SearchClosePauseMs = 50;

    explicit SkytraqDriver(DevicePort &port);
    SkytraqDriver(const SkytraqDriver &) = delete;
    SkytraqDriver &operator=(const SkytraqDriver &) = delete;

    // What the replies set (firmware, ID, log status), kept while the
    // window is open.
    const SkytraqLink &link() const { return m_link; }
    // A new session (the window shown again): nothing the replies set is
    // known, the ID "NAVIN" until the chip tells its own.
    void startSession();
    // The counts a window shows (SkytraqLink::setBytesShown).
    void setBytesShown(std::function<void(qint64 waiting, qint64 received)> shown);

    // The line at the rate the user chose (kept while the port is closed).
    void useBaudRate(int baud);
    int baudRate() const { return m_baud; }

    // One command: the payload framed and sent, two receives and, for a
    // query (02, 17, 76, 77), a third after QueryPauseMs. What the replies
    // set stays in link() in any case. Errors: Port (the send failed),
    // NoAnswer (the query's answer, or the acknowledgement of another
    // command, did not come), Corrupt ("***CS Fehler***": a reply came with
    // a wrong checksum, and was used all the same), Cancelled.
    DeviceStatus command(OperationContext &ctx, const QByteArray &payload, bool query);
    // The log erased (19): "Erasing flash, please wait..." and two receives.
    // Errors as command().
    DeviceStatus erase(OperationContext &ctx);

    // The search for the logger: the ports (numbers) one after the other,
    // each at every rate of Rates in turn (`selectPort` makes the driver's
    // closed port that number; false: it cannot be chosen). For each rate:
    // what waits is discarded, a pause, the rate set, the port closed, a
    // pause, opened again, the version query as a command. The first that
    // answers whole ends the search with the port open at its rate;
    // otherwise a pause and the next. Errors (the port closed): NoAnswer
    // ("miniHomer nicht gefunden"), Cancelled.
    DeviceResult<SkytraqFound> search(OperationContext &ctx, const QList<int> &ports,
                                      const std::function<bool(int port)> &selectPort,
                                      const SkytraqSearchSteps &steps = {});

    // The download: the firmware until it is known (Attempts times, then
    // NoAnswer "Fehler: Kann Firmware-Info nicht lesen"), for a miniHomer
    // 76 and its ID (after Attempts the status "Fehler: Kann ID-String nicht
    // lesen" and the ID "no ID-String"), the log status until one came
    // (NoAnswer "Fehler: Kann Log-Status nicht lesen"), then the used
    // sectors and the trailer; the progress counts sectors. Every command
    // of it starts with `commandStarts` (the window clears its messages).
    DeviceResult<SkytraqDownload> download(OperationContext &ctx, bool miniHomer,
                                           const std::function<void()> &commandStarts = {});

private:
    // A pause that a stop ends; whether the operation was stopped.
    bool waitFor(const OperationContext &ctx, int ms);
    DeviceResult<SkytraqFound> searchPorts(OperationContext &ctx, const QList<int> &ports,
                                           const std::function<bool(int port)> &selectPort,
                                           const SkytraqSearchSteps &steps);

    DevicePort &m_port;
    SkytraqLink m_link;
    int m_baud = StartBaudRate;
};
