/*
 * Reads the process's memory figures and formats them as the fixed-width lines of the memory
 * window. ParseProcStatus fills the working-set and page-file counters from the text of
 * /proc/self/status, and ReadProcessMemoryCounters adds the page-fault count from getrusage.
 * MemoryLines turns the counters into label and value lines through MemoryLabel and GroupedNumber.
 */
#include "mainprogram/mainwindow/processmemory.h"

#include <QFile>
#include <sys/resource.h>

namespace {

constexpr int LabelWidth = 57;
constexpr int ValueWidth = 15;

// Looks for the first line that starts with the key followed directly by ':'. "VmRSS:   1234 kB"
// gives 1234 * 1024 = 1263616 bytes. A value with any other unit is taken as bytes. It returns
// false when no line matches or the value is not a number.
bool statusValue(const QByteArray &text, const char *key, uint64_t &bytes)
{
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith(key) || line.size() <= int(qstrlen(key)) || line[int(qstrlen(key))] != ':')
            continue;
        const QList<QByteArray> parts = line.mid(int(qstrlen(key)) + 1).simplified().split(' ');
        bool ok = false;
        const qulonglong v = parts.value(0).toULongLong(&ok);
        // The first matching line decides: when its value does not parse, later lines are not
        // tried.
        if (!ok)
            return false;
        const QByteArray unit = parts.value(1).toLower();
        bytes = unit == "kb" ? uint64_t(v) * 1024 : uint64_t(v);
        return true;
    }
    return false;
}

} // namespace

bool ParseProcStatus(const QByteArray &text, ProcessMemoryCounters &c)
{
    // Only the working set is required; each peak falls back to its current value when the text
    // lacks it.
    if (!statusValue(text, "VmRSS", c.WorkingSetSize))
        return false;
    if (!statusValue(text, "VmHWM", c.PeakWorkingSetSize))
        c.PeakWorkingSetSize = c.WorkingSetSize;
    // When VmSize is missing, PagefileUsage keeps the value it had before this call.
    statusValue(text, "VmSize", c.PagefileUsage);
    if (!statusValue(text, "VmPeak", c.PeakPagefileUsage))
        c.PeakPagefileUsage = c.PagefileUsage;
    return true;
}

bool ReadProcessMemoryCounters(ProcessMemoryCounters &c)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The reset leaves the pool counters, which the status text does not give, at 0 and clears
    // values from an earlier read.
    c = ProcessMemoryCounters{};
    if (!ParseProcStatus(f.readAll(), c))
        return false;
    struct rusage usage {};
    // The fault count is minor plus major faults, and it stays 0 when getrusage fails.
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        c.PageFaultCount = uint64_t(usage.ru_minflt) + uint64_t(usage.ru_majflt);
    return true;
}

QString MemoryLabel(const QString &text)
{
    // "Anzahl Seitenfehler" is padded to 57 characters, then ':' follows, 58 in all. A longer
    // label is not cut, so its line grows.
    return text.leftJustified(LabelWidth, QLatin1Char(' ')) + QLatin1Char(':');
}

QString GroupedNumber(uint64_t value, QChar groupSeparator)
{
    QString digits = QString::number(value);
    // Separators go in from the right every three digits: 1234567 becomes 1234.567 and then
    // 1.234.567 with '.'.
    for (int pos = digits.size() - 3; pos > 0; pos -= 3)
        digits.insert(pos, groupSeparator);
    // rightJustified does not cut, so a number wider than 15 characters keeps its full width.
    return digits.rightJustified(ValueWidth, QLatin1Char(' '));
}

QStringList MemoryLines(const ProcessMemoryCounters &c, QChar groupSeparator)
{
    const struct {
        const char *label;
        uint64_t value;
    } rows[] = {
        {"Größer Wert des \"Arbeitsbereichs\"", c.PeakWorkingSetSize},
        {"Aktuelle Größe \"Arbeitsbereich\"", c.WorkingSetSize},
        {"Größerter Wert der Nutzung des ausgelagerten Pools", c.QuotaPeakPagedPoolUsage},
        {"Aktueller Wert der Nutzung des ausgelagerten Pools", c.QuotaPagedPoolUsage},
        {"Größerter Wert der Nutzung des nicht ausgelagerten Pools", c.QuotaPeakNonPagedPoolUsage},
        {"Aktueller Wert der Nutzung des nicht ausgelagerten Pools", c.QuotaNonPagedPoolUsage},
        {"Nutzung der Auslagerungsdatei", c.PagefileUsage},
        {"Größerter Wert der Nutzung der Auslagerungsdatei", c.PeakPagefileUsage},
    };
    QStringList lines;
    // The fault count comes first and is not grouped, unlike the eight rows that follow it.
    lines << MemoryLabel(QStringLiteral("Anzahl Seitenfehler"))
                 + QString::number(c.PageFaultCount).rightJustified(ValueWidth, QLatin1Char(' '));
    for (const auto &r : rows)
        lines << MemoryLabel(QString::fromUtf8(r.label)) + GroupedNumber(r.value, groupSeparator);
    return lines;
}
