#pragma once
// The guard every command, button and menu handler runs through: an
// exception that escapes the handler is reported the way the application
// reports one (rtl::Application::handleException: a message box unless a
// test set another handler), and the handler returns. No exception leaves a
// Qt slot or event handler.
//
// A handler that runs inside another guarded handler of the same event loop
// (a command running a command) lets the exception go on to the outer one,
// so the outer handler stops there as well and the user sees one message. A
// handler of a modal window's own event loop is guarded on its own.
//
//     connectGuarded(bnOK, &QPushButton::clicked, this, &TFormX::bnOKClick);
//     connectGuarded(slider, &QSlider::valueChanged, this, [this](int v) { ... });
//
// Windows connect their handlers with connectGuarded (or with guarded() as
// the slot), so that a bare connect of a handler stands out; a test looks
// for them in the window folders.

#include <QObject>
#include <functional>
#include <utility>

void RunGuarded(const std::function<void()> &handler);

namespace handlerguard {

template <class F, class Call>
struct Slot;

template <class F, class R, class... A>
struct Slot<F, R (F::*)(A...) const> {
    static auto make(F f)
    {
        return [f = std::move(f)](A... args) { RunGuarded([&] { f(std::forward<A>(args)...); }); };
    }
};

template <class F, class R, class... A>
struct Slot<F, R (F::*)(A...)> {
    static auto make(F f)
    {
        return [f = std::move(f)](A... args) mutable { RunGuarded([&] { f(std::forward<A>(args)...); }); };
    }
};

} // namespace handlerguard

// A slot that runs the callable (a lambda or std::function) through the guard
// with the signal's arguments it takes.
template <class F>
auto guarded(F slot)
{
    return handlerguard::Slot<F, decltype(&F::operator())>::make(std::move(slot));
}

// A slot that runs a member function of `object` through the guard.
template <class O, class C, class R, class... A>
auto guarded(O *object, R (C::*slot)(A...))
{
    return [object, slot](A... args) { RunGuarded([&] { (object->*slot)(std::forward<A>(args)...); }); };
}

template <class O, class C, class R, class... A>
auto guarded(O *object, R (C::*slot)(A...) const)
{
    return [object, slot](A... args) { RunGuarded([&] { (object->*slot)(std::forward<A>(args)...); }); };
}

// Connects `signal` of `sender` to a handler that runs through the guard.
template <class Sender, class Signal, class Slot>
QMetaObject::Connection connectGuarded(Sender *sender, Signal signal, const QObject *context, Slot slot)
{
    return QObject::connect(sender, signal, context, guarded(std::move(slot)));
}

// The same with a member function of `object` as the handler.
template <class Sender, class Signal, class O, class C, class R, class... A>
QMetaObject::Connection connectGuarded(Sender *sender, Signal signal, O *object, R (C::*slot)(A...))
{
    return QObject::connect(sender, signal, object, guarded(object, slot));
}
