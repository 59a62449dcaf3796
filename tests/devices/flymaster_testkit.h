#pragma once
// What the Flymaster window tests share: the pilot's answer to the IGC
// header dialog.

#include "mainprogram/flight/formigckonfig.h"
#include "scriptedprompt.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace flymastertest {

constexpr char Pilot[] = "Erika Muster";
constexpr char PilotId[] = "XABC";

// The header dialog is filled in and saved; the file goes to `folder`.
// `count` counts the dialogs shown.
inline void AnswerHeaderDialog(const QString &folder, int *count = nullptr)
{
    testkit::prompt().onDialog(QStringLiteral("TFormIGCKonfig"), [folder, count](QDialog &d) {
        if (count)
            ++*count;
        const auto set = [&d](const char *name, const QString &text) {
            QLineEdit *edit = d.findChild<QLineEdit *>(QString::fromLatin1(name));
            EXPECT_NE(edit, nullptr) << name;
            if (edit)
                edit->setText(text);
        };
        set("EditPilot", QString::fromLatin1(Pilot));
        set("EditGliderType", QStringLiteral("Epsilon 6"));
        set("EditGliderId", QStringLiteral("E6-17"));
        set("EditSite", QStringLiteral("Brauneck"));
        set("EditCompetitionId", QStringLiteral("DHV-XC-2011"));
        set("EditCompId", QString::fromLatin1(PilotId));
        set("EditPath", folder);
        QPushButton *save = d.findChild<QPushButton *>(QStringLiteral("bnIgcSpeichern"));
        EXPECT_TRUE(save && save->isVisibleTo(&d));
        if (save)
            save->click();
        return d.result();
    });
}

} // namespace flymastertest
