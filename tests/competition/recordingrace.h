/*
 * Replaces the Race connector for tests without a database. Every override appends its name and
 * its arguments to Calls, with numbers at six significant digits, and then returns an answer taken
 * from its public fields. Tests set those fields before an export to steer it (a missing key, a
 * refused Init, one failing call). Afterwards they read Calls whole or filter it with calls().
 */
#pragma once
// A Race connector that records its calls for the tests of the export.

#include "mainprogram/competition/raceconnector.h"

#include <QRegularExpression>

// Records every call as "Name(arg;arg;...)" and answers from its fields.
class RecordingRace : public RaceConnector {
public:
    QStringList Calls;
    // Returned by Init, which ignores Fails, so a refused Init is set here.
    int InitResult = 1;
    // The key GetTasPK reports; -1 acts as not found.
    int TaskKey = 12;
    // Answer of AddResult and AddResultABS, which also ignore Fails.
    int ResultAnswer = 1;
    QStringList Tasks = {"Col d'Izoard (14.07.2026)"};
    // GetPilPk returns all four keys. GetPilPkTask returns KeysWithRow as those already holding a
    // row, so by default the export adds states for 11 and 20 only.
    QStringList PilotKeys = {"11", "12", "13", "20"};
    QStringList KeysWithRow = {"12", "13"};
    QString Fails;   // the call of this name answers "failed" (-1 or 0)

    // Each method uses the comma operator: it logs first and then yields its answer.
    int Init(const QString &path) override { return log("Init", {path}), InitResult; }
    QStringList GetTasks() override { return log("GetTasks", {}), Tasks; }
    // GetTasPK and MakeTask give -1 when named in Fails; the other answering calls give 0.
    int GetTasPK(const QString &name) override { return log("GetTasPK", {name}), answer("GetTasPK", TaskKey, -1); }
    int MakeTask(double date, const QString &name, int startType, int taskType, double distance, double ssDistance,
                 double ssOpen, double ssClose, double esClose) override
    {
        return log("MakeTask", {n(date), name, n(startType), n(taskType), n(distance), n(ssDistance), n(ssOpen),
                                n(ssClose), n(esClose)}),
               answer("MakeTask", 1, -1);
    }
    int EditTask(double date, const QString &name, int startType, int taskType, double distance, double ssDistance,
                 double ssOpen, double ssClose, double esClose) override
    {
        return log("EditTask", {n(date), name, n(startType), n(taskType), n(distance), n(ssDistance), n(ssOpen),
                                n(ssClose), n(esClose)}),
               answer("EditTask");
    }
    int AddFormulaTask(int id, int tasPk, const QString &parameter) override
    {
        return log("AddFormulaTask", {n(id), n(tasPk), parameter}), answer("AddFormulaTask");
    }
    int DeleteTaskTP(int tasPk) override { return log("DeleteTaskTP", {n(tasPk)}), answer("DeleteTaskTP"); }
    int AddTurnpoint(const QString &name, const QString &id, double lat, double lon, double alt) override
    {
        return log("AddTurnpoint", {name, id, n(lat), n(lon), n(alt)}), answer("AddTurnpoint");
    }
    int AddTaskTP(const QString &trnId, int tasPk, int nr, const QString &nrText, const QString &gate, double diff,
                  double total) override
    {
        return log("AddTaskTP", {trnId, n(tasPk), n(nr), nrText, gate, n(diff), n(total)}), answer("AddTaskTP");
    }
    QStringList GetPilots() override { return log("GetPilots", {}), QStringList(); }
    QStringList GetPilPk() override { return log("GetPilPk", {}), PilotKeys; }
    QStringList GetPilPkTask(int tasPk) override { return log("GetPilPkTask", {n(tasPk)}), KeysWithRow; }
    int AddStatus(int tasPk, int pilPk, const QString &status) override
    {
        return log("AddStatus", {n(tasPk), n(pilPk), status}), answer("AddStatus");
    }
    int AddResult(int pil, int tasPk, int tps, const QString &status, double lat, double lon, double ss, double es,
                  double time, double speed, double distance) override
    {
        return log("AddResult", {n(pil), n(tasPk), n(tps), status, n(lat), n(lon), n(ss), n(es), n(time), n(speed),
                                 n(distance)}),
               ResultAnswer;
    }
    int AddResultABS(int pil, int tasPk, int tps, double distance) override
    {
        return log("AddResultABS", {n(pil), n(tasPk), n(tps), n(distance)}), ResultAnswer;
    }

    // Calls whose text begins with `prefix`.
    QStringList calls(const QString &prefix) const { return Calls.filter(QRegularExpression("^" + prefix)); }

private:
    // Six significant digits keep numbers in the texts short, e.g. 46217.5 stays 46217.5 and 1000
    // stays 1000.
    static QString n(double v) { return QString::number(v, 'g', 6); }
    // Only the call named by Fails returns its failed value; any other name gets ok.
    int answer(const char *name, int ok = 1, int failed = 0) const { return Fails == QLatin1String(name) ? failed : ok; }
    void log(const char *name, const QStringList &args) { Calls << QString(name) + "(" + args.join(';') + ")"; }
};
