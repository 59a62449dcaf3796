#pragma once
// The pilot list "Pilots.csv" in the program folder: one pilot per line,
// fields separated by the locale's list separator, no quoting. A chosen line
// becomes the current pilot's settings and IGC header values.

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <vector>

class SettingsStore;

struct SettingWrite {
    QString Section;
    QString Key;
    QString Value;
};

struct PilotCsvSplit {
    std::vector<SettingWrite> Writes;   // in field order
    QString Rest;                       // what no field took (normally empty)
};

// ";" where numbers are written with a decimal comma, else ",".
QChar PilotCsvSeparator(const QLocale &locale = QLocale());
QString PilotCsvPath(const QString &programFolder);

// Splits a line into last name, first name, competition ID, birth date,
// country, registration, glider type and the optional site and class. A
// field without a separator after it takes the rest of the line. The
// country is the first entry of `countryList` that begins with the field's
// first two letters in upper case, or those two letters.
PilotCsvSplit SplitPilotLine(const QString &line, QChar separator, const QStringList &countryList);

// The lines of the list for the choice, and the text above it: the request
// to choose, or the missing file's full path.
struct PilotCsvList {
    bool Found = false;
    QStringList Lines;
    QString Message;
};
PilotCsvList LoadPilotCsv(const QString &programFolder);

void StorePilotSplit(const PilotCsvSplit &split, SettingsStore &store);
