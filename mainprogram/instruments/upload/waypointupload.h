#pragma once
// The uploads into the instruments: what every maker's upload operations
// share, and the one small face behind which the waypoint transfer window
// keeps one object per instrument family (flytecupload.h, pmlrupload.h,
// topnavupload.h, flymasterupload.h, garminupload.h).
//
// Every operation takes the window's OperationContext: its messages are the
// lines of the window's memo (in the program's language), its progress the
// waypoint going out (or the records coming in), and its cancel() (the
// window closing) ends the operation at its next wait, within one wait
// slice. The six status panels of the upload windows (bytes sent and
// received, link state, "rcv", "Xoff" ...) and the memo's clearing are told
// through an UploadListener. An operation that fails returns a DeviceError:
//
//   Port, CableGone   the port could not be written or went away; Text is the
//                     port's reason (the window shows "ComPort nicht verfügbar")
//   NoAnswer          the instrument said nothing where it answers ("<device>
//                     antwortet nicht!", "***Abbruch wegen Timeout***")
//   Refused, Failed   what the instrument or the transfer refused
//   Cancelled         the window closed
//
// A non-empty Text is the line the window shows; an empty one was shown
// already (through the messages or the panels).
//
// An upload is made when its instrument is chosen; one whose instrument
// runs at a fixed speed sets it on its port then, and every operation sets
// the speeds it changes to (no window touches the line).
//
//   std::unique_ptr<WaypointUpload> up = std::make_unique<CompeoWaypointUpload>(*Port, listener);
//   const DeviceStatus sent = RunOperation([&](OperationContext &ctx) { return up->send(ctx, list); });
//   memo(sent ? "***Fertig***" : sent.error().Text);

#include "mainprogram/geodata/waypointreader.h"
#include "mainprogram/instruments/operation.h"
#include "mainprogram/instruments/upload/wptuploadtext.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class DeviceConversation;
class DevicePort;

// What an upload shows besides its context's messages and progress.
struct UploadListener {
    // Status panels 0 .. 5 (1 .. 6 in the window's description).
    std::function<void(int panel, const QString &text)> Panel;
    // The memo is cleared (before each waypoint of most sends).
    std::function<void()> ClearMemo;
    // The airspace window's second memo (hints and the instrument's answers).
    std::function<void(const QString &line)> DeviceMemo;
    std::function<void()> ClearDeviceMemo;

    void panel(int index, const QString &text) const
    {
        if (Panel)
            Panel(index, text);
    }
    void clearMemo() const
    {
        if (ClearMemo)
            ClearMemo();
    }
    void deviceMemo(const QString &line) const
    {
        if (DeviceMemo)
            DeviceMemo(line);
    }
    void clearDeviceMemo() const
    {
        if (ClearDeviceMemo)
            ClearDeviceMemo();
    }
};

// The longest wait for an instrument that holds the line (an XOFF without
// XON, an answer that must come before the next record).
constexpr int UploadWaitLimitMs = 10000;

// "<device> antwortet nicht!" (translated).
QString UploadNoAnswerText(const QString &device);
// "***Abbruch wegen Timeout***" (translated).
QString UploadTimeoutText();
// "***Fertig***" (translated).
QString UploadDoneText();
// "Übertragungsfehler!" (translated): an answer that broke off or came damaged.
QString UploadTransferErrorText();
// "Bytes gesendet: n", "Bytes im Puffer: n", "Bytes empfangen: n" (translated).
QString UploadSentText(qint64 bytes);
QString UploadBufferText(qint64 bytes);
QString UploadReceivedText(qint64 bytes);

// The error of a port that is closed or failed: the cable went away while
// the operation ran (CableGone, with the port's reason), the port refused
// the bytes (Port, with the reason), or it was not open (Port, no text).
DeviceError UploadPortError(const DevicePort &port, bool wasOpen);
// What ended a wait or a write of the conversation: the cancel, or the
// port (UploadPortError).
DeviceError UploadFailure(const DeviceConversation &conversation, bool wasOpen);

// Holds a context's messages and progress back for its life, for an
// exchange whose lines the upload shows in a form of its own; the upload may
// set its own handlers meanwhile.
class UploadMute {
public:
    explicit UploadMute(OperationContext &ctx)
        : m_ctx(ctx)
        , m_message(std::exchange(ctx.onMessage, nullptr))
        , m_progress(std::exchange(ctx.onProgress, nullptr))
    {
    }
    ~UploadMute()
    {
        m_ctx.onMessage = std::move(m_message);
        m_ctx.onProgress = std::move(m_progress);
    }
    UploadMute(const UploadMute &) = delete;
    UploadMute &operator=(const UploadMute &) = delete;

private:
    OperationContext &m_ctx;
    std::function<void(const QString &)> m_message;
    std::function<void(qint64, qint64)> m_progress;
};

// An instrument that answers every record it takes: the next record goes
// out once the answer to the one before came or that one's watchdog ran out.
// The answer is complete with `answerLength` bytes or `answerMs` after its
// first byte.
class AnswerPacer {
public:
    AnswerPacer(DeviceConversation &conversation, int watchdogMs, int answerLength, int answerMs);

    // A record went out now: its watchdog runs.
    void sent();
    // The answer was taken otherwise (a list read whole).
    void answered() { m_waiting = false; }
    bool waiting() const { return m_waiting; }
    // Waits for the answer to the record that went out last: `answer` what
    // came (empty when none was outstanding), `timedOut` when its watchdog
    // ran out first. False when the port went away or the wait was
    // cancelled (`error`).
    bool settle(QByteArray &answer, bool &timedOut, DeviceError &error);

private:
    DeviceConversation &m_c;
    int m_watchdogMs;
    int m_answerLength;
    int m_answerMs;
    bool m_waiting = false;
    qint64 m_deadline = 0;
};

// One instrument family of the waypoint transfer window.
class WaypointUpload {
public:
    // `device`: the name in its "antwortet nicht" line.
    WaypointUpload(QString device, UploadListener listener);
    virtual ~WaypointUpload();
    WaypointUpload(const WaypointUpload &) = delete;
    WaypointUpload &operator=(const WaypointUpload &) = delete;

    // Sends the waypoints, each announced as "Sende WPT i von n".
    virtual DeviceStatus send(OperationContext &ctx, const std::vector<TWpt> &list) = 0;
    // "Lies Seriennummer": the identification as memo lines.
    virtual DeviceStatus identify(OperationContext &ctx);
    // "Pilot-ID prüfen": the instrument's waypoints, counted; the pilot-ID
    // lines go to the memo as they are found, the verdict is the window's.
    virtual DeviceResult<ReadBackTally> readBack(OperationContext &ctx);
    // "Lösche alles" (after the window's question).
    virtual DeviceStatus erase(OperationContext &ctx);
    // What the instrument needs before its commands: the Garmin's type, the
    // B1 Nav's search on the FTDI bus.
    virtual DeviceStatus prepare(OperationContext &ctx);
    // Whether the send, and the pilot ID and read-back, can be offered now.
    virtual bool sendReady() const { return true; }
    virtual bool typeKnown() const { return true; }

    const QString &device() const { return m_device; }
    qint64 sentBytes() const { return m_txBytes; }
    qint64 receivedBytes() const { return m_rxBytes; }

protected:
    // "Sende WPT i von n" (after clearing the memo unless `keepMemo`) and the
    // progress.
    void announce(OperationContext &ctx, int i, int count, bool keepMemo = false) const;
    static QString announceLine(qint64 i, qint64 count);
    // Adds to the bytes sent and shows them (panel 0).
    void countSent(qint64 bytes);
    DeviceError noAnswer() const;
    static DeviceError unsupported();

    UploadListener m_out;
    qint64 m_txBytes = 0;
    qint64 m_rxBytes = 0;

private:
    QString m_device;
};
