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

#include "mainprogram/instruments/operation.h"
#include "mainprogram/instruments/skytraq/skytraqlink.h"

#include <QByteArray>
#include <functional>

class DevicePort;

struct SkytraqDownload {
    int SectorCount = 0;
    SkytraqLogRead Read;
};

class SkytraqDriver {
public:
    // The pause after a query before its answer is taken, and between the
    // attempts of the download's questions.
    static constexpr int QueryPauseMs = 50;
    static constexpr int AttemptPauseMs = 600;
    // Firmware, ID and log status are asked for this often.
    static constexpr int Attempts = 4;

    explicit SkytraqDriver(DevicePort &port);
    SkytraqDriver(const SkytraqDriver &) = delete;
    SkytraqDriver &operator=(const SkytraqDriver &) = delete;

    SkytraqLink &link() { return m_link; }

    // One command: the payload framed and sent, two receives and, for a
    // query (02, 17, 76, 77), a third after QueryPauseMs. Errors: Port (the
    // send failed), Cancelled.
    DeviceStatus command(OperationContext &ctx, const QByteArray &payload, bool query);
    // The log erased (19): "Erasing flash, please wait..." and two receives.
    DeviceStatus erase(OperationContext &ctx);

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

    DevicePort &m_port;
    SkytraqLink m_link;
};
