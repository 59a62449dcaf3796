// The GPS-logger and flight-instrument windows of the device menu in the
// windows' fault sweep: how each is made, brought to its download, stopped
// and saved, with the simulator of its instrument.

#include "windowsweep.h"

#include "devices/digiflysim.h"
#include "devices/flymastersim.h"
#include "devices/garminsim.h"
#include "devices/memoryftdidevice.h"
#include "devices/mtksim.h"
#include "devices/skytraqsim.h"
#include "devices/syridesim.h"
#include "devices/wintecsim.h"
#include "memorycomport.h"

#include "mainprogram/devices/digifly/formdigifly.h"
#include "mainprogram/devices/flymaster/formflymasterb1.h"
#include "mainprogram/devices/flymaster/formflymastersd.h"
#include "mainprogram/devices/garmin/formgps.h"
#include "mainprogram/devices/mtk/formmtk.h"
#include "mainprogram/devices/skytraq/formnavin.h"
#include "mainprogram/devices/syride/formsysnav.h"
#include "mainprogram/devices/trackchoice.h"
#include "mainprogram/devices/wintec/formwintec.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/instruments/ftd2xx.h"
#include "mainprogram/instruments/hidport.h"

#include <QDateTime>
#include <QListWidget>
#include <QPushButton>
#include <cmath>

namespace {

using winsweep::SimFix;

constexpr int SecondsPerDay = 86400;

int SecondOfDay(qint64 utcSeconds) { return int(((utcSeconds % SecondsPerDay) + SecondsPerDay) % SecondsPerDay); }

void StorePort(const char *section, int port)
{
    settingsObjects().SettingsIni.WriteInteger(QLatin1String(section), QStringLiteral("COM Port"), port);
}

// Every entry of the track list that can be chosen, ticked.
void TickAll(TTrackChoice &tracks)
{
    for (int i = 0; i < tracks.EntryCount(); ++i)
        if (tracks.CheckListBoxTrack->item(i)->flags() & Qt::ItemIsEnabled)
            tracks.SetEntryTicked(i, true);
}

// The logger windows list what they decoded as tracks; the user ticks them
// all and presses the save button.
bool SaveTracks(TLoggerWindow &w, QPushButton *save)
{
    if (!w.Tracks->CheckListBoxTrack->isVisibleTo(&w) || w.Tracks->EntryCount() == 0)
        return false;
    TickAll(*w.Tracks);
    return winsweep::Press(save, w);
}

// ---- MTK: one sector full of fixes, 5 s apart, one track: every chunk of
// the download carries some.

// A 64 KB sector: its 512-byte header, then fixes of 28 bytes.
constexpr int MtkFixes = (65536 - 512) / 28;
const uint32_t MtkStart = mtksim::Utc(2024, 6, 1, 10, 0, 0);

struct MtkRow : winsweep::Run {
    explicit MtkRow(winsweep::Bench &bench)
        : line(bench.faulty(port.line))
        , sim(*line, Image())
    {
        StorePort("MTK", port.number());
    }
    static QByteArray Image()
    {
        QByteArray sector = mtksim::SectorHeader(0x0000001F);
        for (int i = 0; i < MtkFixes; ++i)
            sector += mtksim::FixRecord(MtkStart + uint32_t(5 * i), Lat(i), Lon(i), Height(i));
        return mtksim::Erased(sector);
    }
    static double Lat(int i) { return 47.5 + i * 1e-4; }
    static double Lon(int i) { return 11.25 - i * 5e-5; }
    static float Height(int i) { return 800.0f + float(i); }
    QDialog &window() override { return w; }
    void prepare() override { w.FormShow(); }
    void download() override { w.bnDownload->click(); }
    bool stop() override { return winsweep::Close(w); }
    bool save() override { return SaveTracks(w, w.Tracks->bnFertig); }
    bool erase() override { return winsweep::Press(w.bnErase, w); }
    bool erased() const override { return sim.Erases > 0; }
    // The chip logs no pressure: its height is the GNSS altitude.
    std::vector<SimFix> flight() const override
    {
        std::vector<SimFix> fixes;
        for (int i = 0; i < MtkFixes; ++i)
            fixes.push_back({SecondOfDay(MtkStart + 5 * i), Lat(i), Lon(i), 'A', 0, Height(i), {}});
        return fixes;
    }

    testkit::MemoryComPort port{43, QStringLiteral("Prolific USB-to-Serial Comm Port")};
    std::unique_ptr<testkit::InstrumentLine> line;
    MtkSim sim;
    TFormMTK w;
};

// ---- Wintec WBT202: a log of 60 records in one block, one track.

constexpr int WintecRecords = 60;

struct WintecRow : winsweep::Run {
    explicit WintecRow(winsweep::Bench &bench)
        : line(bench.faulty(port.line))
        , sim(*line, Log(), 1000, 0, 65536, false)
    {
        StorePort("Wintec", port.number());
    }
    static QByteArray Log()
    {
        QByteArray log;
        for (int i = 0; i < WintecRecords; ++i)
            log += wintecsim::Record(i == 0 ? 1 : 0, wintecsim::Packed(2011, 1, 5, 9, i / 60, i % 60), Lat(i), Lon(i),
                                     Altitude(i));
        return log;
    }
    static double Lat(int i) { return 47.5 + i * 1e-5; }
    static double Lon(int i) { return 11.25 - i * 1e-5; }
    static int Altitude(int i) { return 1000 + i; }
    QDialog &window() override { return w; }
    void prepare() override { w.FormShow(); }
    void download() override { w.bnDownload->click(); }
    bool stop() override { return winsweep::Close(w); }
    bool save() override { return SaveTracks(w, w.ButtonFertig); }
    bool erase() override { return winsweep::Press(w.bnErase, w); }
    bool erased() const override { return sim.Erases > 0; }
    // The logger's altitude is the GNSS altitude.
    std::vector<SimFix> flight() const override
    {
        std::vector<SimFix> fixes;
        for (int i = 0; i < WintecRecords; ++i)
            fixes.push_back({9 * 3600 + i, Lat(i), Lon(i), 'A', 0, double(Altitude(i)), {}});
        return fixes;
    }

    testkit::MemoryComPort port{45, QStringLiteral("Prolific USB-to-Serial Comm Port")};
    std::unique_ptr<testkit::InstrumentLine> line;
    WintecSim sim;
    TFormWintec w;
};

// ---- NAVIN miniHomer and SkyTraq Venus: a track of fixes 5 s apart in
// the chip's earth-centred coordinates, filling the one sector read.

// A sector of the log: a full fix of 18 bytes, then compact ones of 8.
constexpr int NavinSectorBytes = 4096;
constexpr int NavinFixes = 1 + (NavinSectorBytes - 18) / 8;
constexpr int NavinX0 = 4251842, NavinY0 = 725215, NavinZ0 = 4683404;   // near 47.5 N 9.7 E
constexpr int NavinWeek = 252;
constexpr int NavinTimeOfWeek = 36000;
// GPS time runs this far ahead of UTC since 2017.
constexpr int GpsLeapSeconds = 18;

// Latitude and longitude (degrees) on the WGS84 ellipsoid of an
// earth-centred point, by iteration, and its height above the ellipsoid as
// the GNSS altitude (the test's folder holds no geoid table to take the
// geoid's height off).
SimFix Geodetic(double x, double y, double z)
{
    constexpr double A = 6378137.0, F = 1 / 298.257223563;
    constexpr double E2 = F * (2 - F);
    const double p = std::hypot(x, y);
    double lat = std::atan2(z, p * (1 - E2));
    double h = 0;
    for (int i = 0; i < 8; ++i) {
        const double n = A / std::sqrt(1 - E2 * std::sin(lat) * std::sin(lat));
        h = p / std::cos(lat) - n;
        lat = std::atan2(z, p * (1 - E2 * n / (n + h)));
    }
    SimFix f;
    f.Lat = lat * 180 / M_PI;
    f.Lon = std::atan2(y, x) * 180 / M_PI;
    f.GnssAlt = h;
    return f;
}

template <int Mode>
struct NavinRow : winsweep::Run {
    explicit NavinRow(winsweep::Bench &bench)
        : line(bench.faulty(port.line))
        , sim(*line)
        , w(Mode)
    {
        StorePort("NAVIN", port.number());
        QByteArray log = skytraqsim::fullFix(NavinWeek, NavinTimeOfWeek, NavinX0, NavinY0, NavinZ0, Speed(0));
        for (int i = 1; i < NavinFixes; ++i)
            log += skytraqsim::compactFix(5, 3, -2, 1, Speed(i));
        log.append(QByteArray(NavinSectorBytes - log.size(), char(0xFF)));
        sim.Flash = log;
        sim.SectorsLeft = 255;   // one sector to read
        sim.TotalSectors = 255;
        sim.SectorSpacingMs = 5;
        sim.Id = "MH-0815";
    }
    // km/h
    static int Speed(int i) { return i == 0 ? 7 : 20 + i % 40; }
    QDialog &window() override { return w; }
    void prepare() override { w.FormShow(); }
    void download() override { w.bnDownload->click(); }
    bool stop() override { return winsweep::Close(w); }
    bool save() override { return SaveTracks(w, w.Tracks->bnFertig); }
    bool erase() override { return winsweep::Press(w.bnErase, w); }
    bool erased() const override { return sim.holdings().value("log") == "empty"; }
    std::vector<SimFix> flight() const override
    {
        std::vector<SimFix> fixes;
        for (int i = 0; i < NavinFixes; ++i) {
            SimFix f = Geodetic(NavinX0 + 3 * i, NavinY0 - 2 * i, NavinZ0 + i);
            f.Seconds = SecondOfDay(NavinTimeOfWeek + 5 * i - GpsLeapSeconds);
            f.Extensions.insert(QStringLiteral("GSP"), Speed(i));
            fixes.push_back(f);
        }
        return fixes;
    }

    testkit::MemoryComPort port{41, QStringLiteral("Silicon Labs CP210x")};
    std::unique_ptr<testkit::InstrumentLine> line;
    SkytraqSim sim;
    TFormNAVIN w;
};

// ---- Digifly: identified, then the last flight of 20 points.

constexpr int DigiflyPoints = 20;
constexpr float DigiflyLat = 0.8f, DigiflyLon = 0.1f;   // radians
// A point's change of position: 1e-7 radians a step.
constexpr double DigiflyStepRad = 1e-7;

struct DigiflyRow : winsweep::Run {
    explicit DigiflyRow(winsweep::Bench &bench)
        : line(bench.faulty(port.line))
        , sim(*line, "DIGIFLY CARTESIO V3.1 SN 4711\r\nREADY\r\n", digiflysim::LastFlightImage(Flight()),
              digiflysim::ChainImage({Flight()}))
    {
        StorePort("Digifly", port.number());
    }
    static QByteArray Flight()
    {
        return digiflysim::Flight(10, 7, 2026, digiflysim::SimpleTrack(DigiflyPoints, DigiflyLat, DigiflyLon));
    }
    QDialog &window() override { return w; }
    void prepare() override
    {
        w.FormShow();
        w.ButtonSN->click();
    }
    void download() override { w.bnLastTrack->click(); }
    bool stop() override { return winsweep::Close(w); }
    bool save() override { return winsweep::Press(w.ButtonAuswertung, w); }
    // The instrument's running values point by point: the first point sets
    // them, the later ones change them.
    std::vector<SimFix> flight() const override
    {
        std::vector<SimFix> fixes;
        double lat = 0, lon = 0;
        int seconds = 0, altitude = 0, vario = 0, airspeed = 0, groundSpeed = 0;
        for (const digiflysim::Point &p : digiflysim::SimpleTrack(DigiflyPoints, DigiflyLat, DigiflyLon)) {
            seconds = p.Seconds.value_or(seconds + p.SecondsStep);
            altitude = p.Altitude.value_or(altitude + p.AltitudeChange);
            vario = p.Vario.value_or(vario + p.VarioChange);
            airspeed = p.Airspeed.value_or(airspeed + p.AirspeedChange);
            groundSpeed = p.GroundSpeed.value_or(groundSpeed + p.GroundSpeedChange);
            lat = p.Lat ? double(*p.Lat) : lat + p.LatSteps * DigiflyStepRad;
            lon = p.Lon ? double(*p.Lon) : lon + p.LonSteps * DigiflyStepRad;
            // Only the pressure altitude: the GNSS altitude is none of the
            // instrument's.
            fixes.push_back({seconds, lat * 180 / M_PI, lon * 180 / M_PI, 'A', double(altitude), 0,
                             {{QStringLiteral("VAR"), vario},
                              {QStringLiteral("IAS"), airspeed},
                              {QStringLiteral("GSP"), groundSpeed}}});
        }
        return fixes;
    }

    testkit::MemoryComPort port{3, QStringLiteral("Prolific USB-to-Serial Comm Port")};
    std::unique_ptr<testkit::InstrumentLine> line;
    DigiflySim sim;
    TFormDigifly w;
};

// ---- Syride Sys'Nav over HID: the flight list read, one flight of 60 s
// saved (download and save are one click).

constexpr uint32_t SyrideStart = 1783159200;   // 2026-07-04 10:00:00 UTC
constexpr int SyrideSeconds = 90;

struct SysnavRow : winsweep::Run {
    explicit SysnavRow(winsweep::Bench &bench)
        : line(bench.faulty(nav.line))
        , sim(*line, 4)
    {
        hidCatalogState().Scan = [] { return QList<HidDeviceEntry>(); };
        sim.addFlight(SyrideStart, 0, syridesim::Track(SyrideSeconds));
        w.FlightFileFolder = bench.folder();
    }
    ~SysnavRow() override { hidCatalogState().Scan = nullptr; }
    QDialog &window() override { return w; }
    void prepare() override
    {
        w.FormShow();
        w.ListBoxDevices->setCurrentRow(0);
        w.ListBoxDevicesClick();
        w.bnDevInfo->click();
    }
    void download() override
    {
        if (w.ListBoxSessions->count() == 0)
            return;
        w.ListBoxSessions->setCurrentRow(0);
        w.bnSaveIGC->click();
    }
    bool stop() override
    {
        w.BitBtnClose->click();
        return true;
    }
    // The file went with the download's click.
    bool save() override { return !loadedFlight().DownloadedIgcFile.isEmpty(); }
    bool busy() override { return w.OperationRunning(); }
    bool portIdle(bool windowClosed, QString &why) override
    {
        if (w.OperationRunning())
            why = QStringLiteral("an operation still runs");
        else if (windowClosed && nav.program() && nav.program()->isOpen())
            why = QStringLiteral("the window closed with its device open");
        return why.isEmpty();
    }
    std::vector<SimFix> flight() const override
    {
        // The instrument's flight size ends before the last record.
        std::vector<SimFix> fixes;
        const QList<syridesim::Record> records = syridesim::Track(SyrideSeconds);
        for (int k = 0; k + 1 < records.size(); ++k) {
            const syridesim::Record &r = records[k];
            fixes.push_back({SecondOfDay(SyrideStart + k), r.Lat * 1e-7, r.Lon * 1e-7, 'A', double(r.PressureAlt),
                             double(r.GpsAlt),
                             {{QStringLiteral("TAS"), r.Speed}, {QStringLiteral("SIU"), r.Satellites}}});
        }
        return fixes;
    }

    MemoryHidDevice nav{QStringLiteral("/dev/hidraw3"), SyrideVendorId, 0x5754, QStringLiteral(" SYS'Nav "),
                        QStringLiteral("N42")};
    std::unique_ptr<testkit::InstrumentLine> line;
    SyrideSim sim;
    TFormSysnav w;
};

// ---- Flymaster SD and B1 Nav: identified, listed, the first flight (60
// fixes, every 13th a "V" fix) downloaded and saved. A pilot whose window
// offers nothing after the download asks the instrument once more ("S-Nr.
// auslesen") and saves if the window offers it then.

const QDateTime FlymasterStart(QDate(2011, 7, 26), QTime(9, 15, 0), Qt::UTC);
constexpr int FlymasterFixes = 60;
constexpr double FlymasterUnitsPerDegree = 60000;

std::vector<SimFix> FlymasterFlight(const flymastersim::Flight &flight)
{
    std::vector<SimFix> fixes;
    // A "V" fix's GNSS altitude is none.
    for (const flymastersim::Fix &f : flight.Fixes)
        fixes.push_back({SecondOfDay(f.Seconds), f.Lat / FlymasterUnitsPerDegree, -f.LonWest / FlymasterUnitsPerDegree,
                         f.Valid ? 'A' : 'V', flymastersim::PressureAltitudeOf(f), f.Valid ? double(f.GnssAlt) : 0, {}});
    return fixes;
}

bool SaveFlymaster(TFlymasterWindow &w, const std::function<void()> &askAgain)
{
    if (!winsweep::Shown(w.ButtonAuswertung, w))
        askAgain();
    return winsweep::Press(w.ButtonAuswertung, w);
}

// A packet takes its time on the line: the user's stop can come in the
// middle of the download.
flymastersim::Options PacedPackets()
{
    flymastersim::Options o;
    o.PacketDelayMs = 10;
    return o;
}

struct FlymasterSdRow : winsweep::Run {
    explicit FlymasterSdRow(winsweep::Bench &bench)
        : line(bench.faulty(port.line))
        , flights{flymastersim::MakeFlight(1, FlymasterStart, FlymasterFixes, 13)}
        , sim(*line, PacedPackets(), flights)
    {
        StorePort("Flymaster", port.number());
    }
    QDialog &window() override { return w; }
    void prepare() override
    {
        w.FormShow();
        w.ButtonSN->click();
        w.ButtonTracklist->click();
    }
    void download() override { w.CheckListBoxFlightsClick(0); }
    bool stop() override { return winsweep::Close(w); }
    bool save() override
    {
        return SaveFlymaster(w, [this] { winsweep::Press(w.ButtonSN, w); });
    }
    std::vector<SimFix> flight() const override { return FlymasterFlight(flights[0]); }

    testkit::MemoryComPort port{31, QStringLiteral("Flymaster GPS SD (USB)")};
    std::unique_ptr<testkit::InstrumentLine> line;
    std::vector<flymastersim::Flight> flights;
    flymastersim::Instrument sim;
    TFormFlymasterSD w;
};

// The B1 Nav's search, its commands and the watchdog that gives the
// buttons back end well within this (device time).
constexpr qint64 B1WaitMs = 60000;

// The B1 Nav is found on the FTDI bus by the window's own search.
struct FlymasterB1Row : winsweep::Run {
    explicit FlymasterB1Row(winsweep::Bench &bench)
        : bus(Bus())
        , clock(bench.clock())
        , line(bench.faulty(b1.line))
        , flights{flymastersim::MakeFlight(1, FlymasterStart, FlymasterFixes, 13)}
        , sim(*line, PacedPackets(), flights)
    {
    }
    ~FlymasterB1Row() override
    {
        D2xxLibraryFile() = QString::fromLatin1(DefaultFTD2XXLibraryName);
        ftdiBusState().StandsIn = false;
    }
    // Only the in-memory device on the bus, no library.
    static bool Bus()
    {
        D2xxLibraryFile() = QStringLiteral("/nonexistent/libftd2xx.so");
        ftdiBusState().StandsIn = true;
        return true;
    }
    QDialog &window() override { return w; }
    bool idle() { return w.ButtonSN->isVisibleTo(&w) && !w.OperationRunning(); }
    void prepare() override
    {
        w.FormShow();
        clock.runUntil([this] { return w.ButtonTracklist->isEnabled(); }, B1WaitMs);
        w.ButtonTracklist->click();
        clock.runUntil([this] { return idle(); }, B1WaitMs);
    }
    // The command buttons come back with the watchdog.
    void download() override
    {
        w.CheckListBoxFlightsClick(0);
        clock.runUntil([this] { return idle(); }, B1WaitMs);
    }
    bool stop() override { return winsweep::Close(w); }
    bool save() override
    {
        return SaveFlymaster(w, [this] {
            if (winsweep::Press(w.ButtonSN, w))
                clock.runUntil([this] { return idle(); }, B1WaitMs);
        });
    }
    // The window closes the device after every command, open or closed.
    bool portIdle(bool, QString &why) override
    {
        if (w.OperationRunning())
            why = QStringLiteral("an operation still runs");
        else if (w.link().isOpen())
            why = QStringLiteral("the FTDI device is still open");
        return why.isEmpty();
    }
    std::vector<SimFix> flight() const override { return FlymasterFlight(flights[0]); }

    bool bus;
    testkit::FakeDeviceClock &clock;
    MemoryFtdiDevice b1{QStringLiteral("FTB1NAV1")};
    std::unique_ptr<testkit::InstrumentLine> line;
    std::vector<flymastersim::Flight> flights;
    flymastersim::Instrument sim;
    TFormFlymaster w;
};

// ---- Garmin over the serial link: the type read and a first track log
// taken whole; the swept transfer is the second, which must take back what
// the first offered unless it comes whole itself. The track (20 points,
// 10 s apart) is ticked, every point kept, saved.

constexpr int GarminPoints = 20;
const rtl::TDateTime GarminDay = rtl::EncodeDate(2011, 7, 26);

quint32 GarminSeconds(int secondOfDay)
{
    return quint32(std::llround((GarminDay - rtl::EncodeDate(1989, 12, 31)) * rtl::SecsPerDay)) + quint32(secondOfDay);
}

struct GarminRow : winsweep::Run {
    explicit GarminRow(winsweep::Bench &bench)
        : line(bench.faulty(port.line))
    {
        StorePort(GarminSettingsSection, port.number());
        // A record takes its time on the line: the user's stop can come
        // in the middle of the transfer.
        sim.ReplyDelayMs = 10;
        for (int i = 0; i < GarminPoints; ++i)
            sim.Track.append({Lat(i), Lon(i), GarminSeconds(Second(i)), Altitude(i), i == 0});
        sim.ServeLine(*line);
    }
    static double Lat(int i) { return 47.2 + 0.001 * i; }
    static double Lon(int i) { return 11.4 + 0.001 * i; }
    static int Second(int i) { return 9 * 3600 + 10 * i; }
    static float Altitude(int i) { return float(900 + 5 * i); }
    QDialog &window() override { return w; }
    void prepare() override
    {
        w.FormShow();
        w.bnLiesGpsTyp->click();
        w.bnDownloadTracks->click();
    }
    void download() override { w.bnDownloadTracks->click(); }
    bool stop() override
    {
        w.ButtonComAbbruch->click();
        return false;
    }
    bool save() override
    {
        if (!winsweep::Press(w.Auswertung, w) || w.CheckListBoxTrack->count() == 0)
            return false;
        w.CheckListBoxTrack->item(0)->setCheckState(Qt::Checked);
        return winsweep::Press(w.ButtonWeiter, w) && winsweep::Press(w.ButtonFertig, w);
    }
    std::vector<SimFix> flight() const override
    {
        std::vector<SimFix> fixes;
        // The receiver's altitude is the GNSS altitude.
        for (int i = 0; i < GarminPoints; ++i)
            fixes.push_back({Second(i), Lat(i), Lon(i), 'A', 0, Altitude(i), {}});
        return fixes;
    }

    testkit::MemoryComPort port{32, QStringLiteral("Prolific USB-to-Serial Comm Port")};
    std::unique_ptr<testkit::InstrumentLine> line;
    GarminSim sim;
    TFormGPS w;
};

const winsweep::Registrar rows({
    winsweep::Make<MtkRow>("MTK"),
    winsweep::Make<WintecRow>("Wintec")
        .valuesUnchecked("the logger's texts and its answers to the size query (log start and end, memory start "
                         "and end) are text lines without a checksum: a changed digit reads another part of the "
                         "memory, whose block checks out"),
    winsweep::Make<NavinRow<NavinMiniHomer>>("NAVIN miniHomer"),
    winsweep::Make<NavinRow<NavinSkytraqVenus>>("SkyTraq Venus"),
    winsweep::Make<DigiflyRow>("Digifly"),
    winsweep::Make<SysnavRow>("Syride Sys'Nav"),
    winsweep::Make<FlymasterSdRow>("Flymaster SD"),
    winsweep::Make<FlymasterB1Row>("Flymaster B1 Nav"),
    winsweep::Make<GarminRow>("Garmin"),
});

} // namespace
