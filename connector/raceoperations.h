#pragma once
// The connector's operations over one database connection. They raise
// RaceError when the database refuses something; the exported functions
// turn that into their "not connected" value and the caller's last error.

#include "connector/racedatabase.h"

#include <QStringList>

namespace racevtx {

// Reading.
bool InitDatabase(const QString &path);
QStringList PilotItems(RaceDatabase &db);            // "17 Meier, Anna", by start number
QStringList PilotKeys(RaceDatabase &db);
QStringList TaskPilotItems(RaceDatabase &db, int tasPk);
QStringList TaskPilotKeys(RaceDatabase &db, int tasPk);
QStringList TaskItems(RaceDatabase &db);             // "Name (date)", by key
int TaskKey(RaceDatabase &db, const QString &name);  // -1: none

// Task writing.
struct TaskValues {
    double date = 0;
    QString name;
    int startType = 0;
    int taskType = 0;
    double distance = 0;
    double ssDistance = 0;
    double ssOpen = 0;
    double ssClose = 0;
    double esClose = 0;
};
int MakeTask(RaceDatabase &db, const TaskValues &task);
bool EditTask(RaceDatabase &db, const TaskValues &task);
bool AddFormulaTask(RaceDatabase &db, int formulaId, int tasPk, const QString &parameter);
bool DeleteTaskTP(RaceDatabase &db, int tasPk);
bool AddTaskTP(RaceDatabase &db, const QString &trnId, int tasPk, int nr, const QString &nrText,
               const QString &timeGateType, double distanceDiff, double distanceTotal);
bool AddTurnpoint(RaceDatabase &db, const QString &name, const QString &id, double lat, double lon,
                  double altitude);

// Result writing.
struct ResultValues {
    int pilNumber = 0;
    int tasPk = 0;
    int turnpointsReached = 0;
    QString status;
    double lat = 0;
    double lon = 0;
    double ssTime = 0;
    double esTime = 0;
    double time = 0;
    double speed = 0;
    double distance = 0;
};
bool AddStatus(RaceDatabase &db, int tasPk, int pilPk, const QString &status);
bool AddResult(RaceDatabase &db, const ResultValues &result);
bool AddResultABS(RaceDatabase &db, int pilNumber, int tasPk, int turnpointsReached, double distance);
bool SetPenalty(RaceDatabase &db, int pilNumber, int tasPk, int value, const QString &comment);
bool SetAllABS(RaceDatabase &db, int tasPk);

} // namespace racevtx
