#pragma once
// The waypoint upload into the aircotec XC-Trainer and TopNavigator, on the
// port the window gives: one 31-byte record per waypoint at 9600 baud
// (XctWaypointRecord, uploadsentences.h), which the instrument confirms with
// "OK" (an answer without it: "Wpt Transfer error" in the panel, the send
// goes on and ends with XctUnconfirmedText). The next record waits for the
// answer to the one before, at most a second (its watchdog); after a record
// without an answer one more goes out, then the send ends with
// "***Abbruch wegen Timeout***". The instrument needs `delayMs` after each
// record ("XCT Delay"). The conversation is the TopNav driver's
// (topnavdriver.h).

#include "mainprogram/instruments/aircotec/topnavdriver.h"
#include "mainprogram/instruments/upload/waypointupload.h"

class DevicePort;

// "Wegpunkte ohne Bestätigung: n" (translated).
QString XctUnconfirmedText(int count);

class XctWaypointUpload : public WaypointUpload {
public:
    static constexpr int WatchdogMs = TopNavUploadWatchdogMs;

    XctWaypointUpload(DevicePort &port, UploadListener listener, int delayMs,
                      QString section = QStringLiteral("XCT/TopNav"));

    DeviceStatus send(OperationContext &ctx, const std::vector<TWpt> &list) override;

private:
    // An answer shown in the panels ("Wpt OK"), or its time-out.
    void show(const QByteArray &answer);

    DevicePort &m_port;
    TopNavDriver m_xct;
    int m_delayMs;
    int m_unconfirmed = 0;   // answers of this send without "OK"
};
