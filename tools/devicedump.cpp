// devicedump KIND FILE [options]: a logger's memory dump decoded to text, one
// fix a line, for comparing our decoders with other readers.
//
//   devicedump                       lists the kinds
//   devicedump skytraq log.bin --today 2026-12-13
//   devicedump mlr readout.bin
//
// Messages go to stderr; the exit code is 0 when the file was decoded, 1 for
// an unreadable or unusable file, 2 for wrong arguments.

#include "mainprogram/instruments/digifly/digiflymemory.h"
#include "mainprogram/instruments/mtk/mtklog.h"
#include "mainprogram/instruments/skytraq/skytraqlog.h"
#include "mainprogram/instruments/skytraq/skytraqprotocol.h"
#include "mainprogram/instruments/syride/syrideflight.h"
#include "mainprogram/instruments/wintec/wintecmemory.h"
#include "mainprogram/flight/geodesy.h"
#include "mainprogram/instruments/aircotec/topnavprotocol.h"
#include "mainprogram/instruments/flytec/barographmemory.h"
#include "mainprogram/instruments/flytec/memodump.h"
#include "mainprogram/instruments/mlr/pmlrprotocol.h"
#include "mainprogram/instruments/vollogger/vollogevaluation.h"
#include "platform/datetime.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>
#include <QStringList>
#include <climits>
#include <cstdio>
#include <functional>

namespace {

// Settings shared by every decoder. Today starts as the current UTC time, and --today replaces it
// with the given date.
struct Options {
    rtl::TDateTime Today = rtl::NowUtc();
};

// Only decoded lines go to stdout, one a line, so they can be redirected and compared on their
// own. Every message goes through err to stderr with the "devicedump: " prefix.
void out(const QString &line) { std::fprintf(stdout, "%s\n", qPrintable(line)); }
void err(const QString &line) { std::fprintf(stderr, "devicedump: %s\n", qPrintable(line)); }

// `what` ("fixes", "points") the decoder left out as impossible, when any.
void reportDropped(int dropped, const char *what)
{
    // Silent when nothing was dropped.
    if (dropped > 0)
        err(QStringLiteral("%1 %2 outside the earth's ranges left out").arg(dropped).arg(QLatin1String(what)));
}

int dumpSkytraq(const QByteArray &bytes, const Options &options)
{
    // Under two bytes no entry can be read, and this is the only case that exits 1. An unknown
    // entry later still exits 0 with the fixes decoded so far.
    if (bytes.size() < 2) {
        err(QStringLiteral("the file holds no entry (%1 bytes)").arg(bytes.size()));
        return 1;
    }
    const SkytraqDecodeResult r = SkytraqDecodeLog(bytes, options.Today);
    for (const NavinFix &f : r.Fixes)
        out(SkytraqDumpLine(f));
    reportDropped(r.Dropped, "fixes");
    // The partial-sector note appears only when no unknown entry stopped the decoding. Example:
    // 10000 bytes in 4096-byte sectors leave a partial sector of 1808 bytes.
    if (r.UnknownEntry)
        err(QStringLiteral("an unknown entry type ended the decoding after %1 fixes").arg(r.Fixes.size()));
    else if (bytes.size() % SkytraqSectorSize != 0)
        err(QStringLiteral("the last sector is partial (%1 bytes); %2 bytes at its end hold no whole entry and are "
                           "left over")
                .arg(bytes.size() % SkytraqSectorSize)
                .arg(r.LeftOver));
    return 0;
}

int dumpMtk(const QByteArray &bytes, const Options &options)
{
    // Rounds the size down to whole sectors, and only those are decoded. With 64 KB sectors,
    // 150000 bytes keep 131072 and leave 18928 out.
    const qsizetype whole = bytes.size() / MtkSectorSize * MtkSectorSize;
    if (whole == 0) {
        err(QStringLiteral("the file holds no whole %1-byte sector").arg(MtkSectorSize));
        return 1;
    }
    if (whole != bytes.size())
        err(QStringLiteral("the last %1 bytes are not a whole sector and are left out").arg(bytes.size() - whole));
    const MtkDecodeResult r = MtkDecodeLog(bytes.left(whole), options.Today);
    for (const TMtkFix &f : r.Fixes)
        out(MtkDumpLine(f));
    reportDropped(r.Dropped, "fixes");
    // The fixes before the missing mark are already printed, but the exit code is still 1.
    if (r.InvalidPattern) {
        err(QStringLiteral("a sector without its mark (invalid pattern) ended the decoding after %1 fixes")
                .arg(r.Fixes.size()));
        return 1;
    }
    return 0;
}

// A fix of the listing windows as their list shows it: the longitude folded
// into -180 .. 180, the TopNav altitude the barometric one or else the GPS
// one.
QString DownloadedDumpLine(const TDownloadedFix &fix, bool topNav)
{
    // Longitudes stored as 0..360 east are folded: 350 becomes -10, while 180 stays 180.
    const double lon = fix.Lon > 180 ? fix.Lon - 360 : fix.Lon;
    // Only TopNav falls back to the GPS altitude, and only when the barometric altitude is exactly
    // 0.
    const int alt = topNav && fix.Alt == 0 ? fix.GpsAlt : fix.Alt;
    return rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd'T'hh:nn:ss'Z'"), fix.Time) + QLatin1Char(' ')
        + QString::number(fix.Lat, 'f', 6) + QLatin1Char(' ') + QString::number(lon, 'f', 6) + QLatin1Char(' ')
        + QString::number(alt);
}

// A read-out that did not end complete is not a whole memory: the fixes
// before the first gap are written, and the exit code says so.
int dumpPmlr(const QByteArray &bytes, PmlrFlavour flavour, const Options &options)
{
    const PmlrStreamResult r = DecodePmlrStream(bytes, flavour, options.Today);
    // The accepted identification line goes to stderr, so stdout holds fixes alone.
    if (r.Identification.Accepted)
        err(r.Identification.ARecord);
    for (const TDownloadedFix &f : r.Fixes)
        out(DownloadedDumpLine(f, false));
    reportDropped(r.Dropped, "fixes");
    if (r.Damaged > 0)
        err(QStringLiteral("%1 damaged records").arg(r.Damaged));
    // Only a complete read-out exits 0. Otherwise the message separates three cases, all exiting
    // 1: no records at all, a stream cut before its end record with no gaps known, and a list of
    // missing record numbers.
    if (r.Complete)
        return 0;
    if (r.Records == 0) {
        err(QStringLiteral("no record of a \"$PMLR\" read-out in the file"));
        return 1;
    }
    if (r.Missing.empty()) {
        err(QStringLiteral("the read-out ends without its end record after %1 records").arg(r.Records));
        return 1;
    }
    QStringList missing;
    for (const int n : r.Missing)
        missing << QString::number(n);
    err(QStringLiteral("the read-out did not end complete; missing records: %1").arg(missing.join(QLatin1Char(' '))));
    return 1;
}

int dumpWintec(const QByteArray &bytes, const Options &options)
{
    // records is an int, so the count is capped at INT_MAX. The whole file is passed along with
    // the number of whole records, and the tail is only reported here.
    const int records = int(qMin<qsizetype>(bytes.size() / WintecRecordSize, INT_MAX));
    if (records == 0) {
        err(QStringLiteral("the file holds no whole %1-byte record").arg(WintecRecordSize));
        return 1;
    }
    if (qsizetype(records) * WintecRecordSize != bytes.size())
        err(QStringLiteral("the last %1 bytes are not a whole record and are left out")
                .arg(bytes.size() - qsizetype(records) * WintecRecordSize));
    const WintecDecodeResult r = WintecDecode(bytes, records, options.Today);
    // Date reports go to stderr before any fix is printed.
    for (const QString &report : r.Reports)
        err(QStringLiteral("impossible date: ") + report);
    reportDropped(r.Dropped, "points");
    for (const TWintecFix &f : r.Fixes)
        out(WintecDumpLine(f));
    return 0;
}

int dumpTopNav(const QByteArray &bytes, const Options &options)
{
    const TopNavTransfer t = DecodeTopNavTransfer(bytes, options.Today);
    // Only a decoded transfer goes on; every other status exits 1 with its own message.
    switch (t.Status) {
    case TopNavStatus::NoData:
        err(QStringLiteral("no \"@\" header in the file"));
        return 1;
    case TopNavStatus::BadHeader:
        err(QStringLiteral("the header is not one of a TopNavigator or XC-Trainer transfer"));
        return 1;
    case TopNavStatus::TooManyAnnounced:
        err(QStringLiteral("the header announces more than %1 points").arg(TopNavCapacity));
        return 1;
    case TopNavStatus::Decoded:
        break;
    }
    // The header's model text goes to stderr ahead of the fixes.
    err(TopNavModelText(t.Header));
    for (const TDownloadedFix &f : t.Fixes)
        out(DownloadedDumpLine(f, true));
    for (const TopNavReport &r : t.Reports)
        err(QStringLiteral("line %1: %2").arg(r.Line).arg(TopNavProblemText(r.Problem)));
    reportDropped(t.Dropped, "fixes");
    if (!t.Rest.isEmpty())
        err(QStringLiteral("the last %1 bytes are no whole record (no line end)").arg(t.Rest.size()));
    // A transfer without a whole position record exits 1 even though its header decoded. Fewer
    // points than announced is only a warning.
    if (t.Fixes.empty()) {
        err(QStringLiteral("the transfer holds no whole position record"));
        return 1;
    }
    if (int(t.Fixes.size()) < t.Header.Announced)
        err(QStringLiteral("%1 of the %2 announced points").arg(t.Fixes.size()).arg(t.Header.Announced));
    return 0;
}

// The answer to "$PVLG,HEX,n" as the read-out window writes it into its
// hex file.
int dumpVolLoggerHex(const QByteArray &bytes, const Options &)
{
    // A file without a whole page is reported but still dumped, and the exit code stays 0.
    if (VolLogHexPageCount(bytes.size()) == 0)
        err(QStringLiteral("the file holds no whole %1-byte page").arg(VolLogHexPageBytes));
    const QByteArray text = VolLogHexDump(bytes);
    // Written as it is with fwrite, without the newline that out adds.
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}

// The answer to "$PVLG,IGC,n": the track list, then the lines of each track.
int dumpVolLoggerTracks(const QByteArray &bytes, const Options &)
{
    const VolLogTrackResult r = VolLogEvaluateTracks(bytes);
    const VolLogTrackList list = VolLogListTracks(r.Lines);
    // Without a track nothing goes to stdout, and the exit code is 1.
    if (list.Tracks.empty()) {
        err(QStringLiteral("no track: no line begins with the logger's A record"));
        return 1;
    }
    // Tracks are numbered from 1 in list order. Any list error follows them, and then only the
    // lines beginning with "B" are printed.
    for (size_t i = 0; i < list.Tracks.size(); ++i)
        out(VolLogTrackEntry(list.Tracks[i], int(i) + 1));
    if (!list.Error.isEmpty())
        err(list.Error);
    for (const QString &line : r.Lines)
        if (line.startsWith(QLatin1Char('B')))
            out(line);
    return 0;
}

// A fix as "YYYY-MM-DDTHH:MM:SSZ lat lon altitude" (degrees).
QString DegreeDumpLine(rtl::TDateTime time, double lat, double lon, int alt)
{
    // Prints the longitude and altitude as given, unlike DownloadedDumpLine, which folds the
    // longitude and may swap the altitude.
    return rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd'T'hh:nn:ss'Z'"), time) + QLatin1Char(' ')
        + QString::number(lat, 'f', 6) + QLatin1Char(' ') + QString::number(lon, 'f', 6) + QLatin1Char(' ')
        + QString::number(alt);
}

int dumpSyride(const QByteArray &bytes, const Options &options)
{
    // The start value is read from the header, so a shorter file cannot be expanded.
    if (bytes.size() < SyrideFileHeaderBytes) {
        err(QStringLiteral("the file is shorter than its %1-byte header").arg(SyrideFileHeaderBytes));
        return 1;
    }
    // Bytes 2 to 5 hold the start value, most significant byte first: 00 00 01 2C gives 300.
    quint32 start = 0;
    for (int i = 2; i < 6; ++i)
        start = (start << 8) | quint8(bytes[i]);
    const SyrideExpansion e = ExpandSyrideFlight(bytes, 4, start, false);
    const SyrideDecoded d = DecodeSyrideFlight(e.Expanded, e.Qne, false, options.Today);
    // Firmware, record count and the presence of pressure altitude go to stderr. The printed fixes
    // always carry the GPS altitude.
    err(QStringLiteral("firmware %1, %2 records%3").arg(d.Version).arg(e.Records)
            .arg(e.Qne ? QStringLiteral(" with pressure altitude") : QString()));
    if (d.Dropped > 0)
        err(QStringLiteral("%1 records dropped: no fix on the earth").arg(d.Dropped));
    for (const TSyrideFix &f : d.Fixes)
        out(DegreeDumpLine(f.Time, f.Lat, f.Lon, f.GpsAlt));
    return 0;
}

// The bytes a Digifly image must hold for the header of its first flight
// (echo byte, pointers, header); 0 for a chain that ends at once.
int DigiflyFirstHeaderEnd(const QByteArray &bytes)
{
    constexpr int PointerBytes = 3;
    constexpr int HeaderBytes = 10;   // day, month, year, four bytes, format, point count
    // A "y" image is a chain whose first pointer follows the echo byte. A "z" image also starts
    // after its echo byte, and any other image starts at DigiflyPlainStart.
    const bool chain = bytes.startsWith('y');
    const int start = bytes.startsWith('z') || chain ? 1 : DigiflyPlainStart;
    // Without a chain the first header follows the start directly.
    if (!chain)
        return start + HeaderBytes;
    // Fewer than four bytes cannot hold the pointer. Returning 4 makes the caller report the image
    // as cut off.
    if (bytes.size() < start + PointerBytes)
        return start + PointerBytes;
    // Three bytes after the echo byte, most significant first.
    const int pointer = quint8(bytes[1]) << 16 | quint8(bytes[2]) << 8 | quint8(bytes[3]);
    // An all-ones pointer ends the chain at once. Returning 0 lets an image of any size pass.
    if (pointer == 0xFFFFFF)
        return 0;
    // Example: a pointer of DigiflyPointerBase + 100 needs 100 + 3 + 10 = 113 bytes.
    return pointer - DigiflyPointerBase + PointerBytes + HeaderBytes;
}

int dumpDigifly(const QByteArray &bytes, const Options &options)
{
    const int needed = DigiflyFirstHeaderEnd(bytes);
    // Checked before any decoding: an image too short for its first header exits 1 with nothing
    // printed.
    if (bytes.size() < needed) {
        err(QStringLiteral("the image is cut off: %1 bytes, its first flight's header ends at byte %2")
                .arg(bytes.size())
                .arg(needed));
        return 1;
    }
    const DigiflyImage image = DigiflyImageFromReception(bytes);
    if (image.Dropped > 0)
        err(QStringLiteral("%1 bytes beyond the receive buffer left out").arg(image.Dropped));
    // The checksum is only reported; a wrong one does not stop the decoding.
    err(image.ChecksumOk ? QStringLiteral("checksum OK") : QStringLiteral("checksum wrong"));
    const DigiflyDecodeResult r = DecodeDigiflyImage(image.Bytes, bytes.startsWith('y'), options.Today);
    for (const QString &line : r.Memo)
        err(line);
    reportDropped(r.Dropped, "points");
    // Points are read from index 1 through PointCount, and those without a position are skipped.
    // Latitude and longitude are divided by DegToRad to turn radians into degrees.
    for (const TFlug &f : r.Flights)
        for (int p = 1; p <= f.PointCount; ++p) {
            const TDigiflyPoint &point = f.Points[size_t(p)];
            if (point.HasPosition)
                out(DegreeDumpLine(point.Time, point.Lat / DegToRad, point.Lon / DegToRad, point.PressureAlt));
        }
    // The error comes after every fix decoded so far has been printed, and it makes the exit code
    // 1.
    if (!r.Error.isEmpty()) {
        err(QStringLiteral("decoding error at %1 bit %2: %3").arg(r.ErrorIndex).arg(r.ErrorBit).arg(r.Error));
        return 1;
    }
    return 0;
}

// One barogram sample a line: "YYYY-MM-DDTHH:MM:SS altitude [speed]" on the
// instrument's own clock.
void BaroDumpLines(rtl::TDateTime start, double interval, const std::vector<int16_t> &altitudes,
                   const std::vector<uint8_t> *speeds)
{
    // Each sample's time is start plus its index times the interval in days. With a 2-second
    // interval (2/86400 days), index 3 lies 6 s after start. A speed is appended only while the
    // speed list has an entry for that index.
    for (size_t i = 0; i < altitudes.size(); ++i) {
        QString line = rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd'T'hh:nn:ss"), start + double(i) * interval)
                       + QLatin1Char(' ') + QString::number(altitudes[i]);
        if (speeds && i < speeds->size())
            line += QLatin1Char(' ') + QString::number((*speeds)[i]);
        out(line);
    }
}

// Every flight of a barograph directory; the samples of those that can be chosen.
int dumpBarograph(const QByteArray &header, const QByteArray &memory, int memorySize, const BaroMemoryLayout &layout)
{
    // Every entry is listed on stderr, numbered from 1. Only the choosable ones have their samples
    // read from the ring memory and printed, and the result is always 0.
    const std::vector<BaroDirectoryEntry> entries = DecodeBaroDirectory(header, layout, memorySize);
    for (size_t k = 0; k < entries.size(); ++k) {
        err(BaroListItem(int(k) + 1, entries[k]) + (entries[k].Choosable ? QString() : QStringLiteral(" (not usable)")));
        if (!entries[k].Choosable)
            continue;
        const BaroSamples s = RingSamples(memory, memorySize, entries[k]);
        BaroDumpLines(entries[k].Start, BaroIntervalDays(entries[k].IntervalCode), s.Altitude,
                      s.HasSpeed ? &s.Speed : nullptr);
    }
    return 0;
}

int dumpFcm(const QByteArray &bytes, const Options &)
{
    const FcmFile f = ReadFcmBytes(bytes);
    // An undefined size code is only a warning; the model line follows regardless.
    if (f.Info.SizeUndefined)
        err(QStringLiteral("undefined memory size code"));
    err(QStringLiteral("Flytec %1 S/N %2, memory %3 bytes").arg(f.Info.Model).arg(f.Info.SerialNumber).arg(f.Info.MemorySize));
    // A file shorter than its stated memory exits 1 before any flight is listed.
    if (f.Missing > 0) {
        err(QStringLiteral("the file ends %1 bytes early").arg(f.Missing));
        return 1;
    }
    return dumpBarograph(f.Header, f.Memory, f.Info.MemorySize, Flytec40xxLayout());
}

int dumpIqOne(const QByteArray &bytes, const Options &)
{
    const BaroMemoryLayout &l = IqOneLayout();
    // The capture must be exactly the header answer plus the dump answer, no more and no less.
    const qsizetype whole = qsizetype(l.HeaderAnswer) + IqOneDumpAnswer;
    if (bytes.size() != whole) {
        err(QStringLiteral("an IQ one+ capture is %1 bytes (header answer and dump), this one %2").arg(whole).arg(bytes.size()));
        return 1;
    }
    // The directory is the first HeaderSize bytes of the header answer. The memory is rebuilt from
    // everything after the header answer.
    return dumpBarograph(bytes.left(l.HeaderSize), IqOneMemoryFromDump(bytes.mid(l.HeaderAnswer)), IqOneMemorySize, l);
}

int dumpMemo(const QByteArray &bytes, const Options &)
{
    MemoFlight f;
    // f is used only when the decode reports Ok. Both failure kinds exit 1.
    switch (DecodeMemoDump(bytes, true, f)) {
    case MemoDecode::LengthMismatch:
        err(QStringLiteral("the length field says %1 bytes, the file holds %2").arg(MemoExpectedLength(bytes)).arg(bytes.size()));
        return 1;
    case MemoDecode::Broken:
        err(QStringLiteral("the flight record cannot be read"));
        return 1;
    case MemoDecode::Ok:
        break;
    }
    err(QStringLiteral("flight %1, S/N %2, pilot %3").arg(f.FlightNumber).arg(f.SerialNumber).arg(f.Pilot));
    // Speed is always passed, and BaroDumpLines prints it only for the samples it covers.
    BaroDumpLines(f.Start(), f.IntervalDays(), f.Altitude, &f.Speed);
    return 0;
}

// One kind: the name given on the command line, the text listKinds shows, and the function that
// decodes and prints a file and returns the exit code.
struct Kind {
    const char *Name;
    const char *Description;
    std::function<int(const QByteArray &, const Options &)> Dump;
};

// The table's order is the listing order. The two "$PMLR" kinds share dumpPmlr and differ only in
// the flavour each lambda passes.
const Kind Kinds[] = {
    {"skytraq", "SkyTraq Venus log flash (NAVIN miniHomer, Venus 5/6): 4096-byte sectors, the last may be partial; "
                "lines \"YYYY-MM-DDTHH:MM:SSZ lat lon height\" (UTC, degrees, ellipsoid height in m)",
     dumpSkytraq},
    {"mtk", "MTK logger flash (QStarz BT-Q1000X, i-Blue747): whole 64 KB sectors; "
            "lines \"YYYY-MM-DDTHH:MM:SSZ lat lon height\" (UTC, degrees, height in m, 1 decimal)",
     dumpMtk},
    {"wintec", "Wintec WBT-201/202 log as read: 16-byte records; "
               "lines \"YYYY-MM-DDTHH:MM:SSZ lat lon alt\" (UTC, degrees, altitude in whole m)",
     dumpWintec},
    {"mlr", "captured \"$PMLR\" read-out stream of an MLR, Log_it! or SKYTRAXX (identification line and "
            "records between CR LF); lines \"YYYY-MM-DDTHH:MM:SSZ lat lon altitude\" (UTC, degrees, GNSS m)",
     [](const QByteArray &b, const Options &o) { return dumpPmlr(b, PmlrFlavour::Mlr, o); }},
    {"renschler", "captured \"$PMLR\" read-out stream of a Renschler SOL or CoMo; lines as mlr "
                  "(the instrument's altitude; fixes of 20000 m and more left out)",
     [](const QByteArray &b, const Options &o) { return dumpPmlr(b, PmlrFlavour::Renschler, o); }},
    {"topnav", "TopNavigator / XC-Trainer transfer as the window's log holds it; lines as mlr "
               "(barometric altitude, or the GPS one when there is none)",
     dumpTopNav},
    {"vollogger", "VolLogger data flash as its \"$PVLG,HEX\" answer: 257-byte pages; the hex pages of the "
                  "read-out window's dump file",
     dumpVolLoggerHex},
    {"vollogger-tracks", "VolLogger track download as its \"$PVLG,IGC\" answer: the track list "
                         "(\"Track n date start - end UTC count Punkte\"), then every B record",
     dumpVolLoggerTracks},
    {"syride", "Syride Sys'Nav stored flight (\"Syride_datafile.srd\", a kind-4 device); "
               "lines \"YYYY-MM-DDTHH:MM:SSZ lat lon alt\" (UTC, degrees, GPS altitude in m)",
     dumpSyride},
    {"digifly", "Digifly memory image as received after \"z\" or \"y\"; lines as syride "
                "(points with a position, pressure altitude in m)",
     dumpDigifly},
    {"flytec-fcm", "Flytec 40xx memory file (.FCM: 512-byte header and the memory); per usable flight "
                   "lines \"YYYY-MM-DDTHH:MM:SS altitude [airspeed]\" (the instrument's clock, m, km/h)",
     dumpFcm},
    {"iqone", "IQ one+ / Flytec 6010 capture: the 1281-byte header answer followed by the 64257-byte dump; "
              "lines as flytec-fcm",
     dumpIqOne},
    {"iqmemo", "IQ / AV memo-mode dump as the instrument sends it; lines as flytec-fcm", dumpMemo},
};

// Printed to stdout, followed by exit 0, when devicedump runs without arguments.
void listKinds()
{
    out(QStringLiteral("usage: devicedump KIND FILE [--today YYYY-MM-DD]"));
    out(QStringLiteral("  --today  the date the GPS week roll-over is judged from, and a fix more than a day after"));
    out(QStringLiteral("           it is left out (default: today, UTC)"));
    out(QStringLiteral("kinds:"));
    for (const Kind &k : Kinds)
        out(QStringLiteral("  %1  %2").arg(QLatin1String(k.Name), QLatin1String(k.Description)));
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    // Arguments are decoded with the local 8-bit encoding before any comparison or file opening.
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.isEmpty()) {
        listKinds();
        return 0;
    }

    Options options;
    QStringList positional;
    // Options may stand anywhere among the positional arguments. --today takes the following
    // argument as its value and skips over it.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--today")) {
            // A missing value gives a null QDate, which fails the same validity check as a
            // malformed date. Both exit 2.
            const QDate d = i + 1 < args.size() ? QDate::fromString(args[i + 1], Qt::ISODate) : QDate();
            if (!d.isValid()) {
                err(QStringLiteral("--today needs a date YYYY-MM-DD"));
                return 2;
            }
            options.Today = rtl::EncodeDate(d.year(), d.month(), d.day());
            ++i;
        } else if (args[i].startsWith(QLatin1String("--"))) {
            err(QStringLiteral("unknown option %1").arg(args[i]));
            return 2;
        } else {
            positional << args[i];
        }
    }
    // Exactly two positional arguments are accepted: KIND, then FILE.
    if (positional.size() != 2) {
        err(QStringLiteral("needs KIND and FILE (devicedump without arguments lists the kinds)"));
        return 2;
    }

    const Kind *kind = nullptr;
    // Names are compared exactly, case included.
    for (const Kind &k : Kinds)
        if (positional[0] == QLatin1String(k.Name))
            kind = &k;
    if (!kind) {
        err(QStringLiteral("unknown kind %1 (devicedump without arguments lists the kinds)").arg(positional[0]));
        return 2;
    }

    QFile file(positional[1]);
    // An unreadable file exits 1, not 2, because the arguments themselves were well formed.
    if (!file.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("cannot read %1: %2").arg(positional[1], file.errorString()));
        return 1;
    }
    // The whole file is read into memory, and the kind's exit code becomes the program's.
    return kind->Dump(file.readAll(), options);
}
