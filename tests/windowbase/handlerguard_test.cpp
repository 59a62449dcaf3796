/*
 * Tests guarded(), which wraps a lambda or a member function used as a Qt slot. When the wrapped
 * call throws, the exception's message goes to the handler set with
 * rtl::Application::setExceptionHandler and the signal carries on. The tests also check how
 * commands run through the registry report a failure. The fixture collects the reported messages,
 * and its TearDown removes the handler and clears the registries.
 */
#include "mainprogram/windowbase/handlerguard.h"
#include "mainprogram/windowbase/registry.h"
#include "platform/desktop/application.h"

#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class HandlerGuard : public ::testing::Test {
protected:
    QStringList reported;

    void SetUp() override
    {
        // Each reported message is appended to reported, so the tests can check both what was
        // reported and how often.
        rtl::Application::setExceptionHandler([this](const QString &message) { reported << message; });
    }
    void TearDown() override
    {
        rtl::Application::setExceptionHandler({});
        clearRegistries();
    }
};

struct Window : QObject {
    // Seen is written before the throw, which shows that the argument reached the slot even when
    // it fails.
    int Seen = 0;
    void Changed(int value)
    {
        Seen = value;
        if (value < 0)
            throw std::range_error("negative");
    }
};

} // namespace

TEST_F(HandlerGuard, ButtonHandlerThatThrowsIsReportedAndReturns)
{
    QPushButton button;
    int after = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, guarded([] { throw std::runtime_error("Datei fehlt"); }));
    QObject::connect(&button, &QPushButton::clicked, &button, [&] { ++after; });
    EXPECT_NO_THROW(button.click());
    // The std::runtime_error is caught, and its text becomes the reported message.
    EXPECT_EQ(reported, QStringList{QStringLiteral("Datei fehlt")});
    // The signal went on to the next slot.
    EXPECT_EQ(after, 1);

    QObject::disconnect(&button, nullptr, nullptr, nullptr);
    QObject::connect(&button, &QPushButton::clicked, &button, guarded([] { throw 42; }));
    button.click();
    // An exception that is no std::exception is reported as "Unknown exception".
    EXPECT_EQ(reported.last(), QStringLiteral("Unknown exception"));
}

TEST_F(HandlerGuard, MemberSlotGetsTheSignalsArguments)
{
    QSpinBox box;
    box.setRange(-5, 5);
    Window w;
    // The member-function form forwards valueChanged's int to Window::Changed.
    QObject::connect(&box, &QSpinBox::valueChanged, &w, guarded(&w, &Window::Changed));
    box.setValue(3);
    EXPECT_EQ(w.Seen, 3);
    EXPECT_TRUE(reported.isEmpty());
    box.setValue(-2);
    EXPECT_EQ(w.Seen, -2);
    EXPECT_EQ(reported, QStringList{QStringLiteral("negative")});
}

TEST_F(HandlerGuard, CommandThatThrowsStopsItsCallerAndIsReportedOnce)
{
    bool outerFinished = false;
    registerCommand(QStringLiteral("Inner"), [] { throw std::runtime_error("inner failed"); });
    registerCommand(QStringLiteral("Outer"), [&] {
        runCommand(QStringLiteral("Inner"));
        outerFinished = true;
    });
    EXPECT_TRUE(runCommand(QStringLiteral("Outer")));
    // Inner's exception ends Outer's handler before its flag is set, yet runCommand still reports
    // that Outer ran. The error is reported once, not once per level.
    EXPECT_FALSE(outerFinished);
    EXPECT_EQ(reported, QStringList{QStringLiteral("inner failed")});

    // Run on its own, the inner command is reported by its own guard.
    EXPECT_TRUE(runCommand(QStringLiteral("Inner")));
    // Run on its own, Inner adds exactly one more report.
    EXPECT_EQ(reported.size(), 2);
}
