/*
 * Checks the about box's version labels and its credits text. The dialog's widgets are read from
 * inside the grab callback while it is shown. The shared about-box state is reset before and
 * after, so no other test inherits a connector version.
 */
#include "scriptedprompt.h"
#include "viewtestkit.h"

#include "mainprogram/mainwindow/aboutbox.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

TEST(AboutBox, ShowsTheVersionsAndTheSigningCredits)
{
    aboutBoxState() = AboutBoxState{};
    QImage shot;
    QString dll, os, credits;
    OnDialogGrab("AboutBox", &shot, [&](QDialog &d) {
        auto &box = static_cast<TAboutBox &>(d);
        dll = box.lbDLLVerInfo->text();
        os = box.lbWinVerInfo->text();
        credits = box.Comments->toPlainText();
        EXPECT_TRUE(box.windowTitle().startsWith("Über "));
    });
    ShowAbout();
    KeepScreenshot(shot, "about");
    // With no connector version in the state, the label shows the placeholder "V ?.?".
    EXPECT_EQ(dll, "V ?.?");
    EXPECT_EQ(os, OperatingSystemText());
    EXPECT_FALSE(os.trimmed().isEmpty());
    EXPECT_TRUE(credits.contains("FIPS 186-2"));
    EXPECT_TRUE(credits.contains("OpenSSL"));

    // Setting a connector version changes that label at the next showing, which proves the box
    // reads the state each time it opens.
    aboutBoxState().ConnectorVersion = "V 2.3.0.1";
    OnDialogGrab("AboutBox", &shot, [&](QDialog &d) { dll = static_cast<TAboutBox &>(d).lbDLLVerInfo->text(); });
    ShowAbout();
    EXPECT_EQ(dll, "V 2.3.0.1");
    aboutBoxState() = AboutBoxState{};
}
