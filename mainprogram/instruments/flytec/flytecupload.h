#pragma once
// The uploads into the Bräuniger and Flytec instruments (and the SKYTRAXX,
// which takes the same airspace sentences), on the Flytec driver
// (flytecdriver.h) over the port the window gives:
//
// - CompeoWaypointUpload: Compeo, Galileo and Flytec 6030 at 57600 baud,
//   "$PBRWPR" sentences paced by the instrument's XON/XOFF and 50 ms apart;
//   "$PBRSNP," identifies, "$PBRWPS," lists the waypoints, "$PBRRTX,," and
//   "$PBRWPX,," erase routes and waypoints.
// - Flytec6015WaypointUpload: IQ Basic and Flytec 6015, "ACT_32_00" and one
//   semicolon line per waypoint, 500 ms apart; "ACT_BD_00", "RPA_00",
//   "RPA_02" identify, "ACT_31_00" lists, "ACT_40_00" and "ACT_30_00" erase.
// - PbrAirspaceUpload: the "$PBRCTRW" sentences of one airspace, and the
//   Compeo's airspace commands (list, counts, erase) with their answers.
//
// A waypoint send and a read-back first ask the instrument for its
// identification: one that does not answer gets nothing, and the operation
// ends with "<device> antwortet nicht!" instead of a "Fertig" that nobody
// heard (the Compeo lists an empty memory by saying nothing). An instrument
// outside its menu mode answers four NULs: the operation ends with the
// driver's "Das Gerät ist möglicherweise nicht im Menü-Modus!".

#include "mainprogram/instruments/flytec/flytecdriver.h"
#include "mainprogram/instruments/upload/waypointupload.h"

#include <QStringList>

class DevicePort;

class CompeoWaypointUpload : public WaypointUpload {
public:
    // Set on the port when the upload is made (the instrument is chosen).
    static constexpr int Baud = 57600;

    CompeoWaypointUpload(DevicePort &port, UploadListener listener,
                         QString device = QStringLiteral("Compeo / Flytec 6030"));

    DeviceStatus send(OperationContext &ctx, const std::vector<TWpt> &list) override;
    DeviceStatus identify(OperationContext &ctx) override;
    DeviceResult<ReadBackTally> readBack(OperationContext &ctx) override;
    DeviceStatus erase(OperationContext &ctx) override;

private:
    // The question who is there, shown nowhere.
    DeviceStatus present(OperationContext &ctx);
    DeviceError failure(const DeviceError &driverError) const;
    void showFlow();

    DevicePort &m_port;
    FlytecDriver m_driver;
};

class Flytec6015WaypointUpload : public WaypointUpload {
public:
    static constexpr int Baud = 57600;

    Flytec6015WaypointUpload(DevicePort &port, UploadListener listener,
                             QString device = QStringLiteral("IQ Basic / Flytec 6015"));

    DeviceStatus send(OperationContext &ctx, const std::vector<TWpt> &list) override;
    DeviceStatus identify(OperationContext &ctx) override;
    DeviceResult<ReadBackTally> readBack(OperationContext &ctx) override;
    DeviceStatus erase(OperationContext &ctx) override;

private:
    DeviceError failure(const DeviceError &driverError) const;

    DevicePort &m_port;
    FlytecDriver m_driver;
};

class PbrAirspaceUpload {
public:
    static constexpr int Baud = 57600;
    static constexpr int PauseMs = FlytecDriver::CompeoPauseMs;

    // `answers`: the Compeo and 5030 answer every sentence ("$PBRANS"); the
    // SKYTRAXX's bytes are not read.
    PbrAirspaceUpload(DevicePort &port, UploadListener listener, bool answers);

    // The sentences one after the other (an XOFF holds them back); each goes
    // to the memo as sent, the answers' lines after the last. The answer
    // lines that came (the Compeo: NoAnswer when none).
    DeviceResult<int> send(OperationContext &ctx, const QStringList &sentences);
    // A Compeo command; the lines of its answer go to the memo as they come.
    DeviceStatus command(OperationContext &ctx, const QStringList &sentences);

    // The status bar's counters start again (the window's ClearPanel).
    void resetCounts();

private:
    void showFlow();

    DevicePort &m_port;
    FlytecDriver m_driver;
    UploadListener m_out;
    bool m_answers;
    qint64 m_sentBytes = 0;
    qint64 m_receivedFrom = 0;   // the conversation's count when the counters started
};
