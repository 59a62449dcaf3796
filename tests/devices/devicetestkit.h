#pragma once
// Helpers of the device-window tests (also for the vario windows' tests:
// #include "tests/devices/devicetestkit.h").
//
// AnswerIgcHeaderDialog: the pilot fills in the IGC header dialog and saves.
// FileLines, ExpectValidIgcSignature: what a test reads of a written file.

#include "fakeclock.h"
#include "mainprogram/devices/devicewindow.h"
#include "mainprogram/flight/gsigner.h"
#include "mainprogram/flight/loadedflight.h"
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

// The header dialog answered as AnswerIgcHeaderDialog does; `warned` tells
// whether the transfer error had been said by then (a flight that did not
// come whole says it before anything is asked).
inline void AnswerIgcHeaderDialogNotingWarning(const QString &folder, bool *warned)
{
    *warned = false;
    AnswerIgcHeaderDialog(folder, nullptr, true, [warned] {
        *warned = prompt().texts().contains(QString::fromUtf8(TransferBrokeOffText));
    });
}

// The file of a flight that did not come whole: written, without any G
// record (neither the program's nor the instrument's).
inline void ExpectFileWithoutGRecord(const QString &fileName)
{
    const QStringList lines = FileLines(fileName);
    ASSERT_FALSE(lines.isEmpty()) << fileName.toStdString();
    for (const QString &line : lines)
        EXPECT_FALSE(line.startsWith(QLatin1Char('G'))) << line.toStdString();
}

// A flight that did not come whole, saved: the transfer error said before
// the header dialog (`warned`, AnswerIgcHeaderDialogNotingWarning), the
// file handed over without G record, and `report` (the window's line about
// it) naming it incomplete. The file's name, empty when none was written.
inline QString ExpectSavedAsIncomplete(bool warned, const QString &report)
{
    EXPECT_TRUE(warned);
    const QString file = loadedFlight().DownloadedIgcFile;
    EXPECT_FALSE(file.isEmpty());
    if (file.isEmpty())
        return file;
    EXPECT_EQ(report, QStringLiteral("IGC-Datei ohne G-Record geschrieben (unvollständig) ") + file);
    ExpectFileWithoutGRecord(file);
    return file;
}

// What an erase asks first after a read-out that did not come whole.
inline QString IncompleteReadOutNotice()
{
    return QStringLiteral("Achtung: Das letzte Auslesen war unvollständig!\n");
}

// What pressing a window's erase asks first, answered with Cancel so that
// nothing is erased; empty when it asks nothing. Safe inside a dialog
// handler: the prompt's script is not cleared.
inline QString EraseQuestionOf(QPushButton &erase)
{
    ScriptedPrompt &p = prompt();
    const qsizetype before = p.messages.size();
    p.answer(rtl::Cancel);
    erase.click();
    return p.texts().value(before);
}

// The window shown by its show routine (which the test registered), driven
// by `drive` and closed.
template <class Window>
void ShowThroughRoutine(const char *routine, const std::function<void(Window &)> &drive)
{
    prompt().onDialog(QString::fromLatin1(Window::staticMetaObject.className()), [&drive](QDialog &d) {
        auto &w = static_cast<Window &>(d);
        drive(w);
        w.BitBtnClose->click();
        return w.result();
    });
    EXPECT_TRUE(showWindow(QLatin1String(routine)).has_value()) << routine;
}

// How the instrument answers the window's next commands: all of them, not
// the whole read-out (silence will do where the window counts that so), or
// nothing at all.
enum class Answering { Whole, ReadOutCut, Nothing };

// What a test does in a window whose erase warns after a read-out that did
// not come whole.
template <class Window>
struct EraseWarningSteps {
    std::function<void(Window &)> ReadOut;             // a read-out, to its end
    std::function<void(Window &)> Erase;               // the erase, its question answered OK, to its end
    std::function<QPushButton &(Window &)> EraseButton;
    QString Question;                                  // what the erase asks without the warning
};

// Shown again and again by its show routine, the window warns at the erase
// after a read-out that did not come whole, through a cancelled erase and
// one that failed, until an erase has completed; then it asks without the
// warning, until the next read-out that does not come whole.
template <class Window>
void ExpectACompletedEraseEndsTheWarning(const char *routine, const EraseWarningSteps<Window> &steps,
                                         const std::function<void(Answering)> &instrument)
{
    const QString warning = IncompleteReadOutNotice() + steps.Question;
    const auto asked = [&] {
        QString question;
        ShowThroughRoutine<Window>(routine, [&](Window &w) { question = EraseQuestionOf(steps.EraseButton(w)); });
        return question;
    };
    const auto showing = [&](Answering answering, const std::function<void(Window &)> &drive) {
        instrument(answering);
        ShowThroughRoutine<Window>(routine, drive);
    };
    const auto erase = [&steps](Window &w) {
        prompt().answer(rtl::Ok);
        steps.Erase(w);
    };
    showing(Answering::ReadOutCut, steps.ReadOut);
    EXPECT_EQ(asked(), warning) << "after the read-out (that erase cancelled)";
    showing(Answering::Nothing, erase);
    EXPECT_EQ(asked(), warning) << "after an erase that failed";
    showing(Answering::Whole, erase);
    EXPECT_EQ(asked(), steps.Question) << "after an erase that completed";
    showing(Answering::ReadOutCut, steps.ReadOut);
    EXPECT_EQ(asked(), warning) << "after the next read-out";
}

// The file carries a G record the program's own key confirms.
inline void ExpectValidIgcSignature(const QString &fileName)
{
    QByteArray content;
    ASSERT_TRUE(rtl::ReadFileBytes(fileName, content)) << fileName.toStdString();
    EXPECT_EQ(VerifyIgcSignature(content, DefaultPublicKey()).Status, IgcVerifyStatus::Valid);
}

} // namespace testkit
