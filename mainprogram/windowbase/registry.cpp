/*
 * All program-wide registries live in one function-local static, so they exist on first use
 * whatever the order of initialisation. Commands keep one handler per name, hooks keep a list per
 * point, and show routines keep one per window name. Each change of the show routines, and each
 * clear, calls the single listener. Runs first copy the handler or list, so a handler can change
 * the registry while it runs.
 */
#include "mainprogram/windowbase/registry.h"

#include "mainprogram/windowbase/handlerguard.h"

#include <QHash>
#include <QLabel>
#include <QProgressBar>
#include <QPointer>
#include <vector>

namespace {

struct Registries {
    // QPointer becomes null when the main window is destroyed, so MainWindow() returns nullptr
    // even without SetMainWindow(nullptr).
    QPointer<QMainWindow> Main;
    QHash<QString, CommandHandler> Commands;
    QHash<QString, std::vector<CommandHandler>> Hooks;
    QHash<QString, ShowRoutine> ShowRoutines;
    std::function<void()> ShowRoutineListener;
};

Registries &registries()
{
    static Registries r;
    return r;
}

void showRoutinesChanged()
{
    // A copy: the listener may replace itself.
    const auto listener = registries().ShowRoutineListener;
    if (listener)
        listener();
}

} // namespace

QMainWindow *MainWindow()
{
    return registries().Main.data();
}

void SetMainWindow(QMainWindow *window)
{
    registries().Main = window;
}

void ShowMainProgress(const QString &text, int percent)
{
    auto *label = MainControl<QLabel>(QStringLiteral("LabelProgress"));
    auto *bar = MainControl<QProgressBar>(QStringLiteral("ProgressBar1"));
    if (label) {
        label->setText(text);
        label->show();
        // repaint() paints at once instead of waiting for the event loop, which long work on this
        // thread would hold up.
        label->repaint();
    }
    if (bar) {
        bar->setValue(percent);
        bar->show();
        bar->repaint();
    }
}

void HideMainProgress()
{
    if (auto *label = MainControl<QLabel>(QStringLiteral("LabelProgress")))
        label->hide();
    if (auto *bar = MainControl<QProgressBar>(QStringLiteral("ProgressBar1")))
        bar->hide();
}

void registerCommand(const QString &name, CommandHandler handler)
{
    registries().Commands.insert(name, std::move(handler));
}

void unregisterCommand(const QString &name)
{
    registries().Commands.remove(name);
}

bool hasCommand(const QString &name)
{
    return registries().Commands.contains(name);
}

bool runCommand(const QString &name)
{
    // A copy, so that a handler may re-register or remove itself.
    const CommandHandler handler = registries().Commands.value(name);
    // An unknown name and an empty handler both count as unregistered, since value() returns a
    // default-constructed function.
    if (!handler)
        return false;
    RunGuarded(handler);
    return true;
}

void addHook(const QString &point, CommandHandler handler)
{
    registries().Hooks[point].push_back(std::move(handler));
}

void runHooks(const QString &point)
{
    // Steps run in registration order, each called directly rather than through RunGuarded.
    // Working on the copy lets a step add hooks without disturbing this run.
    const std::vector<CommandHandler> steps = registries().Hooks.value(point);
    for (const CommandHandler &step : steps)
        if (step)
            step();
}

void registerShowRoutine(const QString &name, ShowRoutine routine)
{
    registries().ShowRoutines.insert(name, std::move(routine));
    showRoutinesChanged();
}

ShowRoutine PlainShowRoutine(void (*show)())
{
    return [show](const QString &) {
        show();
        return false;
    };
}

bool hasShowRoutine(const QString &name)
{
    // A name registered with an empty routine reads as absent.
    return static_cast<bool>(registries().ShowRoutines.value(name));
}

std::optional<bool> showWindow(const QString &name, const QString &argument)
{
    const ShowRoutine routine = registries().ShowRoutines.value(name);
    if (!routine)
        return std::nullopt;
    return routine(argument);
}

void setShowRoutineListener(std::function<void()> listener)
{
    registries().ShowRoutineListener = std::move(listener);
}

void clearRegistries()
{
    Registries &r = registries();
    r.Commands.clear();
    r.Hooks.clear();
    r.ShowRoutines.clear();
    // The main window pointer and the listener survive a clear, and the listener still hears of
    // it.
    showRoutinesChanged();
}
