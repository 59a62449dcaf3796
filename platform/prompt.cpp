#include "platform/prompt.h"

#include <QDebug>
#include <QRegularExpression>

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

namespace {

// Masks as the file dialog takes them: one list, separated by blanks only
// (a description may write them with commas or semicolons).
QStringList MaskList(const QString &masks)
{
    static const QRegularExpression separators(QStringLiteral("[;,\\s]+"));
    return masks.split(separators, Qt::SkipEmptyParts);
}

bool SameMasks(QStringList a, QStringList b)
{
    for (QStringList *l : {&a, &b}) {
        for (QString &m : *l)
            m = m.toLower();
        l->sort();
        l->removeDuplicates();
    }
    return a == b;
}

} // namespace

QString QtFilterFromOriginal(const QString &filter)
{
    if (filter.isEmpty())
        return {};
    // Most descriptions already name their masks, "IGC-File (*.igc)": the
    // dialog shows them once, as the description writes them (the dialog
    // matches without regard to case).
    static const QRegularExpression named(QStringLiteral("^(.*?)\\s*\\(([^()]*)\\)\\s*$"));
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList masks = MaskList(parts[i + 1]);
        const QRegularExpressionMatch m = named.match(parts[i]);
        if (m.hasMatch() && SameMasks(MaskList(m.captured(2)), masks))
            out << QStringLiteral("%1 (%2)").arg(m.captured(1), MaskList(m.captured(2)).join(u' '));
        else
            out << QStringLiteral("%1 (%2)").arg(parts[i], masks.join(u' '));
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace rtl
