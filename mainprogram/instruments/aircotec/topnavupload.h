#pragma once
// The waypoint upload into the aircotec XC-Trainer and TopNavigator, on the
// port the window gives: one 31-byte record per waypoint at 9600 baud
// (XctWaypointRecord, uploadsentences.h), which the instrument confirms with
// "OK". The next record waits for the answer to the one before, at most a
// second (its watchdog); after a record without an answer one more goes
// out, then the send ends with "***Abbruch wegen Timeout***". The
// instrument needs `delayMs` after each record ("XCT Delay").

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/upload/waypointupload.h"

class DevicePort;

class XctWaypointUpload : public WaypointUpload {
public:
    static constexpr int SettleMs = 20;
    static constexpr int WritePauseMs = 30;
    static constexpr int WatchdogMs = 1000;
    // An answer is complete with this many bytes, or this long after its first.
    static constexpr int AnswerLength = 7;
    static constexpr int AnswerMs = 1000;

    XctWaypointUpload(DevicePort &port, UploadListener listener, int delayMs,
                      QString section = QStringLiteral("XCT/TopNav"));

    DeviceStatus send(OperationContext &ctx, const std::vector<TWpt> &list) override;

private:
    // The answer to the record before, or its time-out; false when the port
    // went away or the send was stopped.
    bool settle(OperationContext &ctx, DeviceError &error);

    DevicePort &m_port;
    DeviceConversation m_c;
    int m_delayMs;
    AnswerPacer m_pacer;
    bool m_timedOut = false;
};
