/*
 * Answers the program's prompts from queues that a test fills beforehand, and records what was
 * asked: messages, file requests and names of dialogs run. Each queue is read front first, one
 * entry per prompt, and an empty queue falls back to a fixed default per prompt kind. clear()
 * empties the records and the scripts alike.
 */
#include "scriptedprompt.h"

#include <QDialog>

namespace testkit {

void ScriptedPrompt::answerFile(const QString &fileName, int filterIndex)
{
    rtl::FileDialogResult r;
    r.accepted = true;
    r.fileName = fileName;
    r.fileNames = {fileName};
    r.filterIndex = filterIndex;
    m_files.push_back(r);
}

void ScriptedPrompt::cancelFile()
{
    // A default-constructed result, the same one openFile returns once the file queue is empty.
    m_files.push_back({});
}

void ScriptedPrompt::onDialog(const QString &name, std::function<int(QDialog &)> handler)
{
    m_dialogs.insert(name, std::move(handler));
}

QStringList ScriptedPrompt::texts() const
{
    QStringList out;
    for (const auto &m : messages)
        out << m.text;
    return out;
}

void ScriptedPrompt::clear()
{
    messages.clear();
    fileRequests.clear();
    dialogsRun.clear();
    m_buttons.clear();
    m_files.clear();
    m_folders.clear();
    m_texts.clear();
    m_dialogs.clear();
}

// A scripted button wins; otherwise the message's default button; otherwise the first offered
// button in the order Ok, Yes, No, Cancel, Abort, Retry, Ignore, so Yes|No gives Yes; with none
// offered, Ok.
rtl::Button ScriptedPrompt::ask(const rtl::PromptMessage &message)
{
    messages.append(message);
    if (!m_buttons.empty()) {
        const rtl::Button b = m_buttons.front();
        m_buttons.pop_front();
        return b;
    }
    if (message.defaultButton != rtl::NoButton)
        return message.defaultButton;
    for (rtl::Button b : {rtl::Ok, rtl::Yes, rtl::No, rtl::Cancel, rtl::Abort, rtl::Retry, rtl::Ignore})
        if (message.buttons & b)
            return b;
    return rtl::Ok;
}

rtl::FileDialogResult ScriptedPrompt::openFile(const rtl::FileDialogRequest &request)
{
    fileRequests.append(request);
    if (m_files.empty())
        return {};
    auto r = m_files.front();
    m_files.pop_front();
    return r;
}

rtl::FileDialogResult ScriptedPrompt::saveFile(const rtl::FileDialogRequest &request)
{
    // Shares the file queue and the request record with openFile.
    return openFile(request);
}

bool ScriptedPrompt::selectFolder(const QString &, QString &folder)
{
    // With no folder scripted, returns false and leaves `folder` as it was.
    if (m_folders.empty())
        return false;
    folder = m_folders.front();
    m_folders.pop_front();
    return true;
}

bool ScriptedPrompt::inputText(const QString &, const QString &, QString &value)
{
    if (m_texts.empty())
        return false;
    value = m_texts.front();
    m_texts.pop_front();
    return true;
}

int ScriptedPrompt::execDialog(QDialog &dialog)
{
    // A dialog without an object name is known by its class name; a handler is looked up by the
    // name first, then by class, and an unmatched dialog is rejected without being shown.
    const QString name = dialog.objectName().isEmpty() ? QString::fromLatin1(dialog.metaObject()->className()) : dialog.objectName();
    dialogsRun << name;
    auto it = m_dialogs.find(name);
    if (it == m_dialogs.end())
        it = m_dialogs.find(QString::fromLatin1(dialog.metaObject()->className()));
    if (it == m_dialogs.end())
        return QDialog::Rejected;
    const int r = it.value()(dialog);
    dialog.setResult(r);
    return r;
}

} // namespace testkit
