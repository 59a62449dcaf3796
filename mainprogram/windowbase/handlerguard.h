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
//     connect(bnOK, &QPushButton::clicked, this, guarded(this, &TFormX::bnOKClick));
//     connect(slider, &QSlider::valueChanged, this, guarded([this](int v) { ... }));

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
