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
// heard (the Compeo lists an empty memory by saying nothing). The question
// gets the time the read-out windows give the same instrument: they take an
// answer that begins after their 500 ms watchdog as the answer all the same,
// so it may begin as late as the upload windows wait for any answer
// (IdentifyAnswerMs). An instrument outside its menu mode answers four NULs:
// the operation ends with the driver's "Das Gerät ist möglicherweise nicht
// im Menü-Modus!". An answer that broke off or came damaged is shown as far
// as it came and ends the operation with "Übertragungsfehler!" (Corrupt);
// after a damaged answer to the question who is there nothing is sent.
//
// Every upload sets the line it needs (57600 baud, no flow control: the
// driver takes the Compeo's XON and XOFF itself) when it is made.

#include "mainprogram/instruments/flytec/flytecdriver.h"
#include "mainprogram/instruments/upload/waypointupload.h"

#include <QStringList>
#include <functional>

class DevicePort;

// How long the identification's answer may take to begin.
constexpr int IdentifyAnswerMs = UploadWaitLimitMs;

class CompeoWaypointUpload : public WaypointUpload {
public:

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

// What went out and came back in one airspace exchange of the Compeo.
struct PbrAirspaceAnswer {
    QStringList Sent;       // the sentences as they went out (with checksum)
    QStringList Answers;    // the instrument's answer lines
    // An answer line broke off or came damaged, or a sentence of an upload
    // got no "$PBRANS", or a list or erase did not end with one.
    bool Incomplete = false;
};

class PbrAirspaceUpload {
public:
    static constexpr int PauseMs = FlytecDriver::CompeoPauseMs;

    // `answers`: the Compeo and 5030 answer every sentence ("$PBRANS"); the
    // SKYTRAXX's bytes are not read.
    PbrAirspaceUpload(DevicePort &port, UploadListener listener, bool answers);

    // The "$PBRCTRW" sentences one after the other (an XOFF holds them
    // back); each goes to the memo as sent, the answers' lines after the
    // last. The Compeo: NoAnswer when nothing came.
    DeviceResult<PbrAirspaceAnswer> send(OperationContext &ctx, const QStringList &sentences);
    // The Compeo's commands; the lines of the answer go to the memo as they
    // come. The list of the stored airspaces ("$PBRCTR,"), their counts
    // ("$PBRCTRI,"), and the erase of every airspace ("$PBRCTRD,,") or of
    // the ones named ("$PBRCTRD,<name>" each).
    DeviceResult<PbrAirspaceAnswer> list(OperationContext &ctx);
    DeviceResult<PbrAirspaceAnswer> counts(OperationContext &ctx);
    DeviceResult<PbrAirspaceAnswer> erase(OperationContext &ctx, const QStringList &names = {});

    // The status bar's counters start again (the window's ClearPanel).
    void resetCounts();

private:
    void showFlow();
    // The commands' bytes in the counter, then the driver's exchange.
    DeviceResult<PbrAirspaceAnswer> command(const QStringList &sentences,
                                            const std::function<DeviceResult<PbrAnswer>()> &exchange);

    DevicePort &m_port;
    FlytecDriver m_driver;
    UploadListener m_out;
    bool m_answers;
    qint64 m_sentBytes = 0;
    qint64 m_receivedFrom = 0;   // the conversation's count when the counters started
};
