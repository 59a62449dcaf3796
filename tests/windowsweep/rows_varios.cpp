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

// The B record of a fix as an instrument that sends IGC text writes it:
// thousandths of a minute, altitudes in five characters ("-0012" below
// sea level).
QByteArray IgcBText(const SimFix &f)
{
    const auto angle = [](double degrees, int degreeDigits, char positive, char negative) {
        const qint64 units = std::llround(std::abs(degrees) * 60000);
        return QByteArray::number(units / 60000).rightJustified(degreeDigits, '0')
               + QByteArray::number(units % 60000).rightJustified(5, '0') + (degrees < 0 ? negative : positive);
    };
    const auto altitude = [](double metres) {
        const int m = int(std::lround(metres));
        return m < 0 ? "-" + QByteArray::number(-m).rightJustified(4, '0') : QByteArray::number(m).rightJustified(5, '0');
    };
    return "B" + QTime(0, 0).addSecs(f.Seconds).toString(QStringLiteral("HHmmss")).toLatin1() + angle(f.Lat, 2, 'N', 'S')
           + angle(f.Lon, 3, 'E', 'W') + f.Validity + altitude(f.PressureAlt) + altitude(f.GnssAlt);
}

// The fix's date as an IGC file's date line gives it, DDMMYY.
QByteArray IgcDateText(const SimFix &f)
{
    return f.Date.toString(QStringLiteral("ddMMyy")).toLatin1();
}

// The windows that list downloaded fixes: "igc-Datei speichern" lists them
// all checked, "Fertig" saves them (`panel` is looked at once listed: some
// windows make it then).
bool SaveListed(const QWidget &w, QPushButton *list, TFixListPanel *const &panel)
{
    return winsweep::Press(list, w) && panel && winsweep::Press(panel->ButtonFertig, w);
}

// ---- The "$PMLR" windows: identified, the track memory read out, every
// fix listed, saved. "Com Abbruch" is the user's stop. The track runs a
// fix a second from 23:59:30 UTC across midnight, its first three fixes
// at the extremes (SouthWest), the rest on a coast in the south-west.

const QDateTime PmlrStart(QDate(2011, 3, 3), QTime(23, 59, 30), Qt::UTC);
// "Track auslesen" comes well within this after the identification.
constexpr qint64 StartButtonWaitMs = 60000;
// The instrument's one altitude: tenths of a metre in 24 bits, with a
// tenth that the decoding drops. The Renschler's stands below the sea as
// 32769 m + the depth in metres.
constexpr int PmlrTenths = 3;
constexpr int RenschlerBelowSea = 32769;
constexpr int RenschlerHighest = 19999;

double PmlrAltitude(int i, bool renschler)
{
    const winsweep::Edge e = winsweep::SouthWest(i);
    if (renschler)
        return std::min(e.PressureAlt, double(RenschlerHighest));
    return std::max(0.0, e.GnssAlt);
}

std::vector<pmlrsim::Fix> PmlrTrack(int count, bool renschler)
{
    std::vector<pmlrsim::Fix> track = pmlrsim::MakeTrack(count, PmlrStart, renschler);
    for (int i = 0; i < count; ++i) {
        const winsweep::Edge e = winsweep::SouthWest(i);
        const int metres = int(PmlrAltitude(i, renschler));
        pmlrsim::Fix &f = track[size_t(i)];
        f.Lat = pmlrsim::CircleUnits(e.Lat);
        f.Lon = pmlrsim::CircleUnits(e.Lon);
        f.Altitude = quint32((metres < 0 ? RenschlerBelowSea - metres : metres) * 10 + PmlrTenths);
    }
    return track;
}

// The MLR's altitude is its GNSS altitude, the Renschler's its pressure
// altitude; a longitude above 180 degrees lies in the west.
std::vector<SimFix> PmlrFlight(const std::vector<pmlrsim::Fix> &track, bool renschler)
{
    std::vector<SimFix> fixes;
    for (size_t i = 0; i < track.size(); ++i) {
        const pmlrsim::Fix &f = track[i];
        const double altitude = PmlrAltitude(int(i), renschler);
        const double lon = pmlrsim::LongitudeOf(f);
        SimFix s{0, pmlrsim::LatitudeOf(f), lon > 180 ? lon - 360 : lon, 'A', renschler ? altitude : 0,
                 renschler ? 0 : altitude, {}, {}};
        winsweep::SetUtc(s, pmlrsim::TimeOf(f, renschler).toSecsSinceEpoch());
        fixes.push_back(s);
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
        : PmlrRow(bench, "MLR", 33, WithIdentity(identity), PmlrTrack(60, false), false)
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
        : PmlrRow(bench, "Renschler", 34, WithIdentity("SOL 3.2", "00"), PmlrTrack(40, true), true)
    {
    }
};

// ---- TopNavigator / XC-Trainer: the window listens, the pilot starts the
// transfer of 30 fixes on the instrument (in records with the GPS
// altitude, every seventh fix without a valid position), 5 s apart from
// 23:59 UTC across midnight, the first three at the extremes (SouthWest),
// the rest on a coast in the south-west; the window is closed to stop.

constexpr int TopNavFixes = 30;
constexpr int TopNavInvalidEvery = 7;
constexpr double TopNavUnitsPerDegree = 24000;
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
        o.Start = QDateTime(QDate(2011, 8, 3), QTime(23, 59, 0), Qt::UTC);
        return o;
    }
    static std::vector<topnavsim::Fix> Track(const topnavsim::Options &o)
    {
        std::vector<topnavsim::Fix> track = topnavsim::MakeTrack(TopNavFixes, o.Interval);
        for (size_t i = 0; i < track.size(); ++i) {
            const winsweep::Edge e = winsweep::SouthWest(int(i));
            topnavsim::Fix &f = track[i];
            f.Lat = int(std::trunc(e.Lat * TopNavUnitsPerDegree));
            f.Lon = int(std::trunc(e.Lon * TopNavUnitsPerDegree));
            f.Altitude = int(std::max(0.0, e.PressureAlt));
            f.GpsAltitude = int(std::max(0.0, e.GnssAlt));
            if (i % TopNavInvalidEvery == TopNavInvalidEvery - 1)
                f.Flags &= ~0x01;
        }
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
        for (const topnavsim::Fix &f : fixes) {
            SimFix s{0, f.Lat / TopNavUnitsPerDegree, f.Lon / TopNavUnitsPerDegree, (f.Flags & 0x01) ? 'A' : 'V',
                     double(f.Altitude), double(f.GpsAltitude), {}, {}};
            winsweep::SetUtc(s, options.Start.toSecsSinceEpoch() + f.Seconds);
            out.push_back(s);
        }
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

// ---- VolLogger: the tracks downloaded at 57600 baud, one saved without
// the logger's names (so the program signs it): the first, or with the
// later pick the second. The first track runs from 23:59:30 UTC across
// midnight, 5 s apart, its first three fixes at the extremes (SouthWest),
// the rest on a coast in the south-west; the second the next day at noon
// in the north-east.

constexpr int VolLogSpeedIndex = 4;
constexpr int VolLogFixes = 20;
constexpr int VolLogInterval = 5;
const QDateTime VolLogFirstStart(QDate(2008, 8, 3), QTime(23, 59, 30), Qt::UTC);
const QDateTime VolLogSecondStart(QDate(2008, 8, 4), QTime(12, 0, 0), Qt::UTC);

// The logger's fixes of track 0 or 1.
std::vector<SimFix> VolLogTrack(int track)
{
    std::vector<SimFix> fixes;
    for (int i = 0; i < VolLogFixes; ++i) {
        SimFix f;
        if (track == 0) {
            const winsweep::Edge e = winsweep::SouthWest(i);
            f = {0, e.Lat, e.Lon, 'A', e.PressureAlt, e.GnssAlt, {}, {}};
            winsweep::SetUtc(f, VolLogFirstStart.toSecsSinceEpoch() + VolLogInterval * i);
        } else {
            f = {0, 47.135 + i * 1e-4, 9.4686 + i * 2e-4, 'A', 1200, 1300.0 + i, {}, {}};
            winsweep::SetUtc(f, VolLogSecondStart.toSecsSinceEpoch() + VolLogInterval * i);
        }
        fixes.push_back(f);
    }
    return fixes;
}

QByteArray VolLogText(const std::vector<SimFix> &fixes)
{
    QList<QByteArray> b;
    for (const SimFix &f : fixes)
        b << IgcBText(f);
    return volloggersim::TrackText(IgcDateText(fixes.front()), b);
}

volloggersim::Options VolLogOptions()
{
    volloggersim::Options o;
    o.Tracks = VolLogText(VolLogTrack(0)) + VolLogText(VolLogTrack(1));
    return o;
}

struct VolLoggerRow : winsweep::Run {
    explicit VolLoggerRow(winsweep::Bench &bench, winsweep::Pick pick = winsweep::Pick::All)
        : line(bench.faulty(port.line))
        , sim(*line, VolLogOptions())
        , pick(pick)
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
    int chosen() const { return winsweep::FirstPicked(pick); }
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
        if (!winsweep::Press(w.ButtonAuswertung, w) || w.CheckListBoxTrack->count() <= chosen())
            return false;
        w.CheckListBoxTrackClickCheck(chosen());
        if (w.CheckBoxNamen->isChecked())
            w.CheckBoxNamen->click();
        return winsweep::Press(w.ButtonFertig, w);
    }
    bool erase() override { return winsweep::Press(w.ButtonDel, w); }
    bool erased() const override { return sim.erased() > 0; }
    std::vector<SimFix> flight() const override { return VolLogTrack(chosen()); }

    testkit::MemoryComPort port{17, QStringLiteral("VolLogger USB")};
    std::unique_ptr<testkit::InstrumentLine> line;
    volloggersim::Logger sim;
    winsweep::Pick pick;
    TVolLog w;
};

// ---- Galileo (Compeo, 5030) and Flytec 6015: the flight list read, the
// second flight downloaded, the instrument's own signed file saved. Closing
// the window is the user's stop.

constexpr int PbrFixes = 60;
constexpr int PbrInterval = 2;
const QDateTime PbrStart(QDate(2008, 9, 5), QTime(23, 58, 32), Qt::UTC);

// The instrument's fixes: 2 s apart from 23:58:32 UTC across midnight, the
// first three at the extremes (SouthWest), the rest on a coast in the
// south-west.
std::vector<SimFix> PbrFlight()
{
    std::vector<SimFix> fixes;
    for (int i = 0; i < PbrFixes; ++i) {
        const winsweep::Edge e = winsweep::SouthWest(i);
        SimFix f{0, e.Lat, e.Lon, 'A', e.PressureAlt, e.GnssAlt, {}, {}};
        winsweep::SetUtc(f, PbrStart.toSecsSinceEpoch() + PbrInterval * i);
        fixes.push_back(f);
    }
    return fixes;
}

// The instrument's IGC file of those fixes: A and H records, B records,
// its own G record.
QByteArray PbrIgcFile()
{
    const std::vector<SimFix> fixes = PbrFlight();
    QByteArray f = "AFLY05094\nHFDTE" + IgcDateText(fixes.front()) + "\nHFFXA100\nHFPLTPILOT:Erika Muster\n"
                   "HFGTYGLIDERTYPE:Alpha 7\nHFGIDGLIDERID:A7-123\nHFDTM100GPSDATUM:WGS-1984\n"
                   "HFRFWFIRMWAREVERSION:1.23\n";
    for (const SimFix &fix : fixes)
        f += IgcBText(fix) + "\n";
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
    std::vector<SimFix> flight() const override { return PbrFlight(); }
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

constexpr char MlrUnheld[] = "the altitude, the MLR's GNSS altitude, is unsigned (24 bits of tenths): none below 0 m";
constexpr char VolLogUnchecked[] = "the logger's answer is IGC text without a checksum, its tracks told apart by "
                                   "their A records; its own G record vouches for the flight, which the program "
                                   "cannot check";
// A logger that signs its tracks ends each with its G record, so once a G
// line has come only a G line may end the download; before the first one,
// in the first track, nothing tells that it signs.
constexpr char VolLogQuietEnd[] = "the logger's answer carries no length or end mark: the line falling quiet after a "
                                  "whole line ends it until a G line tells that the logger signs its tracks, then "
                                  "after a G line";

const winsweep::Registrar rows({
    winsweep::Make<MlrRow>("MLR").unheld(MlrUnheld),
    winsweep::Make<LogItRow>("Log_it!").unheld(MlrUnheld),
    winsweep::Make<RenschlerRow>("Renschler")
        .unheld("the window keeps no fix of 20000 m and more: the highest altitude is 19999 m"),
    winsweep::Make<TopNavRow>("TopNav/XC-Trainer")
        .unheld("both altitudes are unsigned 16-bit fields: none below 0 m"),
    winsweep::Make<VolLoggerRow>("VolLogger")
        .valuesUnchecked(VolLogUnchecked)
        .endsWhenQuietUntil(VolLogQuietEnd, "G"),
    winsweep::MakeLaterPick<VolLoggerRow>("VolLogger, later track picked")
        .valuesUnchecked(VolLogUnchecked)
        .endsWhenQuietUntil(VolLogQuietEnd, "G"),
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
