/*
 * Reads and writes the ".tsk" task file. ReadTaskFile decodes the bytes and hands them to
 * readInto, which pulls typed values line by line from a LineReader; any bad or missing line
 * throws a ReadFailure carrying its 1-based line. readInto advances firstUnread before each field,
 * so a failed read still tells which values arrived, and LoadTaskIntoState copies only those into
 * the CompetitionState. Writing goes the other way: TaskFileFromState joins the state's points
 * with the wizard's fields, TaskFileLines lays them out in version 2 order, and WriteTaskFile
 * encodes them and replaces the file through QSaveFile.
 */
#include "mainprogram/competition/taskfile.h"

#include "mainprogram/flight/translation.h"
#include "platform/codepage.h"
#include "platform/rtl.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

using Translate::T2;

namespace {

// A method read outside 0..MethodCount-1 falls back to MethodCentres.
constexpr int MethodCount = 2;
// A task type outside 0..TaskTypeCount-1 is read as 0.
constexpr int TaskTypeCount = 8;
// The longest line read: a value, a name, a description or a database's
// path. A longer line is a faulty one.
constexpr qsizetype MaxTaskLineLength = 4096;

// Thrown by the reader and by readInto; caught only in ReadTaskFile.
struct ReadFailure {
    int Line;
};

// Hands out the lines one by one and reports where reading stopped.
class LineReader {
public:
    explicit LineReader(const QString &text) : Text(text), Lines(rtl::SplitLineViews(Text)) {}

    QString text()
    {
        if (Next >= Lines.size())
            throw ReadFailure{static_cast<int>(Next) + 1};
        const QStringView l = Lines[Next++];
        // After Next++, line() gives the 1-based number of the line just read.
        if (l.size() > MaxTaskLineLength)
            throw ReadFailure{line()};
        return l.toString();
    }
    int integer()
    {
        int value = 0;
        const QString t = text();
        // Integers are trimmed before parsing; numbers are not.
        if (!rtl::TryStrToInt(t.trimmed(), value))
            throw ReadFailure{line()};
        return value;
    }
    double number()
    {
        double value = 0;
        if (!rtl::TryStrToFloat(text(), value))
            throw ReadFailure{line()};
        return value;
    }
    double timeOfDay()
    {
        double value = 0;
        if (!TryReadTimeOfDay(text(), value))
            throw ReadFailure{line()};
        return value;
    }
    rtl::TDateTime date()
    {
        rtl::TDateTime value = 0;
        if (!rtl::TryStrToDate(text().trimmed(), value))
            throw ReadFailure{line()};
        // Any time part is dropped, so Date holds whole days.
        return std::floor(value);
    }
    int line() const { return static_cast<int>(Next); }

private:
    // Declared before Lines so it is initialised first: the views in Lines point into this copy.
    const QString Text;   // the views of Lines lie in it
    QList<QStringView> Lines;
    qsizetype Next = 0;
};

// Reads one point block of 11 lines, or 13 from version 1 on; for version 0, StartInterval and
// StartGateCount keep their defaults.
TTurnpoint readPoint(LineReader &in, int version)
{
    TTurnpoint p;
    p.Wpt.Name = in.text();
    p.Wpt.Description = in.text();
    p.Wpt.Lat = in.number();
    p.Wpt.Lon = in.number();
    p.Wpt.Altitude = in.integer();
    p.Kind = in.integer();
    p.Radius = in.integer();
    p.DistanceError = in.integer();
    p.Shape = in.integer();
    p.OpenTime = in.timeOfDay();
    p.CloseTime = in.timeOfDay();
    if (version >= 1) {
        p.StartInterval = in.integer();
        p.StartGateCount = in.integer();
    }
    return p;
}

void readInto(LineReader &in, TaskFileData &d, TaskFileField &firstUnread)
{
    using F = TaskFileField;
    const QString first = in.text();
    d.Version = 0;
    // A first line naming the program marks version 1 or later. The version is the up to three
    // characters after the key, and a header without the key counts as version 1. Any other first
    // line is the task name of a version 0 file.
    if (first.contains(QLatin1String("Volantrix"))) {
        d.Version = 1;
        const qsizetype at = first.indexOf(QLatin1String(TaskFileVersionKey));
        if (at >= 0) {
            const QString number = first.mid(at + qsizetype(strlen(TaskFileVersionKey)), 3).trimmed();
            if (!rtl::TryStrToInt(number, d.Version))
                throw ReadFailure{in.line()};
        }
        d.TaskName = in.text();
    } else {
        d.TaskName = first;
    }
    // firstUnread is set to each field before its line is read, so a throw leaves it at the
    // failing field and Read() is true only for the ones before.
    firstUnread = F::Method;
    d.Method = MethodCentres;
    // Files before version 2 have no method line and get MethodCentres, which Read(Method) still
    // reports as read.
    if (d.Version >= 2) {
        const int method = in.integer();
        d.Method = method >= 0 && method < MethodCount ? method : MethodCentres;
    }
    firstUnread = F::DatabaseUsed;
    d.DatabaseUsed = in.integer() > 0;
    d.RaceTaskIndex = 0;
    if (d.DatabaseUsed) {
        firstUnread = F::DatabasePath;
        d.DatabasePath = in.text();
        d.RaceTaskIndex = in.integer();
    }
    firstUnread = F::TaskType;
    const int type = in.integer();
    d.TaskType = type >= 0 && type < TaskTypeCount ? type : 0;
    firstUnread = F::Date;
    d.Date = in.date();
    firstUnread = F::UtcOffset;
    // Out-of-range offsets are clamped rather than rejected, e.g. 14 becomes 12.
    d.UtcOffsetHours = std::clamp(in.integer(), -12, 12);
    firstUnread = F::StartMode;
    // Any '1' in the line turns start-on-entry on.
    d.StartOnEntry = in.text().contains(u'1');
    firstUnread = F::Points;
    const int count = in.integer();
    if (count < 0)
        throw ReadFailure{in.line()};
    // From here the points whose blocks were read whole count.
    firstUnread = F::StopTime;
    d.Points.clear();
    for (int i = 0; i < count; ++i)
        d.Points.push_back(readPoint(in, d.Version));
    d.StopTime = in.timeOfDay();
    firstUnread = F::Course;
    d.CourseDeg = std::clamp(in.integer(), 0, 360);
    firstUnread = F::AllRead;
}

QString readMessage(int line)
{
    return T2(QStringLiteral("Fehler beim Lesen der Taskdatei")) + QStringLiteral("! (") + T2(QStringLiteral("Zeile"))
           + u' ' + QString::number(line) + u')';
}

QString boolLine(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// Accepts H:M and H:M:S with an optional AM/PM. With the suffix the hour must be 1..12 and maps
// through hour % 12, so "12:30 AM" is 0:30 and "7:05 PM" is 19:05.
bool TryReadTimeOfDay(const QString &text, double &fraction)
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*([AaPp][Mm])?\\s*$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return false;
    int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    const QString half = m.captured(4).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (half == QLatin1String("PM") ? 12 : 0);
    }
    return rtl::TryEncodeTime(hour, minute, second, 0, fraction);
}

// Ok is set only when readInto got to the end; otherwise the message names the failing line.
TaskFileReadResult ReadTaskFile(const QByteArray &bytes)
{
    TaskFileReadResult result;
    LineReader in(rtl::Decode(bytes));
    try {
        readInto(in, result.Data, result.FirstUnread);
        result.Ok = true;
    } catch (const ReadFailure &failure) {
        result.ErrorLine = failure.Line;
        result.Message = readMessage(failure.Line);
    }
    return result;
}

// An unreadable file leaves FirstUnread at TaskName, so no value counts as read.
TaskFileReadResult ReadTaskFileAt(const QString &path)
{
    QByteArray bytes;
    if (!rtl::ReadFileBytes(path, bytes)) {
        TaskFileReadResult result;
        result.ErrorLine = 1;
        result.Message = readMessage(1) + QStringLiteral(": ") + path;
        return result;
    }
    return ReadTaskFile(bytes);
}

// Always writes the method line and 13-line point blocks whatever Version holds, under a header of
// applicationTitle, a blank and "TaskFileVersion=2".
QStringList TaskFileLines(const TaskFileData &d, const QString &applicationTitle)
{
    QStringList lines;
    lines << applicationTitle + u' ' + QLatin1String(TaskFileVersionKey) + QString::number(TaskFileVersionWritten);
    lines << d.TaskName;
    lines << QString::number(d.Method);
    lines << boolLine(d.DatabaseUsed);
    if (d.DatabaseUsed)
        lines << d.DatabasePath << QString::number(d.RaceTaskIndex);
    lines << QString::number(d.TaskType) << rtl::DateToStr(d.Date) << QString::number(d.UtcOffsetHours)
          << boolLine(d.StartOnEntry) << QString::number(d.Points.size());
    for (const TTurnpoint &p : d.Points) {
        lines << p.Wpt.Name << p.Wpt.Description << rtl::FloatToStr(p.Wpt.Lat) << rtl::FloatToStr(p.Wpt.Lon)
              << QString::number(p.Wpt.Altitude) << QString::number(p.Kind) << QString::number(p.Radius)
              << QString::number(p.DistanceError) << QString::number(p.Shape) << rtl::TimeToStr(p.OpenTime)
              << rtl::TimeToStr(p.CloseTime) << QString::number(p.StartInterval)
              << QString::number(p.StartGateCount);
    }
    lines << rtl::TimeToStr(d.StopTime) << QString::number(d.CourseDeg);
    return lines;
}

bool WriteTaskFile(const QString &path, const TaskFileData &data, const QString &applicationTitle,
                   QString &error)
{
    QByteArray bytes;
    for (const QString &line : TaskFileLines(data, applicationTitle))
        bytes += rtl::Encode(line) + "\r\n";
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit; a short write
    // also fails.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

bool BackupTaskFile(const QString &taskPath, const QString &databasePath)
{
    // No copy is made when no database path is set or the database file is missing.
    if (databasePath.isEmpty() || !QFile::exists(databasePath))
        return false;
    QByteArray bytes;
    if (!rtl::ReadFileBytes(taskPath, bytes))
        return false;
    QSaveFile copy(taskPath + QStringLiteral(".bak"));
    return copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size() && copy.commit();
}

void LoadTaskIntoState(const TaskFileReadResult &read, CompetitionState &s)
{
    using F = TaskFileField;
    const TaskFileData &d = read.Data;
    ClearTask(s);
    // Slot 0 stays an empty point; the file's points become 1..n through AppendTaskPoint.
    s.TaskPoints.assign(1, TTurnpoint());
    for (const TTurnpoint &p : d.Points)
        AppendTaskPoint(s, p);
    if (read.Read(F::TaskType))
        s.TaskType = d.TaskType;
    if (read.Read(F::Method))
        s.TaskMethod = d.Method;
    // Date lies before UtcOffset in the file, so it has been read whenever the offset has.
    if (read.Read(F::UtcOffset)) {
        s.TaskUtcOffset = d.UtcOffsetHours / 24.0;
        s.TaskDateUtc = d.Date - s.TaskUtcOffset;
    }
    if (read.Read(F::StartMode))
        s.TaskStartOnEntry = d.StartOnEntry;
    // RaceTaskIndex is 0 when the file had no database, as readInto sets it.
    if (read.Read(F::DatabaseUsed))
        s.RaceTaskIndex = d.RaceTaskIndex;
}

TaskFileData TaskFileFromState(const CompetitionState &s, const TaskFileData &fields)
{
    TaskFileData d = fields;
    d.Method = s.TaskMethod;
    d.StartOnEntry = s.TaskStartOnEntry;
    d.RaceTaskIndex = s.RaceTaskIndex;
    // Skips slot 0 and takes points 1..TaskPointCount.
    d.Points.assign(s.TaskPoints.begin() + 1, s.TaskPoints.begin() + 1 + s.TaskPointCount);
    return d;
}
