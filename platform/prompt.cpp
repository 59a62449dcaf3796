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

// Each mask once, whatever the case of its letters: every mask of the
// dialog matches both cases.
QStringList DistinctMasks(const QStringList &masks)
{
    QStringList out, seen;
    for (const QString &m : masks)
        if (!seen.contains(m.toLower())) {
            seen << m.toLower();
            out << m;
        }
    return out;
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

// "*.igc" as "*.[iI][gG][cC]". The desktop's own chooser (GTK's, through
// the platform theme or the portal) matches a mask with the case of its
// letters; a class of both letters is a glob that it and Qt's own dialog
// take. A mask that holds a class already stays as it is.
QString AnyCaseMask(const QString &mask)
{
    if (mask.contains(u'['))
        return mask;
    QString out;
    for (const QChar c : mask) {
        if (c.toLower() != c.toUpper())
            out += u'[' + QString(c.toLower()) + c.toUpper() + u']';
        else
            out += c;
    }
    return out;
}

} // namespace

QString QtFilterFromOriginal(const QString &filter)
{
    if (filter.isEmpty())
        return {};
    // Each type reads as its description with its masks once, "IGC-File
    // (*.igc)": a description that names its masks keeps them, others get
    // them appended. The last group of masks is what the dialog matches:
    // each mask as written (Qt's own save dialog takes the first one's
    // extension for the file name) and in either case of its letters. The
    // dialog hides that last group (see the desktop prompt).
    static const QRegularExpression named(QStringLiteral("^(.*?)\\s*\\(([^()]*)\\)\\s*$"));
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList masks = MaskList(parts[i + 1]);
        const QRegularExpressionMatch m = named.match(parts[i]);
        QString description = parts[i];
        QStringList shown = DistinctMasks(masks);
        if (m.hasMatch() && SameMasks(MaskList(m.captured(2)), masks)) {
            description = m.captured(1);
            shown = DistinctMasks(MaskList(m.captured(2)));
        }
        QStringList matched;
        for (const QString &mask : shown) {
            matched << mask;
            if (AnyCaseMask(mask) != mask)
                matched << AnyCaseMask(mask);
        }
        out << QStringLiteral("%1 (%2) (%3)").arg(description, shown.join(u' '), matched.join(u' '));
    }
    return out.join(QStringLiteral(";;"));
}

} // namespace rtl
