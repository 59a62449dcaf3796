// CTest runs the writing tests once more under LC_ALL=de_DE.UTF-8, where the
// user's decimal separator is "," and Qt's short dates read "dd.MM.yy": the
// stored values must stay the same. The first test proves that the locale
// is really there.

#include "connectorfixture.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(ConnectorLocale, GermanUserLocaleIsActive)
{
    if (qEnvironmentVariable("VTX_EXPECT_LOCALE") != QStringLiteral("de_DE"))
        GTEST_SKIP() << "checked only in the run under the German locale";
    EXPECT_EQ(QLocale::system().name(), QStringLiteral("de_DE"))
        << "the de_DE.UTF-8 locale is not installed (scripts/setup generates it)";
    EXPECT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
}

namespace {

class ConnectorLocaleReading : public connectortest::ConnectorTest {};

} // namespace

// The task list shows the desktop's short date, whose year has four digits:
// "15.07.26" could be any century.
TEST_F(ConnectorLocaleReading, TaskDatesShowTheWholeYear)
{
    ASSERT_EQ(api.Init(fixture().toUtf8().constData()), 1);
    const QStringList tasks = api.items(api.GetTasks());
    if (qEnvironmentVariable("VTX_EXPECT_LOCALE") == QStringLiteral("de_DE")) {
        EXPECT_EQ(tasks, (QStringList{"Col d'Izoard (14.07.2026)", "Grimming (15.07.2026)"}));
    } else {
        ASSERT_EQ(tasks.size(), 2);
        for (const QString &t : tasks)
            EXPECT_TRUE(t.contains(QStringLiteral("2026"))) << qPrintable(t);
    }
}
