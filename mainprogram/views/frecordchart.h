#pragma once
// The satellites of the F records of the loaded flight, as text lines and
// as a chart over time: one row per satellite number 1 .. 32, a blue bar
// while a record lists it, and a red step line for the number in use. A
// record is drawn from its own time to the next record's, so the last
// record draws nothing.

#include <QString>
#include <QStringList>

class QImage;

constexpr int FRecordChartRows = 32;

struct FRecordState {
    double FRecordFirstTime = 0;   // times of the first and last F record,
    double FRecordLastTime = 0;    // taken when the window is shown
};
FRecordState &fRecordState();

// Takes the two times from the loaded flight's F records (0 without any).
void TakeFRecordTimes();

// One line per record: its time of day, then each satellite number that is
// not 0, right-aligned in two places after a blank.
QStringList FRecordTextLines();

// The chart with the times of fRecordState(). Records that all share one
// time, and an empty list, leave the frame and rows without data.
void DrawFRecordChart(QImage &image);

// x of a time on a chart of the given width (margins 40 and 20); the left
// margin when the records span no time.
int FRecordX(double time, int width);
