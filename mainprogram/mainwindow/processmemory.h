#pragma once
// The memory figures of the program's own process, in the nine counters the
// memory window lists. On Linux they come from /proc/self/status and
// getrusage:
//   page faults            minor + major faults (getrusage)
//   working set, its peak  VmRSS, VmHWM
//   page file use, peak    VmSize, VmPeak (the address space the process
//                          has committed)
//   the four pool figures  not kept by Linux: 0

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>

struct ProcessMemoryCounters {
    uint64_t PageFaultCount = 0;
    uint64_t PeakWorkingSetSize = 0;
    uint64_t WorkingSetSize = 0;
    uint64_t QuotaPeakPagedPoolUsage = 0;
    uint64_t QuotaPagedPoolUsage = 0;
    uint64_t QuotaPeakNonPagedPoolUsage = 0;
    uint64_t QuotaNonPagedPoolUsage = 0;
    uint64_t PagefileUsage = 0;
    uint64_t PeakPagefileUsage = 0;
};

// Takes the byte figures out of the text of /proc/<pid>/status (values in
// kB); false when the working set is not in it.
bool ParseProcStatus(const QByteArray &text, ProcessMemoryCounters &c);
// The counters of this process; false when the system gives none.
bool ReadProcessMemoryCounters(ProcessMemoryCounters &c);

// "Aktuelle Größe "Arbeitsbereich"" padded with blanks to 57 characters
// and ":" (58 in all).
QString MemoryLabel(const QString &text);
// The value right-aligned in 15 characters, in groups of three digits.
QString GroupedNumber(uint64_t value, QChar groupSeparator);
// The nine lines of the window; the fault count without grouping.
QStringList MemoryLines(const ProcessMemoryCounters &c, QChar groupSeparator);
