/*
 * Tests AirspaceLimitFeet, which turns a limit text into feet. Ground words give 0, FL n gives
 * n·100, and feet are read with or without MSL, AMSL, AGL or GND. Unlimited gives
 * AirspaceUnlimitedFeet, and a text without a number gives 0. A number part that is not a whole
 * number raises EConvertError.
 */
#include "mainprogram/geodata/airspacelimit.h"

#include "platform/rtl.h"

#include <gtest/gtest.h>

TEST(AirspaceLimitFeet, ReadsTheLimitForms)
{
    const struct {
        const char *text;
        int feet;
    } cases[] = {
        {"GND", 0}, {"gnd", 0}, {"MSL", 0}, {"AGL", 0}, {"GND       ", 0}, {"SFC", 0},
        {"FL 65", 6500}, {"fl65", 6500}, {"FL100 ", 10000},
        {"4500ft MSL", 4500}, {"4500 FT AMSL", 4500}, {"4500 MSL", 4500},
        {"1000ft AGL", 1000}, {"1000 AGL", 1000}, {"500 ft agl", 500},
        // Mended: unlimited is the top, not the ground; heights above the
        // ground written with GND and bare heights in feet are read.
        {"UNL", AirspaceUnlimitedFeet}, {"UNLIM", AirspaceUnlimitedFeet},
        {"unlimited (Mon-Fri)", AirspaceUnlimitedFeet},
        {"1000ft GND", 1000}, {"3000FT", 3000}, {"8400 ft", 8400}, {"0", 0},
        {"Ask on 122.8", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AirspaceLimitFeet(QString::fromLatin1(c.text)), c.feet) << c.text;
}

TEST(AirspaceLimitFeet, NumberThatIsNoWholeNumberRaisesNamingIt)
{
    // A metre unit, a unit with no number, FL with no number and a letter O in place of a zero all
    // raise.
    for (const char *text : {"1000M MSL", "FT AGL", "FL", "FL 6O"}) {
        try {
            AirspaceLimitFeet(QString::fromLatin1(text));
            ADD_FAILURE() << text << " was accepted";
        } catch (const rtl::EConvertError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("not a valid integer"))) << qPrintable(e.message());
        }
    }
}
