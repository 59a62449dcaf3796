// The exported functions: each one serialised, every exception caught and
// kept as the calling thread's last error.

#define RACEVTX_BUILDING
#include "connector/racevtx.h"

#include "connector/raceoperations.h"

#include <QByteArrayList>
#include <mutex>
#include <string>

struct RaceVtxList {
    QByteArrayList items;
};

namespace {

using namespace racevtx;

std::mutex &callMutex()
{
    static std::mutex m;
    return m;
}

// In the static TLS block that the loader keeps for libraries loaded at run
// time: the leak check of the sanitizer builds misreads the dynamic TLS of
// such a library and crashes at exit.
std::string &lastError()
{
    __attribute__((tls_model("initial-exec"))) thread_local std::string text;
    return text;
}

// NULL counts as "": stored as an empty text, never as SQL NULL.
QString textArg(const char *text)
{
    return text && *text ? QString::fromUtf8(text) : QStringLiteral("");
}

// Runs one operation: clears the last error, and when an exception ends the
// operation keeps its text and gives `failed` instead.
template <typename Result, typename Operation>
Result guarded(Result failed, Operation &&operation)
{
    lastError().clear();
    try {
        const std::lock_guard<std::mutex> lock(callMutex());
        return operation();
    } catch (const std::exception &e) {
        lastError() = e.what();
        if (lastError().empty())
            lastError() = "Unknown error";
    } catch (...) {
        lastError() = "Unknown error";
    }
    return failed;
}

// A database connection for one call, on the path of the last Init. A call
// whose connection test failed answers "not connected" and leaves the reason
// (a missing file, a lock that outlasted the wait) as its last error.
template <typename Result, typename Operation>
Result withDatabase(Result failed, Operation &&operation)
{
    return guarded(failed, [&] {
        RaceDatabase db(connectorState().path);
        Result result = operation(db);
        if (db.connectionFailed())
            throw RaceError(db.openError());
        return result;
    });
}

// A Boolean operation: 1 or 0, and 0 when it fails.
template <typename Operation>
int32_t booleanCall(Operation &&operation)
{
    return withDatabase(0, [&](RaceDatabase &db) { return operation(db) ? 1 : 0; });
}

template <typename Operation>
RaceVtxList *listResult(Operation &&operation)
{
    const QStringList items = withDatabase(QStringList(), operation);
    auto *list = new (std::nothrow) RaceVtxList;
    if (!list)
        return nullptr;
    for (const QString &item : items)
        list->items.append(item.toUtf8());
    return list;
}

TaskValues taskValues(double date, const char *name, int32_t startType, int32_t taskType, double distance,
                      double ssDistance, double ssOpen, double ssClose, double esClose)
{
    return {date, textArg(name), startType, taskType, distance, ssDistance, ssOpen, ssClose, esClose};
}

} // namespace

extern "C" {

const char *RaceVtxVersion(void)
{
    return "1.0.1.0";
}

const char *RaceVtxLastError(void)
{
    return lastError().c_str();
}

int32_t RaceVtxListCount(const RaceVtxList *list)
{
    return list ? static_cast<int32_t>(list->items.size()) : 0;
}

const char *RaceVtxListItem(const RaceVtxList *list, int32_t index)
{
    if (!list || index < 0 || index >= list->items.size())
        return nullptr;
    return list->items.at(index).constData();
}

void RaceVtxListFree(RaceVtxList *list)
{
    delete list;
}

int32_t Init(const char *path)
{
    const QString p = textArg(path);
    return guarded(0, [&] { return InitDatabase(p) ? 1 : 0; });
}

RaceVtxList *GetPilots(void)
{
    return listResult([](RaceDatabase &db) { return PilotItems(db); });
}

RaceVtxList *GetPilPk(void)
{
    return listResult([](RaceDatabase &db) { return PilotKeys(db); });
}

RaceVtxList *GetPilotsTask(int32_t tasPk)
{
    return listResult([=](RaceDatabase &db) { return TaskPilotItems(db, tasPk); });
}

RaceVtxList *GetPilPkTask(int32_t tasPk)
{
    return listResult([=](RaceDatabase &db) { return TaskPilotKeys(db, tasPk); });
}

RaceVtxList *GetTasks(void)
{
    return listResult([](RaceDatabase &db) { return TaskItems(db); });
}

int32_t GetTasPK(const char *name)
{
    const QString n = textArg(name);
    return withDatabase(-1, [&](RaceDatabase &db) { return TaskKey(db, n); });
}

int32_t MakeTask(double date, const char *name, int32_t startType, int32_t taskType, double distance,
                 double ssDistance, double ssOpen, double ssClose, double esClose)
{
    const TaskValues t = taskValues(date, name, startType, taskType, distance, ssDistance, ssOpen, ssClose, esClose);
    return withDatabase(-1, [&](RaceDatabase &db) { return racevtx::MakeTask(db, t); });
}

int32_t EditTask(double date, const char *name, int32_t startType, int32_t taskType, double distance,
                 double ssDistance, double ssOpen, double ssClose, double esClose)
{
    const TaskValues t = taskValues(date, name, startType, taskType, distance, ssDistance, ssOpen, ssClose, esClose);
    return booleanCall([&](RaceDatabase &db) { return racevtx::EditTask(db, t); });
}

int32_t AddFormulaTask(int32_t formulaId, int32_t tasPk, const char *parameter)
{
    const QString p = textArg(parameter);
    return booleanCall([&](RaceDatabase &db) { return racevtx::AddFormulaTask(db, formulaId, tasPk, p); });
}

int32_t DeleteTaskTP(int32_t tasPk)
{
    return booleanCall([&](RaceDatabase &db) { return racevtx::DeleteTaskTP(db, tasPk); });
}

int32_t AddTaskTP(const char *trnId, int32_t tasPk, int32_t nr, const char *nrText, const char *timeGateType,
                  double distanceDiff, double distanceTotal)
{
    const QString id = textArg(trnId);
    const QString label = textArg(nrText);
    const QString gate = textArg(timeGateType);
    return booleanCall([&](RaceDatabase &db) {
        return racevtx::AddTaskTP(db, id, tasPk, nr, label, gate, distanceDiff, distanceTotal);
    });
}

int32_t AddTurnpoint(const char *name, const char *id, double lat, double lon, double altitude)
{
    const QString n = textArg(name);
    const QString i = textArg(id);
    return booleanCall([&](RaceDatabase &db) { return racevtx::AddTurnpoint(db, n, i, lat, lon, altitude); });
}

int32_t AddStatus(int32_t tasPk, int32_t pilPk, const char *status)
{
    const QString s = textArg(status);
    return booleanCall([&](RaceDatabase &db) { return racevtx::AddStatus(db, tasPk, pilPk, s); });
}

int32_t AddResult(int32_t pilNumber, int32_t tasPk, int32_t turnpointsReached, const char *status, double lat,
                  double lon, double ssTime, double esTime, double time, double speed, double distance)
{
    const ResultValues r{pilNumber, tasPk, turnpointsReached, textArg(status), lat, lon,
                         ssTime, esTime, time, speed, distance};
    return booleanCall([&](RaceDatabase &db) { return racevtx::AddResult(db, r); });
}

int32_t AddResultABS(int32_t pilNumber, int32_t tasPk, int32_t turnpointsReached, double distance)
{
    return booleanCall([&](RaceDatabase &db) {
        return racevtx::AddResultABS(db, pilNumber, tasPk, turnpointsReached, distance);
    });
}

int32_t SetPenalty(int32_t pilNumber, int32_t tasPk, int32_t value, const char *comment)
{
    const QString c = textArg(comment);
    return booleanCall([&](RaceDatabase &db) { return racevtx::SetPenalty(db, pilNumber, tasPk, value, c); });
}

int32_t SetAllABS(int32_t tasPk)
{
    return booleanCall([&](RaceDatabase &db) { return racevtx::SetAllABS(db, tasPk); });
}

} // extern "C"
