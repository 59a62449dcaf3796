// The program's connector after an ordinary start: this test program stands
// in bin/ like Volantrix, runs from another folder with no library path set,
// and reaches the database through the factory and the start-up probe of
// the program itself.

#include "connectorfixture.h"

#include "mainprogram/competition/formwettkampf.h"
#include "mainprogram/mainwindow/startupprobes.h"
#include "mainprogram/mainwindow/taskcommands.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>

using namespace connectortest;

TEST(ProgramFolder, TheProgramsFactoryReachesTheConnectorBesideIt)
{
    // The layout of an ordinary start.
    const QString bin = QFileInfo(QStringLiteral(VTX_BINARY_ROOT "/bin")).canonicalFilePath();
    ASSERT_EQ(QFileInfo(rtl::ProgramFolder()).canonicalFilePath(), bin);
    ASSERT_NE(QFileInfo(QDir::currentPath()).canonicalFilePath(), bin);
    ASSERT_TRUE(qEnvironmentVariableIsEmpty("LD_LIBRARY_PATH"));
    ASSERT_EQ(ConnectorLibraryName(), QLatin1String(ConnectorLibraryDefaultName));

    // The probe shows the competition menu ...
    EXPECT_TRUE(ConnectorLoadable());
    EXPECT_EQ(ConnectorVersionText(), QStringLiteral("1.0.1.0"));

    // ... and the connector the wizard and "=> Race" use writes.
    testkit::TempDir dir;
    const QString db = dir.file(QStringLiteral("race.db"));
    buildRaceDatabase(db);
    registerTaskCommands();
    const std::unique_ptr<RaceConnector> race = raceConnectorFactory()();
    try {
        ASSERT_EQ(race->Init(db), 1);
        EXPECT_EQ(race->MakeTask(46217, QStringLiteral("Tag 5"), 2, 1, 30, 20, 0.5, 0.55, 0.75), 1);
        EXPECT_GT(race->GetTasPK(QStringLiteral("Tag 5")), 0);
    } catch (const RaceError &e) {
        FAIL() << e.what();
    }
    EXPECT_EQ(value(db, QStringLiteral("SELECT count(*) FROM tblTask WHERE tasName = 'Tag 5'")).toInt(), 1);
}
