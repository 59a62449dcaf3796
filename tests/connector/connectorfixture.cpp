/*
 * Loads the connector library with dlopen once for the whole test program, resolves each export
 * the tests use into a RaceVtxApi of function pointers, and keeps any load or lookup failure as
 * text that ConnectorTest::SetUp checks before every test. Test databases are built by running the
 * schema script and then a test's extra SQL in one transaction. They are read back through a
 * separate, uniquely named Qt SQLite connection that is removed after each use. items copies a
 * returned list into strings before freeing it. freshRaceVtx loads a second instance from a copied
 * file, so its state is apart from the shared one.
 */
#include "connectorfixture.h"

#include "platform/datetime.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <dlfcn.h>

namespace connectortest {

namespace {

template <typename F>
void resolve(void *handle, F &slot, const char *name, QStringList &missing)
{
    // A symbol dlsym cannot find leaves the slot null and adds its name, so every missing export
    // is reported at once.
    slot = reinterpret_cast<F>(dlsym(handle, name));
    if (!slot)
        missing.append(QLatin1String(name));
}

// Stays loaded for the whole test program, as in the main program.
RaceVtxApi load(const QString &file, QString &error)
{
    RaceVtxApi api;
    // RTLD_NOW resolves all of the library's symbols at load, so an unresolved one fails here
    // instead of at its first call. RTLD_LOCAL keeps them from resolving later loaded libraries.
    void *handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = QString::fromLocal8Bit(dlerror());
        // On failure the returned api has every pointer null, and error holds dlerror's text.
        return api;
    }
    QStringList missing;
// The member name serves both as the field and as the symbol string, so each field must be named
// exactly like its export.
#define VTX_RESOLVE(name) resolve(handle, api.name, #name, missing)
    VTX_RESOLVE(RaceVtxVersion);
    VTX_RESOLVE(RaceVtxLastError);
    VTX_RESOLVE(RaceVtxListCount);
    VTX_RESOLVE(RaceVtxListItem);
    VTX_RESOLVE(RaceVtxListFree);
    VTX_RESOLVE(Init);
    VTX_RESOLVE(GetPilots);
    VTX_RESOLVE(GetPilPk);
    VTX_RESOLVE(GetPilotsTask);
    VTX_RESOLVE(GetPilPkTask);
    VTX_RESOLVE(GetTasks);
    VTX_RESOLVE(GetTasPK);
    VTX_RESOLVE(MakeTask);
    VTX_RESOLVE(EditTask);
    VTX_RESOLVE(AddFormulaTask);
    VTX_RESOLVE(DeleteTaskTP);
    VTX_RESOLVE(AddTaskTP);
    VTX_RESOLVE(AddTurnpoint);
    VTX_RESOLVE(AddStatus);
    VTX_RESOLVE(AddResult);
    VTX_RESOLVE(AddResultABS);
    VTX_RESOLVE(SetPenalty);
    VTX_RESOLVE(SetAllABS);
#undef VTX_RESOLVE
    // The error text stays empty only when every lookup succeeded.
    if (!missing.isEmpty())
        error = QStringLiteral("missing exports: ") + missing.join(u' ');
    return api;
}

struct Loaded {
    RaceVtxApi api;
    QString error;
};

Loaded &loaded()
{
    // A function-local static is initialised once, on first use; the handle is never closed.
    static Loaded l = [] {
        Loaded r;
        r.api = load(QStringLiteral(RACEVTX_LIBRARY), r.error);
        return r;
    }();
    return l;
}

// Statements of a script, split at ";" that ends a line; "--" lines dropped.
QStringList statements(const QString &script)
{
    QStringList lines;
    // Only whole lines starting with "--" are dropped; a comment after code on the same line
    // stays.
    for (const QString &line : script.split(u'\n'))
        if (!line.trimmed().startsWith(QLatin1String("--")))
            lines.append(line);
    QStringList result;
    // A ";" splits only before a line end or at the end of the text. In the result tests' trigger,
    // "RAISE(...); END;" keeps its inner "; " and the whole trigger is one statement.
    for (const QString &s : lines.join(u'\n').split(QRegularExpression(QStringLiteral(";\\s*\\n|;\\s*$"))))
        if (!s.trimmed().isEmpty())
            result.append(s.trimmed());
    return result;
}

// Runs `work` on a connection of the test's own, removed afterwards.
template <typename Work>
void withConnection(const QString &path, Work &&work)
{
    // A unique name keeps this connection apart from any other in Qt's global connection registry.
    const QString name = QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // If the database does not open, the assertion ends this helper and work is not run.
        ASSERT_TRUE(db.open()) << qPrintable(db.lastError().text());
        work(db);
        db.close();
    }
    // removeDatabase needs every QSqlDatabase copy gone, hence the inner block that ends db's
    // scope first.
    QSqlDatabase::removeDatabase(name);
}

} // namespace

QStringList RaceVtxApi::items(RaceVtxList *list) const
{
    QStringList result;
    // Each item is copied into a QString before RaceVtxListFree, since the pointers belong to the
    // list. Index n must return null, as the end of the list.
    EXPECT_NE(list, nullptr);
    const int n = RaceVtxListCount(list);
    for (int i = 0; i < n; ++i)
        result.append(QString::fromUtf8(RaceVtxListItem(list, i)));
    EXPECT_EQ(RaceVtxListItem(list, n), nullptr);
    RaceVtxListFree(list);
    return result;
}

const RaceVtxApi &raceVtx()
{
    return loaded().api;
}

QString raceVtxLoadError()
{
    return loaded().error;
}

const RaceVtxApi &freshRaceVtx()
{
    // The copy gets its own file name, so it is loaded as a second library next to the shared one.
    static const testkit::TempDir copyDir;
    // Built once, so every caller shares this instance; its state stays as before the first Init
    // only until some call changes it.
    static const RaceVtxApi api = [] {
        const QString copy = copyDir.file(QStringLiteral("libRaceVtxFresh.so"));
        QFile::copy(QStringLiteral(RACEVTX_LIBRARY), copy);
        QString error;
        RaceVtxApi r = load(copy, error);
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
        return r;
    }();
    return api;
}

void buildRaceDatabase(const QString &path, const QString &extraSql)
{
    const QString script = QString::fromUtf8(testkit::readFile(QStringLiteral(RACEVTX_SCHEMA)));
    withConnection(path, [&](QSqlDatabase &db) {
        // Schema and extra statements are committed together in one transaction.
        db.transaction();
        // The extras run after the schema, so they can delete, drop or re-create its tables and
        // rows.
        for (const QString &s : statements(script) + statements(extraSql)) {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(s)) << qPrintable(s) << ": " << qPrintable(q.lastError().text());
        }
        db.commit();
    });
}

QList<QVariantList> query(const QString &path, const QString &sql)
{
    QList<QVariantList> rows;
    withConnection(path, [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(sql)) << qPrintable(sql) << ": " << qPrintable(q.lastError().text());
        while (q.next()) {
            QVariantList row;
            // Values keep the types the SQLite driver reports, which the expectations compare as
            // they are.
            for (int i = 0; i < q.record().count(); ++i)
                row.append(q.value(i));
            rows.append(row);
        }
    });
    return rows;
}

QVariant value(const QString &path, const QString &sql)
{
    const QList<QVariantList> rows = query(path, sql);
    // No row or no column gives an invalid QVariant, whose toInt() is 0.
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

double dateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    // Days since 30 Dec 1899 plus the fraction of a day, so dateTime(1899, 12, 30, 12) is 0.5.
    return rtl::EncodeDate(year, month, day) + rtl::EncodeTime(hour, min, sec, msec);
}

void ConnectorTest::SetUp()
{
    // Stops each test when the library did not load or lacks an export, and prints the reason.
    ASSERT_TRUE(raceVtxLoadError().isEmpty()) << qPrintable(raceVtxLoadError());
}

QString ConnectorTest::fixture(const QString &name, const QString &extraSql)
{
    // dir is the test's own temporary directory; distinct names let one test build several
    // databases.
    const QString path = dir.file(name);
    buildRaceDatabase(path, extraSql);
    return path;
}

} // namespace connectortest
