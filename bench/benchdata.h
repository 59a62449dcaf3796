#pragma once
// The real-world files of the benchmarks, found as the tests find them:
// VTX_TESTDATA, else ../shared/testdata from the project's root.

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
