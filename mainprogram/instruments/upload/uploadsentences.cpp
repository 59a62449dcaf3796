#include "mainprogram/instruments/upload/uploadsentences.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/translation.h"
#include "mainprogram/instruments/mlr/pmlrprotocol.h"
#include "mainprogram/instruments/xorchecksum.h"
#include "platform/codepage.h"

#include <cmath>

QString GpwplSentence(const TWpt &w, bool withAltitude)
{
    QString s = QStringLiteral("$GPWPL,") + UploadLatitude(w.Lat) + u',' + (w.Lat >= 0 ? u'N' : u'S') + u','
        + UploadLongitude(w.Lon) + u',' + (w.Lon >= 0 ? u'E' : u'W') + u','
        + UploadSafeText(w.Name).leftJustified(6, u' ') + u'6' + UploadSafeText(w.Description).leftJustified(22, u' ');
    if (withAltitude)
        s += u',' + QString::number(w.Altitude);
    return s;
}

namespace {
constexpr int MlrRecordHeader = 6;
constexpr int MlrRecordStride = 22;
constexpr int MlrNameLength = 6;
constexpr quint8 MlrRecordMark = 0x8B;
// Characters of an identification line before its text ("$PMLR,IDGPS,00,")
// and the most of it the memo shows.
constexpr int IdentificationTextStart = 15;
constexpr int IdentificationTextShown = 100;

// 0x8B <number> <kind>: how every record of the list begins, a waypoint
// record ("W") or a text record ("T").
bool isRecord(const QByteArray &b)
{
    return b.size() >= 3 && quint8(b[0]) == MlrRecordMark && (b[2] == 'W' || b[2] == 'T');
}

bool isWaypointRecord(const QByteArray &b)
{
    return b.size() >= MlrRecordHeader && quint8(b[0]) == MlrRecordMark && b[2] == 'W' && quint8(b[5]) >= 1;
}

// The bytes a waypoint record must hold: the header and 22 per waypoint.
// What the instrument sends after them is not read.
qsizetype recordLength(const QByteArray &b)
{
    return MlrRecordHeader + qsizetype(quint8(b[5])) * MlrRecordStride;
}

// The start or end line of a list: the bare text, or a text record
// (0x8B, number, "T") that holds it.
bool isStartOrEnd(const QByteArray &line)
{
    if (line == "FIN" || line == "DEBUT")
        return true;
    return line.size() >= 3 && quint8(line[0]) == MlrRecordMark && line[2] == 'T'
        && (line.contains("FIN") || line.contains("DEBUT"));
}

// A piece after a CR LF that is a line of its own, not the rest of a record
// whose data held the CR LF.
bool beginsALine(const QByteArray &piece)
{
    return isStartOrEnd(piece) || isRecord(piece) || piece.startsWith('$');
}
} // namespace

void MlrAnswerReader::Restart()
{
    buffer_.clear();
    inRecords_ = false;
    idShown_ = false;
}

MlrAnswerReader::Result MlrAnswerReader::Feed(const QByteArray &bytes, ReadBackTally &tally)
{
    Result r;
    buffer_ += bytes;
    for (;;) {
        qsizetype end = buffer_.indexOf("\r\n");
        if (end < 0)
            break;
        QByteArray line = buffer_.left(end);
        if (inRecords_ && isWaypointRecord(line)) {
            // CR LF inside the binary record splits it: join the pieces
            // until the record holds its waypoints, or wait for more bytes.
            const qsizetype length = recordLength(line);
            bool complete = true;
            bool cut = false;
            while (line.size() < length) {
                const qsizetype next = buffer_.indexOf("\r\n", end + 2);
                if (next < 0) {
                    complete = false;
                    break;
                }
                if (beginsALine(buffer_.mid(end + 2, next - end - 2))) {
                    cut = true;
                    break;
                }
                end = next;
                line = buffer_.left(end);
            }
            if (!complete && !cut)
                break;
            buffer_.remove(0, end + 2);
            if (cut) {
                ++r.CorruptRecords;
                continue;
            }
            r.Answered = true;
            const int count = quint8(line[5]);
            for (int k = 0; k < count; ++k) {
                const QByteArray name = line.mid(MlrRecordHeader + k * MlrRecordStride, MlrNameLength);
                if (name.startsWith('-'))
                    tally.AddPilotId(rtl::Decode(name, rtl::CodePage::Cp1252), r.Memo);
            }
            continue;
        }
        buffer_.remove(0, end + 2);
        if (line.startsWith("$GP"))
            continue;
        if (line.startsWith("$PMLR,IDGPS,")) {
            // Every identification line, damaged or not, is answered with
            // the end of communication: the instrument leaves its transfer
            // mode either way.
            ++r.EndOfCommunication;
            // The read-out windows' rule: an MLR's line whose checksum is
            // wrong came damaged ("?:" is taken), a Renschler's is taken.
            if (!ParsePmlrIdentification(line, flavour_).Accepted) {
                r.DamagedIdentification = true;
                continue;
            }
            if (!idShown_)
                r.Memo << rtl::Decode(line.mid(IdentificationTextStart, IdentificationTextShown),
                                      rtl::CodePage::Cp1252);
            idShown_ = true;
            r.Identified = true;
            r.Answered = true;
        } else if (line.contains("DEBUT")) {
            r.Memo << Translate::T(QStringLiteral("StartRecord empfangen"));
            r.StartRecord = true;
            r.Answered = true;
            inRecords_ = true;
        } else if (line.contains("FIN")) {
            ++r.EndOfCommunication;
            r.Memo << Translate::T(QStringLiteral("EndeRecord empfangen"));
            r.EndRecord = true;
            r.Answered = true;
            inRecords_ = false;
            break;
        } else if (isWaypointRecord(line) || (inRecords_ && !isRecord(line) && !line.isEmpty() && !line.startsWith('$'))) {
            // Waypoints before the list's start (its start line came
            // damaged), or bytes in the list that are neither a record nor a
            // sentence (a record whose head came damaged).
            ++r.CorruptRecords;
        }
    }
    // A record begun is the answer on its way until its line ends.
    if (!buffer_.isEmpty() && quint8(buffer_[0]) == MlrRecordMark)
        r.Answered = true;
    return r;
}

QByteArray XctWaypointRecord(const TWpt &w)
{
    QByteArray r;
    r.reserve(XctRecordSize);
    r += "@@WP";
    r += char(0x81);
    r += char((w.Altitude >> 8) & 0xFF);
    r += char(w.Altitude & 0xFF);
    QString name = (w.Name + QString(11, u' ')).left(11);
    for (QChar &c : name)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    r += rtl::Encode(name, rtl::CodePage::Cp1252).left(11);
    r += "CC";
    r += char(0);
    const qint64 lat = std::llround(w.Lat / DegToRad * 60000.0);
    const qint64 lon = std::llround(w.Lon / DegToRad * 60000.0);
    r += char(16 * (std::llabs(lat) % 10) + std::llabs(lon) % 10);
    for (qint64 v : {lat / 10, lon / 10})
        for (int i = 0; i < 3; ++i)
            r += char((v >> (8 * i)) & 0xFF);
    // The checksum covers the record from its third byte to its 28th.
    constexpr int SummedFrom = 2, SummedEnd = 28;
    r += char(XorChecksum(QByteArrayView(r).sliced(SummedFrom, SummedEnd - SummedFrom)));
    r += "\r\n";
    return r;
}

bool XctAnswerOk(const QByteArray &answer)
{
    return answer.contains("OK");
}

QString PfmwprSentence(const TWpt &w)
{
    return UploadWaypointSentence(QStringLiteral("$PFMWPR"), w);
}

void EvaluatePfmwplLine(const QString &line, ReadBackTally &tally, QStringList &memo)
{
    if (!line.startsWith(QStringLiteral("$PFMWPL")))
        return;
    ++tally.WptReadCount;
    const QString field = line.section(u',', 6, 6);
    if (field.contains(QStringLiteral("COMPID")) || field.contains(QStringLiteral("CIVLID"))
        || field.contains(QStringLiteral("PILOT")))
        tally.AddPilotId(field, memo);
}

void EvaluatePfmwplText(const QByteArray &text, ReadBackTally &tally, QStringList &memo)
{
    qsizetype start = 0;
    for (qsizetype lf; (lf = text.indexOf('\n', start)) >= 0; start = lf + 1) {
        const QByteArray line = text.mid(start, std::max<qsizetype>(0, lf - start - 1));
        EvaluatePfmwplLine(rtl::Decode(line, rtl::CodePage::Cp1252), tally, memo);
    }
}

QString PfmsnpMemoLine(const QString &line)
{
    return line.contains(QStringLiteral("$PFMSNP")) ? line.mid(8, 36) : QString();
}
