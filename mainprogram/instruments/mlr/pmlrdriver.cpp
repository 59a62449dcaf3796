#include "mainprogram/instruments/mlr/pmlrdriver.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/upload/wptuploadtext.h"

#include <algorithm>

namespace {

constexpr char WakeUpBytes[] = "\n\r";
constexpr char NoAnswerText[] = "antwortet nicht";
constexpr char NotALogItText[] = "Nur ein Log_it! löscht seinen Track-Speicher";

DeviceError PortError(const DevicePort &port)
{
    return {DeviceErrorKind::Port, port.errorText()};
}

} // namespace

PmlrTimings PmlrMlrTimings()
{
    return {};
}

PmlrTimings PmlrRenschlerTimings()
{
    PmlrTimings t;
    t.Flavour = PmlrFlavour::Renschler;
    t.Dtr = false;
    t.IdentifyWatchdogMs = 10000;
    t.ReadOutWatchdogMs = 10000;
    t.RecordWatchdogMs = 1500;
    t.SpeedSwitchMs = 100;
    return t;
}

PmlrDriver::PmlrDriver(DevicePort &port, const PmlrTimings &timings, PmlrReadOutState &state)
    : m_port(port)
    , m_conversation(port)
    , m_timings(timings)
    , m_state(state)
{
    if (m_state.Receiver.Flavour() != m_timings.Flavour)
        m_state.Receiver = PmlrReceiver(m_timings.Flavour);
}

void PmlrDriver::prepareLine()
{
    m_port.setBaudRate(PmlrIdentifySpeed);
    m_port.setFlowControl(DeviceFlowControl::None);
    m_port.setDtr(m_timings.Dtr);
    m_port.setRts(false);
}

bool PmlrDriver::wakeUp()
{
    return m_conversation.send(QByteArray(WakeUpBytes));
}

bool PmlrDriver::sendSentence(const QByteArray &sentence)
{
    return m_conversation.send(sentence + "\r\n");
}

void PmlrDriver::pause(int ms)
{
    // A line that went away has nobody to wait for.
    m_conversation.waitUntil([this] { return !m_port.isOpen(); }, ms);
}

AnswerEnd PmlrDriver::fill(qint64 deadline)
{
    return m_conversation.collectAnswer(
        [this](const QByteArray &bytes) {
            m_split.Append(bytes);
            if (events.Waiting)
                events.Waiting(m_split.Rest().size());
            return AnswerPart::Whole;
        },
        [deadline] { return deadline; }, NoCollectLimit);
}

// ---- Identification

DeviceResult<PmlrIdentification> PmlrDriver::identify(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    m_split.Clear();
    m_port.read();   // what came before the question is no answer to it
    m_state.Complete = false;
    if (!sendSentence(PmlrIdentifySentence))
        return PortError(m_port);
    // Only an identification line answers: an instrument whose output is
    // set to NMEA talks on without one, and the window tells the user what
    // to set. One that was not taken (a wrong checksum) is an answer, damaged
    // on the way: the next one gets the watchdog's time again.
    qint64 deadline = ctx.clock().nowMs() + m_timings.IdentifyWatchdogMs;
    for (;;) {
        for (QByteArray line; m_split.Next(line);) {
            if (events.Line)
                events.Line(line);
            const PmlrIdentification id = ParsePmlrIdentification(line, m_timings.Flavour);
            if (id.IsIdentification && !id.Accepted)
                deadline = ctx.clock().nowMs() + m_timings.IdentifyWatchdogMs;
            if (!id.IsIdentification || !id.Accepted)
                continue;
            m_state.Kind = id.Kind;
            m_state.ARecord = id.ARecord;
            sendSentence(PmlrEndSentence);
            m_state.Complete = true;
            m_split.Clear();
            return id;
        }
        switch (fill(deadline)) {
        case AnswerEnd::Done:
            break;
        case AnswerEnd::Cancelled:
            return CancelledError();
        case AnswerEnd::Closed:
            return DeviceError{DeviceErrorKind::CableGone, m_port.errorText()};
        case AnswerEnd::Quiet:
        case AnswerEnd::Limit:
            return DeviceError{DeviceErrorKind::NoAnswer, QString::fromUtf8(NoAnswerText)};
        }
    }
}

// ---- Read-out

DeviceResult<PmlrReadOut> PmlrDriver::readOut(OperationContext &ctx, int baud)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    DeviceClock &clock = ctx.clock();
    PmlrReceiver &rx = m_state.Receiver;
    PmlrReadOut out;
    m_state.Complete = false;

    // One pass: the sentence at the line's speed, the line at the new one; a
    // repetition after a pass with gaps keeps the table.
    const auto beginPass = [&]() -> bool {
        m_split.Clear();
        m_port.read();
        if (!sendSentence(PmlrReadOutSentence(baud)))
            return false;
        pause(m_timings.SpeedSwitchMs);
        m_port.setBaudRate(baud);
        rx.StartReadOut(!rx.Error);
        ++out.Passes;
        return true;
    };
    if (PmlrReadOutSentence(baud).isEmpty())
        return DeviceError{DeviceErrorKind::Failed, QStringLiteral("%1 Baud").arg(baud)};
    if (!beginPass())
        return PortError(m_port);

    qint64 deadline = clock.nowMs() + m_timings.ReadOutWatchdogMs;
    bool ended = false;
    // The end (or empty) record that came last: its number, and whether its
    // sum was right (the Renschler takes one whose sum is wrong).
    bool endSeen = false;
    bool endStored = false;
    int endNumber = 0;
    while (!ended) {
        for (QByteArray line; !ended && m_split.Next(line);) {
            if (events.Line)
                events.Line(line);
            const PmlrLineResult r = rx.HandleLine(line);
            if (!r.Record)
                continue;
            ++out.RecordLines;
            deadline = clock.nowMs() + m_timings.RecordWatchdogMs;
            if (events.Record)
                events.Record(r);
            if (r.Cut)
                continue;
            if (r.Special == PmlrSpecial::End || r.Special == PmlrSpecial::Empty) {
                endSeen = true;
                endStored = r.Stored;
                endNumber = r.Number;
            }
            if (r.Special == PmlrSpecial::Empty) {
                sendSentence(PmlrEndSentence);
                out.Complete = true;
                ended = true;
            } else if (r.Special == PmlrSpecial::End) {
                if (r.Missing.empty()) {
                    // A Log_it! gets its end sentence only when the read-out ends.
                    if (m_timings.Flavour == PmlrFlavour::Renschler || m_state.Kind != PmlrKind::LogIt)
                        sendSentence(PmlrEndSentence);
                    out.Complete = true;
                    ended = true;
                } else if (m_timings.Flavour == PmlrFlavour::Mlr && m_state.Kind == PmlrKind::LogIt
                           && out.Passes < m_timings.MaxPasses) {
                    // The Log_it! sends its memory once more; the kept table
                    // takes the records that were missing.
                    m_port.setBaudRate(PmlrIdentifySpeed);
                    if (events.Pass)
                        events.Pass(out.Passes + 1);
                    if (!beginPass())
                        return PortError(m_port);
                    deadline = clock.nowMs() + m_timings.ReadOutWatchdogMs;
                }
            }
        }
        if (ended)
            break;
        switch (fill(deadline)) {
        case AnswerEnd::Done:
            break;
        case AnswerEnd::Cancelled:
            // Whoever stopped it talks on at the speed of the commands.
            m_port.setBaudRate(PmlrIdentifySpeed);
            return CancelledError();
        case AnswerEnd::Closed:
            out.CableGone = true;
            ended = true;
            break;
        case AnswerEnd::Quiet:
        case AnswerEnd::Limit:
            ended = true;
            break;
        }
    }

    out.Rest = !m_split.Empty();
    // The records of the track end before the end record, also when that
    // one was not stored (the Renschler's with a wrong sum); its number then
    // may be the damage itself, so the records received before it stay in
    // the track whatever it says. Without an end the highest record received
    // stands in for it.
    if (endSeen)
        rx.MaxRecord = endStored ? endNumber - 1 : std::max(endNumber - 1, rx.MaxRecord);
    else
        rx.MaxRecord = std::max(rx.MaxRecord - 1, 0);
    m_state.Complete = out.Complete;
    m_port.setBaudRate(PmlrIdentifySpeed);
    if (m_port.isOpen())
        sendSentence(PmlrEndSentence);
    if (out.RecordLines == 0 && !out.Rest && !out.Complete)
        return DeviceError{out.CableGone ? DeviceErrorKind::CableGone : DeviceErrorKind::NoAnswer,
                           QString::fromUtf8(NoAnswerText)};
    return out;
}

DeviceStatus PmlrDriver::abort()
{
    m_split.Clear();
    m_port.setBaudRate(PmlrIdentifySpeed);
    if (!sendSentence(PmlrEndSentence))
        return PortError(m_port);
    return {};
}

DeviceStatus PmlrDriver::eraseTrackMemory()
{
    if (m_state.Kind != PmlrKind::LogIt || m_state.ARecord.isEmpty())
        return DeviceError{DeviceErrorKind::Refused, QString::fromUtf8(NotALogItText)};
    if (!sendSentence(PmlrEraseSentence))
        return PortError(m_port);
    return {};
}

// ---- Sentences of the uploads

DeviceStatus PmlrDriver::sendSentences(OperationContext &ctx, const QStringList &sentences,
                                       const std::function<void(const QString &, qint64)> &sent)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    m_port.setBaudRate(PmlrIdentifySpeed);
    qint64 bytes = 0;
    int done = 0;
    for (const QString &sentence : sentences) {
        if (m_conversation.cancelled())
            return CancelledError();
        const QByteArray line = NmeaLine(sentence);
        if (!m_conversation.send(line))
            return PortError(m_port);
        bytes += line.size();
        if (sent)
            sent(NmeaText(sentence), bytes);
        ctx.progress(++done, sentences.size());
        pause(PmlrSentencePauseMs);
        // The write returns once the bytes are handed over: a cable pulled
        // meanwhile shows only now, and the instrument may have a piece.
        if (!m_port.isOpen())
            return PortError(m_port);
    }
    return {};
}

// ---- The waypoint transfer window

namespace {

// Before the list's speed is set, and before and after the erase.
constexpr int SwitchPauseMs = 100;
constexpr int ErasePauseMs = 500;

} // namespace

DeviceError PmlrDriver::failure() const
{
    if (m_conversation.cancelled())
        return CancelledError();
    if (!m_port.isOpen())
        return {DeviceErrorKind::CableGone, m_port.errorText()};
    return PortError(m_port);
}

bool PmlrDriver::takeAnswer(const QByteArray &bytes, MlrAnswerReader &reader, ReadBackTally &tally, Answer &all,
                            const AnswerPiece &piece)
{
    const MlrAnswerReader::Result r = reader.Feed(bytes, tally);
    if (r.EndRecord)
        m_port.setBaudRate(PmlrIdentifySpeed);
    for (int i = 0; i < r.EndOfCommunication; ++i)
        sendSentence(PmlrEndSentence);
    all.Bytes += bytes.size();
    all.Identified = all.Identified || r.Identified;
    all.DamagedIdentification = all.DamagedIdentification || r.DamagedIdentification;
    all.EndRecord = all.EndRecord || r.EndRecord;
    all.CorruptRecords += r.CorruptRecords;
    if (piece)
        piece(bytes, r);
    return r.Answered;
}

DeviceResult<PmlrDriver::Answer> PmlrDriver::askIdentification(OperationContext &ctx, MlrAnswerReader &reader,
                                                               ReadBackTally &tally, int watchdogMs,
                                                               const AnswerPiece &piece)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    reader.Restart();
    m_port.read();
    m_port.setBaudRate(PmlrIdentifySpeed);
    if (!sendSentence(PmlrIdentifySentence))
        return failure();
    Answer all;
    // The identification ends the answer; the instrument's NMEA output
    // around it holds nothing and gets it no more time.
    const qint64 deadline = m_conversation.clock().nowMs() + watchdogMs;
    const AnswerEnd end = m_conversation.collectAnswer(
        [&](const QByteArray &bytes) {
            takeAnswer(bytes, reader, tally, all, piece);
            return all.Identified ? AnswerPart::Whole : AnswerPart::None;
        },
        [deadline] { return deadline; }, NoCollectLimit);
    if (end == AnswerEnd::Done)
        return all;
    if (end != AnswerEnd::Quiet)
        return failure();
    // The instrument answered, but nothing of it can be taken.
    if (all.DamagedIdentification)
        return DeviceError{DeviceErrorKind::Corrupt, QString()};
    return DeviceError{DeviceErrorKind::NoAnswer, QString::fromUtf8(NoAnswerText)};
}

DeviceResult<PmlrDriver::Answer> PmlrDriver::readWaypoints(OperationContext &ctx, MlrAnswerReader &reader,
                                                           ReadBackTally &tally, int idleMs, const AnswerPiece &piece)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    reader.Restart();
    m_port.read();
    m_port.setBaudRate(PmlrIdentifySpeed);
    if (!sendSentence(PmlrWaypointListSentence))
        return failure();
    pause(SwitchPauseMs);
    m_port.setBaudRate(MlrListBaud);
    Answer all;
    // The silence that ends the list counts from the last of its lines (or
    // the record on its way): the instrument's own sentences and other
    // talkers' bytes in between are no part of it.
    const AnswerEnd end = m_conversation.collectAnswer(
        [&](const QByteArray &bytes) {
            const bool answered = takeAnswer(bytes, reader, tally, all, piece);
            if (all.EndRecord)
                return AnswerPart::Whole;
            return answered ? AnswerPart::Bytes : AnswerPart::None;
        },
        {.FirstMs = idleMs, .QuietMs = idleMs, .LimitMs = NoCollectLimit});
    if (end == AnswerEnd::Done)
        return all;
    // Silent, stopped or gone: the line goes back to the speed of the
    // commands all the same.
    m_port.setBaudRate(PmlrIdentifySpeed);
    if (end != AnswerEnd::Quiet)
        return failure();
    return all;
}

DeviceStatus PmlrDriver::resetAndErase(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    m_port.setBaudRate(PmlrIdentifySpeed);
    pause(SwitchPauseMs);
    if (m_conversation.cancelled())
        return CancelledError();
    if (!sendSentence(MlrResetAndErase))
        return failure();
    pause(ErasePauseMs);
    if (m_conversation.cancelled() || !m_port.isOpen())
        return failure();
    return {};
}
