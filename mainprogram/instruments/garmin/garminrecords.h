#pragma once
// Decoding of Garmin application records (product data, protocol array,
// waypoints, routes, track log, almanac, time, record counts). One record in,
// the decoder state and readable memo lines out; what the download window has
// to do with its timer, progress bar and status bar comes back as effects.
// The same decoder serves the serial link and the USB packets.

#include "mainprogram/instruments/garmin/garminlink.h"
#include "platform/datetime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

inline constexpr quint8 GarminIdCommand = 10;
inline constexpr quint8 GarminIdTransferComplete = 12;
inline constexpr quint8 GarminIdDateTime = 14;
inline constexpr quint8 GarminIdRecords = 27;
inline constexpr quint8 GarminIdRouteHeader = 29;
inline constexpr quint8 GarminIdRouteWaypoint = 30;
inline constexpr quint8 GarminIdAlmanac = 31;
inline constexpr quint8 GarminIdTrackPoint = 34;
inline constexpr quint8 GarminIdWaypoint = 35;
inline constexpr quint8 GarminIdTrackHeader = 99;
inline constexpr quint8 GarminIdExtProductData = 248;
inline constexpr quint8 GarminIdProtocolArray = 253;
inline constexpr quint8 GarminIdProductRequest = 254;
inline constexpr quint8 GarminIdProductData = 255;

// Commands: the data of a command record.
inline constexpr quint8 GarminCommandAbort = 0;
inline constexpr quint8 GarminCommandAlmanac = 1;
inline constexpr quint8 GarminCommandRoutes = 4;
inline constexpr quint8 GarminCommandTime = 5;
inline constexpr quint8 GarminCommandTransferTracks = 6;
inline constexpr quint8 GarminCommandTransferWaypoints = 7;

// Time stamps count seconds from this day, UTC.
inline constexpr int GarminEpochYear = 1989;
inline constexpr int GarminEpochMonth = 12;
inline constexpr int GarminEpochDay = 31;
// Devices send 1.0e25 for a value they do not have.
inline constexpr double GarminFloatNotAvailable = 1e20;
// Points closer in time than this (days, about 0.52 s) are one point.
inline constexpr double GarminSameTimeDays = 0.000006;

struct GarminTrackPoint {
    double Latitude = 0;    // radians
    double Longitude = 0;   // radians
    rtl::TDateTime Time = 0;   // UTC
    int Altitude = 0;       // metres
    int Track = 0;          // 1-based track number
};

// Record types are kept as their numbers (100 for D100); 0 = none or not
// supported.
struct GarminDecoder {
    // Set by the window before a download.
    bool Usb = false;          // the packets come over USB
    bool RxTxView = false;     // the window shows the link traffic
    bool Quiet = false;        // no memo lines (bulk decoding of USB transfers)

    QString GpsProductText;    // description + " - " + product id
    bool ProtocolKnown = false;
    int WaypointType = 0;      // 100, 107, 108, 109, 110, 154
    int TrackHeaderType = 0;   // 310, 311, 312
    int TrackDataType = 0;     // 300 .. 304
    int AlmanacType = 0;       // 500, 501

    int RecordsExpected = 0;
    int Waypoints = 0;
    int RouteRecords = 0;
    int AlmanacRecords = 0;
    int PointsReceived = 0;
    int Tracks = 0;

    QString HeaderName;
    int HeaderIndex = 0;
    bool HeaderPending = false;
    QStringList TrackNames;    // one per track
    QList<int> TrackIndices;   // one per track
    QList<GarminTrackPoint> Points;   // the points stored
    // Points left out because they cannot be fixes on the earth
    // (fixplausibility.h); the end of the track log says how many.
    int Dropped = 0;
    // What fix times are measured against; 0: the present moment.
    rtl::TDateTime Now = 0;
    // The present moment of this transfer, read at its first point (0: not
    // yet), so that the clock is not asked for every point. A new download
    // and every transfer's record count read it anew.
    rtl::TDateTime TransferNow = 0;

    // Clears counters, track log and header state for a new download; the
    // protocol capabilities stay.
    void ResetDownload();
};

// What the window does after a record.
struct GarminRecordEffects {
    bool RestartTimer = false;
    bool StopTimer = false;
    bool ProgressVisible = false;   // show the progress bar
    bool ProgressHidden = false;    // hide it
    int ProgressMax = -1;           // -1: unchanged
    int ProgressPos = -1;
    bool CollectPackets = false;    // USB: collect the announced packets first
    bool TransferComplete = false;  // show the command buttons again
    bool ShowSave = false;          // at least one track: offer the IGC save
    bool ClearPanel0 = false;
    QString Panel1;                 // empty: unchanged
    QString Panel2;
};

using GarminMemo = std::function<void(const QString &line)>;

// Decodes one record (packet id and its data; USB packets are passed with
// id and size taken modulo 256). Fields past the end of the data read as 0
// or empty.
GarminRecordEffects RecordAnalyse(GarminDecoder &decoder, quint8 packetId, const QByteArray &data,
                                  const GarminMemo &memo);

// A USB application packet decoded as a record: its id and size taken
// modulo 256, and that many data bytes.
GarminRecordEffects AppPacketAnalyse(GarminDecoder &decoder, const TAppPacket &packet, const GarminMemo &memo);

// A protocol tag and number as written: "A010", "D108".
QString GarminProtocolText(char tag, int number);
// Names of the D103/D107 symbol byte, the D154 class and the D154 symbol
// number; empty when unknown.
QString GarminSymbolName16(int symbol);
QString GarminClassName(int cls);
QString GarminSymbolName(int symbol);
// Seconds since the Garmin epoch (0xFFFFFFFF counts as 0) as a UTC time.
rtl::TDateTime GarminTime(quint32 seconds);
// A float field; beyond GarminFloatNotAvailable in size it counts as 0.
double GarminFloat(quint32 raw);
