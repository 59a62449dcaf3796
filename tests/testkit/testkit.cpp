/*
 * Test helpers built around files. testDataDir finds the optional shared data folder, and
 * testDataFile resolves names under it; both return empty when absent. readFile loads bytes under
 * a test expectation, TempDir owns one folder per object, and utf16WithBom encodes text by hand.
 */
#include "testkit.h"

#include "platform/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

namespace testkit {

QString testDataDir()
{
    QString d = qEnvironmentVariable("VTX_TESTDATA");
    if (d.isEmpty())
        d = QStringLiteral(VTX_SOURCE_ROOT "/../shared/testdata");
    // The canonical path resolves any '..' in the default location. A missing folder gives an
    // empty string, which callers turn into a skipped test.
    return QFileInfo(d).isDir() ? QDir(d).canonicalPath() : QString();
}

QString testDataFile(const QString &relative)
{
    const QString d = testDataDir();
    if (d.isEmpty())
        return {};
    const QString p = d + QLatin1Char('/') + relative;
    return QFileInfo::exists(p) ? p : QString();
}

QByteArray readFile(const QString &path)
{
    QByteArray bytes;
    // EXPECT rather than ASSERT: an unreadable file marks the test failed but returns empty bytes
    // and lets the test go on.
    EXPECT_TRUE(rtl::ReadFileBytes(path, bytes)) << qPrintable(path);
    return bytes;
}

TempDir::TempDir()
{
    m_path = QDir::tempPath() + QStringLiteral("/vtxtest-") + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(m_path);
}

TempDir::~TempDir()
{
    QDir(m_path).removeRecursively();
}

QString TempDir::write(const QString &name, const QByteArray &bytes) const
{
    const QString p = file(name);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    // If the file cannot be opened, nothing is written, yet the path is still returned.
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return p;
}

QByteArray utf16WithBom(const QString &text, bool littleEndian)
{
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        // Each UTF-16 unit splits into two bytes: 'A' (0x0041) becomes 41 00 little-endian and 00
        // 41 big-endian.
        const char low = static_cast<char>(c.unicode() & 0xFF), high = static_cast<char>(c.unicode() >> 8);
        out += littleEndian ? low : high;
        out += littleEndian ? high : low;
    }
    return out;
}

} // namespace testkit
