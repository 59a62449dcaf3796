#pragma once
// The application object of every program of the system.
//
// - An exception that escapes an event handler is shown to the user and the
//   program goes on, as the original class library's default handler did.
// - Numbers are read and written with "." whatever the user's locale: the C
//   numeric locale and QLocale::c() are set once the object exists.

#include <QApplication>
#include <QTranslator>
#include <functional>

namespace rtl {

class Application : public QApplication {
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // What the default handler does with an escaped exception; tests and the
    // main program may replace it (the text is the exception's message).
    static void setExceptionHandler(std::function<void(const QString &)> handler);
    static void handleException(const QString &message);
    // Called inside a catch block: hands the exception being handled to
    // handleException (its message, or "Unknown exception").
    static void handleCurrentException();

    // Qt's own texts (file dialogs, the standard buttons of message boxes)
    // in German, from Qt's translation of its base module in Qt's
    // translations folder; off gives Qt's English back. False when that
    // translation is not installed.
    bool setGermanQtTexts(bool on);

private:
    QTranslator m_germanQtTexts;
    bool m_germanQtTextsInstalled = false;
};

// The same on the program's application object (false without one).
bool UseGermanQtTexts(bool on);

// Sets LC_NUMERIC to "C" and the default QLocale to C; safe to call again.
void UseDotDecimalSeparator();

// The window fonts the program names (Arial, Tahoma, MS Sans Serif, Times
// New Roman, Courier New) are drawn with installed fonts of the same widths
// where there are such (the Liberation fonts), so that texts fit the pixel
// boxes laid out for them. The application object does this at start.
void MapWindowsFontNames();

// Lets the event loop run for `ms` milliseconds (0: only what is pending)
// without delivering user input (keys, mouse, wheel), so that a long
// computation repaints and timers fire while a queued click cannot start a
// second command in its middle.
void ProcessMessagesExcludingInput(int ms = 0);

} // namespace rtl
