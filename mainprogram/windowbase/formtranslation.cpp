/*
 * Translates the visible texts of a window's widgets, menus and actions with TranslateText for a
 * given section, and does nothing while translation is off. A Translator walks a widget tree in
 * child order. one() handles a single object by its class, and inside() recurses into children,
 * skipping marked widgets, other windows and the inner parts of composite controls. menu()
 * descends into sub-menus for a bounded depth and translates each action once per run. Texts are
 * set only when the translation differs, and many of the translated controls also get the language
 * font.
 */
#include "mainprogram/windowbase/formtranslation.h"

#include "mainprogram/flight/translation.h"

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

namespace {

// The bar or pop-up itself is level 1, so its actions and the actions of two levels of sub-menus
// below it are translated, and deeper levels are not.
constexpr int MenuDepth = 3;
// The dynamic property that KeepUntranslated sets. A widget where it is true is skipped, and when
// the walk is through inside(), everything inside that widget is skipped too.
constexpr char UntranslatedProperty[] = "vtxKeepUntranslated";

bool keptUntranslated(const QObject *o)
{
    return o->property(UntranslatedProperty).toBool();
}

// A menu counts as a menu of its own (a pop-up) unless it hangs below a menu
// bar or another menu, whose translation covers it.
bool isMenuRoot(QMenu *menu)
{
    // A menu attached to a QMenuBar or to another QMenu is covered by that parent's menu() pass,
    // so one() leaves it out.
    for (QObject *o : menu->menuAction()->associatedObjects())
        if (qobject_cast<QMenu *>(o) || qobject_cast<QMenuBar *>(o))
            return false;
    return true;
}

// Widgets whose children are their own working parts, not controls placed
// on the window.
bool holdsOnlyInternals(const QWidget *w)
{
    // QScrollArea is a QAbstractScrollArea whose children are placed content, so it is excluded
    // before the general test below.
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
            // m_done keeps an action that sits in several menus from being looked up a second time
            // with its already translated text.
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
        // A menu bar is handled entirely by its menu pass and gets no language font.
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
            // A tool button with a default action takes its text from that action, so the button
            // is left alone here.
            if (tool && tool->defaultAction())
                return;
            setIfChanged(button->text(), [button](const QString &t) { button->setText(t); });
            ApplyLanguageFont(w);
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            // Multi-line text is translated one line at a time and joined again with newlines.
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
                // Compared with the text after the items changed, because setItemText may already
                // have changed the edit text.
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
            // Composite controls are translated as a whole by one(); their internal children are
            // not walked.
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
        // A page sits in the tab widget's QStackedWidget. The indexOf check leaves out any widget
        // under that stack that is not one of its pages.
        return tabs && tabs->indexOf(w) >= 0 ? tabs : nullptr;
    }

    QString m_section;
    QSet<const QObject *> m_done;
};

} // namespace

void TranslateForm(const QString &Section, QWidget *Form)
{
    if (!translation().TranslationOn || !Form)
        return;
    Translator tr(Section);
    // The window's own title and font are handled here, because inside() only visits its children.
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
    // Only a group box also has its contents translated; any other component is translated on its
    // own.
    if (auto *group = qobject_cast<QGroupBox *>(Component))
        tr.inside(group);
}

void TranslateMenu(const QString &Section, QWidget *Menu)
{
    if (!translation().TranslationOn || !Menu)
        return;
    // Translates the menu's actions and sub-menus whether or not it is a menu root.
    Translator(Section).menu(Menu);
}

void ApplyLanguageFont(QWidget *Widget)
{
    const QString &name = translation().LanguageFontName;
    // When no language font name is set, fonts stay unchanged.
    if (!Widget || name.isEmpty())
        return;
    QFont f = Widget->font();
    f.setFamily(name);
    Widget->setFont(f);
}

void KeepUntranslated(QWidget *Widget)
{
    // TranslateComponent and the walk of inside() test this property before translating the
    // widget.
    if (Widget)
        Widget->setProperty(UntranslatedProperty, true);
}
