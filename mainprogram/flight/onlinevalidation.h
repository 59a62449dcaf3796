#pragma once
// Online G-record validation: the IGC file goes as a multipart form to the
// FAI's validation service, whose JSON answer is judged as text.
//
// The request goes over HTTPS with the usual certificate checks; only a
// loopback host (a local test service) is spoken to in plain HTTP. Every
// failure (network, TLS, HTTP status, time-out, unreadable file) becomes the
// answer text "Internet connetion error" ... and the verdict false.

#include <QString>
#include <QUrl>

class SettingsStore;

inline constexpr char OnlineValiPath[] = "/api/vali/json";
// Default of the setting "Global"/"ValiOnlineHost".
inline constexpr char DefaultOnlineValiHost[] = "vali.fai-civl.org";
inline constexpr int OnlineValiTimeoutMs = 60000;

inline constexpr char OnlineValiTitle[] = "Validation test result on official FAI server:";
inline constexpr char OnlineValiErrorTitle[] = "Internet connetion error";

struct OnlineValiSettings {
    QString Host = QString::fromLatin1(DefaultOnlineValiHost);
    int TimeoutMs = OnlineValiTimeoutMs;
};

// The host from the settings (default DefaultOnlineValiHost).
OnlineValiSettings OnlineValiSettingsFromStore(const SettingsStore &store);

struct OnlineValiResult {
    bool Valid = false;
    QString ResponseText;   // the answer, or the error text
    QString Text;           // OnlineValiTitle, CR LF CR LF, ResponseText
};

// The service's address for a host text; an empty URL when the text is no
// host name.
QUrl OnlineValiUrl(const QString &host);

// True when the text says the file passed: it holds "VALI:OK" or
// "\"result\":\"PASSED\"" (exactly so).
bool OnlineValiPassed(const QString &text);

// The JSON answer made readable for the result box: braces and double
// quotes removed, every "," a line break.
QString OnlineValiReadable(const QString &text);

// Posts the file and waits for the answer (at most TimeoutMs, with the
// window's input held back). Needs the application object.
OnlineValiResult RunOnlineValidation(const QString &igcFile, const OnlineValiSettings &settings);
