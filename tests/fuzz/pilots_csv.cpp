// A Pilots.csv line split into its fields, with both separators.
#include "fuzzkit.h"

#include "mainprogram/competition/pilotcsv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(FuzzBytes(data, size));
    const QStringList countries{QStringLiteral("DE Deutschland"), QStringLiteral("CH Schweiz")};
    SplitPilotLine(line, QLatin1Char(';'), countries);
    SplitPilotLine(line, QLatin1Char(','), countries);
    return 0;
}
