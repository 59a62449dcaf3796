/*
 * Holds the fixed pick lists for pilot and glider data and works out the summer offset of the
 * system time zone. buildLists fills a SelectionLists value once; selectionLists keeps it in a
 * function-local static and hands out a const reference, so every caller sees the same lists.
 * TimeZoneBias does not use the lists; it asks the system zone for its offsets on the current
 * year's solstice dates.
 */
#include "mainprogram/mainwindow/selectionlists.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>

namespace {

SelectionLists buildLists()
{
    SelectionLists l;
    l.GliderClassList = {
        QStringLiteral("???"), QStringLiteral("Hangglider flexible"), QStringLiteral("Hangglider rigid"),
        QStringLiteral("Paraglider performance"), QStringLiteral("Paraglider sport"),
        QStringLiteral("Paraglider Tandem"), QStringLiteral("Paraglider Fun Cup"),
        QStringLiteral("Hangglider Fun Cup"), QStringLiteral("Paraglider Standard"),
        QStringLiteral("Flight book only"),
    };
    l.CertificationList = {
        QStringLiteral("???"), QStringLiteral("LTF 1"), QStringLiteral("LTF 1/2"), QStringLiteral("LFT 2"),
        QStringLiteral("LFT 2/3"), QStringLiteral("LFT 3"), QStringLiteral("LTF A"), QStringLiteral("LTF B"),
        QStringLiteral("LTF C"), QStringLiteral("LTF D"), QStringLiteral("Proto"),
    };
    l.FaiClassList = {
        QStringLiteral("???"), QStringLiteral("Paraglider FAI-3"), QStringLiteral("Hangglider flexi FAI-1"),
        QStringLiteral("Hangglider rigid FAI-5"), QStringLiteral("Swift... FAI-2"),
    };
    l.PgCategoryList = {
        QStringLiteral("???"), QStringLiteral("PG_Sport"), QStringLiteral("PG_Performance"),
        QStringLiteral("PG_Tandem"), QStringLiteral("PG_Fun_cup"), QStringLiteral("PG_Standard"),
        QStringLiteral("Flight book"),
    };
    l.HgCategoryList = {
        QStringLiteral("???"), QStringLiteral("HG_Kingpost"), QStringLiteral("HG_Topless"),
        QStringLiteral("???"), QStringLiteral("???"), QStringLiteral("???"), QStringLiteral("Flight book"),
    };
    l.GliderBrandList = QStringList{QStringLiteral("???")} + QStringList{
        "Advance", "Airwave", "Icaro Paragliders", "Nova", "Skywalk", "Swing", "Gradient", "FreeX",
        "ProDesign", "MacPara", "UTurn", "Apco", "Windtech", "Ozone", "Aerodyne", "Aircross", "Paratech",
        "Dudek", "Firebird", "FlightDesign", "Niviuk", "Independence", "Axis", "Aeros", "Edel", "Nervunes",
        "Pegas", "Perche", "Trekking", "Paradelta", "WillsWing", "Moyes", "Airborne", "Bautek", "Seedwings",
        "Finsterwalder", "Team5", "Thalhofer", "Airea", "La Mouette", "Impuls", "Team Impact", "Guggenmos",
        "Flying Planet", "Enterprise Wings", "CaliptAir", "Tecma", "Icaro 2000", "Skyline", "Skyward",
        "Aeriane", "Little Cloud",
    };
    l.CountryList = QStringList{
        "AF Africa / Africa", "AR Argentina / Argentina", "AU Australia / Australia",
        "BE Belgium / Begium", "BG Bulgaria / Bulgaria", "BR Brazil / Brasil", "CA Canada / Canada",
        "CH Switzerland / Schweiz", "CZ Czech Republic / Czeska Rep.", "DE Germany / Deutschland",
        "DK Denmark / Danmark", "ES Spain / Espana", "FI Finland / Suomi", "FR France / France",
        "GR Greece / Ellas or Ellada", "HR Croatia / Hrvatska", "HU Hungary / Magyarorszag",
        "IS Iceland / Island", "IT Italy / Italia", "JP Japan / Japan", "KR Korea /Korea",
        "LT Lithuania / Lietuvos Respublikos", "LU Luxembourg / Luxembourg", "MK Macedonia / Makedonija",
        "MX Mexico / Mexico", "NL Netherlands / Nederland", "NO Norway / Norge", "PL Poland / Polska",
        "PT Portugal / Portugal", "RU Russian Federation / Russia", "SE Sweden / Sverige",
        "SI Slovenia / Slovenija", "TR Turkey / Turkiye", "UK United Kingdom / United Kingdom",
        "US USA / USA", "ZA South Africa / RSA",
    };
    return l;
}

} // namespace

const SelectionLists &selectionLists()
{
    // A function-local static is initialised once, on the first call, even when first calls
    // overlap; later calls only return the reference.
    static const SelectionLists lists = buildLists();
    return lists;
}

int TimeZoneBias()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // With no valid zone there is no offset to read, so the bias is 0.
    if (!zone.isValid())
        return 0;
    // The summer offset is the larger of the two solstices' offsets, which
    // also holds south of the equator.
    const int year = QDate::currentDate().year();
    // Both instants are noon UTC, far from any midnight changeover, so each falls clearly inside
    // its season's offset.
    const QDateTime january(QDate(year, 1, 1), QTime(12, 0), Qt::UTC);
    const QDateTime july(QDate(year, 7, 1), QTime(12, 0), Qt::UTC);
    // For UTC+1 with summer time, January gives 3600 s and July 7200 s; the larger, 7200, is taken
    // whichever hemisphere holds the summer.
    const int summerSeconds = std::max(zone.offsetFromUtc(january), zone.offsetFromUtc(july));
    // Seconds become minutes with the sign turned, so 7200 s east of UTC gives -120.
    return -summerSeconds / 60;
}
