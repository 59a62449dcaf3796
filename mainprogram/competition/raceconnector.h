#pragma once
// The calls of the Race database connector that the competition windows
// make, behind an interface so that the export can be driven against a
// recording fake. LibraryRaceConnector binds the library's exports by name
// on first use; a missing export or a call that left an error in the
// library ends the work with a RaceError.

#include <QHash>
#include <QLibrary>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

// The connector library's name (tests point it elsewhere).
QString &ConnectorLibraryName();
inline constexpr char ConnectorLibraryDefaultName[] = "RaceVtx";

// The one place the program loads its connector: by its absolute name in
// the program's folder, else by its name on the library search path (an
// absolute name as it stands). Null when it loads from neither. The
// start-up probe and every connector of the program load it here, so the
// competition menu never appears for a library the commands cannot load.
std::unique_ptr<QLibrary> LoadConnectorLibrary();

class RaceError : public std::runtime_error {
public:
    explicit RaceError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

class RaceConnector {
public:
    virtual ~RaceConnector();
    virtual int Init(const QString &path) = 0;
    virtual QStringList GetTasks() = 0;
    virtual int GetTasPK(const QString &name) = 0;
    virtual int MakeTask(double date, const QString &name, int startType, int taskType, double distance,
                         double ssDistance, double ssOpen, double ssClose, double esClose) = 0;
    virtual int EditTask(double date, const QString &name, int startType, int taskType, double distance,
                         double ssDistance, double ssOpen, double ssClose, double esClose) = 0;
    virtual int AddFormulaTask(int formulaId, int tasPk, const QString &parameter) = 0;
    virtual int DeleteTaskTP(int tasPk) = 0;
    virtual int AddTurnpoint(const QString &name, const QString &id, double lat, double lon, double altitude) = 0;
    virtual int AddTaskTP(const QString &trnId, int tasPk, int nr, const QString &nrText,
                          const QString &timeGateType, double distanceDiff, double distanceTotal) = 0;
    virtual QStringList GetPilots() = 0;
    virtual QStringList GetPilPk() = 0;
    virtual QStringList GetPilPkTask(int tasPk) = 0;
    virtual int AddStatus(int tasPk, int pilPk, const QString &status) = 0;
    virtual int AddResult(int pilNumber, int tasPk, int turnpointsReached, const QString &status, double lat,
                          double lon, double ssTime, double esTime, double time, double speed,
                          double distance) = 0;
    virtual int AddResultABS(int pilNumber, int tasPk, int turnpointsReached, double distance) = 0;
};

class LibraryRaceConnector : public RaceConnector {
public:
    // The program's connector, loaded by LoadConnectorLibrary on first use.
    LibraryRaceConnector();
    // The library file `library`.
    explicit LibraryRaceConnector(const QString &library);

    int Init(const QString &path) override;
    QStringList GetTasks() override;
    int GetTasPK(const QString &name) override;
    int MakeTask(double date, const QString &name, int startType, int taskType, double distance, double ssDistance,
                 double ssOpen, double ssClose, double esClose) override;
    int EditTask(double date, const QString &name, int startType, int taskType, double distance, double ssDistance,
                 double ssOpen, double ssClose, double esClose) override;
    int AddFormulaTask(int formulaId, int tasPk, const QString &parameter) override;
    int DeleteTaskTP(int tasPk) override;
    int AddTurnpoint(const QString &name, const QString &id, double lat, double lon, double altitude) override;
    int AddTaskTP(const QString &trnId, int tasPk, int nr, const QString &nrText, const QString &timeGateType,
                  double distanceDiff, double distanceTotal) override;
    QStringList GetPilots() override;
    QStringList GetPilPk() override;
    QStringList GetPilPkTask(int tasPk) override;
    int AddStatus(int tasPk, int pilPk, const QString &status) override;
    int AddResult(int pilNumber, int tasPk, int turnpointsReached, const QString &status, double lat, double lon,
                  double ssTime, double esTime, double time, double speed, double distance) override;
    int AddResultABS(int pilNumber, int tasPk, int turnpointsReached, double distance) override;

private:
    template <typename F> F bind(const char *name);
    template <typename R> R checked(R result);
    QStringList listOf(void *list);
    QString lastError();
    void load();

    QString File;                       // empty: the program's connector
    std::unique_ptr<QLibrary> Library;  // loaded
    QHash<QByteArray, QFunctionPointer> Bound;
};
