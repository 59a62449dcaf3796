#pragma once
// The message exchange with a SkyTraq Venus chip over a DevicePort.
//
// The chip is polled: a command is sent, then receive() is called two or
// three times (acknowledgement, then the answer), each call taking one
// message or one NMEA line of the receiver. Every call is bounded: a message
// must be complete within 432 ms of the call, a skipped line within 864 ms.
// What the window shows comes back as message lines (for its memo) and the
// text of its message panel.

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/skytraq/skytraqprotocol.h"
#include "mainprogram/instruments/unrelatedsentences.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class DevicePort;

constexpr int SkytraqMessageLimitMs = 432;
constexpr int SkytraqSkipLimitMs = 864;
constexpr char SkytraqChecksumErrorText[] = "***CS Fehler***";

// A log as read: `SectorCount` sectors (a short one filled up with zeros and
// marked as a read error) and the comparison with the chip's checksum.
struct SkytraqLogRead {
    QByteArray RawLog;
    bool ReadError = false;     // "Read error, data lost"
    bool ChecksumOk = false;
    uint8_t Computed = 0;       // XOR of the log, for "ChecksumError $" + hex
};

class SkytraqLink {
public:
    explicit SkytraqLink(DevicePort &port)
        : m_port(port)
        , m_conversation(port)
    {
    }

    // The operation bound to this conversation (its OperationScope) gives
    // the clock the waits are measured on, and its cancel ends every wait at
    // once (receive() then gives up without a line); outside one, the
    // application's device clock, and nothing stops.
    DeviceConversation &conversation() { return m_conversation; }
    // The counts a window shows: bytes waiting in the port, bytes received
    // since the last reset; told after each message and each sector.
    void setBytesShown(std::function<void(qint64 waiting, qint64 received)> shown) { m_shown = std::move(shown); }

    // Discards what waits and sends the payload framed; clears the panel text.
    bool send(const QByteArray &payload);
    // Takes one message (or one NMEA line, or one line of anything else) and
    // acts on it.
    void receive();

    // Sends the read command and reads `sectorCount` sectors and the 20-byte
    // trailer. Only the chip's messages (at most two) are taken before the
    // log; `progress` hears the number of each sector as it starts. A sector
    // ends once no byte of the log came for 100 ms: NMEA sentences of the
    // receiver between its bytes are left out and wait for nothing.
    SkytraqLogRead readLog(int sectorCount, const std::function<void(int sector)> &progress = {});

    // What the replies set; kept while the window is open. The firmware
    // text and the ID go into the IGC file: only a reply whose checksum is
    // right sets them (a damaged one is shown all the same).
    QString FirmwareInfo;            // from 80; DeviceFound follows it
    bool DeviceFound = false;
    QString IdString;                // from D0
    QString ReplyText;               // from F0
    SkytraqLogStatus LogStatus;      // from 94; SectorsLeft -1 until one came
    int LogStatusReplies = 0;        // usable 94 replies taken
    qint64 BytesReceived = 0;
    // The ids of the messages taken since the last send (acknowledgements
    // 83 and 84 among them), and whether one of them came with a wrong
    // checksum.
    QByteArray ReplyIds;
    bool ChecksumFailed = false;

    // Lines for the memo, oldest first, taken by the window.
    QStringList takeLines();
    // The message panel ("***CS Fehler***"), empty when nothing went wrong.
    QString PanelText;

private:
    bool fill(QByteArray &r, int target, qint64 t0, int limitMs);
    void receiveRest(QByteArray &r, qint64 t0);
    QByteArray readBlock(int count);
    bool skipLine(QByteArray &r, qint64 t0, int limitMs);
    void breakLine(const char *prefix, const QByteArray &r);
    void handle(const QByteArray &payload, bool checksumOk);

    bool stopped() const { return m_conversation.cancelled(); }
    DeviceClock &clock() const { return m_conversation.clock(); }
    void showBytes(qint64 waiting);

    DevicePort &m_port;
    DeviceConversation m_conversation;
    UnrelatedSentences m_sentences;
    QByteArray m_logCarry;   // log bytes read beyond the last block
    QStringList m_lines;
    std::function<void(qint64, qint64)> m_shown;
};
