/*
 * Tests ScoreTask and TaskReport on synthetic tracks laid out in kilometres around 46 N, 8 E, and
 * on one recorded IGC flight whose declared task is rebuilt from its C records. Track keeps a
 * placeholder at index 0, so fixes are numbered from 1, as the scoring's indices are. Points made
 * by point start with their touch point on the centre. The cases cover start gates and the speed
 * section's reference time, goal lines, missing distance, the stop time, the free-distance and
 * cat's-cradle types, the optimised search against a literal transcription of its loops, and pilot
 * lookup.
 */
#include "mainprogram/competition/taskoptimised.h"
#include "mainprogram/competition/taskroute.h"
#include "mainprogram/competition/taskscoring.h"
#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/trackreader.h"
#include "platform/rtl.h"
#include "testkit.h"

#include "scoringfixes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <memory>
#include <random>

namespace {

const double Lat0 = 46.0 * DegToRad;
const double Lon0 = 8.0 * DegToRad;
// Every synthetic fix time is Day plus a time of day, matching the task date that task sets.
const rtl::TDateTime Day = rtl::EncodeDate(2024, 6, 1);

double latAt(double northKm) { return Lat0 + northKm / EarthRadiusKm; }
double lonAt(double eastKm) { return Lon0 + eastKm / (EarthRadiusKm * std::cos(Lat0)); }

// A time of day as a fraction of a day; adding it to Day gives the fix's timestamp.
rtl::TDateTime at(int h, int m, int s, int ms = 0) { return rtl::EncodeTime(h, m, s, ms); }

TTurnpoint point(double northKm, double eastKm, int radius, int kind = KindTurnpoint, const QString &name = "W")
{
    TTurnpoint p;
    // The touch point starts on the centre, so scoring needs no UpdateTaskRoute. The
    // missing-distance test calls it itself to compare both methods.
    p.Wpt.Lat = p.TouchLat = latAt(northKm);
    p.Wpt.Lon = p.TouchLon = lonAt(eastKm);
    p.Wpt.Name = name;
    p.Radius = radius;
    p.Kind = kind;
    return p;
}

// A task on Day, UTC offset 0, stop at the day's end.
CompetitionState task(const std::vector<TTurnpoint> &points, int type = TaskZielflug)
{
    CompetitionState s;
    for (const TTurnpoint &p : points)
        AppendTaskPoint(s, p);
    s.TaskType = type;
    s.TaskDateUtc = Day;
    // A stop at 23:59:59 leaves every synthetic flight whole unless a test sets an earlier stop.
    s.TaskStopTime = at(23, 59, 59);
    return s;
}

// A synthetic track: fixes given in km north/east of 46 N 8 E and a time of day.
struct Track {
    // Each vector starts with one zero entry, so the first real fix is index 1. A track of n fixes
    // then ends at index n, as in TaskLastPoint 77 for 77 fixes.
    std::vector<double> lat{0}, lon{0}, time{0};
    Track &fix(double northKm, double eastKm, rtl::TDateTime t)
    {
        lat.push_back(latAt(northKm));
        lon.push_back(lonAt(eastKm));
        time.push_back(Day + t);
        return *this;
    }
    // Fixes every `step` seconds along a straight line, end included.
    Track &line(double n1, double e1, double n2, double e2, rtl::TDateTime t1, int fixes, int stepSeconds)
    {
        for (int k = 0; k < fixes; ++k) {
            // The fraction runs from 0 to 1 inclusive, so both ends are fixes, and a single fix
            // sits at the start. Seconds are turned into days by 86400.
            const double f = fixes > 1 ? static_cast<double>(k) / (fixes - 1) : 0;
            fix(n1 + f * (n2 - n1), e1 + f * (e2 - e1), t1 + k * stepSeconds / 86400.0);
        }
        return *this;
    }
    ScoringFixes view() const { return FixesView(lat, lon, time); }
};

QStringList texts(const std::vector<ReportLine> &lines)
{
    QStringList out;
    for (const ReportLine &l : lines)
        out << l.Text;
    return out;
}

} // namespace

// ---------------------------------------------------------------- the real flight

namespace {

// The task declared in the C records of the Compeo+ flight, as the
// organiser entered it.
struct DeclaredPoint {
    const char *name;
    int kind;
    int open[2];    // hh, mm; 0 0 none
    int close[2];
};

TLatLon cRecordPosition(const QByteArray &file, const char *name)
{
    for (const QByteArray &raw : file.split('\n')) {
        const QByteArray line = raw.trimmed();
        // The loop skips lines shorter than 24 characters, lines not starting with C, and lines
        // whose text from column 18 does not start with name. The first match wins.
        if (line.size() < 24 || line[0] != 'C' || !line.mid(18).startsWith(name))
            continue;
        // Degrees are followed by minutes in thousandths: 4612345N gives 46 + 12345/60000 =
        // 46.20575 degrees. S at column 8 or W at column 17 flips the sign.
        const double lat = line.mid(1, 2).toInt() + line.mid(3, 5).toInt() / 60000.0;
        const double lon = line.mid(9, 3).toInt() + line.mid(12, 5).toInt() / 60000.0;
        return {(line[8] == 'S' ? -lat : lat) * DegToRad, (line[17] == 'W' ? -lon : lon) * DegToRad};
    }
    // Without a match the test fails and a default position is returned.
    ADD_FAILURE() << "no C record " << name;
    return {};
}

} // namespace

TEST(TaskScoring, DeclaredTaskOfTheCompeoFlightIsScoredToGoal)
{
    VTX_REQUIRE_TESTDATA(path, "igc/2008-09-05-CGP-XAGC-01-ebessos.igc");
    auto flight = std::make_unique<LoadedFlight>();
    ReadTrackFile(path, *flight);
    ASSERT_GT(flight->TrackPointCount, 3000);
    const QByteArray file = testkit::readFile(path);

    // The take-off waypoint recurs as the third point, so the task returns over it.
    const DeclaredPoint declared[] = {{"T01071", KindTakeOff, {10, 0}, {11, 30}},
                                      {"W07084", KindSsStart, {11, 0}, {15, 0}},
                                      {"T01071", KindTurnpoint, {0, 0}, {0, 0}},
                                      {"W09092", KindTurnpoint, {0, 0}, {0, 0}},
                                      {"L01027", KindSsEnd, {0, 0}, {0, 0}}};
    CompetitionState s;
    for (const DeclaredPoint &d : declared) {
        TTurnpoint p;
        const TLatLon pos = cRecordPosition(file, d.name);
        p.Wpt.Lat = p.TouchLat = pos.Lat;
        p.Wpt.Lon = p.TouchLon = pos.Lon;
        p.Wpt.Name = QString::fromLatin1(d.name);
        p.Radius = 400;
        p.Kind = d.kind;
        // Multiplying by the hour-not-zero test turns 0 0 into a zero time, meaning no window. Any
        // time with hour 0 would be zeroed the same way.
        p.OpenTime = rtl::EncodeTime(d.open[0], d.open[1], 0, 0) * (d.open[0] != 0);
        p.CloseTime = rtl::EncodeTime(d.close[0], d.close[1], 0, 0) * (d.close[0] != 0);
        AppendTaskPoint(s, p);
    }
    s.TaskType = TaskSpeedrun;
    s.TaskMethod = MethodCentres;
    s.TaskStartOnEntry = false;
    s.TaskDateUtc = rtl::EncodeDate(2008, 9, 5);
    s.TaskStopTime = rtl::EncodeTime(23, 59, 59, 0);
    // Scoring covers the whole track, fixes 1 to TrackPointCount.
    flight->FlightFirstPoint = 1;
    flight->FlightLastPoint = flight->TrackPointCount;

    const TaskScoringRun run = ScoreTask(s, *flight);
    const char *reached[] = {"10:56:40.0", "11:59:40.0", "12:22:02.0", "13:23:38.0", "14:08:05.0"};
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(FormatTimeOfDay(flight->TrackTime[s.TaskReachedIdx[k]]), reached[k - 1]) << k;
    // The crossing times fall between fixes and so carry tenths, unlike the whole-second fix times
    // above.
    EXPECT_EQ(FormatTimeOfDay(s.SsCrossTime), "11:59:51.3");
    EXPECT_EQ(FormatTimeOfDay(s.EsCrossTime), "14:08:02.9");
    EXPECT_EQ(s.ResultStatus, "GOAL");
    EXPECT_EQ(s.ResultTurnpointsReached, 4);
    // With the last point reached there is no next point, so NextTpIdx is 0.
    // ResultTurnpointsReached counts 4 for the five points.
    EXPECT_EQ(s.NextTpIdx, 0);

    const QStringList report = texts(TaskReport(s, run, FixesOf(*flight)));
    EXPECT_TRUE(report.contains("Dauer: 2:08:11.7")) << report.join('|').toStdString();
    EXPECT_TRUE(report.contains("GOAL"));
    // The report ends with the scored distance line.
    EXPECT_EQ(report.last(), "Wertungsstrecke: 74.79 km");
    EXPECT_TRUE(report.contains("W09092: erreicht"));
}

// ---------------------------------------------------------------- speed section

TEST(TaskScoring, StartGatesAndTheReferenceTimeOfTheSpeedSection)
{
    struct Case {
        const char *name;
        bool entry;
        int type;
        const char *start;   // S, the reference of the timed result
    };
    // Three gates open every 5 minutes from 12:00: 12:00, 12:05 and 12:10. The track leaves the 2
    // km start between 1.9 km at 12:06:50 and 2.1 km at 12:07:10, giving 12:07:00. A speed run
    // then times from the last gate before that, 12:05; a race to goal times from the opening,
    // 12:00. The entry track crosses between 2.1 km at 11:56 and 1.9 km at 12:00, giving 11:58,
    // before any gate, and both types use that crossing.
    const Case cases[] = {{"exit 12:07, speed run times from the gate", false, TaskSpeedrun, "12:05:00.0"},
                          {"exit 12:07, race to goal from the opening", false, TaskZielflug, "12:00:00.0"},
                          {"entry 11:58 before the first gate, speed run", true, TaskSpeedrun, "11:58:00.0"},
                          {"entry 11:58 before the first gate, race to goal", true, TaskZielflug, "11:58:00.0"}};
    for (const Case &c : cases) {
        TTurnpoint start = point(0, 0, 2000, KindSsStart, "SS");
        start.OpenTime = at(12, 0, 0);
        start.StartInterval = 5;
        start.StartGateCount = 3;
        TTurnpoint takeoff = point(0, 0, 400, KindTakeOff, "TO");
        takeoff.OpenTime = at(11, 0, 0);
        takeoff.CloseTime = at(13, 0, 0);
        CompetitionState s = task({takeoff, start, point(0, 10, 400, KindSsEnd, "ES")}, c.type);
        s.TaskStartOnEntry = c.entry;
        Track t;
        t.fix(0, 0, at(11, 30, 0));
        if (c.entry)
            t.fix(0, 2.1, at(11, 56, 0)).fix(0, 1.9, at(12, 0, 0)).fix(0, 5, at(12, 10, 0));
        else
            t.fix(0, 0, at(12, 1, 0)).fix(0, 1.9, at(12, 6, 50)).fix(0, 2.1, at(12, 7, 10));
        // 9.8 km lies inside the 400 m end cylinder, so the end is crossed at that fix, the one
        // before the last: index Count − 1.
        t.fix(0, 9.8, at(12, 30, 0)).fix(0, 10, at(12, 31, 0));
        const TaskScoringRun run = ScoreTask(s, t.view());
        EXPECT_EQ(FormatTimeOfDay(run.SpeedSectionStart), c.start) << c.name;
        EXPECT_EQ(FormatTimeOfDay(s.ResultSsTime), c.start) << c.name;
        EXPECT_EQ(s.ResultStatus, "GOAL") << c.name;
        EXPECT_EQ(s.EsCrossIdx, t.view().Count - 1) << c.name;
    }
}

TEST(TaskScoring, TheThirdEntryIntoTheStartCylinderIsTheStart)
{
    TTurnpoint takeoff = point(0, 0, 400, KindTakeOff);
    takeoff.OpenTime = at(10, 0, 0);
    takeoff.CloseTime = at(11, 0, 0);
    CompetitionState s = task({takeoff, point(0, 5, 1000, KindSsStart), point(0, 10, 400, KindSsEnd)});
    s.TaskStartOnEntry = true;
    Track t;
    t.fix(0, 0, at(10, 30, 0));
    // The start's edge lies 4 km east. Each pair crosses it inward at 11:00:30, 11:10:30 and
    // 11:20:30, and the next pair's first fix is outside again.
    for (int entry = 0; entry < 3; ++entry)
        t.fix(0, 3.9, at(11, 10 * entry, 0)).fix(0, 4.1, at(11, 10 * entry + 1, 0));
    // Count is taken before the goal fix is added, so it is the index of the fix at 11:21, the
    // first inside after the third entry.
    const int third = t.view().Count;
    t.fix(0, 10, at(12, 0, 0));
    ScoreTask(s, t.view());
    EXPECT_EQ(s.SsCrossIdx, third);
    EXPECT_EQ(FormatTimeOfDay(s.SsCrossTime), "11:20:30.0");
}

TEST(TaskScoring, GoalLineIsCrossedOnlyForwardAndWithinItsRadius)
{
    struct Case {
        const char *name;
        std::vector<std::array<double, 2>> path;   // after the take-off fix
        bool goal;
    };
    // The line lies at 10 km east with a 1 km reach either side of the centre. Backwards passes
    // 1.5 km north, beyond the line's end, and then crosses westward near the centre. Beside the
    // line's end crosses eastward 2 km north, outside the radius.
    const Case cases[] = {{"forward", {{0, 9.9}, {0, 10.1}}, true},
                          {"backwards", {{1.5, 5}, {1.5, 10.5}, {0, 10.1}, {0, 9.9}, {0, 9.5}}, false},
                          {"beside the line's end", {{2, 9.9}, {2, 10.1}}, false}};
    for (const Case &c : cases) {
        TTurnpoint takeoff = point(0, 0, 400, KindTakeOff);
        takeoff.CloseTime = at(23, 0, 0);
        TTurnpoint goal = point(0, 10, 1000, KindSsEnd);
        goal.Shape = ShapeLine;
        // A free distance: no timed result that clears the points without a start.
        CompetitionState s = task({takeoff, goal}, TaskFreeDistance);
        Track t;
        t.fix(0, 0, at(10, 0, 0));
        int minute = 1;
        for (const auto &p : c.path)
            t.fix(p[0], p[1], at(11, minute++, 0));
        ScoreTask(s, t.view());
        EXPECT_EQ(s.TaskReachedIdx[2] > 0, c.goal) << c.name;
        EXPECT_EQ(s.ResultStatus, c.goal ? "GOAL" : "LO") << c.name;
        if (c.goal) {
            EXPECT_EQ(s.EsCrossIdx, 3);
            // The goal is crossed midway between 9.9 km at 11:01 and 10.1 km at 11:02.
            EXPECT_EQ(FormatTimeOfDay(s.EsCrossTime), "11:01:30.0");
        }
    }
}

// ---------------------------------------------------------------- distance and the missed point

TEST(TaskScoring, LandingShortOfATurnpointTakesTheRestOff)
{
    for (const int method : {MethodCentres, MethodShortest}) {
        TTurnpoint takeoff = point(0, 0, 400, KindTakeOff, "TO");
        takeoff.CloseTime = at(23, 0, 0);
        CompetitionState s = task({takeoff, point(0, 10, 400, KindTurnpoint, "TP"), point(0, 20, 400, KindSsEnd, "G")},
                                  TaskFreeDistance);
        s.TaskMethod = method;
        UpdateTaskRoute(s);
        Track t;
        // The 77 fixes, a minute apart, advance 0.1 km each from take-off to 7.6 km east. That is
        // 2.4 km short of the turnpoint's centre and 2 km short of its edge.
        t.line(0, 0, 0, 7.6, at(11, 0, 0), 77, 60);
        ScoreTask(s, t.view());
        const TTurnpoint &a = s.TaskPoints[1], &b = s.TaskPoints[2];
        const double fullLeg = method == MethodCentres
                                   ? CentralAngle(a.Wpt.Lat, a.Wpt.Lon, b.Wpt.Lat, b.Wpt.Lon) * EarthRadiusKm
                                   : CentralAngle(a.TouchLat, a.TouchLon, b.TouchLat, b.TouchLon) * EarthRadiusKm;
        EXPECT_NEAR(s.MissingDistance, 2000, 1) << method;
        // Under centres the shortfall from the full leg is 10 − 7.6 = 2.4 km. Under shortest it is
        // 2.0 km, the same as the missing distance.
        EXPECT_NEAR(fullLeg - s.ResultDistance, method == MethodCentres ? 2.4 : 2.0, 0.002) << method;
        EXPECT_EQ(s.NextTpIdx, 2);
        EXPECT_EQ(s.TaskLastPoint, 77);
        EXPECT_DOUBLE_EQ(s.ResultLat, t.lat[77]);
        EXPECT_EQ(texts(TaskReport(s, {}, t.view())).filter("TP: ").value(0), "TP: 2000 m fehlen");
    }
}

TEST(TaskScoring, MissingDistanceTexts)
{
    // The missing distance is rounded to whole metres. Zero or a negative value gives the
    // time-window text instead.
    EXPECT_EQ(MissingText(1234.5), "1235 m fehlen");
    EXPECT_EQ(MissingText(1234.4), "1234 m fehlen");
    EXPECT_EQ(MissingText(0), "nicht im Zeitfenster");
    EXPECT_EQ(MissingText(-50), "nicht im Zeitfenster");
}

TEST(TaskScoring, InsideAClosedTurnpointReportsTheTimeWindow)
{
    TTurnpoint takeoff = point(0, 0, 400, KindTakeOff);
    takeoff.CloseTime = at(23, 0, 0);
    TTurnpoint tp = point(0, 5, 400, KindTurnpoint, "TP");
    tp.CloseTime = at(11, 0, 0);
    Track t;
    // The flight reaches the turnpoint's centre at 12:00, an hour after it closed.
    t.fix(0, 0, at(10, 0, 0)).fix(0, 5, at(12, 0, 0)).fix(0, 5, at(12, 1, 0));

    CompetitionState s = task({takeoff, tp, point(0, 10, 400, KindSsEnd)}, TaskFreeDistance);
    ScoreTask(s, t.view());
    EXPECT_EQ(s.NextTpIdx, 2);
    // At the centre the distance to the edge is minus the 400 m radius.
    EXPECT_NEAR(s.MissingDistance, -400, 1);
    EXPECT_TRUE(texts(TaskReport(s, {}, t.view())).contains("TP: nicht im Zeitfenster"));

    // The closed point last: no fix before its closing time is left to
    // examine, so the approach is measured where task point 1 was reached.
    CompetitionState last = task({takeoff, tp}, TaskFreeDistance);
    ScoreTask(last, t.view());
    EXPECT_EQ(last.TaskLastPoint, 1);
    // Task point 1's fix is 5 km from the turnpoint's centre, less its 400 m radius: 4600 m.
    EXPECT_NEAR(last.MissingDistance, 4600, 1);
}

TEST(TaskScoring, AFixHalfASecondAfterTheStopStillCounts)
{
    CompetitionState s = task({point(0, 0, 400, KindTakeOff)});
    s.TaskStopTime = at(13, 0, 0);
    Track t;
    // The stop is at 13:00:00, yet the fix at 13:00:00.5, index 4, still counts; the one at
    // 13:00:01 does not.
    t.fix(0, 0, at(12, 59, 58)).fix(0, 0.1, at(12, 59, 59)).fix(0, 0.2, at(13, 0, 0)).fix(0, 0.3, at(13, 0, 0, 500))
        .fix(0, 0.4, at(13, 0, 1));
    ScoreTask(s, t.view());
    EXPECT_EQ(s.TaskLastPoint, 4);
}

TEST(TaskScoring, NoFixOrNoTaskPointReachesNothing)
{
    CompetitionState s = task({point(0, 0, 400, KindTakeOff), point(0, 5, 400)});
    Track empty;
    ScoreTask(s, empty.view());
    EXPECT_EQ(s.TaskLastPoint, 0);
    EXPECT_EQ(s.TaskReachedCount, 0);
    EXPECT_EQ(s.ResultDistance, 0);
    EXPECT_EQ(s.MissingDistance, 0);
    // With no fixes every result stays zero, and the report ends with the start-not-detected line.
    EXPECT_EQ(texts(TaskReport(s, {}, empty.view())).last(), "Start nicht erkannt");

    CompetitionState none = task({});
    Track t;
    t.fix(0, 0, at(10, 0, 0));
    // A task without points still scores a one-fix track and reaches nothing.
    ScoreTask(none, t.view());
    EXPECT_EQ(none.ResultTurnpointsReached, 0);
}

TEST(TaskScoring, WithoutAStartTheTimedResultKeepsItsIndicesInRange)
{
    TTurnpoint takeoff = point(0, 0, 400, KindTakeOff);
    takeoff.CloseTime = at(23, 0, 0);
    // No start of the speed section at all: nothing before task point 1 is cleared.
    CompetitionState s = task({takeoff, point(0, 5, 400), point(0, 10, 400, KindSsEnd)}, TaskSpeedrun);
    Track t;
    // The 21 fixes run 0.5 km apart over the whole route, yet nothing counts.
    t.line(0, 0, 0, 10, at(10, 0, 0), 21, 60);
    ScoreTask(s, t.view());
    EXPECT_EQ(s.ResultTurnpointsReached, 0);
    EXPECT_EQ(s.ResultDistance, 0);
    EXPECT_EQ(s.ResultStatus, "LO");
    EXPECT_EQ(s.TaskReachedIdx[1], 0);
}

// ---------------------------------------------------------------- task types

TEST(TaskScoring, FreeDistanceStopsAtTheClosingTimeProjectedDoesNot)
{
    for (const int type : {TaskFreeDistance, TaskFreeDistanceCourse}) {
        TTurnpoint takeoff = point(0, 0, 400, KindTakeOff);
        takeoff.CloseTime = at(23, 0, 0);
        TTurnpoint last = point(0, 2, 400, KindTurnpoint, "TP");
        last.CloseTime = at(16, 0, 0);
        CompetitionState s = task({takeoff, last}, type);
        // A course of 90° points east, the way the track flies.
        s.TaskCourse = 90 * DegToRad;
        Track t;
        t.fix(0, 0, at(15, 0, 0)).fix(0, 1, at(15, 10, 0)).fix(0, 2, at(15, 20, 0)).fix(0, 3, at(15, 50, 0))
            .fix(0, 4, at(15, 55, 0)).fix(0, 5, at(16, 0, 0)).fix(0, 6, at(16, 5, 0)).fix(0, 7, at(16, 10, 0));
        ScoreTask(s, t.view());
        // 16:00 is the fix 3 km past; the flight goes on to 7 km east.
        EXPECT_NEAR(s.FreeDistKm, type == TaskFreeDistance ? 3.0 : 5.0, 0.01) << type;
        const QStringList report = texts(TaskReport(s, {}, t.view()));
        EXPECT_TRUE(report.contains(type == TaskFreeDistance ? "Freie Strecke: 3.00 km" : "Projizierte freie Strecke: 5.00 km"))
            << report.join('|').toStdString();
    }
}

TEST(TaskScoring, ProjectedFreeDistanceAcrossTheCourseIsZero)
{
    TTurnpoint takeoff = point(0, 0, 400, KindTakeOff);
    takeoff.CloseTime = at(23, 0, 0);
    CompetitionState s = task({takeoff, point(0, 2, 400)}, TaskFreeDistanceCourse);
    s.TaskCourse = 90 * DegToRad;
    Track t;
    // Three fixes reach the turnpoint at 2 km east. Six fixes then run north from 1 to 6 km at
    // that longitude, square to the eastward course.
    t.line(0, 0, 0, 2, at(11, 0, 0), 3, 60).line(1, 2, 6, 2, at(11, 5, 0), 6, 60);
    ScoreTask(s, t.view());
    EXPECT_NEAR(s.FreeDistKm, 0, 1e-9);
}

TEST(TaskScoring, CatsCradleKeepsEachPointsFirstVisit)
{
    TTurnpoint takeoff = point(0, 0, 400, KindTakeOff, "P1");
    takeoff.CloseTime = at(23, 0, 0);
    CompetitionState s = task({takeoff, point(0, 5, 400, KindTurnpoint, "P2"), point(5, 0, 400, KindTurnpoint, "P3"),
                               point(5, 5, 400, KindTurnpoint, "P4")},
                              TaskCatsCradle);
    Track t;
    // Fixes 1 and 2 are at take-off. Then come P3 at fix 3, P2 at fix 5, P3 again at fix 7, P4 at
    // fix 8, and a last fix 3 km north of P4.
    t.fix(0, 0, at(10, 0, 0)).fix(0.1, 0, at(10, 1, 0));
    int minute = 10;
    for (const auto &p : std::vector<std::array<double, 2>>{{5, 0}, {2.5, 2.5}, {0, 5}, {2.5, 2.5}, {5, 0}, {5, 5}, {8, 5}})
        t.fix(p[0], p[1], at(10, minute++, 0));
    ScoreTask(s, t.view());
    ASSERT_EQ(s.TaskReachedCount, 4);
    // Slot 0 is a placeholder, and P3's revisit at fix 7 is not counted.
    EXPECT_EQ(s.TaskReachedTp, (std::vector<int>{0, 1, 3, 2, 4}));
    EXPECT_EQ(s.TaskReachedIdx, (std::vector<int>{0, 1, 3, 5, 8}));
    // The legs are P1→P3 5 km, P3→P2 √50 ≈ 7.07 km and P2→P4 5 km. The 3 km from P4 to the last
    // fix is the free distance on top.
    const double legs = 5 + std::sqrt(50.0) + 5;
    EXPECT_NEAR(s.ResultDistance - s.FreeDistKm, legs, 0.02);
    EXPECT_NEAR(s.FreeDistKm, 3, 0.01);
    const QStringList report = texts(TaskReport(s, {}, t.view()));
    EXPECT_TRUE(report.contains("P3: erreicht (5.00 km)")) << report.join('|').toStdString();
    EXPECT_TRUE(report.contains("Freie Strecke: 3.00 km"));
}

TEST(TaskScoring, GoalFieldOfOptimisedTypes)
{
    for (const int type : {TaskOutAndReturn, TaskTwoOptimised, TaskThreeOptimised}) {
        TTurnpoint takeoff = point(0, 0, 400, KindTakeOff);
        takeoff.CloseTime = at(23, 0, 0);
        CompetitionState s = task({takeoff, point(0, 1, 400, KindTurnpoint, "LP")}, type);
        s.TaskStopTime = at(14, 0, 0);
        Track t;
        // The track goes out to 20 km east by 12:20, back along 0.5 km north to 3 km east by
        // 13:34, then on a last stretch to the landing point's centre from 14:10, after the 14:00
        // stop.
        t.line(0, 0, 0, 20, at(11, 0, 0), 41, 120).line(0.5, 19, 0.5, 3, at(12, 30, 0), 33, 120)
            .line(0.1, 2.5, 0, 1, at(14, 10, 0), 4, 120);
        const TaskScoringRun run = ScoreTask(s, t.view());
        // Only the out-and-return type reports the landing field reached.
        EXPECT_EQ(run.GoalFieldReached, type == TaskOutAndReturn) << type;
        EXPECT_EQ(texts(TaskReport(s, run, t.view())).contains("Landeplatz erreicht"), type == TaskOutAndReturn) << type;
        EXPECT_GT(s.ResultDistance, 30) << type;
    }
}

// ---------------------------------------------------------------- optimised types against the rule's loops

namespace {

// The rule's loops written out as they stand, on the full distance table.
OptimisedRoute literalSearch(int type, const ScoringFixes &f, const TLatLon &tp1, int T1, int L, int takeoff)
{
    // Row 0 holds OptimisedDistance from index 0 to each fix. Rows 1 to L hold only the upper
    // triangle j ≥ i; the rest stays 0.
    std::vector<std::vector<int32_t>> M(L + 1, std::vector<int32_t>(L + 1, 0));
    for (int i = 1; i <= L; ++i) {
        M[0][i] = OptimisedDistance(f, tp1, 0, i);
        for (int j = i; j <= L; ++j)
            M[i][j] = OptimisedDistance(f, tp1, i, j);
    }
    OptimisedRoute r;
    // Only a strictly larger sum replaces the best, so among equal sums the first in loop order
    // wins, and the ties of wanderingTrack test exactly that. Sums are widened to 64 bits before
    // the int32 distances are added. If no sum is positive, every index stays 1.
    int64_t best = 0;
    int o1 = 1, o2 = 1, o3 = 1, o4 = 1;
    if (type == 5) {
        for (int i = T1 + 1; i <= L - 1; ++i)
            for (int j = i + 1; j <= L; ++j) {
                const int64_t s = int64_t{M[0][i]} + M[i][j];
                if (s > best) { best = s; o1 = i; o2 = j; }
            }
    } else if (type == 6) {
        // Type 6 first scans j from T1 + 2, with i every 3 and k every 5 fixes. It then searches
        // ±10 around the best, with bounds as written and the order i < j < k checked inside the
        // loop.
        for (int j = T1 + 2; j <= L - 2; ++j)
            for (int i = T1 + 1; i < j; i += 3)
                for (int k = j + 1; k <= L; k += 5) {
                    const int64_t s = int64_t{M[0][i]} + M[i][j] + M[j][k];
                    if (s > best) { best = s; o1 = i; o2 = j; o3 = k; }
                }
        const int a = o1, b = o2, c = o3;
        for (int i = std::max(a - 10, T1 + 2); i <= std::min(a + 10, L - 4); ++i)
            for (int j = std::max(b - 10, i + 1); j <= std::min(b + 10, L - 2); ++j)
                for (int k = std::max(j + 1, c - 10); k <= std::min(c + 10, L); ++k) {
                    const int64_t s = int64_t{M[0][i]} + M[i][j] + M[j][k];
                    if (s > best && i < j && j < k) { best = s; o1 = i; o2 = j; o3 = k; }
                }
    } else {
        // Type 7 scans with strides 3, 4, 5 and 4, then refines ±10 around the best. In the
        // refinement i starts no lower than takeoff and is kept strictly between T1 + 1 and L.
        for (int j = T1 + 2; j <= L - 3; j += 3)
            for (int i = T1 + 1; i < j; i += 4)
                for (int k = j + 1; k <= L - 2; k += 5)
                    for (int l = k + 1; l < L; l += 4) {
                        const int64_t s = int64_t{M[0][i]} + M[i][j] + M[j][k] + M[k][l];
                        if (s > best) { best = s; o1 = i; o2 = j; o3 = k; o4 = l; }
                    }
        const int a = o1, b = o2, c = o3, d = o4;
        for (int i = std::max(takeoff, a - 10); i <= std::min(a + 10, L); ++i) {
            if (!(T1 + 1 < i && i < L))
                continue;
            for (int j = std::max(i + 1, b - 10); j <= std::min(b + 10, L - 3); ++j)
                for (int k = std::max(j + 1, c - 10); k <= std::min(c + 10, L - 2); ++k)
                    for (int l = std::max(d - 10, k + 1); l <= std::min(d + 10, L); ++l) {
                        const int64_t s = int64_t{M[0][i]} + M[i][j] + M[j][k] + M[k][l];
                        if (s > best && i < j && j < k && k < l) { best = s; o1 = i; o2 = j; o3 = k; o4 = l; }
                    }
        }
    }
    // Tp[0] is 0, and indices a type does not use stay 1.
    r.Tp = {0, o1, o2, o3, o4};
    r.Sum = best;
    return r;
}

// A wandering flight with stretches at rest (equal distances, so ties).
Track wanderingTrack(int fixes, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0, 0.4);
    Track t;
    double n = 0, e = 0;
    for (int i = 0; i < fixes; ++i) {
        // Four fixes in every 37, those with remainder 0 to 3, stay in place, giving zero legs and
        // equal sums. The others drift north and east with 0.4 km noise. Fixes are one minute
        // (1/1440 day) apart.
        if (i % 37 > 3) {
            n += step(rng) + 0.05;
            e += step(rng) + 0.1;
        }
        t.fix(n, e, at(10, 0, 0) + i / 1440.0);
    }
    return t;
}

} // namespace

TEST(TaskScoring, OptimisedTypesEqualTheRulesLoops)
{
    struct Case {
        int type;
        int fixes;
        unsigned seed;
    };
    // Each type runs on two seeds; type 7, with four nested loops, runs on fewer fixes.
    for (const Case &c : {Case{5, 300, 1}, Case{5, 250, 7}, Case{6, 300, 2}, Case{6, 280, 9}, Case{7, 180, 3},
                          Case{7, 200, 11}}) {
        const Track t = wanderingTrack(c.fixes, c.seed);
        const ScoringFixes f = t.view();
        const TLatLon tp1{latAt(0.3), lonAt(-0.2)};
        // One and three threads must give the same indices and sum, ties included.
        for (const int threads : {1, 3}) {
            OptimisedSearch search;
            search.TaskType = c.type;
            search.TaskPoint1 = tp1;
            // These match the arguments given to literalSearch: task point 1 reached at fix 4, the
            // search running up to Count − 5, and take-off at fix 2.
            search.ReachedTp1 = 4;
            search.Last = f.Count - 5;
            search.TakeoffIdx = 2;
            search.Threads = threads;
            const OptimisedRoute got = SearchOptimisedRoute(f, search);
            const OptimisedRoute want = literalSearch(c.type, f, tp1, 4, f.Count - 5, 2);
            EXPECT_EQ(got.Tp, want.Tp) << "type " << c.type << " seed " << c.seed << " threads " << threads;
            EXPECT_EQ(got.Sum, want.Sum) << "type " << c.type << " seed " << c.seed;
        }
    }
}

// ---------------------------------------------------------------- pilot choice

TEST(TaskScoring, PilotChoiceFollowsTheFileName)
{
    const QStringList pilots{"12 Huber, Franz", "237 Meier, Anna", "23 Berg, Uli"};
    // The number leading each line is matched whole, so 23 finds its own line, not the one for
    // 237. An unknown number or 0 gives entry 0, the same as the first line; only an empty list
    // gives −1.
    EXPECT_EQ(PilotEntryFor(pilots, 237), 1);
    EXPECT_EQ(PilotEntryFor(pilots, 23), 2);
    EXPECT_EQ(PilotEntryFor(pilots, 99), 0);
    EXPECT_EQ(PilotEntryFor(pilots, 0), 0);
    EXPECT_EQ(PilotEntryFor({}, 237), -1);
}
