#include "mainprogram/geodata/airspacelimit.h"

#include "platform/rtl.h"

#include <QRegularExpression>

namespace {

QString withoutBlanks(QString s)
{
    s.remove(u' ');
    return s;
}

// The number written before a reference word ("4500 FT" before "MSL"):
// blanks removed, cut before the unit letter F.
int32_t feetBefore(const QString &upper, qsizetype refPos, bool dropTrailingA)
{
    QString part = upper.left(refPos).trimmed();
    if (dropTrailingA && part.size() > 1 && part.endsWith(u'A'))
        part = part.left(part.size() - 1).trimmed();
    part = withoutBlanks(part);
    const qsizetype f = part.indexOf(u'F');
    if (f >= 0)
        part = part.left(f);
    return rtl::StrToInt(part);
}

} // namespace

int32_t AirspaceLimitFeet(const QString &text)
{
    // Only a to z: the limit texts are compared the way the files write them.
    const QString upper = rtl::UpperCase(text);
    const QString trimmed = upper.trimmed();
    if (trimmed == QLatin1String("GND") || trimmed == QLatin1String("MSL") || trimmed == QLatin1String("AGL"))
        return 0;
    if (trimmed.startsWith(QLatin1String("UNL")))
        return AirspaceUnlimitedFeet;

    int32_t result = 0;
    bool ruleFound = false;

    const qsizetype msl = upper.indexOf(QLatin1String("MSL"));
    if (msl >= 0) {
        result = feetBefore(upper, msl, true);
        ruleFound = true;
    }
    const qsizetype agl = upper.indexOf(QLatin1String("AGL"));
    if (agl >= 0) {
        result = feetBefore(upper, agl, false);
        ruleFound = true;
    }
    // "1000FT GND" is a height above the ground written with GND for AGL; a
    // plain "GND" (with blanks) stays the ground.
    const qsizetype gnd = upper.indexOf(QLatin1String("GND"));
    if (agl < 0 && gnd >= 0 && !upper.left(gnd).trimmed().isEmpty()) {
        result = feetBefore(upper, gnd, false);
        ruleFound = true;
    }
    const qsizetype fl = upper.indexOf(QLatin1String("FL"));
    if (fl >= 0) {
        result = rtl::StrToInt(withoutBlanks(upper.mid(fl + 2).trimmed())) * 100;
        ruleFound = true;
    }

    // A bare height ("8400 ft", "0") is above sea level in OpenAir files.
    if (!ruleFound) {
        static const QRegularExpression bare(QStringLiteral("^([+-]?\\d+)\\s*(FT|F)?$"));
        const QRegularExpressionMatch m = bare.match(trimmed);
        if (m.hasMatch())
            result = rtl::StrToInt(m.captured(1));
    }
    return result;
}
