#include "mainprogram/instruments/mlr/pmlrprotocol.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/instruments/fixplausibility.h"
#include "mainprogram/instruments/xorchecksum.h"
#include "platform/datetime.h"

#include <algorithm>

namespace {

constexpr char SentencePrefix[] = "$PMLR";
constexpr char StartText[] = "DEBUT";
constexpr char EndText[] = "FIN";
constexpr char ChecksumJoker[] = "?:";
// The first characters of an identification line before its text
// ("$PMLR,IDGPS,00,") and the last ones after it (",*3C").
constexpr int IdentificationTextStart = 15;
constexpr int IdentificationTail = 4;
constexpr int EmptyRunLength = 12;
// An empty record's run of 0xFF starts between these bytes (1-based).
constexpr int EmptyRunFirst = 2;
constexpr int EmptyRunLast = 9;
// A wrap of the 8-bit record number from one undamaged record to the next:
// it falls by more than this.
constexpr int WrapDrop = 128;
// First data record of a read-out (record 1 is the start record).
constexpr int FirstDataRecord = 2;
// Seconds of the instruments count from the GPS epoch; the Renschler
// instruments lost one roll-over of the GPS week number.
constexpr double RenschlerWeekRollOverDays = 7168;
constexpr double FullCircleUnits = 4294967296.0;

const QByteArray &EmptyRecordBytes()
{
    static const QByteArray bytes;
    return bytes;
}

quint32 BigEndian(const char *p, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<quint8>(p[i]);
    return v;
}

double CircleDegrees(quint32 value)
{
    return static_cast<double>(value) * 360.0 / FullCircleUnits;
}

// Text of the A record: characters of the line below 32 and from 127 up
// would break the file's first line.
QString Printable(const QString &text)
{
    QString s = text;
    for (QChar &c : s)
        if (c.unicode() < 32 || c.unicode() >= 127)
            c = QLatin1Char('X');
    return s;
}

// 1-based position of `what` in `line`, 0 when absent.
int Pos(const QByteArray &what, const QByteArray &line)
{
    return static_cast<int>(line.indexOf(what)) + 1;
}

QByteArray WithoutPrefix(const QByteArray &line)
{
    return line.startsWith(SentencePrefix) ? line.mid(sizeof(SentencePrefix) - 1) : line;
}

rtl::TDateTime GpsEpoch()
{
    static const rtl::TDateTime epoch = rtl::EncodeDate(1980, 1, 6);
    return epoch;
}

} // namespace

// ---- Sentences

QByteArray PmlrByteSum(const QByteArray &text)
{
    unsigned sum = 0;
    for (const char c : text)
        sum += static_cast<quint8>(c);
    return QByteArray::number(sum & 0xFFFF, 16).toUpper().rightJustified(4, '0');
}

QByteArray PmlrReadOutSentence(int baud)
{
    switch (baud) {
    case 4800:
        return QByteArrayLiteral("$PMLR,24,02,0110,0388");
    case 19200:
        return QByteArrayLiteral("$PMLR,24,02,0100,0398");
    case 38400:
        return QByteArrayLiteral("$PMLR,24,02,0101,0399");
    case 57600:
        return QByteArrayLiteral("$PMLR,24,02,0102,039A");
    default:
        return {};
    }
}

int PmlrSpeedOfText(const QString &text)
{
    for (const int baud : {4800, 19200, 38400, 57600})
        if (text.contains(QString::number(baud)))
            return baud;
    return 0;
}

// ---- Identification

QByteArray PmlrNmeaChecksum(const QByteArray &line)
{
    const qsizetype dollar = line.indexOf('$');
    const qsizetype from = dollar < 0 ? 0 : dollar + 1;
    qsizetype to = line.lastIndexOf('*');
    if (to < from)
        to = line.size();
    return XorChecksumText(XorChecksum(QByteArrayView(line).sliced(from, to - from)));
}

PmlrIdentification ParsePmlrIdentification(const QByteArray &line, PmlrFlavour flavour)
{
    PmlrIdentification id;
    id.IsIdentification = line.contains(PmlrIdentificationTag);
    if (!id.IsIdentification)
        return id;
    const qsizetype star = line.lastIndexOf('*');
    id.ReceivedChecksum = star < 0 ? QByteArray() : line.mid(star + 1, 2);
    id.ComputedChecksum = PmlrNmeaChecksum(line);
    id.ChecksumOk = id.ReceivedChecksum == id.ComputedChecksum;
    const qsizetype textLength = line.size() - IdentificationTextStart - IdentificationTail;
    id.Text = textLength > 0 ? QString::fromLatin1(line.mid(IdentificationTextStart, textLength)) : QString();

    if (flavour == PmlrFlavour::Renschler) {
        id.Accepted = true;
        id.Kind = PmlrKind::Renschler;
        id.ARecord = Printable(QStringLiteral("AXVT Renschler ") + id.Text);
        return id;
    }
    id.Accepted = id.ChecksumOk || id.ReceivedChecksum == ChecksumJoker;
    const auto between = [&line](const char *what, int after, int before) {
        const int p = Pos(what, line);
        return p > after && p < before;
    };
    QString maker;
    if (between("SOL", 5, 20)) {
        id.Kind = PmlrKind::Sol;
        maker = QStringLiteral("Renschler");
    } else if (between("LOG_IT", 5, 20)) {
        id.Kind = PmlrKind::LogIt;
        maker = QStringLiteral("RUAG");
    } else if (between("SKYTRAXX", 5, 30)) {
        id.Kind = PmlrKind::Skytraxx;
        maker = QStringLiteral("SKYTRAXX");
    } else {
        id.Kind = PmlrKind::Mlr;
        maker = QStringLiteral("MLR");
    }
    id.ARecord = Printable(QStringLiteral("AXVT ") + maker + QLatin1Char(' ') + id.Text);
    return id;
}

QString PmlrChecksumReport(const PmlrIdentification &id)
{
    return QStringLiteral("Checksumme ist: ") + QString::fromLatin1(id.ReceivedChecksum) + QStringLiteral(" soll: ")
           + QString::fromLatin1(id.ComputedChecksum) + QStringLiteral("   Fehler ignoriert");
}

bool PmlrKindHasAllSpeeds(PmlrKind kind)
{
    return kind == PmlrKind::LogIt;
}

// ---- Splitting

void PmlrSplitter::Append(const QByteArray &bytes)
{
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer += bytes;
}

bool PmlrSplitter::Next(QByteArray &line)
{
    const qsizetype end = m_buffer.indexOf("\r\n", m_pos);
    if (end < 0)
        return false;
    line = m_buffer.mid(m_pos, end - m_pos);
    m_pos = end + 2;
    return true;
}

void PmlrSplitter::Clear()
{
    m_buffer.clear();
    m_pos = 0;
}

// ---- Records

bool PmlrIsRecord(const QByteArray &line)
{
    return line.size() >= 4 && static_cast<quint8>(line[0]) == PmlrRecordMark && line[2] == 'T' && line[3] == '\x01';
}

bool PmlrChecksumOk(const QByteArray &line)
{
    if (line.size() < 3)
        return false;
    unsigned sum = 0;
    for (qsizetype i = 0; i < line.size() - 2; ++i)
        sum += static_cast<quint8>(line[i]);
    return (sum & 0xFFFF) == BigEndian(line.constData() + line.size() - 2, 2);
}

bool PmlrIsEndRecord(const QByteArray &line)
{
    return line.mid(4, 3) == EndText;
}

bool PmlrIsEmptyRecord(const QByteArray &line)
{
    const qsizetype at = line.indexOf(QByteArray(EmptyRunLength, '\xFF'));
    return at >= EmptyRunFirst - 1 && at <= EmptyRunLast - 1;
}

QByteArray PmlrFrameRecord(quint8 low, const QByteArray &body)
{
    QByteArray r;
    r.append(static_cast<char>(PmlrRecordMark)).append(static_cast<char>(low)).append('T').append('\x01');
    r += body;
    unsigned sum = 0;
    for (const char c : r)
        sum += static_cast<quint8>(c);
    r.append(static_cast<char>((sum >> 8) & 0xFF)).append(static_cast<char>(sum & 0xFF));
    return r;
}

void PmlrReceiver::StartReadOut(bool fresh)
{
    Continuation = false;
    Line.clear();
    // Every pass numbers its records from the start of the memory: a pass
    // that lost its start record must not go on from the wrap count of the
    // pass before.
    m_lastLow = 0;
    m_wrap = 0;
    if (!fresh)
        return;
    Table.clear();
    MaxRecord = 0;
}

const QByteArray &PmlrReceiver::Record(int number) const
{
    if (number < 0 || number >= TableSize())
        return EmptyRecordBytes();
    return Table[static_cast<size_t>(number)];
}

std::vector<int> PmlrReceiver::MissingRecords(int last) const
{
    std::vector<int> missing;
    for (int n = FirstDataRecord; n <= (last < 0 ? MaxRecord : last); ++n)
        if (Record(n).isEmpty())
            missing.push_back(n);
    return missing;
}

void PmlrReceiver::store(int number, const QByteArray &line)
{
    if (number >= TableSize())
        Table.resize(static_cast<size_t>(number) + 1);
    Table[static_cast<size_t>(number)] = line;
    MaxRecord = std::max(MaxRecord, number);
}

PmlrLineResult PmlrReceiver::HandleLine(const QByteArray &piece)
{
    PmlrLineResult r;
    // The CR LF before this piece belonged to the data of a cut record.
    Line = Continuation ? Line + "\r\n" + piece : piece;
    Continuation = false;
    const QByteArray rec = WithoutPrefix(Line);
    if (!PmlrIsRecord(rec))
        return r;
    r.Record = true;

    const bool checksumOk = PmlrChecksumOk(rec);
    if (!checksumOk) {
        const int items = rec.size() > 5 ? static_cast<quint8>(rec[5]) : 0;
        const int expected = rec.mid(2, 3) == QByteArray("T\x01\x00", 3) ? PmlrFixItemSize * items + PmlrRecordOverhead
                                                                         : 0;
        if (expected > rec.size()) {
            Continuation = true;
            r.Cut = true;
            return r;
        }
        if (m_flavour == PmlrFlavour::Renschler && rec.contains(EndText)) {
            Error = false;
            r.EndChecksumIgnored = true;
        } else {
            Error = true;
            r.Damaged = true;
        }
    }

    // The start record begins the numbering again; it is numbered after
    // that, so that it never lands on a record of an earlier pass.
    const int low = static_cast<quint8>(rec[1]);
    const bool start = rec.contains(StartText);
    if (start) {
        m_wrap = 0;
        m_lastLow = low;
    }
    // The number wraps where 255 is followed by 0, or, when the records
    // around the wrap were lost, where it falls by more than half its range:
    // read as no wrap, the next 256 records would land on the earlier ones.
    // Only a record whose sum is right moves the count; the number byte of
    // a damaged one may be the damage itself.
    const int wrap = m_lastLow - low > WrapDrop ? (m_wrap + 1) & 0xFF : m_wrap;
    if (checksumOk) {
        m_wrap = wrap;
        m_lastLow = low;
    }
    r.Numbered = true;
    r.Wrap = wrap;
    r.Low = low;
    r.Number = wrap * 256 + low;

    if (start) {
        Error = false;
        r.Special = PmlrSpecial::Start;
    } else if (PmlrIsEndRecord(rec) && (checksumOk || m_flavour == PmlrFlavour::Renschler)) {
        r.Special = PmlrSpecial::End;
        // The end record's number tells how many came before it: the last
        // data records, lost or damaged, are missing as much as any other.
        r.Missing = MissingRecords(std::max(MaxRecord, r.Number - 1));
        Error = !r.Missing.empty();
    } else if (m_flavour == PmlrFlavour::Renschler && PmlrIsEmptyRecord(rec)) {
        r.Special = PmlrSpecial::Empty;
    }

    if (checksumOk) {
        store(r.Number, rec);
        r.Stored = true;
    }
    return r;
}

// ---- Fixes

TDownloadedFix DecodePmlrFixItem(const char *item, PmlrFlavour flavour)
{
    TDownloadedFix f;
    f.Number = static_cast<int32_t>(BigEndian(item, 2));
    f.Time = GpsEpoch() + BigEndian(item + 2, 4) / rtl::SecsPerDay;
    if (flavour == PmlrFlavour::Renschler)
        f.Time += RenschlerWeekRollOverDays;
    f.Lat = CircleDegrees(BigEndian(item + 6, 4));
    if (f.Lat > 90)
        f.Lat -= 360;
    f.Lon = CircleDegrees(BigEndian(item + 10, 4));
    const quint32 raw = BigEndian(item + 14, 3);
    if (flavour == PmlrFlavour::Renschler) {
        // Signed tenths of a metre; of the metres only the low 16 bits count,
        // and values from 32768 up stand for depths below zero.
        const int32_t tenths = (raw & 0x800000u) ? static_cast<int32_t>(raw) - 0x1000000 : static_cast<int32_t>(raw);
        const int32_t w = (tenths / 10) & 0xFFFF;
        f.Alt = w < 32768 ? w : 32769 - w;
    } else {
        f.Alt = static_cast<int32_t>(raw / 10);
    }
    f.Flags = static_cast<quint8>(item[17]);
    f.GpsAlt = 1;
    return f;
}

PmlrDecodedFixes DecodePmlrRecords(const std::vector<QByteArray> &table, int lastRecord, PmlrFlavour flavour,
                                   rtl::TDateTime nowUtc, const std::function<void(int)> &progress)
{
    PmlrDecodedFixes out;
    const int last = std::min(lastRecord, static_cast<int>(table.size()) - 1);
    for (int n = FirstDataRecord; n <= last; ++n) {
        const QByteArray &rec = table[static_cast<size_t>(n)];
        if (rec.isEmpty() || PmlrIsEndRecord(rec))
            break;
        if (progress)
            progress(n);
        const int items = rec.size() > 5 ? static_cast<quint8>(rec[5]) : 0;
        for (int k = 0; k < items; ++k) {
            const qsizetype at = 6 + qsizetype(k) * PmlrFixItemSize;
            if (at + PmlrFixItemSize > rec.size() - 2)
                break;
            const TDownloadedFix fix = DecodePmlrFixItem(rec.constData() + at, flavour);
            if (flavour == PmlrFlavour::Renschler && fix.Alt >= PmlrRenschlerAltitudeLimit)
                continue;
            // The longitude stays 0 .. 360 in the list; above 180 it is west.
            const double lon = fix.Lon > 180 ? fix.Lon - 360 : fix.Lon;
            if (!IsPlausibleFix(fix.Lat, lon, fix.Alt, fix.Time, nowUtc)) {
                ++out.Dropped;
                continue;
            }
            out.Fixes.push_back(fix);
        }
    }
    return out;
}

PmlrStreamResult DecodePmlrStream(const QByteArray &stream, PmlrFlavour flavour, std::optional<rtl::TDateTime> nowUtc)
{
    PmlrStreamResult result;
    PmlrSplitter split;
    PmlrReceiver rx(flavour);
    rx.StartReadOut(true);
    split.Append(stream);
    bool emptyRecord = false;
    for (QByteArray line; split.Next(line);) {
        if (!result.Identification.Accepted && line.contains(PmlrIdentificationTag)) {
            result.Identification = ParsePmlrIdentification(line, flavour);
            continue;
        }
        const PmlrLineResult r = rx.HandleLine(line);
        if (r.Record && !r.Cut)
            ++result.Records;
        if (r.Damaged)
            ++result.Damaged;
        if (r.Special == PmlrSpecial::End) {
            result.Complete = r.Missing.empty();
            result.Missing = r.Missing;
        } else if (r.Special == PmlrSpecial::Empty) {
            emptyRecord = true;
            result.Complete = true;
        }
    }
    if (result.Missing.empty() && !result.Complete)
        result.Missing = rx.MissingRecords();
    PmlrDecodedFixes decoded = DecodePmlrRecords(rx.Table, emptyRecord ? rx.MaxRecord - 1 : rx.MaxRecord, flavour,
                                                 nowUtc ? *nowUtc : rtl::NowUtc());
    result.Fixes = std::move(decoded.Fixes);
    result.Dropped = decoded.Dropped;
    return result;
}

QString PmlrFixMemoLine(const TDownloadedFix &fix, const QString &pointText)
{
    const int n = fix.Number;
    QString s;
    for (const bool blank : {n < 10, n < 100, n < 1000, n < 10000})
        if (blank)
            s += QLatin1Char(' ');
    s += QString::number(n) + QStringLiteral(". ") + pointText + QStringLiteral(":  ") + rtl::DateTimeToStr(fix.Time)
         + QStringLiteral(" UTC   N ") + FormatDegreesPadded(fix.Lat) + QStringLiteral("    E ")
         + FormatDegreesPadded(fix.Lon) + QStringLiteral("  ") + QString::number(fix.Alt) + QStringLiteral(" m");
    return s;
}
