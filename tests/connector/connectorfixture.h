#pragma once
// The connector as the main program meets it: the built library loaded with
// dlopen and every export resolved by name, working on small SQLite Race
// databases that the tests build from a schema script.

#include "connector/racevtx.h"
#include "qtprint.h"
#include "testkit.h"

#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

// Stored values in failure messages: type and value.
inline void PrintTo(const QVariant &v, std::ostream *os)
{
    *os << (v.isValid() ? v.typeName() : "invalid") << ':' << v.toString().toStdString();
}

namespace connectortest {

struct RaceVtxApi {
    decltype(&::RaceVtxVersion) RaceVtxVersion = nullptr;
    decltype(&::RaceVtxLastError) RaceVtxLastError = nullptr;
    decltype(&::RaceVtxListCount) RaceVtxListCount = nullptr;
    decltype(&::RaceVtxListItem) RaceVtxListItem = nullptr;
    decltype(&::RaceVtxListFree) RaceVtxListFree = nullptr;
    decltype(&::Init) Init = nullptr;
    decltype(&::GetPilots) GetPilots = nullptr;
    decltype(&::GetPilPk) GetPilPk = nullptr;
    decltype(&::GetPilotsTask) GetPilotsTask = nullptr;
    decltype(&::GetPilPkTask) GetPilPkTask = nullptr;
    decltype(&::GetTasks) GetTasks = nullptr;
    decltype(&::GetTasPK) GetTasPK = nullptr;
    decltype(&::MakeTask) MakeTask = nullptr;
    decltype(&::EditTask) EditTask = nullptr;
    decltype(&::AddFormulaTask) AddFormulaTask = nullptr;
    decltype(&::DeleteTaskTP) DeleteTaskTP = nullptr;
    decltype(&::AddTaskTP) AddTaskTP = nullptr;
    decltype(&::AddTurnpoint) AddTurnpoint = nullptr;
    decltype(&::AddStatus) AddStatus = nullptr;
    decltype(&::AddResult) AddResult = nullptr;
    decltype(&::AddResultABS) AddResultABS = nullptr;
    decltype(&::SetPenalty) SetPenalty = nullptr;
    decltype(&::SetAllABS) SetAllABS = nullptr;

    // The list's items; the list is freed.
    QStringList items(RaceVtxList *list) const;
    QString lastError() const { return QString::fromUtf8(RaceVtxLastError()); }
};

// The built library, loaded once; empty text when every export resolved.
const RaceVtxApi &raceVtx();
QString raceVtxLoadError();
// A separate instance of the library (loaded from a copy), with its state as
// the program finds it before the first Init.
const RaceVtxApi &freshRaceVtx();

// Builds the fixture database at `path` from the schema script, then runs
// `extraSql` (statements separated by ";").
void buildRaceDatabase(const QString &path, const QString &extraSql = {});
// Rows of a query on a database, read through a connection of the test's own.
QList<QVariantList> query(const QString &path, const QString &sql);
QVariant value(const QString &path, const QString &sql);

// A TDateTime from its parts.
double dateTime(int year, int month, int day, int hour = 0, int min = 0, int sec = 0, int msec = 0);

class ConnectorTest : public ::testing::Test {
protected:
    void SetUp() override;
    QString fixture(const QString &name = QStringLiteral("race.db"), const QString &extraSql = {});

    testkit::TempDir dir;
    const RaceVtxApi &api = raceVtx();
};

} // namespace connectortest
