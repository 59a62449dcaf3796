#include "mainprogram/instruments/upload/uploadsentences.h"

#include "mainprogram/flight/geodesy.h"
#include "mainprogram/flight/translation.h"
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

bool isWaypointRecord(const QByteArray &b)
{
    return b.size() >= MlrRecordHeader && quint8(b[0]) == 0x8B && b[2] == 'W' && quint8(b[5]) >= 1;
}

// Bytes needed to read every name of the record.
qsizetype recordNeeds(const QByteArray &b)
{
    return MlrRecordHeader + qsizetype(quint8(b[5]) - 1) * MlrRecordStride + MlrNameLength;
}

// The start or end line of a list: the bare text, or a text record
// (0x8B, number, "T") that holds it.
bool isStartOrEnd(const QByteArray &line)
{
    if (line == "FIN" || line == "DEBUT")
        return true;
    return line.size() >= 3 && quint8(line[0]) == 0x8B && line[2] == 'T'
        && (line.contains("FIN") || line.contains("DEBUT"));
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
            // until every name is there, or wait for more bytes.
            bool complete = true;
            bool corrupt = false;
            while (line.size() < recordNeeds(line)) {
                const qsizetype next = buffer_.indexOf("\r\n", end + 2);
                if (next < 0) {
                    complete = false;
                    break;
                }
                if (isStartOrEnd(buffer_.mid(end + 2, next - end - 2))) {
                    corrupt = true;
                    break;
                }
                end = next;
                line = buffer_.left(end);
            }
            if (corrupt) {
                // The count claims more than came before the end line.
                buffer_.remove(0, end + 2);
                ++r.CorruptRecords;
                continue;
            }
            if (!complete)
                break;
            buffer_.remove(0, end + 2);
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
            if (!idShown_)
                r.Memo << rtl::Decode(line.mid(15, 100), rtl::CodePage::Cp1252);
            ++r.EndOfCommunication;
            idShown_ = true;
            r.Identified = true;
        } else if (line.contains("DEBUT")) {
            r.Memo << Translate::T(QStringLiteral("StartRecord empfangen"));
            r.StartRecord = true;
            inRecords_ = true;
        } else if (line.contains("FIN")) {
            ++r.EndOfCommunication;
            r.Memo << Translate::T(QStringLiteral("EndeRecord empfangen"));
            r.EndRecord = true;
            inRecords_ = false;
            break;
        }
    }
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
    quint8 x = 0;
    for (int i = 2; i < 28; ++i)
        x ^= quint8(r[i]);
    r += char(x);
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
