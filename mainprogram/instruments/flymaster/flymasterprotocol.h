#pragma once
// The protocol of the Flymaster instruments (SD series on a serial port, B1
// Nav behind an FTDI bridge), without any transport.
//
// The host sends "$PFM" sentences with an NMEA checksum; the instrument
// answers identification and flight list with text lines, and a flight
// download with binary packets that the host answers one by one with a
// single byte (accept or resend):
//
//   [id][id][N][N payload bytes][XOR of N and the payload]
//
//   0xA0 flight information, 0xA1 key position, 0xA2 position deltas
//   (N div 6 records of 6 bytes), 0xA3 end of flight (only the id bytes).
//
// A window feeds every packet it receives to CheckFlymasterPacket, decodes
// the accepted ones into its FlymasterSession and answers with
// FlymasterAnswer; the session's fix list is what the IGC file is made of.

#include "platform/datetime.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// ---- Sentences

constexpr int FlymasterBaudRate = 57600;
inline constexpr char FlymasterIdentifySentence[] = "$PFMSNP,";
inline constexpr char FlymasterListSentence[] = "$PFMDNL,LST,";
// What the replies of the two text commands begin with.
inline constexpr char FlymasterIdentifyReply[] = "$PFMSNP,";
inline constexpr char FlymasterListReply[] = "$PFMLST";

// XOR of every character after the leading "$", two upper-case hex digits.
QString FlymasterChecksum(const QString &sentence);
// The sentence as it goes on the line (without CR LF): sentence + "*" +
// checksum.
QString FlymasterSentenceText(const QString &sentence);

// ---- Packets

constexpr quint8 FlymasterFlightInfoId = 0xA0;
constexpr quint8 FlymasterKeyPositionId = 0xA1;
constexpr quint8 FlymasterDeltasId = 0xA2;
constexpr quint8 FlymasterEndOfFlightId = 0xA3;
constexpr quint8 FlymasterAccept = 0xB1;
constexpr quint8 FlymasterReject = 0xB2;

// Two id bytes, the length byte and the checksum around the payload.
constexpr int FlymasterPacketOverhead = 4;
// The receive buffers hold 256 bytes per packet.
constexpr int FlymasterPacketBufferSize = 256;
constexpr int FlymasterMaxPayload = FlymasterPacketBufferSize - FlymasterPacketOverhead;
constexpr int FlymasterFlightInfoSize = 61;
constexpr int FlymasterKeyPositionSize = 17;
constexpr int FlymasterDeltaSize = 6;

// How many bytes the packet at the start of `received` occupies: 2 for the
// end packet (0xA3 0xA3), else framed by its length byte, also when its id
// bytes differ, so that a rejected packet is dropped whole; 0 while too few
// bytes are there to tell.
int FlymasterPacketLength(const QByteArray &received);

enum class FlymasterPacketVerdict {
    Accepted,      // decode it and answer FlymasterAccept
    Rejected,      // answer FlymasterReject, the instrument sends it again
    EndOfFlight,   // 0xA3 0xA3: no answer, the flight can be saved
};

// Judges the bytes of one packet: differing id bytes, a byte count other
// than N + 4, a payload longer than the receive buffers take (252 bytes fit)
// or a wrong checksum reject it.
FlymasterPacketVerdict CheckFlymasterPacket(const QByteArray &packet);

// ---- Decoded data

struct TFlymasterFix {
    double Lat = 0;              // radians, north positive
    double Lon = 0;              // radians, east positive
    rtl::TDateTime Time = 0;     // UTC
    int32_t PressureAlt = 0;     // metres, rounded (halves to even); 0 without a pressure reading
    int32_t GnssAlt = 0;         // metres (0 in "V" fixes once written)
    QChar FixValidity = QLatin1Char('V');   // 'A' or 'V'
};

// The running key position: set by a key position, moved by every delta.
struct FlymasterKeyPosition {
    quint8 Flags = 0;
    int32_t RawLat = 0;          // 1/60000 degree, north positive
    int32_t RawLon = 0;          // 1/60000 degree, WEST positive
    int32_t GnssAlt = 0;         // metres
    int32_t Pressure = 0;        // 0.1 hPa
    int32_t Seconds = 0;         // since 2000-01-01 00:00:00 UTC
};

struct FlymasterDeviceInfo {
    QString Firmware;            // "major.minor"
    QString Hardware;
    quint32 SerialNumber = 0;
    QString Text8;               // kept, not used
    QString Text16;              // kept, not used
    QString GliderType1;         // HFGTY line: GliderType1 + " " + GliderType2
    QString GliderType2;
    QString DeviceName;          // from the identification reply
};

// What one window keeps of the instrument and of the download.
struct FlymasterSession {
    FlymasterKeyPosition Key;
    FlymasterDeviceInfo Device;
    // 1-based: Fixes[1 .. FixCount]; element 0 holds no fix. The storage is
    // kept from one download to the next and grows as needed.
    std::vector<TFlymasterFix> Fixes;
    int FixCount = 0;
    // A key position came in this download: the deltas after it are fixes.
    bool KeyPositionSeen = false;
    // Fixes of this download left out because they cannot lie on the earth
    // (fixplausibility.h).
    int Dropped = 0;
    // What fix times are measured against; 0: the present moment.
    rtl::TDateTime Now = 0;
    // The present moment of this download, read at its first fix (0: not
    // yet), so that the clock is not asked for every fix.
    rtl::TDateTime DownloadNow = 0;

    // A download command was sent: the fix list starts again.
    void StartDownload()
    {
        FixCount = 0;
        KeyPositionSeen = false;
        Dropped = 0;
        DownloadNow = 0;
    }
};

// What a decoded packet did, for the window's memo.
struct FlymasterDecodeResult {
    quint8 Id = 0;
    bool FlightInformation = false;   // 0xA0: the window shows its memo
    struct StoredFix {
        int Index = 0;                // in the session's fix list
        bool FromKeyPosition = false;
        FlymasterKeyPosition Key;     // the running values it was made from
    };
    std::vector<StoredFix> Stored;
};

// Decodes an accepted packet into the session. Delta records before the
// first key position of a download move the running values but store no
// fix; a fix that cannot lie on the earth is counted (Dropped), not stored;
// an unknown id changes nothing.
FlymasterDecodeResult DecodeFlymasterPacket(FlymasterSession &session, const QByteArray &packet);

// Metres from the static pressure in 0.1 hPa.
double FlymasterPressureAltitude(int pressure);
// 2000-01-01 00:00:00 UTC + seconds.
rtl::TDateTime FlymasterTime(int32_t seconds);

// The diagnostic memo line of a fix, from the running values it was made of:
// "26.07.2011 12:34:56 47.000000 8.500000 1234m 898.8hPa > 999.1m Flags: A"
QString FlymasterFixText(const FlymasterKeyPosition &key);

// ---- Texts from replies

// The entry of a "$PFMLST" line in the flight list, translated:
// "Nr.:003   Datum: 28.07.11   Start UTC: 12:34:56  Dauer: 01:23:45".
QString FlymasterListItem(const QString &line);
// The download sentence of a "$PFMLST" line: "$PFMDNL,110728123456,".
QString FlymasterDownloadCommand(const QString &line);

// The identification text the SD window keeps from the first reply line
// (at most 50 characters after "$PFMSNP,").
QString FlymasterSdIdentification(const QString &line);
// The identification text the B1 Nav window keeps from its reply: at most 30
// characters after the first comma, cut before "*"; empty without a comma.
QString FlymasterB1Identification(const QString &reply);
// The device name in an identification text: up to its first comma, empty
// when it has none.
QString FlymasterDeviceName(const QString &identification);

// The lines of a text reply, split at every CR LF; text after the last CR
// LF is not a line yet.
QStringList FlymasterReplyLines(const QByteArray &reply);

// Whether a text reply came whole: not empty, ended by CR LF, and each of
// its lines a sentence of the instrument (beginning with `prefix`) whose
// checksum holds. The windows show a reply as it came (its checksums are
// not what they go by); one that is not whole lacks something, or holds
// what is not the instrument's, and is shown as such.
bool FlymasterReplyWhole(const QByteArray &reply, const char *prefix = "$PFM");
// A flight list is whole as a reply of "$PFMLST" lines, as many of them as
// the count in their second field says.
bool FlymasterFlightListWhole(const QByteArray &reply);

// ---- The IGC file

// "AXVT Flymaster " + device name + " SN " + serial number.
QString FlymasterARecord(const FlymasterDeviceInfo &device);
// The device's H lines after HFDTE; the pilot is the one confirmed in the
// IGC header dialog.
QStringList FlymasterHLines(const FlymasterDeviceInfo &device, const QString &pilot);
