// Pilot states, results and penalties of a task. Every change but a bare
// state marks the task for Race to recompute.

#include "connector/raceoperations.h"

#include "platform/rtl.h"

namespace racevtx {

namespace {

// The pilot with that start number; -1 when no pilot has it.
int pilotKey(RaceDatabase &db, int pilNumber)
{
    return KeyOfRow(db.firstRow(QStringLiteral("SELECT pilPk FROM tblPilot WHERE pilNumber=?;"), {pilNumber}),
                    QStringLiteral("pilPK"));
}

// A write for a start number no pilot has writes nothing and fails.
void requirePilot(int pilPk, int pilNumber)
{
    if (pilPk == -1)
        throw RaceError(QStringLiteral("No pilot has the start number %1").arg(pilNumber));
}

void deleteResult(RaceDatabase &db, int pilPk, int tasPk)
{
    db.exec(QStringLiteral("DELETE FROM tblResult WHERE pilPK=? AND tasPk=?;"), {pilPk, tasPk});
}

void flagTask(RaceDatabase &db, int tasPk)
{
    db.exec(QStringLiteral("UPDATE tblTask SET tasNeedsComputing=TRUE WHERE tasPk=?"), {tasPk});
}

} // namespace

bool AddStatus(RaceDatabase &db, int tasPk, int pilPk, const QString &status)
{
    if (!db.connectionTest())
        return false;
    db.exec(QStringLiteral("INSERT INTO tblResult (pilPK,tasPK,resStatus) VALUES (?,?,?);"),
            {pilPk, tasPk, rtl::UpperCase(status)});
    return true;
}

// Replaces the pilot's result row of the task.
bool AddResult(RaceDatabase &db, const ResultValues &r)
{
    const int pilPk = pilotKey(db, r.pilNumber);
    if (!db.connectionTest())
        return false;
    requirePilot(pilPk, r.pilNumber);
    const QVariantList values = {pilPk,
                                 r.tasPk,
                                 r.turnpointsReached,
                                 rtl::UpperCase(r.status),
                                 DegreesValue(r.lat),
                                 DegreesValue(r.lon),
                                 LatitudeDirection(r.lat),
                                 LongitudeDirection(r.lon),
                                 TimeValue(r.ssTime),
                                 TimeValue(r.esTime),
                                 TimeValue(r.time),
                                 FixedValue(r.speed, 10, 3),
                                 FixedValue(r.distance, 10, 1),
                                 FixedValue(r.distance, 10, 3),
                                 connectorState().wgs84Key};
    RaceDatabase::Transaction transaction(db);
    deleteResult(db, pilPk, r.tasPk);
    db.exec(QStringLiteral("INSERT INTO tblResult (pilPK,tasPK,resPositionType,resTurnpointsReached,resStatus,"
                           "resPositionLatitudeDecimal,resPositionLongitudeDecimal,resPositionLatitudeDirection,"
                           "resPositionLongitudeDirection,resSSTime,resESTime,resTime,resSpeed,resDistance,"
                           "resDistanceReal,geoPK) VALUES (?,?,'GEO',?,?,?,?,?,?,?,?,?,?,?,?,?);"),
            values);
    flagTask(db, r.tasPk);
    transaction.commit();
    return true;
}

bool AddResultABS(RaceDatabase &db, int pilNumber, int tasPk, int turnpointsReached, double distance)
{
    const int pilPk = pilotKey(db, pilNumber);
    if (!db.connectionTest())
        return false;
    requirePilot(pilPk, pilNumber);
    const QVariantList values = {pilPk, tasPk, turnpointsReached, FixedValue(distance, 10, 3),
                                 FixedValue(distance, 10, 1)};
    RaceDatabase::Transaction transaction(db);
    deleteResult(db, pilPk, tasPk);
    db.exec(QStringLiteral("INSERT INTO tblResult (pilPK,tasPK,resPositionType,resTurnpointsReached,resStatus,"
                           "resPositionAbsolute,resDistance) VALUES (?,?,'ABS',?,'LO',?,?);"),
            values);
    flagTask(db, tasPk);
    transaction.commit();
    return true;
}

// The pilot's result row must exist already; without one only the task is
// flagged.
bool SetPenalty(RaceDatabase &db, int pilNumber, int tasPk, int value, const QString &comment)
{
    const int pilPk = pilotKey(db, pilNumber);
    if (!db.connectionTest())
        return false;
    requirePilot(pilPk, pilNumber);
    RaceDatabase::Transaction transaction(db);
    db.exec(QStringLiteral("UPDATE tblResult SET resPenaltyValue=?,resPenaltyType=?,resComment=? "
                           "WHERE pilPK=? AND tasPk=? ;"),
            {value, 1, comment, pilPk, tasPk});
    flagTask(db, tasPk);
    transaction.commit();
    return true;
}

// Every listed pilot gets the state ABS for the task; true when at least one
// did. The task is flagged even when none did.
bool SetAllABS(RaceDatabase &db, int tasPk)
{
    const QStringList pilots = PilotItems(db);
    bool written = false;
    if (db.connectionTest()) {
        RaceDatabase::Transaction transaction(db);
        for (const QString &item : pilots) {
            int number = 0;
            if (!rtl::TryStrToInt(item.section(u' ', 0, 0), number))
                continue;   // a pilot without a start number
            const int pilPk = pilotKey(db, number);
            if (pilPk == -1)
                continue;
            deleteResult(db, pilPk, tasPk);
            db.exec(QStringLiteral("INSERT INTO tblResult (pilPK,tasPK,resStatus) VALUES (?,?,'ABS');"),
                    {pilPk, tasPk});
            written = true;
        }
        flagTask(db, tasPk);
        transaction.commit();
    } else {
        flagTask(db, tasPk);   // not connected: reaches the caller as an error
    }
    return written;
}

} // namespace racevtx
