/*
 * Parses a PC-Graph ".cmp" barogram from raw bytes through a line cursor that throws a FileFault
 * carrying the current line number. A file that ends early or has a bad number throws one.
 * ReadPcGraphBarogram catches every fault in one place and turns it into the result's line and
 * message, so a faulty file never yields a partial barogram.
 */
#include "mainprogram/flight/barogramfiles.h"

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/rtl.h"

#include <limits>

namespace {

// Lines between the line that ends the samples and the start date.
constexpr int LinesBeforeDate = 1;
// Lines between the start minute and the interval.
constexpr int LinesBeforeInterval = 9;

// A fault of the file: the line it was found on and the message.
struct FileFault {
    int LineNumber;
    TrText Message;
};

// Cursor over the file's lines: m_next is the index of the next line and, after a Take, also the
// 1-based number of the line just taken.
class Lines {
public:
    explicit Lines(const QStringList &lines) : m_lines(lines) {}

    bool AtEnd() const { return m_next >= m_lines.size(); }
    // 1-based number of the line last taken.
    int LineNumber() const { return static_cast<int>(m_next); }

    QString Take()
    {
        if (AtEnd())
            throw FileFault{LineNumber(), TrText().tr(QStringLiteral("Die Datei endet vorzeitig"))};
        return m_lines[m_next++];
    }
    void Skip(int count)
    {
        for (int i = 0; i < count; ++i)
            Take();
    }
    // The leading number of the next line that is not empty.
    int TakeNumber()
    {
        // Example: a line "  12 Tag" is trimmed to "12 Tag" and gives the token "12", so 12;
        // running out of lines while passing over empty ones throws the early-end fault.
        QString text = Take().trimmed();
        while (text.isEmpty())
            text = Take().trimmed();
        qsizetype end = 0;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        return ToInt(text.left(end));
    }
    int ToInt(const QString &token) const
    {
        try {
            return rtl::StrToInt(token);
        } catch (const rtl::EConvertError &e) {
            // The conversion's own message is kept; the line number is that of the line just
            // taken.
            throw FileFault{LineNumber(), TrText().lit(e.message())};
        }
    }

private:
    // A reference, not a copy: the list must outlive the cursor, as the local text does in
    // ReadPcGraphBarogram.
    const QStringList &m_lines;
    qsizetype m_next = 0;
};

} // namespace

BarogramView PcGraphBarogram::View() const
{
    BarogramView v;
    // The view points into this barogram's vector, whose element 0 is unused, so Altitude[1] is
    // the first sample; it stays valid only while the vector is neither changed nor destroyed.
    v.Altitude = Altitude.data();
    v.SampleCount = SampleCount;
    v.StartTime = StartTime;
    v.Interval = Interval;
    return v;
}

bool IsPcGraphFile(const QString &fileName)
{
    return rtl::ExtractFileExt(fileName).toUpper() == QLatin1String(".CMP");
}

bool IsFlychartFile(const QString &fileName)
{
    return rtl::ExtractFileExt(fileName).toUpper() == QLatin1String(".FCM");
}

BarogramFileResult ReadPcGraphBarogram(const QByteArray &bytes)
{
    const QStringList text = rtl::SplitLines(rtl::DecodeFileText(bytes));
    Lines lines(text);
    BarogramFileResult result;
    PcGraphBarogram baro;
    try {
        for (;;) {
            const QString line = lines.Take();
            const qsizetype blank = line.indexOf(QLatin1Char(' '));
            if (blank < 0)
                break;
            const int altitude = lines.ToInt(line.left(blank));
            // The samples are kept as int16_t, so the altitude must lie within -32768 .. 32767.
            if (altitude < std::numeric_limits<int16_t>::min() || altitude > std::numeric_limits<int16_t>::max())
                throw FileFault{lines.LineNumber(), TrText().tr(QStringLiteral("Höhe außerhalb des Messbereichs"))
                                                        .lit(QStringLiteral(": ")).lit(altitude)};
            // Samples past the capacity are still checked for range, but only counted.
            if (baro.SampleCount < BaroSampleCapacity) {
                baro.Altitude.push_back(static_cast<int16_t>(altitude));
                ++baro.SampleCount;
            } else {
                ++baro.SamplesLeftOut;
            }
        }
        if (baro.SampleCount == 0)
            throw FileFault{lines.LineNumber(), TrText().tr(QStringLiteral("Die Datei enthält keine Höhenwerte"))};

        lines.Skip(LinesBeforeDate);
        const int day = lines.TakeNumber();
        const int month = lines.TakeNumber();
        const int year = lines.TakeNumber();
        const int hour = lines.TakeNumber();
        const int minute = lines.TakeNumber();
        // Every date or time error is reported on the minute's line, even when the day was the bad
        // value.
        const int dateLine = lines.LineNumber();
        rtl::TDateTime date = 0;
        rtl::TDateTime time = 0;
        if (!rtl::TryEncodeDate(year, month, day, date) || !rtl::TryEncodeTime(hour, minute, 0, 0, time))
            throw FileFault{dateLine, TrText().tr(QStringLiteral("Ungültiges Datum oder ungültige Uhrzeit"))
                                          .lit(QStringLiteral(": %1.%2.%3 %4:%5")
                                                   .arg(day).arg(month).arg(year).arg(hour).arg(minute))};
        baro.StartTime = date + time;

        lines.Skip(LinesBeforeInterval);
        const int seconds = lines.TakeNumber();
        if (seconds <= 0)
            throw FileFault{lines.LineNumber(), TrText().tr(QStringLiteral("Ungültiges Intervall zwischen den Höhenwerten"))
                                                    .lit(QStringLiteral(": ")).lit(seconds)};
        // Seconds to days: 10 s gives 10 / 86400 of a day.
        baro.Interval = seconds / rtl::SecsPerDay;
    } catch (const FileFault &fault) {
        result.LineNumber = fault.LineNumber;
        result.Message = fault.Message;
        return result;
    }
    // Set only after every value has been read and checked.
    result.Ok = true;
    result.Barogram = std::move(baro);
    return result;
}
