#pragma once
// The series, scales, view range and circle analysis of the barogram window.
//
// The graph drawn is always the per-fix series TrackVario of the loaded
// flight, with the point colours in TrackColors (colour model of the map)
// and TrackColors2 (turn direction). The polar window shares TrackVario and
// PolarSmoothed: a smoothed series survives exactly one rebuild, whichever
// window smoothed it.

#include "mainprogram/views/chartscale.h"

#include <QString>
#include <QStringList>
#include <vector>

enum class BaroGraph { Baro, Vario, GSpeed, Heading, Ext };

struct BarogrammState {
    bool PolarSmoothed = false;   // TrackVario holds a smoothed series to keep
    bool TurnColouring = false;   // the curve is drawn in TrackColors2
    int BaroExtChannel = 0;       // 1 .. 5, the channel of the last extension graph
    QString BaroUnitText = QStringLiteral(" m");
    int RightCircleCount = 0;
    int LeftCircleCount = 0;
    AxisScale Scale;
    QString GraphTitle;           // shown above the graph
};
BarogrammState &barogrammState();
void ResetBarogrammState();

// Colours as the program stores them: R + 256 G + 65536 B.
constexpr int ColorGrey = 0x808080;
constexpr int ColorGreen = 0x00FF00;
constexpr int ColorRed = 0x0000FF;

// Name of an I-record extension for the graph title; the code itself when
// it has none.
QString ExtensionTitle(const QString &code);

// Fills TrackVario with the graph's series and sets BaroUnitText (and
// BaroExtChannel for an extension graph); returns the title, translated.
QString BuildBaroSeries(BaroGraph graph, int extChannel);

// The scale of the series in TrackVario, taken over the whole track. Valid
// is false (no graph) when the values do not spread or the flight has fewer
// than two fixes.
AxisScale BaroScale(BaroGraph graph);

// Three-point moving average of elements 2 .. count - 1, each mean from the
// values before this pass.
void SmoothSeries(std::vector<double> &series, int count);

// Circles of the course graph (TrackVario holding headings in degrees).
struct CircleRecord {
    bool Right = true;
    int Number = 0;       // per direction, from 1
    int Start = 0;        // n: the fix where the course passed south
    int End = 0;          // m: where it passed south again
    double Duration = 0;  // seconds for 360 degrees
};
struct CircleAnalysis {
    int RightCount = 0;
    int LeftCount = 0;
    std::vector<CircleRecord> Circles;
    double MeanRight() const;
    double MeanLeft() const;
};
// More than 40 fixes logged at a mean interval below 6 s (fixes 20 .. N-20).
bool CircleAnalysisApplies();
// Finds the circles and paints TrackColors2: grey, right circles green, left
// circles red.
CircleAnalysis AnalyseCircles();
// The report: a first line naming the window caption, one line per circle.
QStringList CircleReport(const CircleAnalysis &a, const QString &caption);
// "Heading  R: 3 (20.1s)  L: 0"
QString CircleTitle(const CircleAnalysis &a);
// "   Farbe: Höhe" for the colour model, translated.
QString ColourLegend(int model);

// Adds the loaded flight's title to a window caption once; a caption that
// already names a pilot keeps its text.
void AddFlightTitle(QString &caption);

// Everything a redraw needs to rebuild: series, colours, title, circles and
// scale. BaroReplot is cleared first.
struct BaroRebuild {
    BaroGraph Graph = BaroGraph::Baro;
    int ExtChannel = 1;
    int ColorModel = 0;
    QString Caption;                // in: the window caption; out: with the flight title
    bool ColourButtonShown = false; // in/out: the turn-colour button is visible
    bool CirclesAnalysed = false;   // out
    QString ReportFile;             // out: the circle report written
    QString ReportError;            // out: why the report could not be written
};
void RebuildBarogram(BaroRebuild &r);

// Name of the circle report in the private temporary folder.
QString CircleReportFile();

// The view range BaroViewFirst .. BaroViewLast, kept inside 1 .. N and at
// least two fixes wide (when the flight has two).
void ClampBaroView();
void BaroZoomIn();
void BaroZoomOut();
void BaroZoomAll();
void BaroPanRight();
void BaroPanLeft();
// A drag in zoom mode from one fix to another (more than 20 pixels apart:
// the caller decides); the two become the ends of the view.
void BaroZoomToPoints(int a, int b);
// A drag in pan mode of `points` fixes (negative towards earlier fixes).
void BaroPanBy(int points);
// One notch of the mouse wheel: down moves towards the end.
void BaroWheel(bool down);
