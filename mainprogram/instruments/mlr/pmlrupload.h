#pragma once
// The uploads into the MLR family (MLR, SKYTRAXX, Renschler CoMo), on the
// port the window gives:
//
// - MlrWaypointUpload: "$GPWPL" sentences at 4800 baud, half a second apart
//   (the instrument answers none); "$PMLR,26,01,01,0339" identifies, each
//   identification line (a damaged one too) answered with "$PMLR,06,00,02A9";
//   the read-back asks for the list at 38400 baud ("$PMLR,24,02,0301,039B")
//   and takes the waypoint records between "DEBUT" and "FIN"
//   (MlrAnswerReader), after which the line goes back to 4800 baud; "$PML4,"
//   resets and erases the instrument.
// - MlrAirspaceUpload: an airspace boundary as a closed chain of "$GPWPL"
//   sentences (airspacemlr.h), paced the same way.
//
// An identification or a read-back that gets no answer ends with "<section>
// antwortet nicht!", an identification that came only damaged (a wrong
// checksum from an MLR or a SKYTRAXX) with "Übertragungsfehler!", the
// instrument out of its transfer mode all the same; a read-back that stops
// before "FIN" with "Datenübertragung Timeout", one that dropped records with
// "Übertragungsfehler!" (no verdict), the line back at 4800 baud either way.
//
// The conversation is the PMLR driver's (pmlrdriver.h); these objects show
// what it sends and hears.

#include "mainprogram/instruments/mlr/pmlrdriver.h"
#include "mainprogram/instruments/upload/uploadsentences.h"
#include "mainprogram/instruments/upload/waypointupload.h"

#include <QStringList>

class DevicePort;

// "$GPWPL" sentences through the driver, each shown in the memo as it
// went, counted in panel 0 (from `sentBytes` on) and followed by the
// instrument's pause. The write returns once the bytes have left, so the
// transmit buffer is empty then (panel 2 "Tx-Puffer leer").
DeviceStatus SendMlrSentences(PmlrDriver &driver, OperationContext &ctx, const UploadListener &out,
                              const QStringList &sentences, qint64 &sentBytes);

// The section of the Renschler CoMo, whose identification is taken whatever
// its checksum.
inline constexpr char CoMoSection[] = "CoMo";

class MlrWaypointUpload : public WaypointUpload {
public:
    // After the speed is set, before the first sentence.
    static constexpr int SettleMs = 20;
    // The identification comes within this.
    static constexpr int AnswerWatchdogMs = 2000;
    // The list ends when nothing came for this long.
    static constexpr int ListIdleMs = 3000;

    // `section`: "MLR", "SKYTRAXX" or "CoMo" (in the waiting and time-out
    // lines); `withAltitude`: SKYTRAXX and CoMo take the altitude.
    MlrWaypointUpload(DevicePort &port, UploadListener listener, const QString &section, bool withAltitude);

    DeviceStatus send(OperationContext &ctx, const std::vector<TWpt> &list) override;
    DeviceStatus identify(OperationContext &ctx) override;
    DeviceResult<ReadBackTally> readBack(OperationContext &ctx) override;
    DeviceStatus erase(OperationContext &ctx) override;

private:
    // A piece of an answer shown: "rcv", the bytes received, its memo lines.
    void show(OperationContext &ctx, const QByteArray &bytes, const MlrAnswerReader::Result &piece);
    // A driver's failure; a port that was not open says nothing.
    DeviceError failure(const DeviceError &error) const;

    DevicePort &m_port;
    PmlrReadOutState m_state;
    PmlrDriver m_mlr;
    bool m_withAltitude;
    MlrAnswerReader m_reader;
    ReadBackTally m_tally;
};

class MlrAirspaceUpload {
public:
    MlrAirspaceUpload(DevicePort &port, UploadListener listener);

    // The sentences (without checksum) one after the other at 4800 baud.
    DeviceStatus send(OperationContext &ctx, const QStringList &sentences);
    qint64 sentBytes() const { return m_sentBytes; }

private:
    DevicePort &m_port;
    PmlrReadOutState m_state;
    PmlrDriver m_mlr;
    UploadListener m_out;
    qint64 m_sentBytes = 0;
};
