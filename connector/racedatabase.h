#pragma once
// One connection to the Race database for the length of one operation.
//
// A path ending ".mdb" or ".accdb" is an Access file and opens through ODBC
// with the connection template of RACEVTX_ODBC; anything else is an SQLite
// file, opened for reading and writing only when it exists, waiting up to
// five seconds while Race holds a lock. Every value reaches a statement as a
// bound parameter.

#include "connector/racevalues.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <optional>

namespace racevtx {

// What lives between calls: the database path given to Init and the key of
// the WGS84 datum.
struct ConnectorState {
    QString path;
    int wgs84Key = -1;
};
ConnectorState &connectorState();

inline constexpr char OdbcTemplateVariable[] = "RACEVTX_ODBC";
inline constexpr char DefaultOdbcTemplate[] = "Driver={Microsoft Access Driver (*.mdb, *.accdb)};Dbq=%1;";
inline constexpr int BusyTimeoutMs = 5000;

bool IsAccessFile(const QString &path);

// A column of a row, its name matched without regard to case as Race's own
// engine does; RaceError when the row has no such column.
QVariant ColumnValue(const QSqlRecord &record, const QString &name);
// The integer key in a column of the first row; -1 without a row or for NULL.
int KeyOfRow(const std::optional<QSqlRecord> &row, const QString &name);

class RaceDatabase {
public:
    explicit RaceDatabase(const QString &path);
    ~RaceDatabase();
    RaceDatabase(const RaceDatabase &) = delete;
    RaceDatabase &operator=(const RaceDatabase &) = delete;

    // Opens the database on first use; false when it cannot be opened.
    bool connectionTest();
    // The connection test ran and failed; openError() says why.
    bool connectionFailed() const { return m_tried && !m_open; }
    QString openError() const { return m_openError; }

    // Look-ups and lists open the database themselves and raise RaceError
    // when they cannot.
    std::optional<QSqlRecord> firstRow(const QString &sql, const QVariantList &values = {});
    QList<QSqlRecord> rows(const QString &sql, const QVariantList &values = {}, int limit = -1);
    // Runs a statement; raises RaceError when it is refused.
    void exec(const QString &sql, const QVariantList &values = {});

    // Statements between begin and commit stand or fall together; an
    // exception before commit rolls them back.
    class Transaction {
    public:
        explicit Transaction(RaceDatabase &db);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();

    private:
        RaceDatabase &m_db;
        bool m_done = false;
    };

private:
    QSqlDatabase &open();
    QSqlQuery run(const QString &sql, const QVariantList &values);
    void tryOpen();

    QString m_path;
    QString m_connectionName;
    QSqlDatabase m_db;
    bool m_tried = false;
    bool m_open = false;
    QString m_openError;
};

} // namespace racevtx
