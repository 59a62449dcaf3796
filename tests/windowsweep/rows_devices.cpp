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

void StorePort(const char *section, int port)
{
    settingsObjects().SettingsIni.WriteInteger(QLatin1String(section), QStringLiteral("COM Port"), port);
}

// The entries of the track list that can be chosen ticked: every one, or
// all but the first.
void Tick(TTrackChoice &tracks, winsweep::Pick pick)
{
    for (int i = winsweep::FirstPicked(pick); i < tracks.EntryCount(); ++i)
        if (tracks.CheckListBoxTrack->item(i)->flags() & Qt::ItemIsEnabled)
            tracks.SetEntryTicked(i, true);
}

// The logger windows list what they decoded as tracks; the user ticks
// them as `pick` says and presses the save button.
bool SaveTracks(TLoggerWindow &w, QPushButton *save, winsweep::Pick pick)
{
    if (!w.Tracks->CheckListBoxTrack->isVisibleTo(&w) || w.Tracks->EntryCount() == 0)
        return false;
    Tick(*w.Tracks, pick);
    return winsweep::Press(save, w);
}

// The fixes of a flight whose first `firstTrack` belong to the first track:
// all of them, or with the later pick the others.
std::vector<SimFix> Picked(std::vector<SimFix> fixes, size_t firstTrack, winsweep::Pick pick)
{
    if (pick == winsweep::Pick::Later)
        fixes.erase(fixes.begin(), fixes.begin() + qsizetype(qMin(firstTrack, fixes.size())));
    return fixes;
}

// ---- MTK: one sector full of fixes 5 s apart, every chunk of the download
// carrying some, in two tracks: a short one in the north-east, and from
// 22:00 UTC the next day one in the south-west across midnight. The chip
// logs its height as a float and no pressure.

constexpr int MtkFirstTrack = 20;
// A 64 KB sector: its 512-byte header, then fixes of 28 bytes and the
// track mark of 16 between the two tracks.
constexpr int MtkFixes = (65536 - 512 - 16) / 28;
constexpr int MtkInterval = 5;
const uint32_t MtkFirstStart = mtksim::Utc(2024, 6, 1, 10, 0, 0);
const uint32_t MtkSecondStart = mtksim::Utc(2024, 6, 2, 22, 0, 0);
// The chip's mark of a new track: special record 7 with bit 1.
constexpr int MtkTrackMark = 7;
constexpr uint32_t MtkNewTrack = 0x2;

struct MtkRow : winsweep::Run {
    explicit MtkRow(winsweep::Bench &bench, winsweep::Pick pick = winsweep::Pick::All)
        : line(bench.faulty(port.line))
        , sim(*line, Image())
        , pick(pick)
    {
        StorePort("MTK", port.number());
    }
    struct Fix {
        uint32_t Utc;
        double Lat, Lon;
        float Height;
    };
    static Fix At(int i)
    {
        if (i < MtkFirstTrack)
            return {MtkFirstStart + uint32_t(MtkInterval * i), 47.5 + i * 1e-4, 11.25 - i * 5e-5, 800.0f + float(i)};
        const int k = i - MtkFirstTrack;
        const winsweep::Edge e = winsweep::SouthWest(k);
        return {MtkSecondStart + uint32_t(MtkInterval * k), e.Lat, e.Lon, float(e.GnssAlt)};
    }
    static QByteArray Image()
    {
        QByteArray sector = mtksim::SectorHeader(0x0000001F);
        for (int i = 0; i < MtkFixes; ++i) {
            if (i == MtkFirstTrack)
                sector += mtksim::Special(MtkTrackMark, MtkNewTrack);
            const Fix f = At(i);
            sector += mtksim::FixRecord(f.Utc, f.Lat, f.Lon, f.Height);
        }
        return mtksim::Erased(sector);
    }
    QDialog &window() override { return w; }
    void prepare() override { w.FormShow(); }
    void download() override { w.bnDownload->click(); }
    bool stop() override { return winsweep::Close(w); }
    bool save() override { return SaveTracks(w, w.Tracks->bnFertig, pick); }
    bool erase() override { return winsweep::Press(w.bnErase, w); }
    bool erased() const override { return sim.Erases > 0; }
    // The chip logs no pressure: its height is the GNSS altitude.
    std::vector<SimFix> flight() const override
    {
        std::vector<SimFix> fixes;
        for (int i = 0; i < MtkFixes; ++i) {
            const Fix f = At(i);
            SimFix s{0, f.Lat, f.Lon, 'A', 0, f.Height, {}, {}};
            winsweep::SetUtc(s, f.Utc);
            fixes.push_back(s);
        }
        return Picked(fixes, MtkFirstTrack, pick);
    }

    testkit::MemoryComPort port{43, QStringLiteral("Prolific USB-to-Serial Comm Port")};
    std::unique_ptr<testkit::InstrumentLine> line;
    MtkSim sim;
    winsweep::Pick pick;
    TFormMTK w;
};

// ---- Wintec WBT202: a log of 60 records in one block, in two tracks: 12
// in the north-east, then from 23:59:30 UTC the next day 48 in the
// south-west across midnight, one a second. The logger keeps no pressure.

constexpr int WintecRecords = 60;
constexpr int WintecFirstTrack = 12;
// The record's flag of a track's first fix.
constexpr uint16_t WintecTrackStart = 1;
const QDateTime WintecFirstStart(QDate(2011, 1, 5), QTime(9, 0, 0), Qt::UTC);
const QDateTime WintecSecondStart(QDate(2011, 1, 6), QTime(23, 59, 30), Qt::UTC);

struct WintecRow : winsweep::Run {
    explicit WintecRow(winsweep::Bench &bench, winsweep::Pick pick = winsweep::Pick::All)
        : line(bench.faulty(port.line))
        , sim(*line, Log(), 1000, 0, 65536, false)
        , pick(pick)
    {
        StorePort("Wintec", port.number());
    }
    struct Fix {
        QDateTime Utc;
        qint32 Lat, Lon;   // 1e-7 degree
        qint16 Altitude;
    };
    static Fix At(int i)
    {
        if (i < WintecFirstTrack)
            return {WintecFirstStart.addSecs(i), qint32(475000000 + 100 * i), qint32(112500000 - 100 * i),
                    qint16(1000 + i)};
        const int k = i - WintecFirstTrack;
        const winsweep::Edge e = winsweep::SouthWest(k);
        return {WintecSecondStart.addSecs(k), qint32(std::lround(e.Lat * 1e7)), qint32(std::lround(e.Lon * 1e7)),
                qint16(e.GnssAlt)};
    }
    static QByteArray Log()
    {
        QByteArray log;
        for (int i = 0; i < WintecRecords; ++i) {
            const Fix f = At(i);
            const QDate d = f.Utc.date();
            const QTime t = f.Utc.time();
            log += wintecsim::Record(i == 0 || i == WintecFirstTrack ? WintecTrackStart : 0,
                                     wintecsim::Packed(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()),
                                     f.Lat / 1e7, f.Lon / 1e7, f.Altitude);
        }
        return log;
    }
    QDialog &window() override { return w; }
    void prepare() override { w.FormShow(); }
    void download() override { w.bnDownload->click(); }
    bool stop() override { return winsweep::Close(w); }
    bool save() override { return SaveTracks(w, w.ButtonFertig, pick); }
    bool erase() override { return winsweep::Press(w.bnErase, w); }
    bool erased() const override { return sim.Erases > 0; }
    // The logger's altitude is the GNSS altitude.
    std::vector<SimFix> flight() const override
    {
        std::vector<SimFix> fixes;
        for (int i = 0; i < WintecRecords; ++i) {
            const Fix f = At(i);
            SimFix s{0, f.Lat / 1e7, f.Lon / 1e7, 'A', 0, double(f.Altitude), {}, {}};
            winsweep::SetUtc(s, f.Utc.toSecsSinceEpoch());
            fixes.push_back(s);
        }
        return Picked(fixes, WintecFirstTrack, pick);
    }

    testkit::MemoryComPort port{45, QStringLiteral("Prolific USB-to-Serial Comm Port")};
    std::unique_ptr<testkit::InstrumentLine> line;
    WintecSim sim;
    winsweep::Pick pick;
    TFormWintec w;
};

// ---- NAVIN miniHomer and SkyTraq Venus: fixes 5 s apart in the chip's
// earth-centred coordinates, filling the one sector read, in two tracks:
// 20 fixes in the north-east on a Friday, then from 23:50 UTC on Saturday
// one in the south-west across midnight and the GPS week's end. Full
// fixes carry the extremes (SouthWest) and the week's turn; compact ones
// step a few metres along a coast, from 17 m below the sea up.

// A sector of the log: full fixes of 18 bytes, compact ones of 8.
constexpr int NavinSectorBytes = 4096;
constexpr int NavinFullBytes = 18, NavinCompactBytes = 8;
constexpr int NavinFirstTrack = 20;
// Of the second track: the fixes that are full ones (the extremes, the
// coast's first, one after the week's turn).
constexpr int NavinCoastStart = 3;
constexpr int NavinAfterTurn = 200;
constexpr int NavinFullFixes = 1 + NavinCoastStart + 2;
constexpr int NavinFixes = NavinFullFixes + (NavinSectorBytes - NavinFullFixes * NavinFullBytes) / NavinCompactBytes;
constexpr int NavinInterval = 5;
constexpr int NavinX0 = 4251842, NavinY0 = 725215, NavinZ0 = 4683404;   // near 47.5 N 9.7 E
// The chip's ten bits of the GPS week: week 2300 (from 4 February 2024),
// which the program takes for the era of today.
constexpr int NavinWeek = 2300;
constexpr int GpsWeekSeconds = 7 * 86400;
const qint64 GpsEpochUnix = QDateTime(QDate(1980, 1, 6), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
// GPS time runs this far ahead of UTC since 2017.
constexpr int GpsLeapSeconds = 18;
// Friday 10:00 UTC and Saturday 23:50 UTC of the week, in GPS seconds of
// the week.
constexpr int NavinFirstTime = 5 * 86400 + 10 * 3600 + GpsLeapSeconds;
constexpr int NavinSecondTime = 6 * 86400 + 23 * 3600 + 50 * 60 + GpsLeapSeconds;
// km/h: the B record's three digits.
constexpr int NavinTopSpeed = 999;

using skytraqsim::Ecef;

// The simulator's fix of an earth-centred point: its height above the
// ellipsoid is the GNSS altitude (the test's folder holds no geoid table to
// take the geoid's height off).
SimFix FixAt(const Ecef &at)
{
    const skytraqsim::Geodetic g = skytraqsim::GeodeticOf(at);
    SimFix f;
    f.Lat = g.LatDeg;
    f.Lon = g.LonDeg;
    f.GnssAlt = g.Height;
    return f;
}

template <int Mode>
struct NavinRow : winsweep::Run {
    explicit NavinRow(winsweep::Bench &bench, winsweep::Pick pick = winsweep::Pick::All)
        : line(bench.faulty(port.line))
        , sim(*line)
        , pick(pick)
        , w(Mode)
    {
        StorePort("NAVIN", port.number());
        QByteArray log;
        for (int i = 0; i < NavinFixes; ++i) {
            const Fix &f = fixes[size_t(i)];
            if (f.Full) {
                log += skytraqsim::fullFix(f.Week, f.TimeOfWeek, f.At.X, f.At.Y, f.At.Z, f.Speed);
            } else {
                const Fix &b = fixes[size_t(i - 1)];
                log += skytraqsim::compactFix(NavinInterval, f.At.X - b.At.X, f.At.Y - b.At.Y, f.At.Z - b.At.Z, f.Speed);
            }
        }
        log.append(QByteArray(NavinSectorBytes - log.size(), char(0xFF)));
        sim.Flash = log;
        sim.SectorsLeft = 255;   // one sector to read
        sim.TotalSectors = 255;
        sim.SectorSpacingMs = 5;
        sim.Id = "MH-0815";
    }
    struct Fix {
        bool Full = false;
        int Week = NavinWeek;
        int TimeOfWeek = 0;   // may run past the week's end in compact fixes
        Ecef At{};
        int Speed = 0;
    };
    static std::vector<Fix> Fixes()
    {
        std::vector<Fix> out;
        for (int i = 0; i < NavinFixes; ++i) {
            Fix f;
            if (i < NavinFirstTrack) {
                f.Full = i == 0;
                f.TimeOfWeek = NavinFirstTime + NavinInterval * i;
                f.At = {NavinX0 + 3 * i, NavinY0 - 2 * i, NavinZ0 + i};
                f.Speed = i == 0 ? 7 : 20 + i % 40;
            } else {
                const int k = i - NavinFirstTrack;
                const Fix &b = out.back();
                f.TimeOfWeek = NavinSecondTime + NavinInterval * k;
                f.Full = k <= NavinCoastStart || k == NavinAfterTurn;
                f.Speed = k == 0 ? NavinTopSpeed : k == 1 ? 0 : 20 + k % 40;
                if (k <= NavinCoastStart) {
                    const winsweep::Edge e = winsweep::SouthWest(k);
                    f.At = skytraqsim::EcefOf({e.Lat, e.Lon, e.GnssAlt});
                } else {
                    f.At = {b.At.X + 3, b.At.Y + 3, b.At.Z};
                }
                if (f.Full && f.TimeOfWeek >= GpsWeekSeconds) {
                    f.Week = NavinWeek + 1;
                    f.TimeOfWeek -= GpsWeekSeconds;
                }
            }
            out.push_back(f);
        }
        return out;
    }
    QDialog &window() override { return w; }
    void prepare() override { w.FormShow(); }
    void download() override { w.bnDownload->click(); }
    bool stop() override { return winsweep::Close(w); }
    bool save() override { return SaveTracks(w, w.Tracks->bnFertig, pick); }
    bool erase() override { return winsweep::Press(w.bnErase, w); }
    bool erased() const override { return sim.holdings().value("log") == "empty"; }
    std::vector<SimFix> flight() const override
    {
        std::vector<SimFix> out;
        for (const Fix &f : fixes) {
            SimFix s = FixAt(f.At);
            winsweep::SetUtc(s, GpsEpochUnix + qint64(f.Week) * GpsWeekSeconds + f.TimeOfWeek - GpsLeapSeconds);
            s.Extensions.insert(QStringLiteral("GSP"), f.Speed);
            out.push_back(s);
        }
        return Picked(out, NavinFirstTrack, pick);
    }

    testkit::MemoryComPort port{41, QStringLiteral("Silicon Labs CP210x")};
    std::unique_ptr<testkit::InstrumentLine> line;
    SkytraqSim sim;
    winsweep::Pick pick;
    const std::vector<Fix> fixes = Fixes();
    TFormNAVIN w;
};

// ---- Digifly: identified, then the last flight, from 23:59:30 UTC across
// midnight, a point a second. Its first point sets every value at the top
// of what the instrument codes (the highest altitude, each speed's byte at
// 255, the southern- and westernmost position), its second at the bottom
// (a hair south-west of 0°/0°, the speeds 0, 3 m); the rest change them
// step by step: the altitude 7 m down a point to below -400 m, the vario
// 15 down a point to below -800, the speeds back up, the position on
// south and east, across the meridian.

constexpr int DigiflyPoints = 60;
const QDate DigiflyDate(2026, 7, 10);
constexpr int DigiflyStartSecond = 86400 - 30;
constexpr int DigiflyByteTop = 255;
// The largest step of each value a point may code.
constexpr int DigiflyAltitudeStep = 7, DigiflyVarioStep = 15, DigiflySpeedStep = 7, DigiflyPositionSteps = 127;
constexpr int DigiflyLowestAltitude = -990, DigiflyLowestVario = -990;
// A point's change of position: 1e-7 radians a step.
constexpr double DigiflyStepRad = 1e-7;
constexpr double DegreesPerRadian = 180 / M_PI;

QList<digiflysim::Point> DigiflyTrack()
{
    QList<digiflysim::Point> points;
    int altitude = 0, vario = 0, speed = 0;
    for (int i = 0; i < DigiflyPoints; ++i) {
        digiflysim::Point p;
        p.Position = true;
        if (i < 2) {
            const bool top = i == 0;
            altitude = top ? int(winsweep::HighestAlt) : 3;
            vario = speed = top ? DigiflyByteTop : 0;
            p.Altitude = altitude;
            p.Vario = p.Airspeed = p.GroundSpeed = speed;
            p.Lat = float((top ? winsweep::SouthernmostLat : winsweep::HairSouthLat) / DegreesPerRadian);
            p.Lon = float((top ? winsweep::WesternmostLon : winsweep::HairWestLon) / DegreesPerRadian);
            if (top)
                p.Seconds = DigiflyStartSecond;
        } else {
            p.AltitudeChange = altitude - DigiflyAltitudeStep >= DigiflyLowestAltitude ? -DigiflyAltitudeStep : 0;
            p.VarioChange = vario - DigiflyVarioStep >= DigiflyLowestVario ? -DigiflyVarioStep : 0;
            p.AirspeedChange = p.GroundSpeedChange = speed + DigiflySpeedStep <= DigiflyByteTop ? DigiflySpeedStep : 0;
            altitude += p.AltitudeChange;
            vario += p.VarioChange;
            speed += p.AirspeedChange;
            p.LatSteps = -DigiflyPositionSteps;
            p.LonSteps = DigiflyPositionSteps;
        }
        points << p;
    }
    return points;
}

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
        return digiflysim::Flight(DigiflyDate.day(), DigiflyDate.month(), DigiflyDate.year(), DigiflyTrack());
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
    // them, the later ones change them; the position runs in single
    // precision, as the instrument adds its steps.
    std::vector<SimFix> flight() const override
    {
        std::vector<SimFix> fixes;
        float lat = 0, lon = 0;
        int seconds = 0, altitude = 0, vario = 0, airspeed = 0, groundSpeed = 0;
        for (const digiflysim::Point &p : DigiflyTrack()) {
            seconds = p.Seconds.value_or(seconds + p.SecondsStep);
            altitude = p.Altitude.value_or(altitude + p.AltitudeChange);
            vario = p.Vario.value_or(vario + p.VarioChange);
            airspeed = p.Airspeed.value_or(airspeed + p.AirspeedChange);
            groundSpeed = p.GroundSpeed.value_or(groundSpeed + p.GroundSpeedChange);
            lat = p.Lat ? *p.Lat : float(double(lat) + p.LatSteps * DigiflyStepRad);
            lon = p.Lon ? *p.Lon : float(double(lon) + p.LonSteps * DigiflyStepRad);
            // Only the pressure altitude: the GNSS altitude is none of the
            // instrument's.
            SimFix f{0, lat * DegreesPerRadian, lon * DegreesPerRadian, 'A', double(altitude), 0,
                     {{QStringLiteral("VAR"), vario},
                      {QStringLiteral("IAS"), airspeed},
                      {QStringLiteral("GSP"), groundSpeed}},
                     {}};
            winsweep::SetUtc(f, QDateTime(DigiflyDate, QTime(0, 0), Qt::UTC).toSecsSinceEpoch() + seconds);
            fixes.push_back(f);
        }
        return fixes;
    }

    testkit::MemoryComPort port{3, QStringLiteral("Prolific USB-to-Serial Comm Port")};
    std::unique_ptr<testkit::InstrumentLine> line;
    DigiflySim sim;
    TFormDigifly w;
};

// ---- Syride Sys'Nav over HID: the flight list read, one flight of 90
// records a second from 23:59:00 UTC across midnight saved (download and
// save are one click). The records are whole every 60 and changes between
// (16 bits of position, 8 of altitude): the first minute runs from the
// southern- and westernmost position and the highest altitudes down, the
// rest across 0°/0° to the south-west with the pressure altitude from its
// lowest up.

constexpr uint32_t SyrideStart = 1783209540;   // 2026-07-04 23:59:00 UTC
constexpr int SyrideSeconds = 90;
constexpr int SyrideWholeEvery = 60;
// Of the second minute: where the position starts north-east of 0°/0°,
// 1e-7 degree.
constexpr int32_t SyrideAcrossZero = 2000;

QList<syridesim::Record> SyrideTrack()
{
    QList<syridesim::Record> records;
    for (int k = 0; k < SyrideSeconds; ++k) {
        syridesim::Record r;
        const int j = k % SyrideWholeEvery;
        if (k < SyrideWholeEvery) {
            r.Lat = int32_t(std::lround(winsweep::SouthernmostLat * 1e7)) + 100 * j;
            r.Lon = int32_t(std::lround(winsweep::WesternmostLon * 1e7)) + 100 * j;
            r.GpsAlt = uint16_t(winsweep::HighestAlt - 100 * j);
            r.PressureAlt = int16_t(winsweep::HighestAlt - 90 * j);
            r.Speed = uint8_t(255 - j);
            r.Satellites = uint8_t(j == 0 ? 99 : 12);
        } else {
            r.Lat = SyrideAcrossZero - 100 * j;
            r.Lon = SyrideAcrossZero - 120 * j;
            r.GpsAlt = uint16_t(j);
            r.PressureAlt = int16_t(winsweep::LowestAlt + 17 * j);
            r.Speed = uint8_t(j);
            r.Satellites = uint8_t(j == 0 ? 0 : 7);
        }
        records << r;
    }
    return records;
}

struct SysnavRow : winsweep::Run {
    explicit SysnavRow(winsweep::Bench &bench)
        : line(bench.faulty(nav.line))
        , sim(*line, 4)
    {
        hidCatalogState().Scan = [] { return QList<HidDeviceEntry>(); };
        sim.addFlight(SyrideStart, 0, SyrideTrack());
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
        const QList<syridesim::Record> records = SyrideTrack();
        for (int k = 0; k + 1 < records.size(); ++k) {
            const syridesim::Record &r = records[k];
            SimFix f{0, r.Lat * 1e-7, r.Lon * 1e-7, 'A', double(r.PressureAlt), double(r.GpsAlt),
                     {{QStringLiteral("TAS"), r.Speed}, {QStringLiteral("SIU"), r.Satellites}}, {}};
            winsweep::SetUtc(f, SyrideStart + k);
            fixes.push_back(f);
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
// fixes a second from 23:59:30 UTC across midnight, every 13th a "V" fix)
// downloaded and saved. The first three fixes lie at the extremes (the
// southern- and westernmost position, a hair off 0°/0°, whole degrees; the
// static pressure of the highest and the lowest pressure altitude and of
// -1 m; the GNSS altitude at its highest and 0), the rest on a coast under
// high pressure (1013.3 to 1016 hPa: below sea level). The simulator
// sends a key position wherever a change does not fit a delta record. A
// pilot whose window offers nothing after the download asks the
// instrument once more ("S-Nr. auslesen") and saves if the window offers
// it then.

const QDateTime FlymasterStart(QDate(2026, 7, 26), QTime(23, 59, 30), Qt::UTC);
constexpr int FlymasterFixes = 60;
constexpr int FlymasterInvalidEvery = 13;
constexpr double FlymasterUnitsPerDegree = 60000;
// Static pressure, 0.1 hPa: of 19989 m, -1000 m, -1 m, and the coast's.
constexpr quint16 FlymasterHighest = 433, FlymasterLowest = 11393, FlymasterBelowSea = 10134;
constexpr quint16 FlymasterCoast = 10133;
// The instrument counts its seconds from 1 January 2000, 00:00 UTC.
const qint64 FlymasterEpochUnix = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();

flymastersim::Flight FlymasterTrack()
{
    flymastersim::Flight flight;
    const qint32 start = flymastersim::SecondsOf(FlymasterStart);
    for (int i = 0; i < FlymasterFixes; ++i) {
        flymastersim::Fix f;
        const winsweep::Edge e = winsweep::SouthWest(i);
        f.Lat = qint32(std::lround(e.Lat * FlymasterUnitsPerDegree));
        f.LonWest = -qint32(std::lround(e.Lon * FlymasterUnitsPerDegree));
        f.GnssAlt = quint16(i == 0 ? winsweep::HighestAlt : i < 3 ? 0 : std::max(0.0, e.GnssAlt));
        f.Pressure = i == 0 ? FlymasterHighest : i == 1 ? FlymasterLowest : i == 2 ? FlymasterBelowSea
                                                                              : quint16(FlymasterCoast + i % 27);
        f.Seconds = start + i;
        f.Valid = i % FlymasterInvalidEvery != FlymasterInvalidEvery - 1;
        flight.Fixes.push_back(f);
    }
    return flight;
}

std::vector<SimFix> FlymasterFlight(const flymastersim::Flight &flight)
{
    std::vector<SimFix> fixes;
    // A "V" fix's GNSS altitude is none.
    for (const flymastersim::Fix &f : flight.Fixes) {
        SimFix s{0, f.Lat / FlymasterUnitsPerDegree, -f.LonWest / FlymasterUnitsPerDegree, f.Valid ? 'A' : 'V',
                 flymastersim::PressureAltitudeOf(f), f.Valid ? double(f.GnssAlt) : 0, {}, {}};
        winsweep::SetUtc(s, FlymasterEpochUnix + f.Seconds);
        fixes.push_back(s);
    }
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
        , flights{FlymasterTrack()}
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
        , flights{FlymasterTrack()}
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
// the first offered unless it comes whole itself. The log holds two
// tracks: 4 points in the north-east, then the next day from 23:58 UTC 16
// in the south-west across midnight (SouthWest), 10 s apart; the ticked
// tracks' points are all kept and saved. The receiver's altitude, a
// float, is the GNSS altitude.

constexpr int GarminFirstTrack = 4;
constexpr int GarminPoints = 20;
constexpr int GarminInterval = 10;
const QDateTime GarminFirstStart(QDate(2011, 7, 26), QTime(9, 0, 0), Qt::UTC);
const QDateTime GarminSecondStart(QDate(2011, 7, 27), QTime(23, 58, 0), Qt::UTC);
// The receiver counts its seconds from 31 December 1989, 00:00 UTC.
const qint64 GarminEpochUnix = QDateTime(QDate(1989, 12, 31), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();

struct GarminRow : winsweep::Run {
    explicit GarminRow(winsweep::Bench &bench, winsweep::Pick pick = winsweep::Pick::All)
        : line(bench.faulty(port.line))
        , pick(pick)
    {
        StorePort(GarminSettingsSection, port.number());
        // A record takes its time on the line: the user's stop can come
        // in the middle of the transfer.
        sim.ReplyDelayMs = 10;
        for (int i = 0; i < GarminPoints; ++i)
            sim.Track.append(At(i));
        sim.ServeLine(*line);
    }
    static GarminSim::Point At(int i)
    {
        if (i < GarminFirstTrack)
            return {47.2 + 0.001 * i, 11.4 + 0.001 * i,
                    quint32(GarminFirstStart.toSecsSinceEpoch() - GarminEpochUnix + GarminInterval * i),
                    float(900 + 5 * i), i == 0};
        const int k = i - GarminFirstTrack;
        const winsweep::Edge e = winsweep::SouthWest(k);
        return {e.Lat, e.Lon, quint32(GarminSecondStart.toSecsSinceEpoch() - GarminEpochUnix + GarminInterval * k),
                float(e.GnssAlt), k == 0};
    }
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
        if (!winsweep::Press(w.Auswertung, w))
            return false;
        for (int i = winsweep::FirstPicked(pick); i < w.CheckListBoxTrack->count(); ++i)
            if (w.CheckListBoxTrack->item(i)->flags() & Qt::ItemIsEnabled)
                w.CheckListBoxTrack->item(i)->setCheckState(Qt::Checked);
        return winsweep::Press(w.ButtonWeiter, w) && winsweep::Press(w.ButtonFertig, w);
    }
    std::vector<SimFix> flight() const override
    {
        std::vector<SimFix> fixes;
        for (int i = 0; i < GarminPoints; ++i) {
            const GarminSim::Point p = At(i);
            SimFix f{0, p.LatDeg, p.LonDeg, 'A', 0, p.Alt, {}, {}};
            winsweep::SetUtc(f, GarminEpochUnix + p.Time);
            fixes.push_back(f);
        }
        return Picked(fixes, GarminFirstTrack, pick);
    }

    testkit::MemoryComPort port{32, QStringLiteral("Prolific USB-to-Serial Comm Port")};
    std::unique_ptr<testkit::InstrumentLine> line;
    GarminSim sim;
    winsweep::Pick pick;
    TFormGPS w;
};

constexpr char NavinUnheld[] = "the speed's ten bits reach 1023 km/h, the B record's three GSP digits 999; the "
                               "position is whole metres from the earth's centre: at 89°59.999' S it lies 2 m from "
                               "the axis, its longitude what those metres give";
constexpr char FlymasterUnheld[] = "the key position's GNSS altitude is unsigned, and the simulator's fix holds it "
                                   "so: no GNSS altitude below 0 m";
constexpr char WintecUnchecked[] = "the logger's texts and its answers to the size query (log start and end, memory "
                                   "start and end) are text lines without a checksum: a changed digit reads another "
                                   "part of the memory, whose block checks out";

const winsweep::Registrar rows({
    winsweep::Make<MtkRow>("MTK"),
    winsweep::MakeLaterPick<MtkRow>("MTK, later track picked"),
    winsweep::Make<WintecRow>("Wintec").valuesUnchecked(WintecUnchecked),
    winsweep::MakeLaterPick<WintecRow>("Wintec, later track picked").valuesUnchecked(WintecUnchecked),
    winsweep::Make<NavinRow<NavinMiniHomer>>("NAVIN miniHomer").unheld(NavinUnheld),
    winsweep::MakeLaterPick<NavinRow<NavinMiniHomer>>("NAVIN miniHomer, later track picked").unheld(NavinUnheld),
    winsweep::Make<NavinRow<NavinSkytraqVenus>>("SkyTraq Venus").unheld(NavinUnheld),
    winsweep::Make<DigiflyRow>("Digifly")
        .unheld("the altitude's two bytes and the vario's, airspeed's and ground speed's byte are unsigned: below "
                "zero only step by step from one point to the next (the altitude to -403 m, the vario to -870 "
                "here); the speeds stay within their byte"),
    winsweep::Make<SysnavRow>("Syride Sys'Nav")
        .unheld("the GPS altitude is unsigned: no GNSS altitude below 0 m; the satellite count's byte goes beyond "
                "the B record's two SIU digits, which no receiver's count reaches (99 here)"),
    winsweep::Make<FlymasterSdRow>("Flymaster SD").unheld(FlymasterUnheld),
    winsweep::Make<FlymasterB1Row>("Flymaster B1 Nav").unheld(FlymasterUnheld),
    winsweep::Make<GarminRow>("Garmin"),
    winsweep::MakeLaterPick<GarminRow>("Garmin, later track picked"),
});

} // namespace
