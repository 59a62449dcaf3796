#pragma once
// Shared pieces of the test programs.

#include <QString>
#include <gtest/gtest.h>

namespace testkit {

// The bound of a wait for something that a correct run always reaches (a
// frame drawn, a request received, a timer run), however busy the machine:
// only a broken program runs into it, and then fails with a message instead
// of hanging until the test runner's own time-out. No test waits for it to
// pass.
inline constexpr int WaitBoundMs = 120000;

// The real-world files made by others: ../shared/testdata from the project's
// root (or VTX_TESTDATA). Empty when the folder is absent.
QString testDataDir();
// Full path of a file in the test data, empty when it is not there.
QString testDataFile(const QString &relative);

// The bytes of a file; a file that cannot be read fails the test.
QByteArray readFile(const QString &path);

// The text as UTF-16 with its byte-order mark, as some programs write files.
QByteArray utf16WithBom(const QString &text, bool littleEndian);

// A fresh folder for one test, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    QString path() const { return m_path; }
    QString file(const QString &name) const { return m_path + QLatin1Char('/') + name; }
    // Writes bytes to a file in the folder and returns its path.
    QString write(const QString &name, const QByteArray &bytes) const;

private:
    QString m_path;
};

} // namespace testkit

// Skips the current test with a message when a test-data file is missing.
#define VTX_REQUIRE_TESTDATA(var, relative)                                               \
    const QString var = testkit::testDataFile(relative);                                  \
    if (var.isEmpty())                                                                    \
        GTEST_SKIP() << "test data " << qPrintable(QString(relative))                     \
                     << " not found (../shared/testdata is absent)";
