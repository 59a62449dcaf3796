/*
 * Locates the user's folders, maps paths written with "\" or in another letter case onto the file
 * system, and splits names into folder, file and extension. TempFolder creates and verifies a
 * private folder and caches it between calls. The case-insensitive lookups walk a path component
 * by component, matching each against a directory listing.
 */
#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

QString DocumentsFolder()
{
    const QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return d.isEmpty() ? QDir::homePath() : d;
}

namespace {

// A folder we made ourselves, with nobody else's hands on it.
bool privateFolderOk(const QString &path)
{
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    // lstat does not follow a link, so a symbolic link in place of the folder fails the directory
    // test. Any group or other permission bit fails as well.
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

QString makePrivateFolder(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    // An existing entry is accepted only after privateFolderOk confirms it is this user's
    // directory with no group or other bits.
    if (mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return privateFolderOk(path) ? path : QString();
}

} // namespace

QString TempFolder()
{
    static QString cached;
    const QString env = qEnvironmentVariable("VOLANTRIX_TEMP");
    // The override is created if needed but not checked for ownership or mode.
    if (!env.isEmpty()) {
        QDir().mkpath(env);
        return env;
    }
    // The cached folder is checked again on each call, so one removed or changed since is made
    // anew below.
    if (!cached.isEmpty() && privateFolderOk(cached))
        return cached;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && privateFolderOk(runtime)) {
        cached = makePrivateFolder(runtime + QStringLiteral("/volantrix"));
        if (!cached.isEmpty())
            return cached;
    }
    // Falls back from the runtime folder to one named by the user id in the system temp folder,
    // then to mkdtemp. If that fails too, the result is empty.
    cached = makePrivateFolder(QDir::tempPath() + QStringLiteral("/volantrix-") + QString::number(getuid()));
    if (cached.isEmpty()) {
        // Someone else holds that name: take a fresh unique folder instead.
        QByteArray tmpl = QFile::encodeName(QDir::tempPath() + QStringLiteral("/volantrix-XXXXXX"));
        if (mkdtemp(tmpl.data()))
            cached = QFile::decodeName(tmpl);
    }
    return cached;
}

QString ProgramFolder()
{
    // Without an application object the current folder stands in.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString CurrentDir()
{
    return QDir::currentPath();
}

QString NormalizePath(const QString &path)
{
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

namespace {

// The name of the entry of `folder` that matches `name` without case, or empty.
QString matchingEntry(const QString &folder, const QString &name)
{
    QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    // An exact match is taken without listing the folder. Otherwise the first case-insensitive
    // entry in listing order wins, hidden ones included.
    if (QFileInfo::exists(dir.filePath(name)))
        return name;
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

} // namespace

QString FindInFolderNoCase(const QString &folder, const QString &name)
{
    const QString e = matchingEntry(folder, name);
    return e.isEmpty() ? QString() : joinPath(NormalizePath(folder), e);
}

QString FindFileNoCase(const QString &path)
{
    const QString p = NormalizePath(path);
    if (p.isEmpty() || QFileInfo::exists(p))
        return p;
    // Example: "Data/Track.HDR" with "data/track.hdr" on disk gives "data/track.hdr". "." and ".."
    // pass through, and a component with no match returns the whole normalised path unchanged.
    QString cur = p.startsWith(u'/') ? QStringLiteral("/") : QString();
    for (const QString &part : p.split(u'/', Qt::SkipEmptyParts)) {
        const QString e = (part == QStringLiteral(".") || part == QStringLiteral("..")) ? part : matchingEntry(cur, part);
        if (e.isEmpty())
            return p;
        cur = joinPath(cur, e);
    }
    return cur;
}

namespace {

qsizetype lastSeparator(const QString &path)
{
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}

} // namespace

QString ExtractFilePath(const QString &path)
{
    return path.left(lastSeparator(path) + 1);
}

QString ExtractFileDir(const QString &path)
{
    const qsizetype i = lastSeparator(path);
    // A separator at position 0 keeps the root: "/a" gives "/", "a/b" gives "a", and a bare name
    // gives empty.
    return i < 0 ? QString() : path.left(i > 0 ? i : 1);
}

QString ExtractFileName(const QString &path)
{
    return path.mid(lastSeparator(path) + 1);
}

QString ExtractFileExt(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot before the last separator belongs to a folder: "dir.x/file" has no extension, and
    // ChangeFileExt then appends.
    if (dot < 0 || dot < lastSeparator(path))
        return {};
    return path.mid(dot);
}

QString ChangeFileExt(const QString &path, const QString &ext)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < lastSeparator(path))
        return path + ext;
    return path.left(dot) + ext;
}

QString IncludeTrailingPathDelimiter(const QString &path)
{
    if (path.endsWith(u'/') || path.endsWith(u'\\'))
        return path;
    return path + u'/';
}

bool FileExists(const QString &path)
{
    const QFileInfo fi(NormalizePath(path));
    return fi.exists() && !fi.isDir();
}

bool DirectoryExists(const QString &path)
{
    return QFileInfo(NormalizePath(path)).isDir();
}

qint64 FileSize(const QString &path)
{
    const QFileInfo fi(NormalizePath(path));
    if (!fi.exists())
        return -1;
    return fi.isDir() ? 0 : fi.size();
}

} // namespace rtl
