/*
 * Tests the process-memory report. It checks the nine text lines, each a 58-character label plus a
 * 15-character right-aligned grouped value, and the parsing of a kB-based process status text into
 * byte counters. It also reads the running process's own counters and checks the memory dialog,
 * which OnDialogGrab inspects while ShowMemory shows it.
 */
#include "scriptedprompt.h"
#include "viewtestkit.h"

#include "mainprogram/mainwindow/formmemory.h"
#include "mainprogram/mainwindow/processmemory.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

TEST(ProcessMemory, LinesAreALabelOf58AndAValueOf15)
{
    ProcessMemoryCounters c;
    c.PageFaultCount = 123456;
    c.WorkingSetSize = 12000000;
    const QStringList lines = MemoryLines(c, QLatin1Char('.'));
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines.at(0), MemoryLabel("Anzahl Seitenfehler") + "         123456");
    // With '.' as the group separator, 12000000 becomes 12.000.000, right-aligned in the
    // 15-character value field after the label.
    EXPECT_EQ(lines.at(2), "Aktuelle Größe \"Arbeitsbereich\"                          :     12.000.000");
    for (const QString &l : lines)
        EXPECT_EQ(l.size(), 58 + 15) << qPrintable(l);
    EXPECT_EQ(GroupedNumber(999, ','), "            999");
    EXPECT_EQ(GroupedNumber(1000, ','), "          1,000");
}

TEST(ProcessMemory, FiguresFromTheProcessStatus)
{
    // Each kB figure is stored as bytes (kB × 1024). Counters with no matching status field stay
    // 0, and a text with none of the fields makes the parse fail.
    const QByteArray status = "Name:\tx\nVmPeak:\t  300 kB\nVmSize:\t  200 kB\nVmHWM:\t   50 kB\nVmRSS:\t   40 kB\n";
    ProcessMemoryCounters c;
    ASSERT_TRUE(ParseProcStatus(status, c));
    EXPECT_EQ(c.WorkingSetSize, 40u * 1024);
    EXPECT_EQ(c.PeakWorkingSetSize, 50u * 1024);
    EXPECT_EQ(c.PagefileUsage, 200u * 1024);
    EXPECT_EQ(c.PeakPagefileUsage, 300u * 1024);
    EXPECT_EQ(c.QuotaPagedPoolUsage, 0u);
    EXPECT_FALSE(ParseProcStatus("Name:\tx\n", c));

    ProcessMemoryCounters own;
    // These figures come from the live process, so only loose lower bounds and the
    // peak-versus-current order are checked.
    ASSERT_TRUE(ReadProcessMemoryCounters(own));
    EXPECT_GT(own.WorkingSetSize, 1000000u);
    EXPECT_GE(own.PeakWorkingSetSize, own.WorkingSetSize);
    EXPECT_GT(own.PageFaultCount, 0u);
}

TEST(FormMemory, ShowsNineLinesAndADoubleClickEmptiesThem)
{
    QImage shot;
    // The callback runs while the dialog is up. The double click must empty the memo in place.
    OnDialogGrab("FormMemory", &shot, [](QDialog &d) {
        auto &f = static_cast<TFormMemory &>(d);
        EXPECT_EQ(f.Memo1->toPlainText().split('\n').size(), 9);
        EXPECT_TRUE(f.windowTitle().startsWith("Speicher-Info    "));
        KeepScreenshot(f.grab().toImage(), "memory");
        f.Memo1DblClick();
        EXPECT_TRUE(f.Memo1->toPlainText().isEmpty());
    });
    ShowMemory();
    EXPECT_FALSE(shot.isNull());
}
