#include "platform/prompt.h"

#include <QDebug>

namespace rtl {

Prompt::~Prompt() = default;

namespace {

Prompt *&current()
{
    static Prompt *p = nullptr;
    return p;
}

Prompt *&desktop()
{
    static Prompt *p = nullptr;
    return p;
}

// Where no window can be shown (a program without the desktop prompt): the
// question goes to the log and is answered as a closed box would be.
class UnattendedPrompt : public Prompt {
public:
    Button ask(const PromptMessage &message) override
    {
        qWarning().noquote() << message.text;
        return (message.buttons & Cancel) ? Cancel : ((message.buttons & No) ? No : Ok);
    }
    FileDialogResult openFile(const FileDialogRequest &) override { return {}; }
    FileDialogResult saveFile(const FileDialogRequest &) override { return {}; }
    bool selectFolder(const QString &, QString &) override { return false; }
    bool inputText(const QString &, const QString &, QString &) override { return false; }
    int execDialog(QDialog &) override { return 0; }
};

} // namespace

Prompt &prompts()
{
    static UnattendedPrompt unattended;
    if (current())
        return *current();
    return desktop() ? *desktop() : unattended;
}

void setDesktopPrompt(Prompt *prompt)
{
    desktop() = prompt;
}

void setPrompts(Prompt *prompt)
{
    current() = prompt;
}

void ShowMessage(const QString &text)
{
    prompts().ask({text, {}, MessageKind::Plain, Ok, Ok});
}

void ErrorMessage(const QString &text, const QString &caption)
{
    prompts().ask({text, caption, MessageKind::Error, Ok, Ok});
}

Button Confirm(const QString &text, unsigned buttons, const QString &caption)
{
    return prompts().ask({text, caption, MessageKind::Confirmation, buttons, NoButton});
}

QString QtFilterFromOriginal(const QString &filter)
{
    if (filter.isEmpty())
        return {};
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString masks = parts[i + 1];
        masks.replace(u';', u' ');
        out << QStringLiteral("%1 (%2)").arg(parts[i], masks.simplified());
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace rtl
