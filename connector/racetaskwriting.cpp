// The task row, its formulas, the turnpoints and the task's turnpoint list.

#include "connector/raceoperations.h"

#include "platform/rtl.h"

namespace racevtx {

namespace {

QVariantList taskValues(const TaskValues &t)
{
    // The order is that of the columns in both statements; MakeTask puts the name in after the
    // date, and EditTask appends it for the WHERE clause.
    return {DateValue(t.date),
            StartTypeText(t.startType),
            TaskTypeText(t.taskType),
            TimeValue(t.ssOpen),
            TimeValue(t.ssClose),
            TimeValue(t.esClose),
            FixedValue(t.distance, 10, 3),
            FixedValue(t.ssDistance, 10, 3)};
}

} // namespace

int MakeTask(RaceDatabase &db, const TaskValues &task)
{
    // Only a key above 0 counts as an existing task. The look-up runs before the connection test,
    // so an unopened database raises RaceError here.
    if (TaskKey(db, task.name) > 0)
        return 0;
    // Results: 0 when the name exists, -1 without a connection, 1 when written.
    if (!db.connectionTest())
        return -1;
    QVariantList v = taskValues(task);
    // [date, start, type, ...] becomes [date, name, start, type, ...], which fills the nine
    // placeholders; 'COMPUTE' and 'GEO' are written as constants.
    v.insert(1, task.name);
    db.exec(QStringLiteral("INSERT INTO tblTask (tasDate,tasName,tasResultsType,tasStartType,tasTaskType,"
                           "tasPositionType,tasSSOpen,tasSSClose,tasESClose,tasDistance,tasSSDistance) "
                           "VALUES (?,?,'COMPUTE',?,?,'GEO',?,?,?,?,?);"),
            v);
    return 1;
}

// Updates every task of that name; none is no error.
bool EditTask(RaceDatabase &db, const TaskValues &task)
{
    if (!db.connectionTest())
        return false;
    QVariantList v = taskValues(task);
    // The name fills the ninth placeholder, the WHERE clause.
    v.append(task.name);
    db.exec(QStringLiteral("UPDATE tblTask SET tasDate=?, tasStartType=?, tasTaskType=?, tasSSOpen=?, "
                           "tasSSClose=?, tasESClose=?, tasDistance=?, tasSSDistance=? WHERE tasName=?"),
            v);
    return true;
}

// A formula the task has already keeps its parameter.
bool AddFormulaTask(RaceDatabase &db, int formulaId, int tasPk, const QString &parameter)
{
    // Any matching row counts, and nothing is written then.
    if (db.firstRow(QStringLiteral("SELECT * FROM tblFormulaTask WHERE (tasPk=? AND fotFormulaID=?);"),
                    {tasPk, formulaId}))
        return true;
    if (!db.connectionTest())
        return false;
    db.exec(QStringLiteral("INSERT INTO tblFormulaTask (fotFormulaID,tasPk,fotParameter) VALUES (?,?,?);"),
            {formulaId, tasPk, parameter});
    return true;
}

bool DeleteTaskTP(RaceDatabase &db, int tasPk)
{
    if (!db.connectionTest())
        return false;
    // Removes every turnpoint row of the task; a task with none is no error.
    db.exec(QStringLiteral("DELETE FROM tblTaskTurnpoint WHERE tasPK=?"), {tasPk});
    return true;
}

// The turnpoint must have been written before; an unknown ID writes nothing
// and fails.
bool AddTaskTP(RaceDatabase &db, const QString &trnId, int tasPk, int nr, const QString &nrText,
               const QString &timeGateType, double distanceDiff, double distanceTotal)
{
    // The ID is looked up before the connection test, so an unopened database raises RaceError
    // from firstRow.
    const int trnPk = KeyOfRow(db.firstRow(QStringLiteral("SELECT trnPK FROM tblTurnpoint WHERE trnID=?;"), {trnId}),
                               QStringLiteral("trnPK"));
    if (!db.connectionTest())
        return false;
    if (trnPk == -1)
        throw RaceError(QStringLiteral("No turnpoint has the ID '%1'").arg(trnId));
    // An empty number text becomes the number, e.g. 3 gives "3"; an empty time gate type becomes
    // two spaces; ttpAngle is always 0.
    db.exec(QStringLiteral("INSERT INTO tblTaskTurnpoint (tasPK,trnPK,ttpNr,ttpNrText,ttpTimeGateType,"
                           "ttpDistanceDiff,ttpDistanceTotal,ttpAngle) VALUES (?,?,?,?,?,?,?,?);"),
            {tasPk, trnPk, nr, nrText.isEmpty() ? rtl::IntToStr(nr) : nrText,
             timeGateType.isEmpty() ? QStringLiteral("  ") : timeGateType, FixedValue(distanceDiff, 10, 3),
             FixedValue(distanceTotal, 10, 3), 0});
    return true;
}

// Writes a new turnpoint or overwrites the one with the same ID: name,
// position, altitude, origin and datum.
bool AddTurnpoint(RaceDatabase &db, const QString &name, const QString &id, double lat, double lon,
                  double altitude)
{
    // The first row of tblOrigin gives the origin key; an empty table gives -1.
    const int originKey = KeyOfRow(db.firstRow(QStringLiteral("SELECT * FROM tblOrigin;")), QStringLiteral("oriPK"));
    const bool isNew = !db.firstRow(QStringLiteral("SELECT * FROM tblTurnpoint WHERE trnID=?;"), {id});
    if (!db.connectionTest())
        return false;
    const int datumKey = connectorState().wgs84Key;
    const QVariantList position = {DegreesValue(lat), LatitudeDirection(lat), DegreesValue(lon),
                                   LongitudeDirection(lon), FixedValue(altitude, 8, 1)};
    // The insert and the update land together or not at all.
    RaceDatabase::Transaction transaction(db);
    // A new row gets only its key fields here; the update below then writes the same fields for
    // new and existing rows alike.
    if (isNew)
        db.exec(QStringLiteral("INSERT INTO tblTurnPoint (trnName,trnID,trnPositionType,geoPk,oriPk) "
                               "VALUES (?,?,'GEO',?,?);"),
                {name, id, datumKey, originKey});
    db.exec(QStringLiteral("UPDATE tblTurnpoint SET trnName=?, trnPositionType='GEO',trnID=?, "
                           "trnPositionLatitudeDecimal=?, trnPositionLatitudeDirection=?, "
                           "trnPositionLongitudeDecimal=?, trnPositionLongitudeDirection=?, "
                           "trnPositionAltitude=?, oriPK=?, geoPK=? WHERE trnID=?"),
            QVariantList{name, id} + position + QVariantList{originKey, datumKey, id});
    transaction.commit();
    return true;
}

} // namespace racevtx
