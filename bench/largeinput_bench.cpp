// Very large text files: a logger that recorded for days at one fix a
// second, a file glued together by hand, or a file of one enormous line.
//
// BM_LargeIgcRead: the track reader alone on files of many B records. It
// keeps the first TrackCapacity fixes and drops the rest, but it still has
// to get through every line, so its time should grow with the file and its
// memory stay near the file's size.
// BM_LongLineRead: each text reader on a file whose one line is 30 MB long
// (arg: the format). A line too long for a record is reported, not read.
// BM_MainWindowOpen: the program started offscreen with the file on its
// command line, up to a painted main window with the file's lines in its
// text list and every message box shown and closed: the 5-million-record
// file (arg 0) and the IGC file whose second line is 30 MB of "B" (arg 1).
//
// Each measurement runs in a new process, so that the peak resident size
// ("peak_mb", from getrusage) belongs to that one read; "file_mb" is the
// file's size for comparison.

#include "mainprogram/competition/taskfile.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/trackreader.h"
#include "mainprogram/geodata/openairreader.h"
#include "mainprogram/geodata/waypointreader.h"
#include "mainprogram/mainwindow/mainform.h"
#include "mainprogram/mainwindow/programblock.h"
#include "platform/codepage.h"
#include "platform/desktop/application.h"
#include "platform/desktop/desktopprompt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/resource.h>

namespace {

const char *const ReadSwitch = "--read";
const char *const FormatSwitch = "--read-format";
const char *const WindowSwitch = "--window";
constexpr qsizetype LongLineBytes = 30 * 1024 * 1024;

QString g_self;
QTemporaryDir *g_dir = nullptr;

// Writes the file once per run of the benchmark; `fill` appends its bytes
// chunk by chunk through `put`.
QString benchFile(const QString &name, const std::function<void(const std::function<void(const QByteArray &)> &)> &fill)
{
    const QString path = g_dir->filePath(name);
    if (QFile::exists(path))
        return path;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    bool ok = true;
    fill([&](const QByteArray &bytes) { ok = ok && f.write(bytes) == bytes.size(); });
    return ok ? path : QString();
}

// B records one a second from midnight on, with altitudes and positions that
// change a little on every line.
void bRecords(const std::function<void(const QByteArray &)> &put, int records)
{
    QByteArray chunk;
    chunk.reserve(1 << 20);
    char line[64];
    for (int i = 0; i < records; ++i) {
        const int t = i % 86400;
        const int lat = 30000 + (i % 20000);
        const int lon = 40000 + (i / 7 % 20000);
        const int alt = 1000 + i % 1500;
        const int n = std::snprintf(line, sizeof line, "B%02d%02d%02d47%05dN011%05dEA%05d%05d\r\n",
                                    t / 3600, t / 60 % 60, t % 60, lat, lon, alt, alt + 20);
        chunk.append(line, n);
        if (chunk.size() > (1 << 20) - 64) {
            put(chunk);
            chunk.clear();
        }
    }
    put(chunk);
}

QString largeIgc(int records)
{
    return benchFile(QStringLiteral("large-%1.igc").arg(records), [&](const auto &put) {
        put("AXXX001\r\nHFDTE010124\r\nHFPLTPILOT:Test\r\n");
        bRecords(put, records);
    });
}

// The long line in pieces of a megabyte.
void longLine(const std::function<void(const QByteArray &)> &put, char c)
{
    const QByteArray mb(1024 * 1024, c);
    for (qsizetype done = 0; done < LongLineBytes; done += mb.size())
        put(mb);
}

enum class LongLineFormat { Igc, Gpx, Csv, OpenAir, Cup, Wpt, Task };
const char *const FormatNames[] = {"igc", "gpx", "csv", "openair", "cup", "wpt", "tsk"};

// A file of the format with one line of 30 MB among ordinary ones. The GPX
// file is a whole track written on one line, as some programs write it.
QString longLineFile(LongLineFormat format)
{
    const QString name = QStringLiteral("longline.%1").arg(QLatin1String(FormatNames[int(format)]));
    return benchFile(name, [format](const auto &put) {
        switch (format) {
        case LongLineFormat::Igc:
            put("AXXX001\r\n");
            longLine(put, 'B');
            put("\r\nHFDTE010124\r\nHFPLTPILOT:Test\r\n");
            bRecords(put, 1000);
            break;
        case LongLineFormat::Gpx: {
            put("<?xml version=\"1.0\"?><gpx><trk><trkseg>");
            const QByteArray point("<trkpt lat=\"47.5\" lon=\"11.5\"><ele>1000</ele><time>2024-01-01T10:00:00Z</time></trkpt>");
            QByteArray chunk;
            for (qsizetype done = 0; done < LongLineBytes; done += point.size()) {
                chunk += point;
                if (chunk.size() > (1 << 20)) {
                    put(chunk);
                    chunk.clear();
                }
            }
            put(chunk);
            put("</trkseg></trk></gpx>\r\n");
            break;
        }
        case LongLineFormat::Csv:
            put("T,1,47.5,11.5,1,1,2024,10,0,0,1000\r\n");
            put("T,1,");
            longLine(put, '4');
            put("\r\nT,1,47.5,11.5,1,1,2024,10,0,1,1000\r\n");
            break;
        case LongLineFormat::OpenAir:
            put("AC D\r\nAN ");
            longLine(put, 'X');
            put("\r\nAL GND\r\nAH 3000ft\r\nDP 47:00:00 N 011:00:00 E\r\nDP 47:10:00 N 011:00:00 E\r\n"
                "DP 47:10:00 N 011:10:00 E\r\n");
            break;
        case LongLineFormat::Cup:
            put("name,code,country,lat,lon,elev,style,rwdir,rwlen,freq,desc\r\n"
                "\"A\",A,DE,4700.000N,01100.000E,500.0m,1,,,,\"\"\r\n\"B\",B,DE,4700.000N,01100.000E,500.0m,1,,,,\"");
            longLine(put, 'x');
            put("\"\r\n");
            break;
        case LongLineFormat::Wpt:
            put("G  WGS 84\r\nU  0\r\nW  A00001 A 47.0000000\xB0" "N 11.0000000\xB0" "E 01-JAN-24 00:00:00 500.0 ");
            longLine(put, 'x');
            put("\r\n");
            break;
        case LongLineFormat::Task:
            put("Volantrix TaskFileVersion=2\r\n");
            longLine(put, 'T');
            put("\r\n0\r\n0\r\n0\r\n01.01.2024\r\n0\r\n0\r\n0\r\n00:00:00\r\n0\r\n");
            break;
        }
    });
}

long peakKb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long long nsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

// The children print: wall nanoseconds, peak resident kilobytes and two
// counts of what was read.

int readOnce(const char *fileName)
{
    LoadedFlight &flight = loadedFlight();
    const auto start = std::chrono::steady_clock::now();
    const TrackReadResult r = ReadTrackFile(QString::fromLocal8Bit(fileName), flight);
    const long long ns = nsSince(start);
    if (r.Outcome != TrackReadOutcome::Read)
        return 1;
    std::printf("%lld %ld %d %d\n", ns, peakKb(), r.FixCount, r.RecordCount);
    return 0;
}

int readFormatOnce(const char *format, const char *fileName)
{
    const QString name = QString::fromLocal8Bit(fileName);
    const auto start = std::chrono::steady_clock::now();
    int items = 0;
    int messages = 0;
    const QLatin1String kind(format);
    if (kind == QLatin1String("igc") || kind == QLatin1String("gpx") || kind == QLatin1String("csv")) {
        const TrackReadResult r = ReadTrackFile(name, loadedFlight());
        items = r.FixCount;
        messages = static_cast<int>(r.Messages.size());
    } else {
        QByteArray bytes;
        if (!rtl::ReadFileBytes(name, bytes))
            return 1;
        if (kind == QLatin1String("openair")) {
            const OpenAirResult r = ReadOpenAir(bytes, name, 1);
            items = r.Count;
            messages = static_cast<int>(r.Messages.size());
        } else if (kind == QLatin1String("cup") || kind == QLatin1String("wpt")) {
            const WptReadResult r = kind == QLatin1String("cup") ? ReadCupWaypoints(bytes, name) : ReadWptWaypoints(bytes, name);
            items = r.Count;
            messages = static_cast<int>(r.Messages.size());
        } else {
            const TaskFileReadResult r = ReadTaskFile(bytes);
            items = r.Ok ? 1 : 0;
            messages = r.Message.isEmpty() ? 0 : 1;
        }
    }
    std::printf("%lld %ld %d %d\n", nsSince(start), peakKb(), items, messages);
    return 0;
}

// Message boxes are shown as the program shows them and closed as soon as
// they are up.
class ClosingPrompt : public rtl::QtPrompt {
public:
    rtl::Button ask(const rtl::PromptMessage &message) override
    {
        ++Asked;
        QTimer::singleShot(0, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        return QtPrompt::ask(message);
    }
    int Asked = 0;
};

int openInWindow(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    rtl::Application app(argc, argv);
    ClosingPrompt prompt;
    rtl::setPrompts(&prompt);
    const QString file = QString::fromLocal8Bit(argv[2]);
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<TMainForm> form = StartProgram({file});
    if (!form)
        return 1;
    QCoreApplication::processEvents();
    auto *list = form->findChild<QAbstractItemView *>(QStringLiteral("ListBox1"));
    if (!list)
        return 1;
    list->doItemsLayout();
    form->grab();
    const long long ns = nsSince(start);
    std::printf("%lld %ld %d %d\n", ns, peakKb(), loadedFlight().TrackPointCount, list->model()->rowCount());
    rtl::setPrompts(nullptr);
    return 0;
}

struct ChildFigures {
    long long Ns = 0;
    long PeakKb = 0;
    int Count1 = 0;
    int Count2 = 0;
};

bool runChild(benchmark::State &state, const QStringList &arguments, ChildFigures &figures)
{
    QProcess child;
    child.start(g_self, arguments);
    if (!child.waitForFinished(900000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        state.SkipWithError("the child process failed");
        return false;
    }
    const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
    if (out.size() != 4) {
        state.SkipWithError("the child process printed no figures");
        return false;
    }
    figures.Ns = out[0].toLongLong();
    figures.PeakKb = std::max(figures.PeakKb, out[1].toLong());
    figures.Count1 = out[2].toInt();
    figures.Count2 = out[3].toInt();
    state.SetIterationTime(figures.Ns / 1e9);
    return true;
}

void measure(benchmark::State &state, const QString &file, const QStringList &arguments, const char *count1,
             const char *count2)
{
    if (file.isEmpty()) {
        state.SkipWithError("could not write the test file");
        return;
    }
    ChildFigures figures;
    for (auto _ : state)
        if (!runChild(state, arguments, figures))
            return;
    state.counters[count1] = figures.Count1;
    state.counters[count2] = figures.Count2;
    state.counters["peak_mb"] = figures.PeakKb / 1024.0;
    state.counters["file_mb"] = QFile(file).size() / 1048576.0;
}

void BM_LargeIgcRead(benchmark::State &state)
{
    const QString file = largeIgc(static_cast<int>(state.range(0)));
    measure(state, file, {QString::fromLatin1(ReadSwitch), file}, "fixes", "records");
}
BENCHMARK(BM_LargeIgcRead)->Arg(500000)->Arg(5000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LongLineRead(benchmark::State &state)
{
    const auto format = static_cast<LongLineFormat>(state.range(0));
    state.SetLabel(FormatNames[state.range(0)]);
    const QString file = longLineFile(format);
    measure(state, file, {QString::fromLatin1(FormatSwitch), QLatin1String(FormatNames[state.range(0)]), file}, "items",
            "messages");
}
BENCHMARK(BM_LongLineRead)->DenseRange(0, 6)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MainWindowOpen(benchmark::State &state)
{
    const bool longLineFileWanted = state.range(0) == 1;
    state.SetLabel(longLineFileWanted ? "30 MB line" : "5000000 B records");
    const QString file = longLineFileWanted ? longLineFile(LongLineFormat::Igc) : largeIgc(5000000);
    measure(state, file, {QString::fromLatin1(WindowSwitch), file}, "fixes", "list_rows");
}
BENCHMARK(BM_MainWindowOpen)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], ReadSwitch) == 0)
        return readOnce(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], FormatSwitch) == 0)
        return readFormatOnce(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], WindowSwitch) == 0)
        return openInWindow(argc, argv);
    QCoreApplication app(argc, argv);
    g_self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
