/*
 * Blocks user input across the whole application while a device operation runs, except on the
 * given stop controls and their children. The constructor installs an application-wide event
 * filter and then opens the device clock's input gate, and the destructor undoes both in reverse
 * order, so the gate lasts for one scope.
 */
#include "mainprogram/devices/inputgate.h"

#include "mainprogram/instruments/clock.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

bool IsInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

} // namespace

InputGate::InputGate(const QList<QWidget *> &stopControls)
    : m_clock(&deviceClock())
{
    // Null entries are skipped, and QPointer makes a control deleted later simply never match.
    for (QWidget *w : stopControls)
        if (w)
            m_stopControls << w;
    QCoreApplication::instance()->installEventFilter(this);
    m_clock->openInputGate();
}

InputGate::~InputGate()
{
    m_clock->closeInputGate();
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputGate::allowed(const QWidget *widget) const
{
    for (const QPointer<QWidget> &stop : m_stopControls)
        if (stop && stop->isEnabled() && stop->isVisible() && (widget == stop || stop->isAncestorOf(widget)))
            return true;
    return false;
}

bool InputGate::eventFilter(QObject *watched, QEvent *event)
{
    // Input reaches a window first and then its widget: only the widget
    // decides.
    if (!IsInput(event->type()) || !watched->isWidgetType())
        return false;
    // Returning true swallows the event; a stop control that is disabled or hidden lets nothing
    // through.
    return !allowed(static_cast<QWidget *>(watched));
}
