/*
 * Builds the contest submission text from the pilot settings, the loaded flight and the
 * optimiser's routes. ReadOlcPilotData gathers the settings into an OlcPilotData. CalcOLCdata
 * turns that, with the flight and the result, into one line of "&"-joined fields, escaping each
 * typed value through UrlEscape. OlcFileBytes or OlcDirectText then append the marker and the IGC
 * file's lines, read by igcLines, either as they are or with the form's reserved characters
 * escaped. CalcOLCdata comes first, since its text is what the other two extend.
 */
#include "mainprogram/flight/olcsubmission.h"

#include "mainprogram/flight/formatters.h"
#include "mainprogram/flight/loadedflight.h"
#include "mainprogram/flight/passwordstore.h"
#include "mainprogram/flight/settingskeys/global.h"
#include "mainprogram/flight/settingskeys/olcdirect.h"
#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/xcresult.h"

#include "platform/codepage.h"
#include "platform/datetime.h"
#include "platform/inouterror.h"
#include "platform/rtl.h"

#include <algorithm>

namespace {

// Days from 1 January 1601 to the day before 30 December 1899.
constexpr int64_t OlcDayOffset = 109205;
// A date value of 2.0 (1 January 1900) is the dialog's "no birth date".
constexpr double NoBirthDate = 2.0;

QByteArray hexEscape(unsigned char c)
{
    // Percent sign, then the high nibble and the low nibble as upper-case hex digits: 0x2B gives
    // "%2B".
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out("%");
    out += digits[c >> 4];
    out += digits[c & 15];
    return out;
}

QByteArray ascii(const QString &text)
{
    // Latin-1 conversion: characters beyond U+00FF do not keep their value.
    return text.toLatin1();
}

QByteArray number(int64_t n)
{
    return QByteArray::number(static_cast<qlonglong>(n));
}

QByteArray twoDigits(int n)
{
    // Pads to at least two digits: 7 gives "07" and 12 stays "12"; longer numbers are not cut.
    return QByteArray::number(n).rightJustified(2, '0');
}

QByteArray timeField(rtl::TDateTime t)
{
    int h = 0, m = 0, s = 0, ms = 0;
    // Milliseconds are dropped; only hours, minutes and seconds of the day are used.
    rtl::DecodeTime(t, h, m, s, ms);
    // "%3A" is the escaped colon, so 9:05:30 gives "09%3A05%3A30".
    return twoDigits(h) + "%3A" + twoDigits(m) + "%3A" + twoDigits(s);
}

QByteArray pointGroups(const QString &prefix, const XcRoute &route, const LoadedFlight &flight)
{
    QString out;
    // The five route positions in the order start, three turnpoints, finish get the suffixes 0 ..
    // 4, e.g. prefix "w" yields "w0" .. "w4".
    const int points[5] = {route.start, route.tp1, route.tp2, route.tp3, route.finish};
    for (int k = 0; k < 5; ++k) {
        // Each position is clamped into 0 .. TrackCapacity before it indexes the track arrays; a
        // route point of 0 reads entry 0.
        const int i = std::clamp(points[k], 0, TrackCapacity);
        const QString p = prefix + QString::number(k);
        // Each point gives a latitude field ('b') and a longitude field ('l') under the same name.
        out += FormatOlcCoordinate(p, u'b', flight.TrackLat[static_cast<size_t>(i)]);
        out += FormatOlcCoordinate(p, u'l', flight.TrackLon[static_cast<size_t>(i)]);
    }
    return ascii(out);
}

// The short file name of the form: the lower-case path up to ".igc", its
// last eight characters.
QString shortIgcName(const QString &fileName)
{
    // Lower-casing first lets ".IGC" match too. The first ".igc" cuts the name, and without one
    // the whole name is kept: "d:\logs\ab123456.igc" gives "ab123456".
    QString name = fileName.toLower();
    const qsizetype at = name.indexOf(QLatin1String(".igc"));
    if (at >= 0)
        name.truncate(at);
    return name.right(8);
}

int derivedCategory(const OlcPilotData &p)
{
    if (p.GliderCategory == 1) {
        // Glider category 1 maps class indices 4, 3, 5 and 6 to categories 1 .. 4; any other index
        // gives 0.
        switch (p.ClassIndex) {
        case 4: return 1;
        case 3: return 2;
        case 5: return 3;
        case 6: return 4;
        default: return 0;
        }
    }
    if (p.GliderCategory == 2) {
        // Glider category 2: the last of list entries 0 .. 2 that equals HgWithTower gives the
        // category; no match, or a shorter list, leaves 0.
        int cat = 0;
        for (int k = 0; k <= 2 && k < p.HgCategoryList.size(); ++k)
            if (p.HgWithTower == p.HgCategoryList[k])
                cat = k;
        return cat;
    }
    // Any other glider category sends no derived category.
    return 0;
}

int indexOfNoCase(const QStringList &list, const QString &text)
{
    // Position of the first case-insensitive match, or -1 when there is none. CalcOLCdata sends it
    // only when it is above 0, so entry 0 never goes out.
    for (int k = 0; k < list.size(); ++k)
        if (list[k].compare(text, Qt::CaseInsensitive) == 0)
            return k;
    return -1;
}

// The file's lines as bytes, without their line ends.
QList<QByteArray> igcLines(const QString &igcFileName)
{
    QByteArray bytes;
    QString reason;
    // A read failure becomes an EInOutError carrying the file name and the reason, and it
    // propagates out of OlcFileBytes and OlcDirectText.
    if (!rtl::ReadFileBytes(igcFileName, bytes, reason))
        throw rtl::EInOutError(rtl::CannotOpenText(igcFileName, reason));
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    while (start < n) {
        qsizetype end = start;
        // A line ends at CR or LF; all other bytes are kept as they are.
        while (end < n && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        lines.append(bytes.mid(start, end - start));
        // CR LF counts as one line end, and a lone CR or LF ends a line too, so "a\r\n\nb" gives
        // "a", "" and "b".
        if (end < n && bytes[end] == '\r' && end + 1 < n && bytes[end + 1] == '\n')
            ++end;
        // A line end at the very end of the data adds no empty last line, because the loop stops
        // at the end.
        start = end + 1;
    }
    return lines;
}

// Field name of the IGC content; both outputs put it in front of the file's lines.
const QByteArray IgcMarker("&IGCigcIGC=");
const QByteArray CrLf("\r\n");

} // namespace

QByteArray UrlEscape(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // A blank becomes "%20" rather than "+", and "&", "=", "+", "%", "_" and every byte from
        // 128 on are hex-escaped, so "a&b c" gives "a%26b%20c".
        if (c == ' ')
            out += "%20";
        else if (c == '_' || c == '&' || c == '=' || c == '+' || c == '%' || c >= 128)
            out += hexEscape(c);
        else
            out += ch;
    }
    return out;
}

QByteArray UrlEscape(const QString &text)
{
    // The text is converted by rtl::Encode first, then escaped byte by byte.
    return UrlEscape(rtl::Encode(text));
}

OlcPilotData ReadOlcPilotData(SettingsStore &store, bool direct, const QString &passwordDefault)
{
    using namespace SettingsKeys;
    OlcPilotData p;
    p.FirstName = store.ReadString(Global::Section, Global::PilotVN, {});
    p.LastName = store.ReadString(Global::Section, Global::PilotNN, {});
    // The default is NoBirthDate as a date text, which CalcOLCdata recognises and leaves out.
    p.BirthDate = store.ReadString(Global::Section, Global::PilotGDate, rtl::DateToStr(NoBirthDate));
    p.GliderType = store.ReadString(Global::Section, Global::GleiterTyp, {});
    p.GliderBrand = store.ReadString(Global::Section, Global::GleiterBrand, QStringLiteral("???"));
    p.Site = store.ReadString(Global::Section, Global::Startplatz, {});
    p.StartType = store.ReadInteger(Global::Section, Global::StartArt, 0);
    p.Country = store.ReadString(OLCdirect::Section, OLCdirect::Land, {});
    // The country of the direct section wins; the global one is read only when the direct one is
    // empty.
    if (p.Country.isEmpty())
        p.Country = store.ReadString(Global::Section, Global::Land, {});
    p.Registration = store.ReadString(Global::Section, Global::Kennzeichen, {});
    p.DhvPgType = store.ReadBool(OLCdirect::Section, OLCdirect::DHV_PG_Typ, false);
    p.Certification = store.ReadInteger(Global::Section, Global::GliderCertification, 0);
    p.GliderCategory = store.ReadInteger(Global::Section, Global::GliderKategorie, 0);
    p.ClassIndex = store.ReadInteger(Global::Section, Global::KlasseIndex, 0);
    p.HgWithTower = store.ReadString(Global::Section, Global::HGmitTurm, {});
    p.Comment = store.ReadString(Global::Section, Global::Pilotenkommentar, {});
    p.MinDistance = store.ReadInteger(Global::Section, Global::Mindeststrecke, 0);
    p.ServerGroup = store.ReadInteger(OLCdirect::Section, OLCdirect::SelectetGroup, 0);
    // The account is read only for the direct submission; otherwise UserName keeps its default and
    // Password stays empty.
    if (direct) {
        // The user-name key is UsernamePrefix followed by the group number, so group 2 reads the
        // prefix with "2" appended.
        const QString n = QString::number(p.ServerGroup);
        p.UserName = store.ReadString(OLCdirect::Section, QLatin1String(OLCdirect::UsernamePrefix) + n,
                                      QStringLiteral("username"));
        p.Password = ReadServerPassword(store, p.ServerGroup, passwordDefault);
    }
    return p;
}

QString CertificationMissingText()
{
    return QStringLiteral("Glider Zulassungsklasse fehlt.\nDer Flug wird nicht auf den Server geladen.\n"
                          "Bitte bei Einstellungen korrigieren.");
}

OlcFields CalcOLCdata(const OlcPilotData &p, LoadedFlight &flight, const XcResult &result, bool direct)
{
    OlcFields out;
    QByteArray &s = out.Text;
    // The first field's name carries the "OLC" prefix; every later field begins with "&".
    s += "OLCvnolc=" + UrlEscape(p.FirstName);
    s += "&na=" + UrlEscape(p.LastName);

    rtl::TDateTime birth = 0;
    // The birth date is sent only when it parses and differs from NoBirthDate, as dd.mm.yy with
    // escaped dots: 24.03.1975 gives "24%2E03%2E75".
    if (rtl::TryStrToDate(p.BirthDate.trimmed(), birth) && birth != NoBirthDate) {
        int y = 0, m = 0, d = 0;
        rtl::DecodeDate(birth, y, m, d);
        s += "&geb=" + twoDigits(d) + "%2E" + twoDigits(m) + "%2E" + twoDigits(y % 100);
    }
    if (direct) {
        s += "&user=" + UrlEscape(p.UserName);
        s += "&pass=" + UrlEscape(p.Password);
    }
    const QByteArray glider = UrlEscape(p.GliderType);
    if (!glider.isEmpty())
        s += "&glider=" + glider;
    // A brand that is not in the list (-1), or that matches entry 0, sends no brand id.
    const int brand = indexOfNoCase(p.GliderBrandList, p.GliderBrand);
    if (brand > 0)
        s += "&gliderBrandID=" + number(brand);
    const QByteArray site = UrlEscape(p.Site);
    if (!site.isEmpty())
        s += "&sta=" + site;
    // Start types 1 .. 3 go out as the bit values 1, 2 and 4; other values send nothing.
    if (p.StartType >= 1 && p.StartType <= 3)
        s += "&startType=" + number(int64_t{1} << (p.StartType - 1));
    // Only the first two characters of the country entry go out as the region.
    if (!p.Country.isEmpty())
        s += "&region=" + UrlEscape(p.Country.left(2));
    const QByteArray gid = UrlEscape(p.Registration);
    if (!gid.isEmpty())
        s += "&gid=" + gid;
    if (p.DhvPgType) {
        // Certification 10 is sent as 11; a value of 0 or below stops the whole text.
        int c = p.Certification == 10 ? 11 : p.Certification;
        if (c <= 0) {
            // The text built so far is cleared, so the caller gets only the flag and no partial
            // fields.
            out.Text.clear();
            out.CertificationMissing = true;
            return out;
        }
        // Capped at 62 so that the shift stays inside int64_t; c = 3 gives 4.
        c = std::min(c, 62);
        s += "&gliderCertCategory=" + number(int64_t{1} << (c - 1));
    }
    if (p.GliderCategory > 0)
        s += "&gliderCat=" + number(p.GliderCategory);
    if (p.ClassIndex > 0)
        s += "&klasse=" + number(p.ClassIndex);
    if (const int cat = derivedCategory(p); cat != 0)
        s += "&Category=" + number(cat);
    // Comments of three characters or fewer are left out. "&" and '"' are removed, and then the
    // UTF-8 bytes are escaped, not the code-page bytes.
    if (p.Comment.size() > 3) {
        QString comment = p.Comment;
        comment.remove(u'&');
        comment.remove(u'"');
        s += "&comments=" + UrlEscape(comment.toUtf8());
    }
    if (!flight.IgcFileName.isEmpty())
        s += "&igcfn=" + UrlEscape(shortIgcName(flight.IgcFileName));
    s += "&ind=100&flugzeug=1";
    // Flight date: the day number of fix 1 plus OlcDayOffset; Trunc drops the time of day.
    s += "&ft=" + number(rtl::Trunc(flight.TrackTime[1]) + OlcDayOffset);

    // FAI is checked last, so it wins when both flags are set; with neither flag the free route
    // stays.
    XcRoute best = result.FreeRoute();
    if (result.BestIsTriangle)
        best = result.TriangleRoute();
    if (result.BestIsFai)
        best = result.FaiRoute();
    const auto at = [&flight](int i) { return static_cast<size_t>(std::clamp(i, 0, TrackCapacity)); };
    rtl::TDateTime start = flight.TrackTime[at(best.start)];
    // With an automatic start point above 1, AutoStartPoint is moved forward to the first used
    // fix, stopping at the last track point at the latest. The start time is taken from that fix
    // instead of the route's start.
    if (flight.AutoStartPoint > 1) {
        const int last = std::max(flight.TrackPointCount, 1);
        while (flight.AutoStartPoint < last && !flight.TrackUsed[at(flight.AutoStartPoint)])
            ++flight.AutoStartPoint;
        start = flight.TrackTime[at(flight.AutoStartPoint)];
    }
    s += "&s0=" + timeField(start);
    if (p.MinDistance > 0)
        s += "&mindist=" + number(p.MinDistance);
    // The chosen route goes under "fai" or "w" with its finish time as s4, and then all three
    // kinds go under their own prefixes, whichever was chosen.
    s += pointGroups(result.BestIsFai ? QStringLiteral("fai") : QStringLiteral("w"), best, flight);
    s += "&s4=" + timeField(flight.TrackTime[at(best.finish)]);
    s += pointGroups(QStringLiteral("xo"), result.FreeRoute(), flight);
    s += pointGroups(QStringLiteral("xt"), result.TriangleRoute(), flight);
    s += pointGroups(QStringLiteral("xf"), result.FaiRoute(), flight);
    const QByteArray software = UrlEscape(p.ApplicationTitle);
    if (!software.isEmpty())
        s += "&software=" + software;
    return out;
}

QByteArray OlcFileBytes(const QByteArray &fields, const QString &igcFileName)
{
    QByteArray out = fields;
    // Without an IGC file the fields end in one CR LF and no marker.
    if (igcFileName.isEmpty())
        return out + CrLf;
    // The whole file is read before anything is appended, so a read error throws before any IGC
    // line is added.
    const QList<QByteArray> lines = igcLines(igcFileName);
    out += IgcMarker;
    // Every line, the last one included, ends in CR LF, whatever line ends the file had.
    for (const QByteArray &line : lines)
        out += line + CrLf;
    return out;
}

QByteArray OlcDirectText(const QByteArray &fields, const QString &igcFileName)
{
    QByteArray out = fields + IgcMarker;
    for (QByteArray line : igcLines(igcFileName)) {
        // "%" is replaced first, so the "%" of "%2B" and "%26" is not escaped again; "=" and
        // blanks stay as they are.
        line.replace("%", "%25");
        line.replace("+", "%2B");
        line.replace("&", "%26");
        out += line + CrLf;
    }
    return out;
}
