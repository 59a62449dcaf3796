/*
 * Opens one named Qt SQL connection per RaceDatabase and runs statements on it with bound values,
 * turning every driver error into RaceError. The first call to connectionTest, open, run, rows,
 * firstRow or exec runs tryOpen, which picks ODBC for Access paths and a URI-based SQLite open
 * otherwise. tryOpen runs only once; a failure is kept in m_openError and raised again on every
 * later use. Each object takes a new connection name from a process-wide counter, so several can
 * exist at once, and its destructor removes that name. Transaction holds the database by reference
 * and rolls back when it is destroyed without commit, so it must not outlive its RaceDatabase.
 */
#include "connector/racedatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace racevtx {

namespace {

// Driver errors can come with empty text; callers always get a message they can put into RaceError
// or m_openError.
QString errorText(const QSqlError &error)
{
    const QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("Unknown database error") : text;
}

// A file: URI of the path; "?", "#" and "%" would otherwise end or escape it.
QString sqliteUri(const QString &path)
{
    // "%" is replaced first; replacing it after "?" would turn the "%3f" just written into
    // "%253f".
    QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    file.replace(u'%', QLatin1String("%25")).replace(u'?', QLatin1String("%3f")).replace(u'#', QLatin1String("%23"));
    // mode=rw opens an existing file for reading and writing, and SQLite does not create a missing
    // file in this mode.
    return QStringLiteral("file:") + file + QStringLiteral("?mode=rw");
}

QString nextConnectionName()
{
    // Atomic, so names stay unique even when objects are built on several threads: "RaceVtx-1",
    // "RaceVtx-2" and so on; two connections with one name would clash in Qt's registry.
    static std::atomic<int> counter{0};
    return QStringLiteral("RaceVtx-%1").arg(++counter);
}

} // namespace

ConnectorState &connectorState()
{
    // Created on first call and shared by every caller for the life of the process.
    static ConnectorState state;
    return state;
}

bool IsAccessFile(const QString &path)
{
    return path.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".accdb"), Qt::CaseInsensitive);
}

QVariant ColumnValue(const QSqlRecord &record, const QString &name)
{
    const int i = record.indexOf(name);
    if (i < 0)
        throw RaceError(QStringLiteral("The result has no column %1").arg(name));
    return record.value(i);
}

int KeyOfRow(const std::optional<QSqlRecord> &row, const QString &name)
{
    // A missing row and a value that KeyOf does not accept both give -1.
    int key = -1;
    if (!row || !KeyOf(ColumnValue(*row, name), key))
        return -1;
    return key;
}

RaceDatabase::RaceDatabase(const QString &path)
    : m_path(path), m_connectionName(nextConnectionName())
{
}

RaceDatabase::~RaceDatabase()
{
    // The handle is closed and dropped before removeDatabase, because Qt warns when a connection
    // is removed while a QSqlDatabase still refers to it.
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase();
    // addDatabase runs only inside tryOpen, so the name is registered only when it ran.
    if (m_tried)
        QSqlDatabase::removeDatabase(m_connectionName);
}

void RaceDatabase::tryOpen()
{
    // Set first, so a failed open is not retried; connectionTest keeps returning false and
    // m_openError keeps the reason.
    m_tried = true;
    if (m_path.isEmpty()) {
        m_openError = QStringLiteral("No database file given");
        return;
    }
    if (IsAccessFile(m_path)) {
        // The path goes into a connection string; these would change its meaning.
        if (m_path.contains(u';') || m_path.contains(u'{') || m_path.contains(u'}')) {
            m_openError = QStringLiteral("The database path must not hold ';', '{' or '}': %1").arg(m_path);
            return;
        }
        // The environment value replaces the template and must hold %1 for the path; the default
        // gives "...;Dbq=C:/race.mdb;" for that path.
        QString connection = qEnvironmentVariable(OdbcTemplateVariable);
        if (connection.isEmpty())
            connection = QLatin1String(DefaultOdbcTemplate);
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_connectionName);
        m_db.setDatabaseName(connection.arg(m_path));
    } else {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        m_db.setDatabaseName(sqliteUri(m_path));
        // QSQLITE_OPEN_URI makes the driver read the "file:" name as a URI so mode=rw applies; the
        // busy timeout waits up to 5000 ms for a lock held elsewhere.
        m_db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(BusyTimeoutMs));
    }
    // addDatabase gives an invalid handle when the driver plugin is not loaded.
    if (!m_db.isValid()) {
        m_openError = QStringLiteral("The database driver is not available: %1").arg(errorText(m_db.lastError()));
        return;
    }
    if (!m_db.open()) {
        m_openError = QStringLiteral("Cannot open the database %1: %2").arg(m_path, errorText(m_db.lastError()));
        return;
    }
    if (m_db.driverName() == QLatin1String("QSQLITE")) {
        // SQLite opens any file lazily; a file that is no database fails here.
        QSqlQuery probe(m_db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            m_openError = QStringLiteral("Cannot open the database %1: %2").arg(m_path, errorText(probe.lastError()));
            // The probe is released before close so no statement is left active on the connection.
            probe = QSqlQuery();
            m_db.close();
            return;
        }
    }
    // Reached only after every check has passed.
    m_open = true;
}

bool RaceDatabase::connectionTest()
{
    if (!m_tried)
        tryOpen();
    return m_open;
}

QSqlDatabase &RaceDatabase::open()
{
    // Every call after a failed open throws the same stored message.
    if (!connectionTest())
        throw RaceError(m_openError);
    return m_db;
}

QSqlQuery RaceDatabase::run(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(open());
    // Rows are read once in order, so the driver need not keep earlier rows.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw RaceError(errorText(query.lastError()));
    // Values bind to the "?" placeholders by position, in list order.
    for (const QVariant &v : values)
        query.addBindValue(v);
    if (!query.exec())
        throw RaceError(errorText(query.lastError()));
    return query;
}

std::optional<QSqlRecord> RaceDatabase::firstRow(const QString &sql, const QVariantList &values)
{
    const QList<QSqlRecord> all = rows(sql, values, 1);
    return all.isEmpty() ? std::nullopt : std::optional<QSqlRecord>(all.first());
}

QList<QSqlRecord> RaceDatabase::rows(const QString &sql, const QVariantList &values, int limit)
{
    QSqlQuery query = run(sql, values);
    QList<QSqlRecord> result;
    // A negative limit reads every row; firstRow passes 1. next() returns false on a fetch error
    // too, so the error check below tells that from the end of rows.
    while ((limit < 0 || result.size() < limit) && query.next())
        result.append(query.record());
    if (query.lastError().isValid())
        throw RaceError(errorText(query.lastError()));
    return result;
}

void RaceDatabase::exec(const QString &sql, const QVariantList &values)
{
    // The query and any rows it yields are dropped.
    run(sql, values);
}

RaceDatabase::Transaction::Transaction(RaceDatabase &db)
    : m_db(db)
{
    QSqlDatabase &sql = m_db.open();
    // A driver without transactions writes statement by statement.
    if (!sql.driver()->hasFeature(QSqlDriver::Transactions)) {
        m_done = true;
        return;
    }
    if (!sql.transaction())
        throw RaceError(QStringLiteral("Cannot begin a transaction: %1").arg(errorText(sql.lastError())));
}

RaceDatabase::Transaction::~Transaction()
{
    // Reached on an exception or early return before commit.
    if (!m_done)
        m_db.m_db.rollback();
}

void RaceDatabase::Transaction::commit()
{
    if (m_done)
        return;
    // Set before commit, so the destructor does not roll back a second time after the rollback
    // below, and a second commit does nothing.
    m_done = true;
    if (!m_db.m_db.commit()) {
        const QString text = errorText(m_db.m_db.lastError());
        m_db.m_db.rollback();
        throw RaceError(QStringLiteral("Cannot commit: %1").arg(text));
    }
}

} // namespace racevtx
