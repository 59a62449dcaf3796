/*
 * Calls the Race connector library through exports bound by name at run time. LoadConnectorLibrary
 * tries the program folder first, then the bare name. A LibraryRaceConnector loads its library on
 * the first bind, then resolves each export once and caches it in Bound; every method casts it to
 * the type declared in racevtx.h and calls it. Calls that return a value go through checked, which
 * asks RaceVtxLastError afterwards; list calls go through listOf, which copies and frees the
 * library's list. Every failure ends in a RaceError.
 */
#include "mainprogram/competition/raceconnector.h"

#include "connector/racevtx.h"
#include "mainprogram/flight/translation.h"
#include "platform/paths.h"

#include <QDir>

using Translate::T;

namespace {

// Where the program looks for its connector, in this order.
QStringList connectorCandidates()
{
    // An absolute name is tried alone; otherwise the program folder's copy comes first and the
    // bare name, for the library search path, second.
    const QString name = ConnectorLibraryName();
    if (QDir::isAbsolutePath(name))
        return {name};
    return {rtl::IncludeTrailingPathDelimiter(rtl::ProgramFolder()) + name, name};
}

} // namespace

QString &ConnectorLibraryName()
{
    // A change through the returned reference affects every later load.
    static QString name = QLatin1String(ConnectorLibraryDefaultName);
    return name;
}

std::unique_ptr<QLibrary> LoadConnectorLibrary()
{
    // The library stays loaded when found, as a loaded module does.
    for (const QString &candidate : connectorCandidates()) {
        // A candidate that fails to load is destroyed; the first that loads goes to the caller.
        auto lib = std::make_unique<QLibrary>(candidate);
        if (lib->load())
            return lib;
    }
    return nullptr;
}

RaceError::RaceError(const QString &message) : std::runtime_error(message.toStdString()) {}

RaceConnector::~RaceConnector() = default;

LibraryRaceConnector::LibraryRaceConnector() = default;

LibraryRaceConnector::LibraryRaceConnector(const QString &library) : File(library) {}

void LibraryRaceConnector::load()
{
    // With no file given, the message names only the first candidate.
    if (File.isEmpty()) {
        Library = LoadConnectorLibrary();
        if (!Library)
            throw RaceError(T(QStringLiteral("Datenbankbibliothek nicht gefunden")) + QStringLiteral(": ")
                            + connectorCandidates().constFirst());
        return;
    }
    // An explicit file is loaded as given, with no other candidates.
    auto lib = std::make_unique<QLibrary>(File);
    if (!lib->load())
        throw RaceError(T(QStringLiteral("Datenbankbibliothek nicht gefunden")) + QStringLiteral(": ") + File);
    Library = std::move(lib);
}

template <typename F> F LibraryRaceConnector::bind(const char *name)
{
    // Cache hits never touch the library, and the library loads on the first miss. A failed
    // resolve is not cached, so the next call tries again.
    auto it = Bound.find(name);
    if (it == Bound.end()) {
        if (!Library)
            load();
        const QFunctionPointer fn = Library->resolve(name);
        if (!fn)
            throw RaceError(T(QStringLiteral("Funktion der Datenbankbibliothek nicht gefunden")) + QStringLiteral(": ")
                            + QLatin1String(name));
        it = Bound.insert(name, fn);
    }
    // F is the decltype of the declaration in racevtx.h, so the cast takes its signature from
    // there.
    return reinterpret_cast<F>(it.value());
}

QString LibraryRaceConnector::lastError()
{
    // A null pointer means no error, and checked also treats an empty text as none.
    const char *error = bind<decltype(&RaceVtxLastError)>("RaceVtxLastError")();
    return error ? QString::fromUtf8(error) : QString();
}

// A call that left an error text in the library failed, whatever it returned.
template <typename R> R LibraryRaceConnector::checked(R result)
{
    // RACE_CALL makes the call to build the argument, so this query always follows the call it
    // checks.
    const QString error = lastError();
    if (!error.isEmpty())
        throw RaceError(error);
    return result;
}

QStringList LibraryRaceConnector::listOf(void *list)
{
    // The list calls below are calls of their own: the error of the call
    // that made the list is taken first.
    const QString error = lastError();
    auto *l = static_cast<RaceVtxList *>(list);
    const auto count = bind<decltype(&RaceVtxListCount)>("RaceVtxListCount");
    const auto item = bind<decltype(&RaceVtxListItem)>("RaceVtxListItem");
    QStringList items;
    // Items are read from index 0 and decoded as UTF-8.
    for (int32_t i = 0; i < count(l); ++i)
        items << QString::fromUtf8(item(l, i));
    // The list is freed before an error is thrown, and the items read are then discarded.
    bind<decltype(&RaceVtxListFree)>("RaceVtxListFree")(l);
    if (!error.isEmpty())
        throw RaceError(error);
    return items;
}

// The export string is made from fn, so a method works only when the export has the name of the
// global declaration ::fn.
#define RACE_CALL(fn, ...) checked(bind<decltype(&::fn)>(#fn)(__VA_ARGS__))

int LibraryRaceConnector::Init(const QString &path)
{
    return RACE_CALL(Init, path.toUtf8().constData());
}

QStringList LibraryRaceConnector::GetTasks()
{
    // List results skip checked; listOf checks the error itself.
    return listOf(bind<decltype(&::GetTasks)>("GetTasks")());
}

int LibraryRaceConnector::GetTasPK(const QString &name)
{
    return RACE_CALL(GetTasPK, name.toUtf8().constData());
}

int LibraryRaceConnector::MakeTask(double date, const QString &name, int startType, int taskType, double distance,
                                   double ssDistance, double ssOpen, double ssClose, double esClose)
{
    return RACE_CALL(MakeTask, date, name.toUtf8().constData(), startType, taskType, distance, ssDistance, ssOpen,
                     ssClose, esClose);
}

int LibraryRaceConnector::EditTask(double date, const QString &name, int startType, int taskType, double distance,
                                   double ssDistance, double ssOpen, double ssClose, double esClose)
{
    return RACE_CALL(EditTask, date, name.toUtf8().constData(), startType, taskType, distance, ssDistance, ssOpen,
                     ssClose, esClose);
}

int LibraryRaceConnector::AddFormulaTask(int formulaId, int tasPk, const QString &parameter)
{
    return RACE_CALL(AddFormulaTask, formulaId, tasPk, parameter.toUtf8().constData());
}

int LibraryRaceConnector::DeleteTaskTP(int tasPk)
{
    return RACE_CALL(DeleteTaskTP, tasPk);
}

int LibraryRaceConnector::AddTurnpoint(const QString &name, const QString &id, double lat, double lon,
                                       double altitude)
{
    return RACE_CALL(AddTurnpoint, name.toUtf8().constData(), id.toUtf8().constData(), lat, lon, altitude);
}

int LibraryRaceConnector::AddTaskTP(const QString &trnId, int tasPk, int nr, const QString &nrText,
                                    const QString &timeGateType, double distanceDiff, double distanceTotal)
{
    return RACE_CALL(AddTaskTP, trnId.toUtf8().constData(), tasPk, nr, nrText.toUtf8().constData(),
                     timeGateType.toUtf8().constData(), distanceDiff, distanceTotal);
}

QStringList LibraryRaceConnector::GetPilots()
{
    return listOf(bind<decltype(&::GetPilots)>("GetPilots")());
}

QStringList LibraryRaceConnector::GetPilPk()
{
    return listOf(bind<decltype(&::GetPilPk)>("GetPilPk")());
}

QStringList LibraryRaceConnector::GetPilPkTask(int tasPk)
{
    return listOf(bind<decltype(&::GetPilPkTask)>("GetPilPkTask")(tasPk));
}

int LibraryRaceConnector::AddStatus(int tasPk, int pilPk, const QString &status)
{
    return RACE_CALL(AddStatus, tasPk, pilPk, status.toUtf8().constData());
}

int LibraryRaceConnector::AddResult(int pilNumber, int tasPk, int turnpointsReached, const QString &status,
                                    double lat, double lon, double ssTime, double esTime, double time, double speed,
                                    double distance)
{
    return RACE_CALL(AddResult, pilNumber, tasPk, turnpointsReached, status.toUtf8().constData(), lat, lon, ssTime,
                     esTime, time, speed, distance);
}

int LibraryRaceConnector::AddResultABS(int pilNumber, int tasPk, int turnpointsReached, double distance)
{
    return RACE_CALL(AddResultABS, pilNumber, tasPk, turnpointsReached, distance);
}
