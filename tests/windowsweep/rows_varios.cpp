// The variometer and flight-logger windows of the vario menu in the
// windows' fault sweep: how each is made, brought to its download, stopped
// and saved, with the simulator of its instrument.

#include "windowsweep.h"

#include "memorycomport.h"
#include "varios/sims/flytecsim.h"
#include "varios/sims/pmlrsim.h"
#include "varios/sims/topnavsim.h"
#include "varios/sims/volloggersim.h"

#include "mainprogram/devices/fixlistpanel.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingskeys/vollog.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/varios/aircotec/formtopnav.h"
#include "mainprogram/varios/flytec/formgalileo.h"
#include "mainprogram/varios/mlr/formmlr.h"
#include "mainprogram/varios/mlr/renschler.h"
#include "mainprogram/varios/vollogger/formvollog.h"
#include "scriptedprompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>

namespace {

using winsweep::SimFix;

void StorePort(const char *section, int port)
{
    settingsObjects().SettingsIni.WriteInteger(QLatin1String(section), QStringLiteral("COM Port"), port);
}

// The fixes of the IGC text an instrument sends, from its `first`-th A
// record on to the next, with the extensions of that part's I record.
std::vector<SimFix> FixesOfIgcText(const QByteArray &text, int first = 0)
{
    QStringList lines;
    int track = -1;
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith('A'))
            ++track;
        if (track == first)
            lines << QString::fromLatin1(line.trimmed());
    }
    const QList<winsweep::BExtension> extensions = winsweep::BExtensions(lines);
    std::vector<SimFix> fixes;
    for (const QString &line : lines)
        if (line.startsWith(QLatin1Char('B')))
            fixes.push_back(winsweep::FixOfBRecord(line, extensions));
    return fixes;
}

// The windows that list downloaded fixes: "igc-Datei speichern" lists them
// all checked, "Fertig" saves them (`panel` is looked at once listed: some
// windows make it then).
bool SaveListed(const QWidget &w, QPushButton *list, TFixListPanel *const &panel)
{
    return winsweep::Press(list, w) && panel && winsweep::Press(panel->ButtonFertig, w);
}

// ---- The "$PMLR" windows: identified, the track memory read out, every
// fix listed, saved. "Com Abbruch" is the user's stop.

const QDateTime PmlrStart(QDate(2011, 3, 3), QTime(10, 0, 0), Qt::UTC);
// "Track auslesen" comes well within this after the identification.
constexpr qint64 StartButtonWaitMs = 60000;

// The instrument's one altitude (tenths of a metre, 24 bits; the
// Renschler's signed) is the MLR's GNSS altitude and the Renschler's
// pressure altitude.
std::vector<SimFix> PmlrFlight(const std::vector<pmlrsim::Fix> &track, bool renschler)
{
    std::vector<SimFix> fixes;
    for (const pmlrsim::Fix &f : track) {
        const qint32 units = renschler && (f.Altitude & 0x800000) ? qint32(f.Altitude) - 0x1000000 : qint32(f.Altitude);
        const double altitude = units / 10.0;
        fixes.push_back({pmlrsim::TimeOf(f, renschler).time().msecsSinceStartOfDay() / 1000, pmlrsim::LatitudeOf(f),
                         pmlrsim::LongitudeOf(f), 'A', renschler ? altitude : 0, renschler ? 0 : altitude, {}});
    }
    return fixes;
}

template <class Window>
struct PmlrRow : winsweep::Run {
    PmlrRow(winsweep::Bench &bench, const char *section, int portNumber, const pmlrsim::Options &options,
            std::vector<pmlrsim::Fix> fixes, bool renschler)
        : clock(bench.clock())
        , port(portNumber, QStringLiteral("Prolific USB-Serial Controller"))
        , line(bench.faulty(port.line))
        , track(std::move(fixes))
        , sim(*line, options, track)
        , renschlerTime(renschler)
    {
        StorePort(section, portNumber);
        // The read-out log, where the window keeps one.
        testkit::prompt().answerFile(QDir(bench.folder()).filePath(QStringLiteral("readout.txt")));
    }
    QDialog &window() override { return w; }
    void prepare() override
    {
        w.FormShow();
        w.ButtonSN->click();
        clock.runUntil([this] { return w.ButtonStart->isVisibleTo(&w); }, StartButtonWaitMs);
    }
    void download() override { w.ButtonStart->click(); }
    bool stop() override
    {
        w.ComAbbruch->click();
        return false;
    }
    bool save() override { return SaveListed(w, w.ButtonAuswertung, w.ListPanel); }
    bool erased() const override { return sim.erased(); }
    std::vector<SimFix> flight() const override { return PmlrFlight(track, renschlerTime); }

    testkit::FakeDeviceClock &clock;
    testkit::MemoryComPort port;
    std::unique_ptr<testkit::InstrumentLine> line;
    std::vector<pmlrsim::Fix> track;
    pmlrsim::Instrument sim;
    Window w;
    bool renschlerTime;
};

pmlrsim::Options WithIdentity(const QByteArray &identity, const QByteArray &checksum = {})
{
    pmlrsim::Options o;
    o.Identity = identity;
    o.IdChecksum = checksum;
    return o;
}

// The MLR window's erase (the Log_it!'s alone).
struct MlrRow : PmlrRow<TFormMLR> {
    MlrRow(winsweep::Bench &bench, const QByteArray &identity)
        : PmlrRow(bench, "MLR", 33, WithIdentity(identity), pmlrsim::MakeTrack(60, PmlrStart), false)
    {
    }
    explicit MlrRow(winsweep::Bench &bench)
        : MlrRow(bench, "MLR-Q1 V1.23")
    {
    }
    bool erase() override { return winsweep::Press(w.ButtonErase, w); }
};

struct LogItRow : MlrRow {
    explicit LogItRow(winsweep::Bench &bench)
        : MlrRow(bench, "LOG_IT 1.0")
    {
    }
};

struct RenschlerRow : PmlrRow<TRenschler> {
    explicit RenschlerRow(winsweep::Bench &bench)
        : PmlrRow(bench, "Renschler", 34, WithIdentity("SOL 3.2", "00"), pmlrsim::MakeTrack(40, PmlrStart, true),
                  true)
    {
    }
};

// ---- TopNavigator / XC-Trainer: the window listens, the pilot starts the
// transfer of 30 fixes on the instrument (in records with the GPS altitude,
// every seventh fix without a valid position); the window is closed to
// stop.

constexpr int TopNavFixes = 30;
constexpr int TopNavInvalidEvery = 7;
// Beyond the transfer's own time: the line's quiet that ends it.
constexpr int TopNavSettleMs = 3000;

struct TopNavRow : winsweep::Run {
    explicit TopNavRow(winsweep::Bench &bench)
        : clock(bench.clock())
        , line(bench.faulty(port.line))
        , options(Options())
        , fixes(Track(options))
        , transfer(topnavsim::Transfer(options, fixes))
    {
        StorePort("TopNav", port.number());
        testkit::prompt().answerFile(QDir(bench.folder()).filePath(QStringLiteral("topnav.txt")));
    }
    static topnavsim::Options Options()
    {
        topnavsim::Options o;
        o.LongRecords = true;
        return o;
    }
    static std::vector<topnavsim::Fix> Track(const topnavsim::Options &o)
    {
        std::vector<topnavsim::Fix> track = topnavsim::MakeTrack(TopNavFixes, o.Interval);
        for (size_t i = TopNavInvalidEvery - 1; i < track.size(); i += TopNavInvalidEvery)
            track[i].Flags &= ~0x01;
        return track;
    }
    QDialog &window() override { return w; }
    void prepare() override { w.FormShow(); }
    void download() override
    {
        topnavsim::SendTransfer(*line, transfer);
        clock.runFor(TopNavSettleMs);
        clock.runUntil([this] { return !w.OperationRunning(); });
    }
    bool stop() override { return winsweep::Close(w); }
    bool save() override { return SaveListed(w, w.ButtonAuswertung, w.ListPanel); }
    std::vector<SimFix> flight() const override
    {
        std::vector<SimFix> out;
        const int start = options.Start.time().msecsSinceStartOfDay() / 1000;
        for (const topnavsim::Fix &f : fixes)
            out.push_back({start + f.Seconds, f.Lat / 24000.0, f.Lon / 24000.0, (f.Flags & 0x01) ? 'A' : 'V',
                           double(f.Altitude), double(f.GpsAltitude), {}});
        return out;
    }

    testkit::FakeDeviceClock &clock;
    testkit::MemoryComPort port{35, QStringLiteral("Prolific USB-Serial Controller")};
    std::unique_ptr<testkit::InstrumentLine> line;
    topnavsim::Options options;
    std::vector<topnavsim::Fix> fixes;
    QByteArray transfer;
    TFormTopNav w;
};

// ---- VolLogger: the tracks downloaded at 57600 baud, the first of the two
// saved without the logger's names (so the program signs it).

constexpr int VolLogSpeedIndex = 4;

struct VolLoggerRow : winsweep::Run {
    explicit VolLoggerRow(winsweep::Bench &bench)
        : line(bench.faulty(port.line))
        , sim(*line, {})
    {
        using namespace SettingsKeys;
        qputenv("VOLANTRIX_TEMP", bench.folder().toLocal8Bit());
        SettingsStore &ini = settingsObjects().SettingsIni;
        const QString section = QString::fromLatin1(VolLog::Section);
        const QDir dir(bench.folder());
        ini.WriteInteger(section, QStringLiteral("COM Port"), port.number());
        ini.WriteInteger(section, QString::fromLatin1(VolLog::COM_Speed), VolLogSpeedIndex);
        ini.WriteString(section, QString::fromLatin1(VolLog::Filename_Vollog), dir.filePath(QStringLiteral("vlg.log")));
        ini.WriteString(section, QString::fromLatin1(VolLog::Filename_HexDaten), dir.filePath(QStringLiteral("hex.txt")));
    }
    ~VolLoggerRow() override { qunsetenv("VOLANTRIX_TEMP"); }
    QDialog &window() override { return w; }
    void prepare() override { w.FormShow(); }
    void download() override
    {
        w.ComboBoxBaud->setCurrentIndex(VolLogSpeedIndex);
        w.ComboBoxBaudClick();
        w.ButtonStart->click();
    }
    bool stop() override { return winsweep::Close(w); }
    bool save() override
    {
        if (!winsweep::Press(w.ButtonAuswertung, w) || w.CheckListBoxTrack->count() == 0)
            return false;
        w.CheckListBoxTrackClickCheck(0);
        if (w.CheckBoxNamen->isChecked())
            w.CheckBoxNamen->click();
        return winsweep::Press(w.ButtonFertig, w);
    }
    bool erase() override { return winsweep::Press(w.ButtonDel, w); }
    bool erased() const override { return sim.erased() > 0; }
    std::vector<SimFix> flight() const override { return FixesOfIgcText(volloggersim::TwoTracks()); }

    testkit::MemoryComPort port{17, QStringLiteral("VolLogger USB")};
    std::unique_ptr<testkit::InstrumentLine> line;
    volloggersim::Logger sim;
    TVolLog w;
};

// ---- Galileo (Compeo, 5030) and Flytec 6015: the flight list read, the
// second flight downloaded, the instrument's own signed file saved. Closing
// the window is the user's stop.

constexpr int PbrFixes = 60;

// An instrument's IGC file: A and H records, a fix every 2 s from 10:15:32
// on 5 September 2008, its own G record.
QByteArray PbrIgcFile()
{
    QByteArray f = "AFLY05094\nHFDTE050908\nHFFXA100\nHFPLTPILOT:Erika Muster\nHFGTYGLIDERTYPE:Alpha 7\n"
                   "HFGIDGLIDERID:A7-123\nHFDTM100GPSDATUM:WGS-1984\nHFRFWFIRMWAREVERSION:1.23\n";
    for (int i = 0; i < PbrFixes; ++i) {
        const int s = 10 * 3600 + 15 * 60 + 32 + 2 * i;
        f += QStringLiteral("B%1%2%3%4N%5EA%6%7\n")
                 .arg(s / 3600, 2, 10, QLatin1Char('0'))
                 .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                 .arg(s % 60, 2, 10, QLatin1Char('0'))
                 .arg(4712345 + 17 * i, 7, 10, QLatin1Char('0'))
                 .arg(1123456 + 29 * i, 8, 10, QLatin1Char('0'))
                 .arg(1500 + i, 5, 10, QLatin1Char('0'))
                 .arg(1550 + i, 5, 10, QLatin1Char('0'))
                 .toLatin1();
    }
    f += "G3A7F0C11D2E4F5061728394A5B6C7D8E\nG0112233445566778899AABBCCDDEEFF0\n";
    return f;
}

// Why a silence after one of the instrument's G lines goes unnoticed.
const char *const PbrGRecordLines = "the instrument's IGC file ends with its G record, whose lines the protocol "
                                    "does not count, and the file's end is the line falling quiet: a silence "
                                    "after one of its G lines leaves the G record cut short unnoticed";

template <class Window, flytecsim::Kind Kind>
struct PbrRow : winsweep::Run {
    PbrRow(winsweep::Bench &bench, const char *section)
        : line(bench.faulty(port.line))
        , sim(*line, Kind, Options())
    {
        StorePort(section, port.number());
    }
    static flytecsim::PbrOptions Options()
    {
        flytecsim::PbrOptions o;
        o.IgcFile = PbrIgcFile();
        return o;
    }
    QDialog &window() override { return w; }
    void prepare() override
    {
        w.FormShow();
        w.ButtonTracklist->click();
    }
    void download() override { w.CheckListBoxFlightsClick(1); }
    bool stop() override { return winsweep::Close(w); }
    bool save() override { return winsweep::Press(w.ButtonAuswertung, w); }
    std::vector<SimFix> flight() const override { return FixesOfIgcText(PbrIgcFile()); }
    bool instrumentSigned() const override { return true; }

    testkit::MemoryComPort port{34, QStringLiteral("Prolific USB-Serial Controller")};
    std::unique_ptr<testkit::InstrumentLine> line;
    flytecsim::PbrInstrument sim;
    Window w;
};

struct GalileoRow : PbrRow<TFormGalileo, flytecsim::Kind::Galileo> {
    explicit GalileoRow(winsweep::Bench &bench)
        : PbrRow(bench, "Galileo")
    {
    }
};

struct Flytec6015Row : PbrRow<TFormFlytec6015, flytecsim::Kind::Flytec6015> {
    explicit Flytec6015Row(winsweep::Bench &bench)
        : PbrRow(bench, "Flytec6015")
    {
    }
};

const winsweep::Registrar rows({
    winsweep::Make<MlrRow>("MLR"),
    winsweep::Make<LogItRow>("Log_it!"),
    winsweep::Make<RenschlerRow>("Renschler"),
    winsweep::Make<TopNavRow>("TopNav/XC-Trainer"),
    winsweep::Make<VolLoggerRow>("VolLogger")
        .valuesUnchecked("the logger's answer is IGC text without a checksum, its tracks told apart by their A "
                         "records; its own G record vouches for the flight, which the program cannot check")
        // A logger that signs its tracks ends each with its G record, so once
        // a G line has come only a G line may end the download; before the
        // first one, in the first track, nothing tells that it signs.
        .endsWhenQuiet("the logger's answer carries no length or end mark: the line falling quiet after a whole "
                       "line ends it until a G line tells that the logger signs its tracks, then after a G line"),
    winsweep::Make<GalileoRow>("Galileo/Compeo")
        .lineUnchecked("the instrument sends its IGC file as text lines without a checksum; its own G record "
                       "vouches for it, for the maker's validation to check")
        .endsWhenQuiet(PbrGRecordLines, "G"),
    winsweep::Make<Flytec6015Row>("Flytec 6015")
        .lineUnchecked("the instrument sends its IGC file as text lines without a checksum; its own G record "
                       "vouches for it, for the maker's validation to check")
        .endsWhenQuiet(PbrGRecordLines, "G"),
});

} // namespace
