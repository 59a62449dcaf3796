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

// A track begins with the logger's A record, once it is the program's.
bool IsTrackStart(const QString &line)
{
    return line.startsWith(QLatin1String("AXVT"));
}

// The lines of a track download, the logger's A record made the program's.
template <class Take>
void ForEachTrackLine(const QByteArray &answer, Take take)
{
    ForEachLine(answer, [&take](QByteArrayView bytes) {
        if (bytes.startsWith("AVLG") || bytes.startsWith("AXVL"))
            take(QStringLiteral("AXVT ") + LineText(bytes.sliced(qMin<qsizetype>(4, bytes.size()))));
        else
            take(LineText(bytes));
    });
}

// Per track, from each "AXVT" line on: whether it lacks the end the logger
// gives its tracks. A logger that signs them (a G line in any track) ends
// each with its G record; the record's lines carry no count, so a track
// ending with any G line has its end.
std::vector<bool> TracksWithoutTheirG(const QStringList &lines)
{
    const int n = int(lines.size());
    std::vector<int> firsts;
    bool signedTracks = false;
    for (int i = 0; i < n; ++i) {
        if (IsTrackStart(lines[i]))
            firsts.push_back(i);
        else if (!firsts.empty() && lines[i].startsWith(QLatin1Char('G')))
            signedTracks = true;
    }
    std::vector<bool> without(firsts.size(), false);
    if (!signedTracks)
        return without;
    for (size_t k = 0; k < firsts.size(); ++k) {
        const int last = (k + 1 < firsts.size() ? firsts[k + 1] : n) - 1;
        without[k] = !lines[last].startsWith(QLatin1Char('G'));
    }
    return without;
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

VolLogTrackResult VolLogEvaluateTracks(const QByteArray &answer, bool cut)
{
    VolLogTrackResult r;
    r.Step = VolLogShowStep(answer.size());
    int sinceShown = 0;
    int tracks = 0;
    ForEachTrackLine(answer, [&](const QString &line) {
        r.Lines << line;
        if (IsTrackStart(line))
            ++tracks;
        ++sinceShown;
        if (!line.startsWith(QLatin1Char('B')) || sinceShown >= r.Step) {
            r.MemoLines << line;
            sinceShown = 0;
        }
    });
    // An A record stands only at a track's start: cut inside one, the
    // download broke off between two tracks, and the one before is whole.
    const qsizetype lastEnd = answer.lastIndexOf("\r\n");
    const QByteArrayView begun = QByteArrayView(answer).sliced(lastEnd < 0 ? 0 : lastEnd + 2);
    if (begun.startsWith('A'))
        r.BrokeOffAfterTrack = tracks;
    else if (cut || !begun.isEmpty())
        r.CutAfter = int(r.Lines.size());
    return r;
}

bool VolLogTracksEnded(const QByteArray &answer)
{
    if (!answer.endsWith("\r\n"))
        return false;
    QStringList lines;
    ForEachTrackLine(answer, [&lines](const QString &line) { lines << line; });
    const std::vector<bool> without = TracksWithoutTheirG(lines);
    return std::find(without.begin(), without.end(), true) == without.end();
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
        if (IsTrackStart(lines[i]))
            break;
    }
    if (i >= n) {
        // No A record of the logger: nothing to list.
        list.ARecord.clear();
        return list;
    }
    list.Usb = list.ARecord.contains(QLatin1String("USB"));
    const std::vector<bool> withoutG = TracksWithoutTheirG(lines);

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
        const bool nextTrack = IsTrackStart(line);
        if (nextTrack || i == n - 1) {
            track.End = date + time;
            // The track's last line: the one before the next "AXVT", or this one.
            const int last = nextTrack ? i - 1 : i;
            track.Incomplete = (cutAfter > 0 && cutAfter - 1 >= track.FirstLine && cutAfter - 1 <= last)
                               || withoutG[list.Tracks.size()];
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
