// devicedump KIND FILE [options]: a logger's memory dump decoded to text, one
// fix a line, for comparing our decoders with other readers.
//
//   devicedump                       lists the kinds
//   devicedump skytraq log.bin --today 2026-12-13
//   devicedump mlr readout.bin
//
// Messages go to stderr; the exit code is 0 when the file was decoded, 1 for
// an unreadable or unusable file, 2 for wrong arguments.

#include "mainprogram/devices/mtk/mtklog.h"
#include "mainprogram/devices/skytraq/skytraqlog.h"
#include "mainprogram/devices/skytraq/skytraqprotocol.h"
#include "mainprogram/devices/wintec/wintecmemory.h"
#include "mainprogram/varios/aircotec/topnavprotocol.h"
#include "mainprogram/varios/mlr/pmlrprotocol.h"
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

struct Options {
    rtl::TDateTime Today = rtl::NowUtc();
};

void out(const QString &line) { std::fprintf(stdout, "%s\n", qPrintable(line)); }
void err(const QString &line) { std::fprintf(stderr, "devicedump: %s\n", qPrintable(line)); }

int dumpSkytraq(const QByteArray &bytes, const Options &options)
{
    const qsizetype whole = bytes.size() / SkytraqSectorSize * SkytraqSectorSize;
    if (whole == 0) {
        err(QStringLiteral("the file holds no whole %1-byte sector").arg(SkytraqSectorSize));
        return 1;
    }
    if (whole != bytes.size())
        err(QStringLiteral("the last %1 bytes are not a whole sector and are left out").arg(bytes.size() - whole));
    const SkytraqDecodeResult r = SkytraqDecodeLog(bytes.left(whole), options.Today);
    for (const NavinFix &f : r.Fixes)
        out(SkytraqDumpLine(f));
    if (r.UnknownEntry)
        err(QStringLiteral("an unknown entry type ended the decoding after %1 fixes").arg(r.Fixes.size()));
    return 0;
}

int dumpMtk(const QByteArray &bytes, const Options &)
{
    const qsizetype whole = bytes.size() / MtkSectorSize * MtkSectorSize;
    if (whole == 0) {
        err(QStringLiteral("the file holds no whole %1-byte sector").arg(MtkSectorSize));
        return 1;
    }
    if (whole != bytes.size())
        err(QStringLiteral("the last %1 bytes are not a whole sector and are left out").arg(bytes.size() - whole));
    const MtkDecodeResult r = MtkDecodeLog(bytes.left(whole));
    for (const TMtkFix &f : r.Fixes)
        out(MtkDumpLine(f));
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
    const double lon = fix.Lon > 180 ? fix.Lon - 360 : fix.Lon;
    const int alt = topNav && fix.Alt == 0 ? fix.GpsAlt : fix.Alt;
    return rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd'T'hh:nn:ss'Z'"), fix.Time) + QLatin1Char(' ')
        + QString::number(fix.Lat, 'f', 6) + QLatin1Char(' ') + QString::number(lon, 'f', 6) + QLatin1Char(' ')
        + QString::number(alt);
}

int dumpPmlr(const QByteArray &bytes, PmlrFlavour flavour)
{
    const PmlrStreamResult r = DecodePmlrStream(bytes, flavour);
    if (r.Identification.Accepted)
        err(r.Identification.ARecord);
    for (const TDownloadedFix &f : r.Fixes)
        out(DownloadedDumpLine(f, false));
    if (r.Damaged > 0)
        err(QStringLiteral("%1 damaged records").arg(r.Damaged));
    if (!r.Complete) {
        QStringList missing;
        for (const int n : r.Missing)
            missing << QString::number(n);
        err(QStringLiteral("the read-out did not end complete; missing records: %1").arg(missing.join(QLatin1Char(' '))));
    }
    return 0;
}

int dumpWintec(const QByteArray &bytes, const Options &)
{
    const int records = int(qMin<qsizetype>(bytes.size() / WintecRecordSize, INT_MAX));
    if (records == 0) {
        err(QStringLiteral("the file holds no whole %1-byte record").arg(WintecRecordSize));
        return 1;
    }
    if (qsizetype(records) * WintecRecordSize != bytes.size())
        err(QStringLiteral("the last %1 bytes are not a whole record and are left out")
                .arg(bytes.size() - qsizetype(records) * WintecRecordSize));
    const WintecDecodeResult r = WintecDecode(bytes, records);
    for (const QString &report : r.Reports)
        err(QStringLiteral("impossible date: ") + report);
    for (const TWintecFix &f : r.Fixes)
        out(WintecDumpLine(f));
    return 0;
}

int dumpTopNav(const QByteArray &bytes, const Options &)
{
    const TopNavTransfer t = DecodeTopNavTransfer(bytes);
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
    err(TopNavModelText(t.Header));
    for (const TDownloadedFix &f : t.Fixes)
        out(DownloadedDumpLine(f, true));
    for (const TopNavReport &r : t.Reports)
        err(QStringLiteral("line %1: %2").arg(r.Line).arg(TopNavProblemText(r.Problem)));
    return 0;
}

struct Kind {
    const char *Name;
    const char *Description;
    std::function<int(const QByteArray &, const Options &)> Dump;
};

const Kind Kinds[] = {
    {"skytraq", "SkyTraq Venus log flash (NAVIN miniHomer, Venus 5/6): whole 4096-byte sectors; "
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
     [](const QByteArray &b, const Options &) { return dumpPmlr(b, PmlrFlavour::Mlr); }},
    {"renschler", "captured \"$PMLR\" read-out stream of a Renschler SOL or CoMo; lines as mlr "
                  "(the instrument's altitude; fixes of 20000 m and more left out)",
     [](const QByteArray &b, const Options &) { return dumpPmlr(b, PmlrFlavour::Renschler); }},
    {"topnav", "TopNavigator / XC-Trainer transfer as the window's log holds it; lines as mlr "
               "(barometric altitude, or the GPS one when there is none)",
     dumpTopNav},
};

void listKinds()
{
    out(QStringLiteral("usage: devicedump KIND FILE [--today YYYY-MM-DD]"));
    out(QStringLiteral("  --today  the date the GPS week roll-over is judged from (default: today, UTC)"));
    out(QStringLiteral("kinds:"));
    for (const Kind &k : Kinds)
        out(QStringLiteral("  %1  %2").arg(QLatin1String(k.Name), QLatin1String(k.Description)));
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.isEmpty()) {
        listKinds();
        return 0;
    }

    Options options;
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--today")) {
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
    if (positional.size() != 2) {
        err(QStringLiteral("needs KIND and FILE (devicedump without arguments lists the kinds)"));
        return 2;
    }

    const Kind *kind = nullptr;
    for (const Kind &k : Kinds)
        if (positional[0] == QLatin1String(k.Name))
            kind = &k;
    if (!kind) {
        err(QStringLiteral("unknown kind %1 (devicedump without arguments lists the kinds)").arg(positional[0]));
        return 2;
    }

    QFile file(positional[1]);
    if (!file.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("cannot read %1: %2").arg(positional[1], file.errorString()));
        return 1;
    }
    return kind->Dump(file.readAll(), options);
}
