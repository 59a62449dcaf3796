#include "mainprogram/instruments/flytec/flytecdriver.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/flytec/barographmemory.h"
#include "mainprogram/instruments/flytec/flytecwaypoints.h"
#include "mainprogram/instruments/flytec/memodump.h"
#include "mainprogram/instruments/unrelatedsentences.h"

#include <utility>

namespace {

// The Galileo window looks at the line every 100 ms, the 6015 every 10 ms.
constexpr int GalileoPollMs = 100;
constexpr int Flytec6015PollMs = 10;
// The read-out and upload ports run at this speed, the barographs at the other.
constexpr int PbrBaud = 57600;
constexpr int BarographBaud = 9600;
// The three identification commands of the 6015 are answered a line each.
constexpr int Flytec6015IdentityLines = 3;
// The 6015 ends its waypoint list with one of these lines, its flight list
// with a line that holds the other.
constexpr char ListDone[] = " Done";
constexpr char ListEmpty[] = "No Data";
constexpr char FlightListDone[] = "Done";
// The head of this protocol's sentences; another "$" sentence is no answer.
constexpr char PbrHead[] = "$PBR";
// The Compeo acknowledges an airspace sentence with this answer.
constexpr char Acknowledgement[] = "$PBRANS";

constexpr char NotAnsweringText[] = " antwortet nicht!";
constexpr char NotInMenuModeText[] = "Das Gerät ist möglicherweise nicht im Menü-Modus!";
constexpr char HeldTooLongText[] = "Abbruch wegen Timeout";
constexpr char UnreachableFlightText[] = "Nur die ersten 256 Flüge können ausgelesen werden";

QByteArray CommandLine(PbrInstrument instrument, const QString &command)
{
    return instrument == PbrInstrument::Galileo ? PbrCommandLine(command) : Flytec6015CommandLine(command);
}

int PollMs(PbrInstrument instrument)
{
    return instrument == PbrInstrument::Galileo ? GalileoPollMs : Flytec6015PollMs;
}

QString ListCommand(GalileoList list)
{
    switch (list) {
    case GalileoList::Waypoints:
        return QStringLiteral("$PBRWPS,");
    case GalileoList::Routes:
        return QStringLiteral("$PBRRTS,");
    case GalileoList::Airspaces:
        break;
    }
    return QStringLiteral("$PBRCTR,");
}

bool Printable(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

bool ChecksumHolds(const QString &sentence)
{
    const qsizetype star = sentence.lastIndexOf(QLatin1Char('*'));
    if (star < 0 || sentence.size() != star + 3)
        return false;
    return sentence.mid(star + 1).compare(PbrChecksum(sentence.left(star)), Qt::CaseInsensitive) == 0;
}

// Another instrument's sentence: a "$" line without this protocol's head,
// all of it printable ASCII, with its checksum right. A sentence of this
// protocol that changed a character of its head on the way ("$PBRCTR" as
// "$RBRCTR") is no such thing, for its checksum no longer holds: it stays,
// as damaged.
bool AnotherInstrumentsLine(const QString &line)
{
    return Printable(line) && UnrelatedLine(line.toLatin1(), PbrHead) && ChecksumHolds(line);
}

// A rest without its line end that is, as far as it goes, another
// instrument's sentence.
bool AnotherInstrumentsRest(const QByteArray &rest)
{
    return Printable(QString::fromLatin1(rest)) && UnrelatedLineBegun(rest, PbrHead);
}

bool LineDamaged(const QString &line, PbrAnswerKind kind)
{
    for (const QChar c : line)
        if (c.unicode() < 0x20)
            return true;
    switch (kind) {
    case PbrAnswerKind::Sentences: {
        const qsizetype head = line.indexOf(QLatin1String(PbrHead));
        return head < 0 || !ChecksumHolds(line.mid(head));
    }
    case PbrAnswerKind::AsciiText:
        return !Printable(line);
    case PbrAnswerKind::IgcFile:
    case PbrAnswerKind::Text:
        break;
    }
    return false;
}

// The Compeo acknowledges a command that lists or erases its airspaces
// with its last line.
void MarkUnacknowledged(PbrAnswer &answer)
{
    if (answer.Lines.isEmpty() || !answer.Lines.last().startsWith(QLatin1String(Acknowledgement)))
        answer.Incomplete = true;
}

// The instrument's IGC file ends with its G record.
bool EndsWithGRecord(const QStringList &lines)
{
    return !lines.isEmpty() && lines.last().startsWith(QLatin1Char('G'));
}

// The first line of a downloaded flight may carry other characters before
// its A record: only the record is judged.
QString FromARecord(const QString &line)
{
    const qsizetype a = line.indexOf(QLatin1Char('A'), 0, Qt::CaseInsensitive);
    return a < 0 ? line : line.mid(a);
}

} // namespace

QString PbrInstrumentText(PbrInstrument instrument)
{
    return instrument == PbrInstrument::Galileo ? QStringLiteral("Bräuniger Compeo, Flytec 5030")
                                                : QStringLiteral("Bräuniger IQ Basis GPS, Flytec 6015");
}

QString BarographSilentText(BarographModel model)
{
    return model == BarographModel::Flytec40xx ? QStringLiteral("Flytec antwortet nicht! Memo-Mode? ComPort?")
                                               : QStringLiteral("Gerät antwortet nicht!");
}

int BarographHeaderAnswer(BarographModel model)
{
    return model == BarographModel::Flytec40xx ? Flytec40xxLayout().HeaderAnswer : IqOneLayout().HeaderAnswer;
}

bool PbrFlightAddressable(PbrInstrument instrument, int index)
{
    return instrument == PbrInstrument::Galileo || index < FlytecDriver::Flytec6015Flights;
}

QString PbrUnreachableFlightText()
{
    return QString::fromUtf8(UnreachableFlightText);
}

FlytecDriver::FlytecDriver(DevicePort &port, FlytecLine line)
    : m_port(port)
    , m_line(line)
    , m_conversation(port)
{
    useLine();
}

void FlytecDriver::useLine()
{
    // A new operation: what comes now is no answer to an earlier command.
    m_late.reset();
    // The same settings again are no change on the line: an open port keeps
    // its speed, a closed one takes them when it opens.
    const bool memo = m_line == FlytecLine::MemoMode;
    const bool fast = m_line == FlytecLine::PbrReadOut || m_line == FlytecLine::Upload;
    m_port.setFlowControl(m_line == FlytecLine::PbrReadOut ? DeviceFlowControl::XonXoff : DeviceFlowControl::None);
    m_port.setBaudRate(fast ? PbrBaud : BarographBaud);
    m_port.setDtr(memo);
    m_port.setRts(memo);
}

DeviceError FlytecDriver::portError() const
{
    return {DeviceErrorKind::Port, m_port.errorText()};
}

DeviceError FlytecDriver::lostError(OperationContext &ctx) const
{
    if (ctx.cancelled() || m_conversation.cancelled())
        return CancelledError();
    return {DeviceErrorKind::CableGone, m_port.errorText()};
}

DeviceError FlytecDriver::heldError(OperationContext &ctx) const
{
    if (m_conversation.cancelled() || !m_port.isOpen())
        return lostError(ctx);
    return {DeviceErrorKind::NoAnswer, QString::fromLatin1(HeldTooLongText)};
}

bool FlytecDriver::sendCommand(PbrInstrument instrument, const QString &command)
{
    return m_conversation.send(CommandLine(instrument, command));
}

// ---- Galileo, Compeo, 5030 and 6015

DeviceResult<PbrAnswer> FlytecDriver::answerLines(OperationContext &ctx, PbrInstrument instrument, int firstMs,
                                                  PbrAnswerKind kind)
{
    PbrAnswer answer;
    bool notInMenuMode = false;
    // The read-out shows the answers in the program's code page.
    const rtl::CodePage cp = rtl::DefaultCodePage();
    // Whether a chunk brought part of the answer: a line of it, the start
    // of one, or the four NULs of an instrument outside its menu mode.
    // Another instrument's sentences and the flow bytes are no answer.
    const auto take = [&](const QByteArray &chunk) {
        const PbrLineCollector::Piece piece = m_compeo.Feed(chunk, cp);
        bool answered = piece.NotInMenuMode;
        notInMenuMode = notInMenuMode || piece.NotInMenuMode;
        for (const QString &line : piece.Lines) {
            if (AnotherInstrumentsLine(line))
                continue;
            answered = true;
            answer.Lines << line;
            ctx.message(line);
        }
        const QByteArray &rest = m_compeo.Pending();
        answered = answered || (piece.DataBytes > 0 && !rest.isEmpty() && !AnotherInstrumentsRest(rest));
        return answered ? AnswerPart::Bytes : AnswerPart::None;
    };

    // Until the first byte of the answer the command's answer time runs,
    // then the quiet time from the answer's last byte on; each is over once
    // exceeded, at the window's look at the line.
    switch (m_conversation.collectAnswer(take, {.FirstMs = firstMs + 1, .QuietMs = PbrQuietMs + 1,
                                                .PollMs = PollMs(instrument)})) {
    case AnswerEnd::Cancelled:
        return CancelledError();
    case AnswerEnd::Closed:
        return lostError(ctx);
    default:
        break;
    }
    if (notInMenuMode)
        return DeviceError{DeviceErrorKind::Refused, QString::fromUtf8(NotInMenuModeText)};
    const QByteArray rest = m_compeo.Pending();
    m_compeo.DropText();
    if (!rest.isEmpty() && !AnotherInstrumentsRest(rest)) {
        // The Galileo's answer may end without CR LF: a sentence that holds
        // its checksum is whole. The 6015 keeps such a rest for a line that
        // never comes.
        const QString line = rtl::Decode(rest, cp);
        const bool whole = kind == PbrAnswerKind::Sentences && !LineDamaged(line, kind);
        answer.Incomplete = !whole;
        if (instrument == PbrInstrument::Galileo)
            answer.Lines << line;
    }
    // Bytes that never made a line are no answer either.
    if (answer.Lines.isEmpty())
        return DeviceError{DeviceErrorKind::NoAnswer, PbrInstrumentText(instrument) + QLatin1String(NotAnsweringText)};
    // Characters in front of the A record of a flight are not the file's.
    for (qsizetype i = 0; i < answer.Lines.size(); ++i) {
        const QString &line = answer.Lines[i];
        const bool igc = kind == PbrAnswerKind::IgcFile;
        answer.Incomplete = answer.Incomplete || LineDamaged(i == 0 && igc ? FromARecord(line) : line, kind);
    }
    return answer;
}

DeviceResult<PbrAnswer> FlytecDriver::exchange(OperationContext &ctx, PbrInstrument instrument,
                                               const QStringList &commands, PbrAnswerKind kind, int answerMs)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    useLine();
    // What came late for an earlier command is no answer to this one; an
    // XOFF among it still holds the line (the upload windows' Compeo, on a
    // port without flow control).
    keepFlowState();
    for (const QString &command : commands) {
        if (instrument == PbrInstrument::Galileo && held() && !waitWhileHeld(XoffLimitMs))
            return heldError(ctx);
        if (!sendCommand(instrument, command))
            return portError();
    }
    DeviceResult<PbrAnswer> answer = answerLines(ctx, instrument, answerMs, kind);
    if (!answer && answer.error().Kind == DeviceErrorKind::NoAnswer)
        m_late = LateAnswer{instrument, kind};
    return answer;
}

DeviceResult<PbrAnswer> FlytecDriver::lateAnswer(OperationContext &ctx)
{
    const std::optional<LateAnswer> late = std::exchange(m_late, std::nullopt);
    if (!late)
        return DeviceError{DeviceErrorKind::NoAnswer, QString()};
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    // Its first bytes wait already; the rest comes as any answer's does.
    return answerLines(ctx, late->Instrument, PbrQuietMs, late->Kind);
}

DeviceResult<PbrAnswer> FlytecDriver::identify(OperationContext &ctx, int answerMs)
{
    return exchange(ctx, PbrInstrument::Galileo, {QStringLiteral("$PBRSNP,")}, PbrAnswerKind::Sentences, answerMs);
}

DeviceResult<Flytec6015Answer> FlytecDriver::identify6015(OperationContext &ctx, int answerMs)
{
    const DeviceResult<PbrAnswer> lines =
        exchange(ctx, PbrInstrument::Flytec6015,
                 {QStringLiteral("ACT_BD_00"), QStringLiteral("RPA_00"), QStringLiteral("RPA_02")},
                 PbrAnswerKind::AsciiText, answerMs);
    if (!lines)
        return lines.error();
    return Flytec6015Identification(*lines);
}

Flytec6015Answer Flytec6015Identification(const PbrAnswer &lines)
{
    Flytec6015Answer answer;
    answer.Lines = lines.Lines;
    answer.Damaged = lines.Incomplete;
    answer.Incomplete = lines.Incomplete || answer.Lines.size() < Flytec6015IdentityLines;
    answer.Identified = ParseFlytec6015Identity(answer.Lines, answer.Identity);
    return answer;
}

DeviceResult<PbrAnswer> FlytecDriver::trackList(OperationContext &ctx, PbrInstrument instrument)
{
    const bool galileo = instrument == PbrInstrument::Galileo;
    DeviceResult<PbrAnswer> answer =
        exchange(ctx, instrument, {galileo ? QStringLiteral("$PBRTL,") : QStringLiteral("ACT_20_00")},
                 galileo ? PbrAnswerKind::Sentences : PbrAnswerKind::AsciiText);
    if (!answer)
        return answer;
    if (galileo) {
        answer->FlightList = answer->Lines.first().contains(QLatin1String("$PBRTL"));
    } else {
        answer->FlightList = true;
        // The 6015's list ends with its "Done" line.
        if (!answer->Lines.last().contains(QLatin1String(FlightListDone)))
            answer->Incomplete = true;
    }
    return answer;
}

DeviceResult<PbrAnswer> FlytecDriver::downloadTrack(OperationContext &ctx, PbrInstrument instrument, int index)
{
    QString command;
    if (instrument == PbrInstrument::Flytec6015) {
        // Two hexadecimal digits: a later entry would fetch another flight.
        if (!PbrFlightAddressable(instrument, index))
            return DeviceError{DeviceErrorKind::Refused, PbrUnreachableFlightText()};
        command = Flytec6015TrackCommand(qMax(index, 0));
    } else {
        command = index < 0 ? QStringLiteral("$PBRIGC,") : GalileoTrackCommand(index);
    }
    DeviceResult<PbrAnswer> answer = exchange(ctx, instrument, {command}, PbrAnswerKind::IgcFile);
    // A file that stops before its G record is not whole.
    if (answer && !EndsWithGRecord(answer->Lines))
        answer->Incomplete = true;
    return answer;
}

DeviceResult<PbrAnswer> FlytecDriver::readList(OperationContext &ctx, GalileoList list)
{
    DeviceResult<PbrAnswer> answer = exchange(ctx, PbrInstrument::Galileo, {ListCommand(list)}, PbrAnswerKind::Sentences);
    if (answer && list == GalileoList::Airspaces)
        MarkUnacknowledged(*answer);
    return answer;
}

DeviceResult<PbrAnswer> FlytecDriver::airspaceCounts(OperationContext &ctx)
{
    return exchange(ctx, PbrInstrument::Galileo, {QStringLiteral("$PBRCTRI,")}, PbrAnswerKind::Sentences);
}

DeviceResult<PbrAnswer> FlytecDriver::eraseAirspaces(OperationContext &ctx, const QStringList &names)
{
    // Without names every airspace goes, which takes the instrument its time.
    QStringList commands;
    if (names.isEmpty())
        commands << QStringLiteral("$PBRCTRD,,");
    for (const QString &name : names)
        commands << QStringLiteral("$PBRCTRD,") + name;
    DeviceResult<PbrAnswer> answer = exchange(ctx, PbrInstrument::Galileo, commands, PbrAnswerKind::Sentences,
                                              names.isEmpty() ? AirspaceDeleteMs : AnswerMs);
    if (answer)
        MarkUnacknowledged(*answer);
    return answer;
}

void FlytecDriver::takeAnswers(PbrSendResult &result, bool &notInMenuMode, PbrAnswerKind kind)
{
    const QByteArray got = m_conversation.readUpTo(m_port.bytesWaiting(), 0);
    if (got.isEmpty())
        return;
    const PbrLineCollector::Piece piece = m_compeo.Feed(got);
    notInMenuMode = notInMenuMode || piece.NotInMenuMode;
    for (const QString &line : piece.Lines) {
        if (AnotherInstrumentsLine(line))
            continue;
        result.Incomplete = result.Incomplete || LineDamaged(line, kind);
        result.Answers << line;
    }
}

DeviceResult<PbrSendResult> FlytecDriver::uploadCommandFile(OperationContext &ctx, const QStringList &lines)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    useLine();
    m_port.read();
    m_compeo.Reset();
    PbrSendResult result;
    bool notInMenuMode = false;
    qint64 sentBytes = 0;
    qint64 allBytes = 0;
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String(PbrHead)))
            allBytes += line.size() + 5;
    for (const QString &line : lines) {
        if (m_conversation.cancelled())
            return CancelledError();
        if (!line.startsWith(QLatin1String(PbrHead)))
            continue;
        if (!sendCommand(PbrInstrument::Galileo, line))
            return portError();
        ++result.Sent;
        // The sentence, "*", two checksum digits, CR LF.
        sentBytes += line.size() + 5;
        ctx.progress(sentBytes, allBytes);
        const int pause = line.startsWith(QLatin1String("$PBRCTRD")) ? AirspaceDeleteMs : UploadPauseMs;
        pauseTakingAnswers(pause, result, notInMenuMode);
        if (!m_port.isOpen())
            return lostError(ctx);
    }
    if (m_conversation.cancelled())
        return CancelledError();
    takeAnswers(result, notInMenuMode);
    if (!m_compeo.Pending().isEmpty() && !AnotherInstrumentsRest(m_compeo.Pending()))
        result.Incomplete = true;
    m_compeo.DropText();
    return result;
}

// ---- Waypoints and airspaces of the upload windows

void FlytecDriver::keepFlowState()
{
    // What waits is no answer to what follows, but an XOFF among it still
    // holds the line.
    m_compeo.Feed(m_port.read());
    m_compeo.DropText();
}

void FlytecDriver::pauseTakingAnswers(int ms, PbrSendResult &result, bool &notInMenuMode, PbrAnswerKind kind)
{
    m_conversation.waitUntil(
        [&] {
            takeAnswers(result, notInMenuMode, kind);
            return false;
        },
        ms);
}

bool FlytecDriver::waitWhileHeld(int limitMs)
{
    PbrSendResult ignored;
    bool notInMenuMode = false;
    return waitWhileHeld(limitMs, ignored, notInMenuMode);
}

bool FlytecDriver::waitWhileHeld(int limitMs, PbrSendResult &result, bool &notInMenuMode)
{
    const bool free = m_conversation.waitUntil(
        [&] {
            takeAnswers(result, notInMenuMode);
            return !m_compeo.Xoff() || !m_port.isOpen();
        },
        limitMs);
    // The user's stop or a pulled cable while it waited: nothing more goes
    // out, even when the XON came with it.
    return free && m_port.isOpen() && !m_conversation.cancelled();
}

DeviceResult<PbrSendResult> FlytecDriver::sendWaypoints(OperationContext &ctx, PbrInstrument instrument,
                                                        const std::vector<TWpt> &waypoints)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    useLine();
    keepFlowState();
    PbrSendResult result;
    bool notInMenuMode = false;
    const qint64 count = static_cast<qint64>(waypoints.size());
    for (const TWpt &w : waypoints) {
        if (m_conversation.cancelled())
            return CancelledError();
        if (instrument == PbrInstrument::Galileo) {
            if (!waitWhileHeld(XoffLimitMs, result, notInMenuMode))
                return heldError(ctx);
            if (!sendCommand(instrument, CompeoWaypointSentence(w)))
                return portError();
        } else if (!sendCommand(instrument, QStringLiteral("ACT_32_00"))
                   || !sendCommand(instrument, Flytec6015WaypointLine(w))) {
            return portError();
        }
        ++result.Sent;
        ctx.progress(result.Sent, count);
        const bool galileo = instrument == PbrInstrument::Galileo;
        pauseTakingAnswers(galileo ? CompeoPauseMs : Flytec6015WaypointMs, result, notInMenuMode,
                           galileo ? PbrAnswerKind::Sentences : PbrAnswerKind::Text);
        if (!m_port.isOpen())
            return lostError(ctx);
    }
    if (notInMenuMode)
        return DeviceError{DeviceErrorKind::Refused, QString::fromUtf8(NotInMenuModeText)};
    return result;
}

DeviceResult<PbrAnswer> FlytecDriver::readBackWaypoints(OperationContext &ctx, PbrInstrument instrument)
{
    if (instrument == PbrInstrument::Galileo) {
        DeviceResult<PbrAnswer> lines =
            exchange(ctx, instrument, {QStringLiteral("$PBRWPS,")}, PbrAnswerKind::Sentences);
        if (!lines)
            return lines;
        PbrAnswer waypoints;
        waypoints.Incomplete = lines->Incomplete;
        for (const QString &line : std::as_const(lines->Lines))
            if (line.contains(QLatin1String("$PBRWPS")))
                waypoints.Lines << line;
        return waypoints;
    }
    const DeviceResult<PbrAnswer> lines = exchange(ctx, instrument, {QStringLiteral("ACT_31_00")}, PbrAnswerKind::Text);
    if (!lines)
        return lines;
    PbrAnswer waypoints;
    waypoints.Incomplete = true;   // until its end line came
    for (const QString &line : lines->Lines) {
        if (line.startsWith(QLatin1String(ListDone)) || line == QLatin1String(ListEmpty)) {
            waypoints.Incomplete = lines->Incomplete;
            break;
        }
        waypoints.Lines << line;
    }
    return waypoints;
}

DeviceStatus FlytecDriver::eraseWaypointsAndRoutes(OperationContext &ctx, PbrInstrument instrument)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    useLine();
    keepFlowState();
    const bool galileo = instrument == PbrInstrument::Galileo;
    const QString routes = galileo ? QStringLiteral("$PBRRTX,,") : QStringLiteral("ACT_40_00");
    const QString waypoints = galileo ? QStringLiteral("$PBRWPX,,") : QStringLiteral("ACT_30_00");
    if (galileo && !waitWhileHeld(XoffLimitMs))
        return heldError(ctx);
    if (!sendCommand(instrument, routes))
        return portError();
    // The routes' erase takes the 6015 its time; a stop ends the wait.
    m_conversation.waitOut(galileo ? CompeoPauseMs : Flytec6015EraseMs);
    if (m_conversation.cancelled() || !m_port.isOpen())
        return lostError(ctx);
    if (galileo && !waitWhileHeld(XoffLimitMs))
        return heldError(ctx);
    if (!sendCommand(instrument, waypoints))
        return m_port.isOpen() ? portError() : lostError(ctx);
    if (galileo)
        m_conversation.pause(CompeoPauseMs);
    // A cable pulled while the command went out: the erase cannot have come
    // whole.
    if (!m_port.isOpen())
        return lostError(ctx);
    return {};
}

DeviceResult<PbrSendResult> FlytecDriver::sendAirspaceSentences(OperationContext &ctx, const QStringList &sentences)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    useLine();
    keepFlowState();
    PbrSendResult result;
    bool notInMenuMode = false;
    for (const QString &sentence : sentences) {
        // The answer to the sentence before may come while the line is held.
        if (!waitWhileHeld(XoffLimitMs, result, notInMenuMode))
            return heldError(ctx);
        if (!sendCommand(PbrInstrument::Galileo, sentence))
            return portError();
        ++result.Sent;
        ctx.progress(result.Sent, sentences.size());
        pauseTakingAnswers(CompeoPauseMs, result, notInMenuMode);
    }
    // The answer to the last sentence: until no line of it has come for
    // the quiet time (another instrument's sentences do not hold it open).
    DeviceClock &clock = m_conversation.clock();
    qint64 last = clock.nowMs();
    m_conversation.waitUntil(
        [&] {
            const qsizetype before = result.Answers.size();
            const QByteArray pending = m_compeo.Pending();
            takeAnswers(result, notInMenuMode);
            const QByteArray &rest = m_compeo.Pending();
            if (result.Answers.size() > before || (rest != pending && !rest.isEmpty() && !AnotherInstrumentsRest(rest)))
                last = clock.nowMs();
            return !m_port.isOpen() || clock.nowMs() - last > PbrQuietMs;
        },
        CollectLimitMs);
    if (m_conversation.cancelled() || !m_port.isOpen())
        return lostError(ctx);
    if (notInMenuMode)
        return DeviceError{DeviceErrorKind::Refused, QString::fromUtf8(NotInMenuModeText)};
    if (!m_compeo.Pending().isEmpty() && !AnotherInstrumentsRest(m_compeo.Pending()))
        result.Incomplete = true;
    m_compeo.DropText();
    // Every sentence is acknowledged.
    int acknowledged = 0;
    for (const QString &line : std::as_const(result.Answers))
        if (line.startsWith(QLatin1String(Acknowledgement)))
            ++acknowledged;
    if (acknowledged < result.Sent)
        result.Incomplete = true;
    return result;
}

// ---- Barographs

DeviceResult<BarographAnswer> FlytecDriver::barographAnswer(OperationContext &ctx, const char *command, int firstMs,
                                                            int expected, bool lineEndsAnswer)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    useLine();
    m_port.read();
    if (!m_conversation.send(QByteArray(command) + "\r\n"))
        return portError();
    BarographAnswer answer;
    answer.Expected = expected;
    bool lineEnded = false;
    // Whether the chunk brought bytes of the answer: within its length, or
    // (an answer of unknown length that is one line) before its line end.
    const auto take = [&](const QByteArray &chunk) {
        const qsizetype before = answer.Bytes.size();
        answer.Bytes += chunk;
        ctx.progress(answer.Bytes.size(), expected);
        bool answered = before < expected;
        if (expected <= 0) {
            answered = !lineEnded;
            lineEnded = lineEnded || (lineEndsAnswer && (chunk.contains('\r') || chunk.contains('\n')));
        }
        return answered ? AnswerPart::Bytes : AnswerPart::None;
    };
    // The times are over once exceeded. A line that went away in the middle
    // leaves an answer too short, which its length tells.
    if (m_conversation.collectAnswer(take, {.FirstMs = firstMs + 1, .QuietMs = BarographQuietMs + 1,
                                            .PollMs = WaitStepMs})
        == AnswerEnd::Cancelled)
        return CancelledError();
    if (answer.Bytes.isEmpty()) {
        if (!m_port.isOpen())
            return lostError(ctx);
        return DeviceError{DeviceErrorKind::NoAnswer, QString()};
    }
    return answer;
}

DeviceResult<BarographIdentity> FlytecDriver::identifyBarograph(OperationContext &ctx)
{
    const DeviceResult<BarographAnswer> answer = barographAnswer(ctx, "A0000BD", IdentificationMs, 0, true);
    if (!answer && answer.error().Kind == DeviceErrorKind::NoAnswer)
        return DeviceError{DeviceErrorKind::NoAnswer, BarographSilentText(BarographModel::IqOne)};
    if (!answer)
        return answer.error();
    BarographIdentity id;
    QByteArray text = answer->Bytes;
    const qsizetype end = text.indexOf('\r') >= 0 ? text.indexOf('\r') : text.indexOf('\n');
    if (end >= 0)
        text.truncate(end);
    id.Text = QString::fromLatin1(text);
    // The serial number is the five characters after the first blank.
    const qsizetype blank = id.Text.indexOf(QLatin1Char(' '));
    const QString digits = blank >= 0 ? id.Text.mid(blank + 1, 5) : QString();
    bool ok = false;
    id.SerialNumber = digits.size() == 5 ? digits.toInt(&ok) : 0;
    if (!ok)
        return DeviceError{DeviceErrorKind::Corrupt, id.Text};
    id.Model = id.Text.left(blank + 1);
    return id;
}

DeviceResult<BarographAnswer> FlytecDriver::readBarographHeader(OperationContext &ctx, BarographModel model)
{
    DeviceResult<BarographAnswer> answer = barographAnswer(ctx, "A000085", BarographQuietMs, BarographHeaderAnswer(model));
    if (!answer && answer.error().Kind == DeviceErrorKind::NoAnswer)
        return DeviceError{DeviceErrorKind::NoAnswer, BarographSilentText(model)};
    return answer;
}

DeviceResult<BarographAnswer> FlytecDriver::readBarographMemory(OperationContext &ctx, BarographModel model,
                                                                int expected)
{
    DeviceResult<BarographAnswer> answer = barographAnswer(ctx, "A000086", BarographQuietMs, expected);
    if (!answer && answer.error().Kind == DeviceErrorKind::NoAnswer)
        return DeviceError{DeviceErrorKind::NoAnswer, BarographSilentText(model)};
    return answer;
}

// ---- IQ/AV memo mode

DeviceResult<BarographAnswer> FlytecDriver::receiveMemoDump(OperationContext &ctx)
{
    DeviceConversation::OperationScope scope(m_conversation, ctx);
    useLine();
    BarographAnswer dump;
    // Bytes beyond the length the dump gives itself are no part of it and
    // do not hold the line open.
    const auto take = [&](const QByteArray &chunk) {
        const bool within = dump.Expected <= 0 || dump.Bytes.size() < dump.Expected;
        dump.Bytes += chunk;
        dump.Expected = qMax(MemoExpectedLength(dump.Bytes), 0);
        ctx.progress(dump.Bytes.size(), 0);
        return within ? AnswerPart::Bytes : AnswerPart::None;
    };
    // The dump comes by itself: the quiet time, over once exceeded, also
    // waits for its first byte.
    switch (m_conversation.collectAnswer(take, {.FirstMs = MemoQuietMs + 1, .QuietMs = MemoQuietMs + 1,
                                                .PollMs = WaitStepMs})) {
    case AnswerEnd::Cancelled:
        return CancelledError();
    case AnswerEnd::Closed:
        return lostError(ctx);
    default:
        break;
    }
    if (dump.Bytes.isEmpty())
        return DeviceError{DeviceErrorKind::NoAnswer, QString()};
    return dump;
}
