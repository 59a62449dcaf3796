#pragma once
// A prompt that answers from a script and records every question, so that no
// test waits for a click. Installed for the whole test program by the test
// main; tests queue answers and look at what was asked.

#include "platform/prompt.h"

#include <QList>
#include <QMap>
#include <deque>
#include <functional>

namespace testkit {

class ScriptedPrompt : public rtl::Prompt {
public:
    // Answers are used in the order given; a question without a queued answer
    // gets the box's default (Ok, else Yes, else the first button), a file
    // dialog is cancelled and a modal dialog is rejected.
    void answer(rtl::Button b) { m_buttons.push_back(b); }
    void answerFile(const QString &fileName, int filterIndex = 1);
    void cancelFile();
    void answerFolder(const QString &folder) { m_folders.push_back(folder); }
    void answerText(const QString &text) { m_texts.push_back(text); }
    // Handler for dialogs with this object name (or class name); it may fill
    // controls and must return the dialog's result code.
    void onDialog(const QString &name, std::function<int(QDialog &)> handler);

    QList<rtl::PromptMessage> messages;
    QList<rtl::FileDialogRequest> fileRequests;
    QStringList dialogsRun;
    // Text of every message, for quick checks.
    QStringList texts() const;
    void clear();

    rtl::Button ask(const rtl::PromptMessage &message) override;
    rtl::FileDialogResult openFile(const rtl::FileDialogRequest &request) override;
    rtl::FileDialogResult saveFile(const rtl::FileDialogRequest &request) override;
    bool selectFolder(const QString &caption, QString &folder) override;
    bool inputText(const QString &caption, const QString &label, QString &value) override;
    int execDialog(QDialog &dialog) override;

private:
    std::deque<rtl::Button> m_buttons;
    std::deque<rtl::FileDialogResult> m_files;
    std::deque<QString> m_folders;
    std::deque<QString> m_texts;
    QMap<QString, std::function<int(QDialog &)>> m_dialogs;
};

// The prompt the test main installed.
ScriptedPrompt &prompt();

} // namespace testkit
