// Init and the pilot and task lists.

#include "connector/raceoperations.h"

namespace racevtx {

namespace {

QString pilotItem(const QSqlRecord &r)
{
    // Builds "17 Meier, Anna" from start number, last name and first name.
    return TextOf(ColumnValue(r, QStringLiteral("pilNumber"))) + u' '
        + TextOf(ColumnValue(r, QStringLiteral("pilLastName"))) + QStringLiteral(", ")
        + TextOf(ColumnValue(r, QStringLiteral("pilFirstName")));
}

// Rows whose key is NULL are left out.
QStringList keyItems(const QList<QSqlRecord> &rows)
{
    QStringList items;
    for (const QSqlRecord &r : rows) {
        int key = 0;
        // The queries select pilPK, but QSqlRecord::indexOf matches names without regard to case,
        // so "pilPk" finds it.
        if (KeyOf(ColumnValue(r, QStringLiteral("pilPk")), key))
            items.append(QString::number(key));
    }
    return items;
}

QStringList pilotItems(const QList<QSqlRecord> &rows)
{
    QStringList items;
    for (const QSqlRecord &r : rows)
        items.append(pilotItem(r));
    return items;
}

} // namespace

bool InitDatabase(const QString &path)
{
    // The state is reset before the test, so after a failed connection the path is kept and the
    // datum key stays -1.
    ConnectorState &state = connectorState();
    state.path = path;
    state.wgs84Key = -1;
    RaceDatabase db(path);
    const bool connected = db.connectionTest();
    // With a failed connection, firstRow goes through open and raises RaceError with the stored
    // open error.
    state.wgs84Key = KeyOfRow(db.firstRow(QStringLiteral("SELECT gedPK FROM tblGeoDate WHERE gedName='WGS84';")),
                              QStringLiteral("gedPK"));
    return connected;
}

QStringList PilotItems(RaceDatabase &db)
{
    // Without a connection the list is empty and nothing is thrown.
    if (!db.connectionTest())
        return {};
    return pilotItems(db.rows(QStringLiteral("SELECT * FROM tblPilot ORDER BY pilNumber ASC;")));
}

QStringList PilotKeys(RaceDatabase &db)
{
    if (!db.connectionTest())
        return {};
    return keyItems(db.rows(QStringLiteral("SELECT pilPK FROM tblPilot ORDER BY pilPk ASC;")));
}

// The join is filtered on the task: a pilot with several result rows for it
// is listed once per row.
QStringList TaskPilotItems(RaceDatabase &db, int tasPk)
{
    if (!db.connectionTest())
        return {};
    // The WHERE on tblResult drops pilots that have no result row for the task, so only pilots
    // with a row are listed.
    return pilotItems(db.rows(QStringLiteral("SELECT tblPilot.* FROM tblPilot LEFT JOIN tblResult ON "
                                             "tblResult.pilPK=tblPilot.pilPk WHERE tblResult.tasPk=? "
                                             "ORDER BY tblPilot.pilNumber ASC;"),
                              {tasPk}));
}

QStringList TaskPilotKeys(RaceDatabase &db, int tasPk)
{
    if (!db.connectionTest())
        return {};
    return keyItems(db.rows(QStringLiteral("SELECT tblPilot.pilPk FROM tblPilot LEFT JOIN tblResult ON "
                                           "tblResult.pilPK=tblPilot.pilPk WHERE tblResult.tasPk=? "
                                           "ORDER BY tblPilot.pilPk ASC;"),
                            {tasPk}));
}

// Does not call connectionTest first, so an unopened database raises RaceError from rows.
QStringList TaskItems(RaceDatabase &db)
{
    QStringList items;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT * FROM tblTask ORDER BY tasPK ASC;")))
        items.append(TextOf(ColumnValue(r, QStringLiteral("tasName"))) + QStringLiteral(" (")
                     + ShortDateText(ColumnValue(r, QStringLiteral("tasDate"))) + u')');
    return items;
}

int TaskKey(RaceDatabase &db, const QString &name)
{
    // With several tasks of one name, the key is that of the row the database returns first; -1
    // when none matches.
    return KeyOfRow(db.firstRow(QStringLiteral("SELECT * FROM tblTask WHERE tasName=?;"), {name}),
                    QStringLiteral("tasPk"));
}

} // namespace racevtx
