#include "mainprogram/instruments/vollogger/vollogevaluation.h"

#include "mainprogram/flight/translation.h"
#include "platform/codepage.h"
#include "platform/rtl.h"

#include <algorithm>

namespace {

constexpr int PageFieldStart = 16;     // characters 17 .. 24, 0-based
constexpr int PageFieldLength = 8;
constexpr int HexRowBytes = 16;
constexpr char HexDigits[] = "0123456789ABCDEF";

// Calls `take` with every line ended by CR LF, in order, by index into the
// answer (cutting each line off the front would copy the rest every time).
template <class Take>
void ForEachLine(const QByteArray &answer, Take take)
{
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = answer.indexOf("\r\n", from);
        if (end < 0)
            return;
        take(QByteArrayView(answer).sliced(from, end - from));
        from = end + 2;
    }
}

QString LineText(QByteArrayView bytes)
{
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
    return ascii ? QString::fromLatin1(bytes) : rtl::Decode(bytes.toByteArray());
}

QString T(const char *german)
{
    return TranslateText(QString::fromLatin1(ProgramTextSection), QString::fromUtf8(german));
}

bool TwoDigits(const QString &line, int start, int &value)
{
    return rtl::TryStrToInt(line.mid(start, 2), value);
}

} // namespace

// ---- Status

VolLogStatusResult VolLogEvaluateStatus(const QByteArray &answer)
{
    VolLogStatusResult r;
    ForEachLine(answer, [&r](QByteArrayView bytes) {
        if (!r.Error.isEmpty())
            return;
        const QString line = LineText(bytes);
        const QString upper = line.toUpper();
        r.Lines << line;
        if (upper.contains(QLatin1String(DataflashUsedText))) {
            try {
                r.Pages = rtl::StrToInt(line.mid(PageFieldStart, PageFieldLength));
            } catch (const rtl::EConvertError &e) {
                r.Error = e.message();
                return;
            }
        }
        if (upper.contains(QLatin1String(GliderIdText)))
            r.GliderId = true;
    });
    return r;
}

// ---- Tracks

int VolLogShowStep(qint64 answerLength)
{
    return int(std::max<qint64>(answerLength / VolLogShowStepBytes, 1));
}

VolLogTrackResult VolLogEvaluateTracks(const QByteArray &answer)
{
    VolLogTrackResult r;
    r.Step = VolLogShowStep(answer.size());
    int sinceShown = 0;
    ForEachLine(answer, [&r, &sinceShown](QByteArrayView bytes) {
        QString line;
        if (bytes.startsWith("AVLG") || bytes.startsWith("AXVL"))
            line = QStringLiteral("AXVT ") + LineText(bytes.sliced(qMin<qsizetype>(4, bytes.size())));
        else
            line = LineText(bytes);
        r.Lines << line;
        ++sinceShown;
        if (!line.startsWith(QLatin1Char('B')) || sinceShown >= r.Step) {
            r.MemoLines << line;
            sinceShown = 0;
        }
    });
    return r;
}

// ---- Memory dump

int VolLogHexPageCount(qint64 answerLength)
{
    int pages = 0;
    for (qint64 start = 0; answerLength - start >= VolLogHexPageBytes + 1; start += VolLogHexPageBytes)
        ++pages;
    return pages;
}

QByteArray VolLogHexDump(const QByteArray &answer)
{
    const int pages = VolLogHexPageCount(answer.size());
    QByteArray out;
    out.reserve(pages * (VolLogHexPageBytes * 3 + 64) + answer.size());
    for (int page = 0; page < pages; ++page) {
        out += "\r\n\r\nSpeicherseite Nr. " + QByteArray::number(page) + ":\r\n";
        const qsizetype start = qsizetype(page) * VolLogHexPageBytes;
        for (int j = 0; j < VolLogHexPageBytes; ++j) {
            // The first byte stands alone, then rows of 16.
            if (j >= 1 && (j - 1) % HexRowBytes == 0)
                out += "\r\n";
            const uchar b = uchar(answer[start + j]);
            out += HexDigits[b >> 4];
            out += HexDigits[b & 0x0F];
            out += ' ';
        }
    }
    const qsizetype rest = qsizetype(pages) * VolLogHexPageBytes;
    out += "\r\n\r\n";
    if (answer.size() - rest > 1)
        out += answer.mid(rest, answer.size() - rest - 1);
    out += "\r\n";
    return out;
}

int VolLogProgressPercent(VolLogMode mode, qint64 received, int pages)
{
    if (pages <= 0 || mode == VolLogMode::None)
        return 0;
    const qint64 expected = qint64(pages) * (mode == VolLogMode::Tracks ? VolLogTrackBytesPerPage : VolLogHexBytesPerPage);
    return int(std::min<qint64>(received * 100 / expected, 100));
}

// ---- Track list

VolLogTrackList VolLogListTracks(const QStringList &lines, int cutAfter)
{
    VolLogTrackList list;
    const int n = int(lines.size());
    int i = 0;
    for (; i < n; ++i) {
        if (lines[i].startsWith(QLatin1Char('A')))
            list.ARecord = lines[i];
        if (lines[i].startsWith(QLatin1String("AXVT")))
            break;
    }
    if (i >= n) {
        // No A record of the logger: nothing to list.
        list.ARecord.clear();
        return list;
    }
    list.Usb = list.ARecord.contains(QLatin1String("USB"));

    rtl::TDateTime date = 0, time = 0;
    VolLogTrack track;
    track.FirstLine = i;
    for (++i; i < n; ++i) {
        const QString &line = lines[i];
        if (line.startsWith(QLatin1String("HFDTE"))) {
            int d = 0, m = 0, y = 0;
            if (!TwoDigits(line, 5, d) || !TwoDigits(line, 7, m) || !TwoDigits(line, 9, y)
                || !rtl::TryEncodeDate(2000 + y, m, d, date)) {
                list.Error = QStringLiteral("'%1' is not a valid date").arg(line.mid(5, 6));
                return list;
            }
        } else if (line.startsWith(QLatin1Char('B'))) {
            int h = 0, mi = 0, s = 0;
            if (!TwoDigits(line, 1, h) || !TwoDigits(line, 3, mi) || !TwoDigits(line, 5, s)
                || !rtl::TryEncodeTime(h, mi, s, 0, time)) {
                list.Error = QStringLiteral("'%1' is not a valid time").arg(line.mid(1, 6));
                return list;
            }
            ++track.FixCount;
            if (track.Start == 0)
                track.Start = date + time;
        }
        const bool nextTrack = line.startsWith(QLatin1String("AXVT"));
        if (nextTrack || i == n - 1) {
            track.End = date + time;
            // The track's last line: the one before the next "AXVT", or this one.
            const int last = nextTrack ? i - 1 : i;
            track.Incomplete = cutAfter > 0 && cutAfter - 1 >= track.FirstLine && cutAfter - 1 <= last;
            list.Tracks.push_back(track);
            track = VolLogTrack();
            track.FirstLine = i;
        }
    }
    return list;
}

QString VolLogTrackEntry(const VolLogTrack &track, int number)
{
    const QString cut = track.Incomplete ? QStringLiteral("  (") + T(IncompleteTrackText) + QLatin1Char(')') : QString();
    if (track.FixCount == 0)
        return T(EmptyTrackText) + QLatin1Char('!') + cut;
    return T("Track") + QLatin1Char(' ') + QString::number(number) + QLatin1Char(' ') + rtl::DateToStr(track.Start)
           + QLatin1Char(' ') + rtl::TimeToStr(track.Start) + QStringLiteral(" - ") + rtl::TimeToStr(track.End)
           + QStringLiteral(" UTC ") + QString::number(track.FixCount) + QLatin1Char(' ') + T("Punkte") + cut;
}
