/*
 * Builds the desktop application object. The constructor fixes "." decimals, maps Windows font
 * names to installed fonts and registers a QtPrompt for the prompt functions. An exception
 * escaping event delivery is caught in notify and passed through handleCurrentException to a
 * replaceable handler, or to ErrorMessage. German texts for Qt's own dialogs come from one
 * translator that is loaded once, then installed or removed on request.
 */
#include "platform/desktop/application.h"

#include "platform/desktop/desktopprompt.h"

#include <QEventLoop>
#include <QFont>
#include <QLibraryInfo>
#include <QStringList>
#include <QLocale>
#include <QTimer>
#include <clocale>
#include <exception>

namespace rtl {

namespace {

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
    MapWindowsFontNames();
    // Static, so that the registered prompt outlives the constructor and stays valid for the whole
    // run.
    static QtPrompt desktop;
    setDesktopPrompt(&desktop);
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

void Application::handleCurrentException()
{
    try {
        // Rethrows the exception being handled, so this works only inside a catch block; without
        // an active exception, std::terminate is called.
        throw;
    } catch (const std::exception &e) {
        handleException(QString::fromUtf8(e.what()));
    } catch (...) {
        handleException(QStringLiteral("Unknown exception"));
    }
}

bool Application::setGermanQtTexts(bool on)
{
    if (!on) {
        if (m_germanQtTextsInstalled)
            removeTranslator(&m_germanQtTexts);
        m_germanQtTextsInstalled = false;
        return true;
    }
    if (m_germanQtTextsInstalled)
        return true;
    // The translation is loaded only on the first switch to German; later switches reinstall the
    // same translator.
    if (m_germanQtTexts.isEmpty()
        && !m_germanQtTexts.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    m_germanQtTextsInstalled = installTranslator(&m_germanQtTexts);
    return m_germanQtTextsInstalled;
}

bool UseGermanQtTexts(bool on)
{
    // Null when the application object is a plain QApplication or does not exist yet, which gives
    // false.
    auto *app = dynamic_cast<Application *>(QCoreApplication::instance());
    return app && app->setGermanQtTexts(on);
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleCurrentException();
    }
    return false;
}

void UseDotDecimalSeparator()
{
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
}

void MapWindowsFontNames()
{
    // Metric-compatible first; the others keep a narrow sans font before the
    // platform's default.
    const QStringList sans{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")};
    const struct {
        const char *windowsName;
        QStringList installed;
    } fonts[] = {
        {"Arial", sans},
        {"Tahoma", sans},
        {"MS Sans Serif", sans},
        {"Times New Roman", {QStringLiteral("Liberation Serif"), QStringLiteral("Tinos"), QStringLiteral("DejaVu Serif")}},
        {"Courier New",
         {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"), QStringLiteral("DejaVu Sans Mono")}},
    };
    // Each list is in order of preference for its Windows name.
    for (const auto &f : fonts)
        QFont::insertSubstitutions(QString::fromLatin1(f.windowsName), f.installed);
}

void ProcessMessagesExcludingInput(int ms)
{
    if (ms <= 0) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    // A nested loop that the single-shot timer quits after `ms` milliseconds; user input stays
    // queued until the loop ends.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace rtl
