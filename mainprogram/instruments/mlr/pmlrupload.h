#pragma once
// The uploads into the MLR family (MLR, SKYTRAXX, Renschler CoMo), on the
// port the window gives:
//
// - MlrWaypointUpload: "$GPWPL" sentences at 4800 baud, half a second apart
//   (the instrument answers none); "$PMLR,26,01,01,0339" identifies, each
//   identification line answered with "$PMLR,06,00,02A9"; the read-back asks
//   for the list at 38400 baud ("$PMLR,24,02,0301,039B") and takes the
//   waypoint records between "DEBUT" and "FIN" (MlrAnswerReader), after which
//   the line goes back to 4800 baud; "$PML4," resets and erases the
//   instrument.
// - MlrAirspaceUpload: an airspace boundary as a closed chain of "$GPWPL"
//   sentences (airspacemlr.h), paced the same way.
//
// An identification or a read-back that gets no answer ends with "<section>
// antwortet nicht!"; a read-back that stops before "FIN" with
// "Datenübertragung Timeout", the line back at 4800 baud either way.

#include "mainprogram/instruments/conversation.h"
#include "mainprogram/instruments/upload/uploadsentences.h"
#include "mainprogram/instruments/upload/waypointupload.h"

#include <QStringList>

class DevicePort;

// One "$GPWPL" sentence with its checksum: written, shown in the memo,
// counted (panel 0) and followed by the instrument's pause. The write
// returns once the bytes have left, so the transmit buffer is empty then
// (panel 2 "Tx-Puffer leer").
constexpr int MlrSentencePauseMs = 500;
DeviceStatus SendMlrSentence(DeviceConversation &conversation, OperationContext &ctx, const UploadListener &out,
                             const QString &sentence, qint64 &sentBytes);

class MlrWaypointUpload : public WaypointUpload {
public:
    // After the baud rate is set, before the first sentence.
    static constexpr int SettleMs = 20;
    // Before the list's speed is set, and before the erase.
    static constexpr int SwitchPauseMs = 100;
    static constexpr int ErasePauseMs = 500;
    // An identification begins within this and ends once the line has been
    // quiet for AnswerQuietMs.
    static constexpr int AnswerWatchdogMs = 2000;
    static constexpr int AnswerQuietMs = 500;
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
    // What came, through the reader; the answers it asks for are sent. The
    // bytes taken.
    qint64 take(OperationContext &ctx, MlrAnswerReader::Result &all);
    bool writeCommand(const char *sentence);

    DevicePort &m_port;
    DeviceConversation m_c;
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
    DeviceConversation m_c;
    UploadListener m_out;
    qint64 m_sentBytes = 0;
};
