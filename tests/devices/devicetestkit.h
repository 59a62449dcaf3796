#pragma once
// Helpers of the device-window tests (also for the vario windows' tests:
// #include "tests/devices/devicetestkit.h").
//
// AnswerIgcHeaderDialog: the pilot fills in the IGC header dialog and saves.
// FileLines, ExpectValidIgcSignature: what a test reads of a written file.

#include "fakeclock.h"
#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/flight/gsigner.h"
#include "platform/codepage.h"
#include "scriptedprompt.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace testkit {

// The header dialog, when shown, gets the test pilot's values with `folder`
// for the files and is saved (or cancelled). `shown` counts the showings;
// `afterSave` runs once the dialog has closed with its save button.
inline void AnswerIgcHeaderDialog(const QString &folder, int *shown = nullptr, bool save = true,
                                  std::function<void()> afterSave = {})
{
    prompt().onDialog(QStringLiteral("TFormIGCKonfig"), [=](QDialog &d) {
        if (shown)
            ++*shown;
        if (!save) {
            d.findChild<QPushButton *>(QStringLiteral("bnAbbrechen"))->click();
            return d.result();
        }
        auto set = [&d](const char *name, const QString &text) {
            d.findChild<QLineEdit *>(QString::fromLatin1(name))->setText(text);
        };
        set("EditPilot", QStringLiteral("Erika Muster"));
        set("EditGliderType", QStringLiteral("Alpha 7"));
        set("EditGliderId", QStringLiteral("A7-123"));
        set("EditSite", QStringLiteral("Brauneck"));
        set("EditCompetitionId", QStringLiteral("DHV-XC-2011"));
        set("EditCompId", QStringLiteral("XABC"));
        set("EditPath", folder);
        d.findChild<QPushButton *>(QStringLiteral("bnIgcSpeichern"))->click();
        if (afterSave)
            afterSave();
        return d.result();
    });
}

inline QStringList FileLines(const QString &fileName)
{
    QStringList lines;
    EXPECT_TRUE(rtl::ReadTextFile(fileName, lines)) << fileName.toStdString();
    return lines;
}

// The file carries a G record the program's own key confirms.
inline void ExpectValidIgcSignature(const QString &fileName)
{
    QByteArray content;
    ASSERT_TRUE(rtl::ReadFileBytes(fileName, content)) << fileName.toStdString();
    EXPECT_EQ(VerifyIgcSignature(content, DefaultPublicKey()).Status, IgcVerifyStatus::Valid);
}

} // namespace testkit
