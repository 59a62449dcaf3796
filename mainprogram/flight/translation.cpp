#include "mainprogram/flight/translation.h"

#include "mainprogram/flight/settingskeys/global.h"
#include "mainprogram/flight/settingsstore.h"
#include "platform/codepage.h"
#include "platform/inifile.h"
#include "platform/paths.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>

#include <cstdint>

namespace {

constexpr char FontSection[] = "FontDefinition";
constexpr char FontNameKey[] = "Name";
constexpr char FontCharsetKey[] = "CharSet";
constexpr char DefaultFontName[] = "MS Sans Serif";
constexpr int DefaultFontCharset = 1;
constexpr char VersionSection[] = "Version";
constexpr char VersionKey[] = "Version";
constexpr char NoVersion[] = "none";
// Text kept after each "&" when marks are stripped for the lookup.
constexpr int AcceleratorTailLength = 200;
constexpr int MenuDepth = 3;
constexpr char UntranslatedProperty[] = "vtxKeepUntranslated";

// Blanks and control characters off both ends.
QString trimControl(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= u' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= u' ')
        --e;
    return s.mid(b, e - b);
}

QString stripAccelerators(QString text)
{
    qsizetype pos;
    while ((pos = text.indexOf(u'&')) >= 0)
        text = text.left(pos) + text.mid(pos + 1, AcceleratorTailLength);
    return text;
}

bool keptUntranslated(const QObject *o)
{
    return o->property(UntranslatedProperty).toBool();
}

// A menu counts as a menu of its own (a pop-up) unless it hangs below a menu
// bar or another menu, whose translation covers it.
bool isMenuRoot(QMenu *menu)
{
    for (QObject *o : menu->menuAction()->associatedObjects())
        if (qobject_cast<QMenu *>(o) || qobject_cast<QMenuBar *>(o))
            return false;
    return true;
}

// Widgets whose children are their own working parts, not controls placed
// on the window.
bool holdsOnlyInternals(const QWidget *w)
{
    if (qobject_cast<const QScrollArea *>(w))
        return false;
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QCalendarWidget *>(w) || qobject_cast<const QLineEdit *>(w)
           || qobject_cast<const QTabBar *>(w) || qobject_cast<const QMenuBar *>(w)
           || qobject_cast<const QMenu *>(w) || qobject_cast<const QAbstractScrollArea *>(w);
}

// One translation run: every action is translated once even when it sits in
// several menus.
class Translator {
public:
    explicit Translator(const QString &section) : m_section(section) {}

    QString text(const QString &t) const { return TranslateText(m_section, t); }

    void menu(QWidget *menu, int level = 1)
    {
        for (QAction *a : menu->actions()) {
            if (m_done.contains(a))
                continue;
            m_done.insert(a);
            const QString translated = text(a->text());
            if (translated != a->text())
                a->setText(translated);
            if (level < MenuDepth)
                if (QMenu *sub = a->menu())
                    this->menu(sub, level + 1);
        }
    }

    void lines(QStringList &l) const
    {
        for (QString &line : l)
            line = text(line);
    }

    // Translates one object by its class, without what lies inside it.
    void one(QObject *o)
    {
        if (auto *bar = qobject_cast<QMenuBar *>(o)) {
            menu(bar);
            return;
        }
        if (auto *m = qobject_cast<QMenu *>(o)) {
            if (isMenuRoot(m))
                menu(m);
            return;
        }
        auto *w = qobject_cast<QWidget *>(o);
        if (!w)
            return;
        if (auto *label = qobject_cast<QLabel *>(w)) {
            setIfChanged(label->text(), [label](const QString &t) { label->setText(t); });
            ApplyLanguageFont(w);
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            auto *tool = qobject_cast<QToolButton *>(w);
            if (tool && tool->defaultAction())
                return;
            setIfChanged(button->text(), [button](const QString &t) { button->setText(t); });
            ApplyLanguageFont(w);
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            setIfChanged(plain->toPlainText(), [plain](const QString &t) { plain->setPlainText(t); }, true);
        } else if (auto *rich = qobject_cast<QTextEdit *>(w)) {
            setIfChanged(rich->toPlainText(), [rich](const QString &t) { rich->setPlainText(t); }, true);
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            // The edit text is looked up as it stood before the items changed.
            const QString edit = combo->currentText();
            for (int i = 0; i < combo->count(); ++i)
                setIfChanged(combo->itemText(i), [combo, i](const QString &t) { combo->setItemText(i, t); });
            if (combo->isEditable()) {
                const QString t = text(edit);
                if (t != combo->currentText())
                    combo->setEditText(t);
            }
            ApplyLanguageFont(w);
        } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
            setIfChanged(group->title(), [group](const QString &t) { group->setTitle(t); });
        } else if (qobject_cast<QListWidget *>(w)) {
            ApplyLanguageFont(w);
        } else if (QTabWidget *tabs = tabWidgetOfPage(w)) {
            const int idx = tabs->indexOf(w);
            setIfChanged(tabs->tabText(idx), [tabs, idx](const QString &t) { tabs->setTabText(idx, t); });
            ApplyLanguageFont(w);
        }
    }

    // Everything inside `parent`, in the order it was put there.
    void inside(QWidget *parent)
    {
        for (QObject *child : parent->children()) {
            auto *w = qobject_cast<QWidget *>(child);
            if (!w || keptUntranslated(w))
                continue;
            if (w->isWindow() && !qobject_cast<QMenu *>(w))
                continue;   // a window of its own translates itself
            one(w);
            if (!holdsOnlyInternals(w))
                inside(w);
        }
    }

private:
    template <typename Setter>
    void setIfChanged(const QString &current, Setter set, bool byLine = false) const
    {
        QString translated;
        if (byLine) {
            QStringList l = current.split(u'\n');
            lines(l);
            translated = l.join(u'\n');
        } else {
            translated = text(current);
        }
        if (translated != current)
            set(translated);
    }

    static QTabWidget *tabWidgetOfPage(QWidget *w)
    {
        auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        return tabs && tabs->indexOf(w) >= 0 ? tabs : nullptr;
    }

    QString m_section;
    QSet<const QObject *> m_done;
};

} // namespace

Translation &translation()
{
    static Translation t;
    return t;
}

void LoadLanguageFile()
{
    Translation &t = translation();
    t.TranslationOn = false;
    t.LanguageFileVersion.clear();
    t.LanguageSections.clear();
    t.LanguageKeys.clear();
    t.LanguageValues.clear();

    SettingsStore settings;
    using namespace SettingsKeys;
    const QString name = settings.ReadString(Global::Section, Global::Sprachendatei,
                                             QString::fromLatin1(LanguageFileDefaultName));
    const QString path = rtl::FindFileNoCase(rtl::CurrentDir() + u'/' + name);
    if (!rtl::FileExists(path))
        return;
    settings.WriteString(Global::Section, Global::Sprachendatei, name);

    QByteArray bytes;
    if (!rtl::ReadFileBytes(path, bytes))
        return;
    // The character set is plain digits in every code page, so a first
    // reading in the default code page finds the one to read the texts in.
    const rtl::IniFile probe = rtl::IniFile::fromBytes(bytes, rtl::CodePage::Cp1252);
    const int charset = static_cast<uint8_t>(probe.readInteger(FontSection, FontCharsetKey, DefaultFontCharset));
    const rtl::CodePage cp = rtl::CodePageForCharset(charset);
    const rtl::IniFile file = cp == rtl::CodePage::Cp1252 ? probe : rtl::IniFile::fromBytes(bytes, cp);

    t.LanguageSections = file.sections();
    t.TranslationOn = !t.LanguageSections.isEmpty();
    if (!t.TranslationOn)
        return;
    for (const QString &section : std::as_const(t.LanguageSections)) {
        QStringList keys = file.keys(section);
        QStringList values;
        values.reserve(keys.size());
        for (const QString &key : std::as_const(keys))
            values.append(file.readString(section, key, key));
        t.LanguageKeys.push_back(std::move(keys));
        t.LanguageValues.push_back(std::move(values));
    }
    t.LanguageFontName = file.readString(FontSection, FontNameKey, QString::fromLatin1(DefaultFontName));
    t.LanguageFontCharset = charset;
    t.LanguageFileVersion = trimControl(file.readString(VersionSection, VersionKey, QString::fromLatin1(NoVersion)));
    rtl::SetDefaultCodePage(cp);
}

bool LanguageFileVersionDiffers(const QString &programVersionShort)
{
    const QString &v = translation().LanguageFileVersion;
    return !v.isEmpty() && v != programVersionShort;
}

QString TranslateText(const QString &Section, const QString &Text)
{
    const Translation &t = translation();
    QString result = Text;
    if (!t.TranslationOn || Text.isEmpty())
        return result;
    const QString key = stripAccelerators(Text);
    const qsizetype idx = t.LanguageSections.indexOf(Section);
    if (idx < 0)
        return result;
    const QStringList &keys = t.LanguageKeys[idx];
    const QStringList &values = t.LanguageValues[idx];
    // Every matching key counts, so of repeated keys the last non-empty one
    // decides.
    for (qsizetype j = 0; j < keys.size(); ++j) {
        if (keys[j] != key)
            continue;
        const QString &value = values[j];
        if (value == u"~")
            result = QStringLiteral(" ");
        else if (!value.isEmpty())
            result = value;
    }
    return result;
}

QString Translate::T(const QString &German)
{
    return TranslateText(translation().LanguageSection, German);
}

void TranslateForm(const QString &Section, QWidget *Form)
{
    if (!translation().TranslationOn || !Form)
        return;
    Translator tr(Section);
    const QString title = tr.text(Form->windowTitle());
    if (title != Form->windowTitle())
        Form->setWindowTitle(title);
    ApplyLanguageFont(Form);
    tr.inside(Form);
}

void TranslateComponent(const QString &Section, QObject *Component)
{
    if (!translation().TranslationOn || !Component || keptUntranslated(Component))
        return;
    Translator tr(Section);
    tr.one(Component);
    if (auto *group = qobject_cast<QGroupBox *>(Component))
        tr.inside(group);
}

void TranslateMenu(const QString &Section, QWidget *Menu)
{
    if (!translation().TranslationOn || !Menu)
        return;
    Translator(Section).menu(Menu);
}

void TranslateStrings(const QString &Section, QStringList &Lines)
{
    if (!translation().TranslationOn)
        return;
    Translator(Section).lines(Lines);
}

void ApplyLanguageFont(QWidget *Widget)
{
    const QString &name = translation().LanguageFontName;
    if (!Widget || name.isEmpty())
        return;
    QFont f = Widget->font();
    f.setFamily(name);
    Widget->setFont(f);
}

void KeepUntranslated(QWidget *Widget)
{
    if (Widget)
        Widget->setProperty(UntranslatedProperty, true);
}
