/*
 * Reads the pilot list and turns one chosen line into settings. LoadPilotCsv reads all lines and
 * the text shown above the choice. SplitPilotLine cuts the chosen line with takeField into fields
 * in a fixed order and turns each field into one or more SettingWrite entries, since some values
 * belong in several sections. Splitting touches no store; StorePilotSplit then applies the writes
 * in order to a SettingsStore.
 */
#include "mainprogram/competition/pilotcsv.h"

#include "mainprogram/flight/settingsstore.h"
#include "mainprogram/flight/translation.h"
#include "platform/codepage.h"
#include "platform/rtl.h"

#include <QFile>

using Translate::T;

namespace {

const QString Global = QStringLiteral("Global");
const QString Igc = QStringLiteral("IGC");

// The text up to the next separator; the line keeps what follows it. Without
// a separator the field is the whole rest.
QString takeField(QString &rest, QChar separator)
{
    const qsizetype p = rest.indexOf(separator);
    QString field;
    if (p < 0) {
        field = rest;
        rest.clear();
    } else {
        field = rest.left(p);
        rest = rest.mid(p + 1);
    }
    return field;
}

// Example: field "de" gives the first entry beginning with "DE", or "DE" when there is none. An
// empty field matches every entry and gives the list's first entry.
QString countryOf(const QString &field, const QStringList &countryList)
{
    const QString code = rtl::UpperCase(field.left(2));
    for (const QString &entry : countryList)
        if (entry.startsWith(code))
            return entry;
    return code;
}

} // namespace

QChar PilotCsvSeparator(const QLocale &locale)
{
    return locale.decimalPoint() == QLatin1String(",") ? u';' : u',';
}

QString PilotCsvPath(const QString &programFolder)
{
    return programFolder + QStringLiteral("/Pilots.csv");
}

PilotCsvSplit SplitPilotLine(const QString &line, QChar separator, const QStringList &countryList)
{
    PilotCsvSplit r;
    QString rest = line;
    auto add = [&](const QString &section, const QString &key, const QString &value) {
        r.Writes.push_back({section, key, value});
    };
    // There is no quoting, so a separator inside a value splits it. The eleven writes up to the
    // glider type are made for every line, with empty values where fields are missing; site and
    // class add two writes each.
    const QString lastName = takeField(rest, separator);
    add(Global, QStringLiteral("PilotNN"), lastName);
    const QString firstName = takeField(rest, separator);
    add(Global, QStringLiteral("PilotVN"), firstName);
    // The IGC pilot name reverses the file's order: first name, a space, last name.
    add(Igc, QStringLiteral("PILOT"), firstName + u' ' + lastName);
    add(Igc, QStringLiteral("COMPID"), takeField(rest, separator));
    add(Global, QStringLiteral("PilotGDate"), takeField(rest, separator));
    // The country also reaches the settings dialog and the submission form.
    const QString country = countryOf(takeField(rest, separator), countryList);
    add(Global, QStringLiteral("Land"), country);
    add(QStringLiteral("OLCdirect"), QStringLiteral("Land"), country);
    add(Global, QStringLiteral("Kennzeichen"), takeField(rest, separator));
    // The glider type also reaches the settings dialog and the IGC header.
    const QString glider = takeField(rest, separator);
    add(Global, QStringLiteral("Flugzeugtyp"), glider);
    add(Global, QStringLiteral("GleiterTyp"), glider);
    add(Igc, QStringLiteral("GLIDERTYPE"), glider);
    // A line that ends with a separator right after the glider type leaves rest empty and writes
    // no site.
    if (!rest.isEmpty()) {
        const QString site = takeField(rest, separator);
        add(Global, QStringLiteral("Startplatz"), site);
        add(Igc, QStringLiteral("SITE"), site);
    }
    if (!rest.isEmpty()) {
        const QString gliderClass = takeField(rest, separator);
        add(Global, QStringLiteral("Klasse"), gliderClass);
        add(Igc, QStringLiteral("CLASS"), gliderClass);
    }
    // Anything after the class field, separators included.
    r.Rest = rest;
    return r;
}

void StorePilotSplit(const PilotCsvSplit &split, SettingsStore &store)
{
    for (const SettingWrite &w : split.Writes)
        store.WriteString(w.Section, w.Key, w.Value);
}

PilotCsvList LoadPilotCsv(const QString &programFolder)
{
    PilotCsvList list;
    const QString path = PilotCsvPath(programFolder);
    // A failed read is reported like a missing file, with the full path.
    list.Found = QFile::exists(path) && rtl::ReadTextFile(path, list.Lines);
    if (list.Found)
        list.Message = T(QStringLiteral("Bitte Pilot auswählen, dann OK klicken"));
    else
        list.Message = T(QStringLiteral("Fehler")) + QStringLiteral(": ") + T(QStringLiteral("Datei nicht gefunden"))
                       + QStringLiteral(": ") + path;
    return list;
}
