#pragma once
// The real-world files of the benchmarks, found as the tests find them:
// VTX_TESTDATA, else ../shared/testdata from the project's root.

#include "mainprogram/flight/trackreader.h"
#include "mainprogram/geodata/airspaces.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

// Full path of a file in the test data; empty when it is not there.
inline QString benchDataFile(const QString &relative)
{
    QString dir = qEnvironmentVariable("VTX_TESTDATA");
    if (dir.isEmpty())
        dir = QStringLiteral(VTX_SOURCE_ROOT "/../shared/testdata");
    const QString path = QDir(dir).filePath(relative);
    return QFileInfo::exists(path) ? QFileInfo(path).canonicalFilePath() : QString();
}

// The long flight (41 700 fixes) into `flight` and the German airspaces into
// `airspaces`; false when the data is missing or unreadable.
inline bool LoadLongFlightAndGermanAirspaces(AirspaceData &airspaces, LoadedFlight &flight)
{
    airspaces.AirspaceFileName = benchDataFile(QStringLiteral("openair/2026_03_Airspace_Germany_OA1.txt"));
    const QDir igc(benchDataFile(QStringLiteral("igc")));
    const QStringList flights = igc.entryList({QStringLiteral("2023-10-28-XNA-*.igc")});
    return !flights.isEmpty() && AirInit(airspaces).empty() && ReadTrackFile(igc.filePath(flights[0]), flight).FixCount > 0;
}
