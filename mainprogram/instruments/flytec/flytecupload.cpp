/*
 * Carries out the waypoint and airspace uploads of the Compeo, the 6015 and the airspace-sentence
 * instruments on a FlytecDriver that each upload owns. Every operation first refuses a closed
 * port, runs the driver call inside an UploadMute scope, then updates the status panels: panel 0
 * shows the bytes sent, panel 1 the bytes received, taken from the conversation's progress
 * callback, and panel 4 the XON/XOFF state. Driver errors go through failure() or Lost(), which
 * rename a silent device and turn a port error on a closed port into CableGone. The airspace send
 * briefly takes over the context's progress so that each sentence is echoed as it goes out.
 */
#include "mainprogram/instruments/flytec/flytecupload.h"

#include "mainprogram/flight/translation.h"
#include "mainprogram/instruments/deviceport.h"
#include "mainprogram/instruments/flytec/flytecwaypoints.h"

#include <functional>
#include <utility>

using Translate::T;

namespace {

// The 6015 does not take these: its firmware wants an update.
constexpr int Flytec6015OldestFirmware = 1202;

// The context's progress goes to `hook` for the hook's life.
class ProgressHook {
public:
    // std::exchange installs the hook and keeps the previous callback in m_saved; the destructor
    // puts it back, so the context's own progress resumes when the scope ends.
    ProgressHook(OperationContext &ctx, std::function<void(qint64, qint64)> hook)
        : m_ctx(ctx)
        , m_saved(std::exchange(ctx.onProgress, std::move(hook)))
    {
    }
    ~ProgressHook() { m_ctx.onProgress = std::move(m_saved); }
    // Copying is deleted so the saved callback is restored exactly once.
    ProgressHook(const ProgressHook &) = delete;
    ProgressHook &operator=(const ProgressHook &) = delete;

private:
    OperationContext &m_ctx;
    std::function<void(qint64, qint64)> m_saved;
};

// The line's flow state after a step: held by an XOFF, or free.
QString FlowText(const FlytecDriver &driver)
{
    // held() is true from an XOFF until the next XON, so this shows the state after the driver's
    // last step.
    return driver.held() ? QStringLiteral("Xoff") : QStringLiteral("Xon");
}

// A write the port refused because the line went away in the middle.
DeviceError Lost(const DeviceError &error, const DevicePort &port)
{
    // Only a Port error on a port that is no longer open becomes CableGone, with the port's own
    // text; every other error, and a Port error on an open port, passes through unchanged.
    if (error.Kind == DeviceErrorKind::Port && !port.isOpen())
        return {DeviceErrorKind::CableGone, port.errorText()};
    return error;
}

// The panels' count of the bytes received, kept by the driver's conversation.
void ShowReceived(FlytecDriver &driver, const UploadListener &out, qint64 from = 0)
{
    // The callback receives the conversation's running count and shows it minus `from`. It holds
    // `out` by reference, so the listener must outlive any report the conversation makes.
    driver.conversation().setProgress(
        [&out, from](qint64 received) { out.panel(1, UploadReceivedText(received - from)); });
}

// What the instrument answered: shown as far as it came; one that broke off
// or came damaged ends the operation.
DeviceError Damaged()
{
    return {DeviceErrorKind::Corrupt, UploadTransferErrorText()};
}

} // namespace

// ---- Compeo, Galileo, 6030

CompeoWaypointUpload::CompeoWaypointUpload(DevicePort &port, UploadListener listener, QString device)
    : WaypointUpload(std::move(device), std::move(listener))
    , m_port(port)
    , m_driver(port, FlytecLine::Upload)
{
    ShowReceived(m_driver, m_out);
}

// The driver's silence text names the read-out window's device, and this window swaps it for its
// own noAnswer(). A NoAnswer with another text, such as the erase's "Abbruch wegen Timeout", falls
// through to Lost() and keeps its text.
DeviceError CompeoWaypointUpload::failure(const DeviceError &driverError) const
{
    // The driver names the read-out window's device; this window names its own.
    if (driverError.Kind == DeviceErrorKind::NoAnswer && driverError.Text.endsWith(QLatin1String(" antwortet nicht!")))
        return noAnswer();
    return Lost(driverError, m_port);
}

void CompeoWaypointUpload::showFlow()
{
    m_out.panel(4, FlowText(m_driver));
}

DeviceStatus CompeoWaypointUpload::present(OperationContext &ctx)
{
    UploadMute mute(ctx);
    // The "$PBRSNP," bytes are counted whether or not an answer came.
    const DeviceResult<PbrAnswer> id = m_driver.identify(ctx, IdentifyAnswerMs);
    countSent(PbrCommandLine(QStringLiteral("$PBRSNP,")).size());
    showFlow();
    if (!id)
        return failure(id.error());
    // An answer whose checksum does not hold: someone is there, but the line
    // spoils what it carries.
    if (id->Incomplete)
        return Damaged();
    return {};
}

// An empty list returns success at once: the instrument is not asked and nothing goes out.
DeviceStatus CompeoWaypointUpload::send(OperationContext &ctx, const std::vector<TWpt> &list)
{
    if (list.empty())
        return {};
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    if (DeviceStatus there = present(ctx); !there)
        return there;
    const int count = int(list.size());
    // i runs from 1 so that announce() gets the 1-based position, for example 3 of 10, while the
    // list is indexed with i - 1.
    for (int i = 1; i <= count; ++i) {
        const TWpt &w = list[size_t(i - 1)];
        announce(ctx, i, count);
        // Starts as an empty error so that it can be assigned inside the mute scope and read after
        // it.
        DeviceResult<PbrSendResult> sent = DeviceError{};
        {
            UploadMute mute(ctx);
            // Each waypoint is its own one-element driver call, so the panels and messages follow
            // every waypoint, and an error stops the loop with only the earlier waypoints sent.
            sent = m_driver.sendWaypoints(ctx, PbrInstrument::Galileo, {w});
        }
        showFlow();
        if (!sent)
            return failure(sent.error());
        // Bytes are counted only after the driver reports success for this sentence.
        countSent(PbrCommandLine(CompeoWaypointSentence(w)).size());
        // The tally is thrown away; only the memo lines that EvaluateCompeoLine produces from the
        // answers are shown.
        ReadBackTally ignored;
        QStringList memo;
        for (const QString &line : sent->Answers)
            EvaluateCompeoLine(line, ignored, memo);
        for (const QString &line : memo)
            ctx.message(line);
    }
    return {};
}

DeviceStatus CompeoWaypointUpload::identify(OperationContext &ctx)
{
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    DeviceResult<PbrAnswer> id = DeviceError{};
    {
        UploadMute mute(ctx);
        id = m_driver.identify(ctx, IdentifyAnswerMs);
    }
    countSent(PbrCommandLine(QStringLiteral("$PBRSNP,")).size());
    showFlow();
    if (!id)
        return failure(id.error());
    // The lines are evaluated and shown even when the answer is incomplete, so the user sees what
    // came before Damaged ends the operation.
    ReadBackTally ignored;
    QStringList memo;
    for (const QString &line : std::as_const(id->Lines))
        EvaluateCompeoLine(line, ignored, memo);
    for (const QString &line : memo)
        ctx.message(line);
    if (id->Incomplete)
        return Damaged();
    return {};
}

DeviceResult<ReadBackTally> CompeoWaypointUpload::readBack(OperationContext &ctx)
{
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    // An empty Compeo lists nothing: only an answer to the question who is
    // there tells it from one that is not there.
    if (DeviceStatus there = present(ctx); !there)
        return there.error();
    DeviceResult<PbrAnswer> lines = DeviceError{};
    {
        UploadMute mute(ctx);
        lines = m_driver.readBackWaypoints(ctx, PbrInstrument::Galileo);
    }
    countSent(PbrCommandLine(QStringLiteral("$PBRWPS,")).size());
    showFlow();
    // The instrument answered who it is: one that lists nothing has an
    // empty memory.
    if (!lines && lines.error().Kind == DeviceErrorKind::NoAnswer)
        return ReadBackTally();
    if (!lines)
        return failure(lines.error());
    // A line that broke off or came damaged is no waypoint: the count and
    // the verdict need the whole list.
    if (lines->Incomplete)
        return Damaged();
    ReadBackTally tally;
    QStringList memo;
    for (const QString &line : std::as_const(lines->Lines))
        EvaluateCompeoLine(line, tally, memo);
    for (const QString &line : memo)
        ctx.message(line);
    return tally;
}

// The two progress lines go out before the erase. The bytes of "$PBRRTX,," and "$PBRWPX,," are
// counted only when both commands succeeded.
DeviceStatus CompeoWaypointUpload::erase(OperationContext &ctx)
{
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    ctx.message(T(QStringLiteral("Lösche Routen")) + QStringLiteral(" ..."));
    ctx.message(T(QStringLiteral("Lösche Wegpunkte")) + QStringLiteral(" ..."));
    const DeviceStatus erased = m_driver.eraseWaypointsAndRoutes(ctx, PbrInstrument::Galileo);
    showFlow();
    if (!erased)
        return failure(erased.error());
    countSent(PbrCommandLine(QStringLiteral("$PBRRTX,,")).size() + PbrCommandLine(QStringLiteral("$PBRWPX,,")).size());
    return {};
}

// ---- IQ Basic, 6015

Flytec6015WaypointUpload::Flytec6015WaypointUpload(DevicePort &port, UploadListener listener, QString device)
    : WaypointUpload(std::move(device), std::move(listener))
    , m_port(port)
    , m_driver(port, FlytecLine::Upload)
{
    ShowReceived(m_driver, m_out);
}

DeviceError Flytec6015WaypointUpload::failure(const DeviceError &driverError) const
{
    if (driverError.Kind == DeviceErrorKind::NoAnswer && driverError.Text.endsWith(QLatin1String(" antwortet nicht!")))
        return noAnswer();
    return Lost(driverError, m_port);
}

// Like the Compeo's send, an empty list asks nothing and sends nothing.
DeviceStatus Flytec6015WaypointUpload::send(OperationContext &ctx, const std::vector<TWpt> &list)
{
    if (list.empty())
        return {};
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    {
        // Someone must be there to take the list.
        UploadMute mute(ctx);
        const DeviceResult<Flytec6015Answer> there = m_driver.identify6015(ctx, IdentifyAnswerMs);
        if (!there)
            return failure(there.error());
        // Someone answered, but not whole: nothing goes to what may be noise.
        if (there->Damaged)
            return Damaged();
    }
    m_out.clearMemo();
    const int count = int(list.size());
    for (int i = 1; i <= count; ++i) {
        const TWpt &w = list[size_t(i - 1)];
        // The lines of the instrument follow the progress lines.
        announce(ctx, i, count, true);
        DeviceResult<PbrSendResult> sent = DeviceError{};
        {
            UploadMute mute(ctx);
            sent = m_driver.sendWaypoints(ctx, PbrInstrument::Flytec6015, {w});
        }
        if (!sent)
            return failure(sent.error());
        // Each waypoint costs two framed lines: the "ACT_32_00" command and the waypoint's own
        // line.
        countSent(Flytec6015CommandLine(QStringLiteral("ACT_32_00")).size()
                  + Flytec6015CommandLine(Flytec6015WaypointLine(w)).size());
        for (const QString &line : sent->Answers)
            ctx.message(line);
    }
    return {};
}

DeviceStatus Flytec6015WaypointUpload::identify(OperationContext &ctx)
{
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    DeviceResult<Flytec6015Answer> answer = DeviceError{};
    {
        UploadMute mute(ctx);
        answer = m_driver.identify6015(ctx, IdentifyAnswerMs);
    }
    if (!answer)
        return failure(answer.error());
    // An answer that is not an identification is shown line by line as it came; only damage fails
    // it.
    if (!answer->Identified) {
        for (const QString &line : answer->Lines)
            ctx.message(line);
        if (answer->Incomplete)
            return Damaged();
        return {};
    }
    const Flytec6015Identity &id = answer->Identity;
    ctx.message(Flytec6015IdentityText(answer->Lines.value(0), id, T(QStringLiteral("Seriennummer")),
                                       T(QStringLiteral("Firmware Version"))));
    // Without a firmware line there is nothing to compare; no warning.
    if (id.HasFirmware && id.Firmware < Flytec6015OldestFirmware)
        ctx.message(T(QStringLiteral("Firmware nicht unterstützt, bitte Firmware Update durchführen")));
    if (answer->Incomplete)
        return Damaged();
    return {};
}

DeviceResult<ReadBackTally> Flytec6015WaypointUpload::readBack(OperationContext &ctx)
{
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    DeviceResult<PbrAnswer> lines = DeviceError{};
    {
        UploadMute mute(ctx);
        lines = m_driver.readBackWaypoints(ctx, PbrInstrument::Flytec6015);
    }
    if (!lines)
        return failure(lines.error());
    // A list that did not reach its end line cannot be counted.
    if (lines->Incomplete)
        return Damaged();
    // Every line up to " Done" is a waypoint ("No Data": none).
    ReadBackTally tally;
    QStringList memo;
    // Every line counts as one waypoint, so three lines give a count of 3. Only the lines that
    // begin with '-' also go to AddPilotId.
    for (const QString &line : std::as_const(lines->Lines)) {
        ++tally.WptReadCount;
        if (line.startsWith(u'-'))
            tally.AddPilotId(line, memo);
    }
    for (const QString &line : memo)
        ctx.message(line);
    return tally;
}

DeviceStatus Flytec6015WaypointUpload::erase(OperationContext &ctx)
{
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    ctx.message(T(QStringLiteral("Lösche Routen")) + QStringLiteral(" ..."));
    ctx.message(T(QStringLiteral("Lösche Wegpunkte")) + QStringLiteral(" ..."));
    const DeviceStatus erased = m_driver.eraseWaypointsAndRoutes(ctx, PbrInstrument::Flytec6015);
    if (!erased)
        return failure(erased.error());
    return {};
}

// ---- Airspaces: Compeo, 5030, SKYTRAXX

PbrAirspaceUpload::PbrAirspaceUpload(DevicePort &port, UploadListener listener, bool answers)
    : m_port(port)
    , m_driver(port, FlytecLine::Upload)
    , m_out(std::move(listener))
    , m_answers(answers)
{
    // The lambda reads m_answers and m_receivedFrom when it is called, so a later resetCounts()
    // applies to all following reports. Without answers, as for the SKYTRAXX, panel 1 is never
    // written.
    m_driver.conversation().setProgress([this](qint64 received) {
        if (m_answers)
            m_out.panel(1, UploadReceivedText(received - m_receivedFrom));
    });
}

void PbrAirspaceUpload::resetCounts()
{
    m_sentBytes = 0;
    // For example, if the count is 1200 at the reset, a later report of 1250 shows 50 received.
    m_receivedFrom = m_driver.conversation().received();
}

void PbrAirspaceUpload::showFlow()
{
    if (m_answers)
        m_out.panel(4, FlowText(m_driver));
}

DeviceResult<PbrAirspaceAnswer> PbrAirspaceUpload::send(OperationContext &ctx, const QStringList &sentences)
{
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    PbrAirspaceAnswer answer;
    DeviceResult<PbrSendResult> sent = DeviceError{};
    {
        // Each sentence goes to the memo as it has gone out.
        ProgressHook hook(ctx, [this, &sentences, &ctx, &answer](qint64 done, qint64) {
            const QString &sentence = sentences[int(done) - 1];
            m_sentBytes += NmeaLine(sentence).size();
            m_out.panel(0, UploadSentText(m_sentBytes));
            answer.Sent << NmeaText(sentence);
            ctx.message(answer.Sent.last());
        });
        sent = m_driver.sendAirspaceSentences(ctx, sentences);
    }
    showFlow();
    if (!m_answers) {
        // Without answers, four NULs (Refused) do not fail the upload: the sentences that went out
        // are returned all the same. Other errors go through Lost().
        if (sent || sent.error().Kind == DeviceErrorKind::Refused)
            return answer;
        return Lost(sent.error(), m_port);
    }
    if (!sent)
        return Lost(sent.error(), m_port);
    answer.Answers = sent->Answers;
    for (const QString &line : std::as_const(answer.Answers))
        ctx.message(line);
    // In answer mode, a send that brought back no line at all is NoAnswer, worded with the Compeo
    // device text.
    if (answer.Answers.isEmpty())
        return DeviceError{DeviceErrorKind::NoAnswer, UploadNoAnswerText(PbrInstrumentText(PbrInstrument::Galileo))};
    answer.Incomplete = sent->Incomplete;
    return answer;
}

DeviceResult<PbrAirspaceAnswer> PbrAirspaceUpload::command(const QStringList &sentences,
                                                           const std::function<DeviceResult<PbrAnswer>()> &exchange)
{
    if (!m_port.isOpen())
        return UploadPortError(m_port, false);
    // The sentences' bytes are counted before the exchange, so they stay counted even when it
    // fails. The returned answer has an empty Sent list.
    for (const QString &sentence : sentences)
        m_sentBytes += NmeaLine(sentence).size();
    m_out.panel(0, UploadSentText(m_sentBytes));
    const DeviceResult<PbrAnswer> got = exchange();
    showFlow();
    if (!got)
        return Lost(got.error(), m_port);
    PbrAirspaceAnswer answer;
    answer.Answers = got->Lines;
    answer.Incomplete = got->Incomplete;
    return answer;
}

DeviceResult<PbrAirspaceAnswer> PbrAirspaceUpload::list(OperationContext &ctx)
{
    return command({QStringLiteral("$PBRCTR,")},
                   [&] { return m_driver.readList(ctx, GalileoList::Airspaces); });
}

DeviceResult<PbrAirspaceAnswer> PbrAirspaceUpload::counts(OperationContext &ctx)
{
    return command({QStringLiteral("$PBRCTRI,")}, [&] { return m_driver.airspaceCounts(ctx); });
}

DeviceResult<PbrAirspaceAnswer> PbrAirspaceUpload::erase(OperationContext &ctx, const QStringList &names)
{
    // A name keeps no character that would shift the sentence's fields.
    QStringList safe;
    QStringList sentences;
    for (const QString &name : names) {
        safe << UploadSafeText(name);
        sentences << QStringLiteral("$PBRCTRD,") + safe.last();
    }
    // With no names, a single "$PBRCTRD,," is counted, and the driver gets an empty list, which it
    // sends as the erase of every airspace.
    if (names.isEmpty())
        sentences << QStringLiteral("$PBRCTRD,,");
    return command(sentences, [&] { return m_driver.eraseAirspaces(ctx, safe); });
}
