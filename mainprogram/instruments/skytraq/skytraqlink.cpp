#include "mainprogram/instruments/skytraq/skytraqlink.h"

#include "mainprogram/instruments/clock.h"
#include "mainprogram/instruments/deviceport.h"

#include <algorithm>
#include <utility>

namespace {

QString hexByte(char c) { return QString::number(uint8_t(c), 16).toUpper().rightJustified(2, QLatin1Char('0')); }

} // namespace

bool SkytraqLink::send(const QByteArray &payload)
{
    PanelText.clear();
    ReplyIds.clear();
    ChecksumFailed = false;
    m_port.purge();
    return m_port.write(SkytraqFrame(payload));
}

QStringList SkytraqLink::takeLines() { return std::exchange(m_lines, {}); }

// Reads until `r` holds `target` bytes; false once `limitMs` since t0 have
// passed (checked after every read) or the port has gone.
bool SkytraqLink::fill(QByteArray &r, int target, qint64 t0, int limitMs)
{
    for (;;) {
        const int waiting = m_port.bytesWaiting();
        const int missing = target - int(r.size());
        if (waiting > 0 && missing > 0)
            r += m_port.read(std::min(waiting, missing));
        if ((clock().nowMs() - t0) > limitMs || stopped())
            return false;
        if (r.size() >= target)
            return true;
        if (waiting <= 0 && !m_port.isOpen())
            return false;
        m_port.waitForBytes(clock(), 1, int(limitMs - (clock().nowMs() - t0)) + 1, [this] { return stopped(); });
    }
}

// Reads single bytes until a line feed has come; they are not kept.
bool SkytraqLink::skipLine(QByteArray &r, qint64 t0, int limitMs)
{
    for (;;) {
        QByteArray one;
        if (!fill(one, 1, t0, limitMs)) {
            if (!one.isEmpty())
                r[r.size() - 1] = one.at(0);
            return false;
        }
        r[r.size() - 1] = one.at(0);   // the last byte held, for a break text
        if (one.at(0) == '\n')
            return true;
    }
}

void SkytraqLink::showBytes(qint64 waiting)
{
    if (m_shown)
        m_shown(waiting, BytesReceived);
}

void SkytraqLink::breakLine(const char *prefix, const QByteArray &r)
{
    if (stopped())
        return;   // no message of a wait that was stopped
    QString line = QLatin1String(prefix) + QString::number(r.size()) + QLatin1Char(' ');
    if (!r.isEmpty())
        line += hexByte(r.back());
    m_lines << line;
}

void SkytraqLink::receive()
{
    const qint64 t0 = clock().nowMs();
    QByteArray r;
    m_port.waitForBytes(clock(), 2, SkytraqMessageLimitMs, [this] { return stopped(); });
    if (fill(r, 2, t0, SkytraqMessageLimitMs))
        receiveRest(r, t0);
    else
        breakLine("Break1: ", r);
    showBytes(0);
}

void SkytraqLink::receiveRest(QByteArray &r, qint64 t0)
{
    if (r.startsWith("$G")) {
        // The receiver talks NMEA: skip the sentence and switch it off.
        QByteArray held = r;
        if (!skipLine(held, t0, SkytraqSkipLimitMs)) {
            breakLine("Break Unkown: ", held);
            return;
        }
        send(SkytraqStopNmea());
    } else if (!r.startsWith("\xA0\xA1")) {
        QByteArray held = r;
        if (!skipLine(held, t0, SkytraqSkipLimitMs)) {
            breakLine("Break Unkown: ", held);
            return;
        }
    } else {
        if (!fill(r, 4, t0, SkytraqMessageLimitMs))
            return breakLine("Break2: ", r);
        const int length = uint8_t(r.at(2)) << 8 | uint8_t(r.at(3));
        if (length > SkytraqMaxPayload) {
            // Nothing that long comes from the chip: what waits is out of step.
            m_port.purge();
            return;
        }
        if (!fill(r, length + 4, t0, SkytraqMessageLimitMs))
            return breakLine("Break3: ", r);
        if (!fill(r, length + 5, t0, SkytraqMessageLimitMs))
            return breakLine("Break5: ", r);
        if (!fill(r, length + SkytraqFrameOverhead, t0, SkytraqMessageLimitMs))
            return breakLine("Break6: ", r);
        const QByteArray payload = r.mid(4, length);
        const bool checksumOk = uint8_t(r.at(length + 4)) == SkytraqChecksum(payload);
        if (!checksumOk) {
            PanelText = QLatin1String(SkytraqChecksumErrorText);
            ChecksumFailed = true;
        }
        if (length > 0) {
            ReplyIds += payload.at(0);
            handle(payload, checksumOk);
        }
    }
    BytesReceived += r.size();
}

void SkytraqLink::handle(const QByteArray &payload, bool checksumOk)
{
    switch (uint8_t(payload.at(0))) {
    case SkytraqVersionReplyId: {
        // A damaged reply is shown, but it neither finds the chip (noise at
        // another rate may frame as one) nor goes into a file.
        const QString info = SkytraqFirmwareInfo(payload);
        if (info.isEmpty())
            return;
        m_lines << info;
        if (!checksumOk)
            return;
        FirmwareInfo = info;
        DeviceFound = true;
        return;
    }
    case SkytraqLogStatusReplyId: {
        // A corrupt status would size the download: it is asked for again.
        SkytraqLogStatus status;
        if (checksumOk && SkytraqParseLogStatus(payload, status)) {
            LogStatus = status;
            ++LogStatusReplies;
            m_lines << SkytraqLogStatusLine(status);
        }
        return;
    }
    case SkytraqIdReplyId: {
        const QString id = SkytraqIdText(payload);
        m_lines << QStringLiteral("ID-String: ") + id;
        if (checksumOk)
            IdString = id;
        return;
    }
    case SkytraqTextReplyId:
        ReplyText = SkytraqReplyText(payload);
        m_lines << QStringLiteral("Payload: ") + ReplyText;
        return;
    default:
        return;   // acknowledgements and the rest
    }
}

namespace {

constexpr int LogQuietMs = 100;
constexpr int ReadErrorPauseMs = 100;
constexpr int ReadCommandPauseMs = 50;
constexpr int MessagesBeforeLog = 2;

} // namespace

// Reads until `count` bytes of the log came or none came for LogQuietMs;
// the receiver's sentences among them are left out.
QByteArray SkytraqLink::readBlock(int count)
{
    QByteArray block = m_logCarry.left(count);
    m_logCarry.remove(0, block.size());
    qint64 lastByte = clock().nowMs();
    while (block.size() < count && !stopped()) {
        const int waiting = m_port.bytesWaiting();
        if (waiting > 0) {
            // At most what is missing, and one byte at a time while held
            // bytes may still be the log's.
            const qsizetype missing = count - block.size() - m_sentences.held();
            const QByteArray got = m_sentences.take(m_port.read(int(qBound<qsizetype>(1, missing, qsizetype(waiting)))));
            if (!got.isEmpty()) {
                block += got;
                lastByte = clock().nowMs();
            }
            continue;
        }
        showBytes(block.size());
        const qint64 quiet = clock().nowMs() - lastByte;
        if (quiet > LogQuietMs || !m_port.isOpen())
            break;
        m_port.waitForBytes(clock(), 1, int(LogQuietMs + 1 - quiet), [this] { return stopped(); });
    }
    if (block.size() < count)
        block += m_sentences.release();
    m_logCarry += block.mid(count);
    block.truncate(count);
    return block;
}

SkytraqLogRead SkytraqLink::readLog(int sectorCount, const std::function<void(int sector)> &progress)
{
    SkytraqLogRead result;
    m_logCarry.clear();
    m_sentences.release();
    if (sectorCount < 1 || !send(SkytraqReadLog(sectorCount)))
        return result;
    // The chip's acknowledgement comes first; whatever does not start like a
    // message is already the log.
    QByteArray start;
    for (int i = 0; i < MessagesBeforeLog; ++i) {
        const qint64 t0 = clock().nowMs();
        QByteArray r;
        m_port.waitForBytes(clock(), 2, SkytraqMessageLimitMs, [this] { return stopped(); });
        if (!fill(r, 2, t0, SkytraqMessageLimitMs)) {
            start = r;
            break;
        }
        if (!r.startsWith("\xA0\xA1")) {
            start = r;
            break;
        }
        receiveRest(r, t0);
    }
    clock().sleep(ReadCommandPauseMs);
    m_logCarry = m_sentences.take(start);

    const qsizetype total = qsizetype(sectorCount) * SkytraqSectorSize;
    result.RawLog.reserve(total);
    for (int s = 1; s <= sectorCount; ++s) {
        if (progress)
            progress(s);
        QByteArray sector = readBlock(SkytraqSectorSize);
        if (sector.size() < SkytraqSectorSize) {
            result.ReadError = true;
            sector.append(QByteArray(SkytraqSectorSize - sector.size(), '\0'));
            clock().sleep(ReadErrorPauseMs);
        }
        BytesReceived += sector.size();
        showBytes(m_port.bytesWaiting());
        result.RawLog += sector;
        if (stopped())
            return result;
    }
    const QByteArray trailer = readBlock(SkytraqLogTrailerSize);
    result.Computed = SkytraqChecksum(result.RawLog);
    result.ChecksumOk = trailer.size() > SkytraqLogTrailerChecksumIndex
        && uint8_t(trailer.at(SkytraqLogTrailerChecksumIndex)) == result.Computed;
    return result;
}
