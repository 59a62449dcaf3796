/*
 * Wraps QApplication so that an exception thrown out of event delivery is caught in notify and
 * passed to a replaceable handler, or to ErrorMessage when none is set. The constructor also fixes
 * the numeric locale to "." decimals.
 */
#include "platform/application.h"

#include "platform/prompt.h"

#include <QEventLoop>
#include <QLocale>
#include <QTimer>
#include <clocale>
#include <exception>

namespace rtl {

namespace {

// A function-local static, so the handler exists before any Application is built and is shared by
// the static setter and handleException.
std::function<void(const QString &)> &handler()
{
    static std::function<void(const QString &)> h;
    return h;
}

} // namespace

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    UseDotDecimalSeparator();
}

void Application::setExceptionHandler(std::function<void(const QString &)> h)
{
    handler() = std::move(h);
}

void Application::handleException(const QString &message)
{
    if (handler()) {
        handler()(message);
        return;
    }
    ErrorMessage(message);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        handleException(QString::fromUtf8(e.what()));
    } catch (...) {
        handleException(QStringLiteral("Unknown exception"));
    }
    // Reached only after a caught exception: the event counts as not handled and the program goes
    // on.
    return false;
}

void UseDotDecimalSeparator()
{
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

void ProcessMessagesExcludingInput(int ms)
{
    if (ms <= 0) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace rtl
