/*
 * Checks the fixed choice lists that the settings dialog offers, and TimeZoneBias under several TZ
 * settings. The TZ variable is switched for each case and restored afterwards.
 */
#include "mainprogram/mainwindow/selectionlists.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <time.h>

TEST(SelectionLists, EntriesAsTheSettingsDialogShowsThem)
{
    const SelectionLists &l = selectionLists();
    EXPECT_EQ(l.CountryList.size(), 36);
    EXPECT_EQ(l.CountryList.first(), "AF Africa / Africa");
    EXPECT_EQ(l.CountryList.at(9), "DE Germany / Deutschland");
    EXPECT_EQ(l.GliderBrandList.size(), 53);
    EXPECT_EQ(l.GliderBrandList.last(), "Little Cloud");
    EXPECT_EQ(l.GliderClassList.size(), 10);
    EXPECT_EQ(l.CertificationList.size(), 11);
    EXPECT_EQ(l.FaiClassList.size(), 5);
    EXPECT_EQ(l.PgCategoryList.size(), 7);
    EXPECT_EQ(l.HgCategoryList.size(), 7);
    for (const QStringList *list : {&l.GliderBrandList, &l.GliderClassList, &l.CertificationList, &l.FaiClassList,
                                    &l.PgCategoryList, &l.HgCategoryList})
        EXPECT_EQ(list->first(), "???");
    EXPECT_EQ(l.HgCategoryList.at(6), "Flight book");
}

// The expected bias is the negated summer offset in minutes whatever the current date: Berlin's
// +120 gives -120, New York's -240 gives 240, and Sydney's +660 gives -660.
TEST(SelectionLists, TimeZoneBiasIsMinusTheSummerOffset)
{
    const QByteArray saved = qgetenv("TZ");
    const struct {
        const char *zone;
        int bias;
    } cases[] = {{"UTC", 0}, {"Europe/Berlin", -120}, {"America/New_York", 240}, {"Australia/Sydney", -660}};
    for (const auto &c : cases) {
        qputenv("TZ", c.zone);
        // tzset makes the C library read the TZ value that was just set.
        tzset();
        EXPECT_EQ(TimeZoneBias(), c.bias) << c.zone;
    }
    // The caller's TZ is restored, or removed if it was empty, so that later tests see the
    // original zone.
    if (saved.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
}
