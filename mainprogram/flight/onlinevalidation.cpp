/*
 * Sends an IGC file to the validation service and turns the answer into a verdict.
 * RunOnlineValidation reads the file, builds the address with OnlineValiUrl and hands a multipart
 * post to SendAndWait through post. Any failure on the way becomes an error text in place of an
 * answer. OnlineValiPassed judges the text, and OnlineValiReadable reshapes it for display.
 */
#include "mainprogram/flight/onlinevalidation.h"

#include "mainprogram/flight/httpwait.h"

#include "mainprogram/flight/settingskeys/global.h"
#include "mainprogram/flight/settingsstore.h"

#include "platform/paths.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

const QString crlf = QStringLiteral("\r\n");

// A file name inside a quoted header parameter: what would end the quotes
// or the header line is percent-encoded, as browsers do.
QByteArray headerFileName(const QString &name)
{
    QByteArray out;
    // Works on the UTF-8 bytes, so only the quote, CR and LF change: a"b.igc gives a%22b.igc.
    for (char c : name.toUtf8()) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

QHttpPart filePart(const char *field, const QString &fileName, const QByteArray &bytes)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    part.setRawHeader("Content-Disposition",
                      QByteArrayLiteral("form-data; name=\"") + field + QByteArrayLiteral("\"; filename=\"")
                          + headerFileName(fileName) + '"');
    part.setBody(bytes);
    return part;
}

QString errorText(const QString &kind, const QString &message)
{
    // The error title, CR LF, then the kind, a colon and two blanks, and the message.
    return QString::fromLatin1(OnlineValiErrorTitle) + crlf + kind + QStringLiteral(":  ") + message;
}

// The answer text, or the error text of whatever went wrong (false).
bool post(const QUrl &url, const QString &fileName, const QByteArray &bytes, int timeoutMs, QString &text)
{
    const HttpAnswer answer = SendAndWait(
        [&](QNetworkAccessManager &nam) {
            QNetworkRequest request(url);
            request.setRawHeader("Accept", "text/html, */*");
            // Cookies are neither sent from nor stored in the manager's jar, so each post stands
            // on its own.
            request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
            request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
            auto *multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
            // The same bytes go twice, under the field names "igcfile" and "file".
            multi->append(filePart("igcfile", fileName, bytes));
            multi->append(filePart("file", fileName, bytes));
            QNetworkReply *reply = nam.post(request, multi);
            // The multipart object, made on the heap, is owned by the reply and freed with it.
            multi->setParent(reply);
            return reply;
        },
        timeoutMs);
    // A failed answer keeps only its kind and message; the body is not used.
    if (!answer.Ok) {
        text = errorText(answer.ErrorKind, answer.ErrorMessage);
        return false;
    }
    text = QString::fromUtf8(answer.Body);
    return true;
}

} // namespace

OnlineValiSettings OnlineValiSettingsFromStore(const SettingsStore &store)
{
    OnlineValiSettings s;
    s.Host = store.ReadString(SettingsKeys::Global::Section, SettingsKeys::Global::ValiOnlineHost,
                              QString::fromLatin1(DefaultOnlineValiHost));
    return s;
}

QUrl OnlineValiUrl(const QString &host)
{
    // Blanks around the text are dropped. A blank, "/", "@", "?", "#" or "\" inside rejects it, so
    // only a host and a port can pass, e.g. "example.org:8443".
    const QString h = host.trimmed();
    if (h.isEmpty())
        return {};
    for (QChar c : h)
        if (c.isSpace() || c == u'/' || c == u'@' || c == u'?' || c == u'#' || c == u'\\')
            return {};
    const QUrl probe(QStringLiteral("https://") + h, QUrl::StrictMode);
    if (!probe.isValid() || probe.host().isEmpty() || !probe.userInfo().isEmpty())
        return {};
    QUrl url;
    // Only a loopback host gets plain HTTP. The parsed port is taken over, and -1 when none was
    // given leaves the scheme's default.
    url.setScheme(IsLoopbackHost(probe.host()) ? QStringLiteral("http") : QStringLiteral("https"));
    url.setHost(probe.host());
    url.setPort(probe.port());
    url.setPath(QString::fromLatin1(OnlineValiPath));
    return url;
}

bool OnlineValiPassed(const QString &text)
{
    // Plain substring tests on the whole text; the JSON is not parsed.
    return text.contains(QLatin1String("VALI:OK")) || text.contains(QLatin1String("\"result\":\"PASSED\""));
}

QString OnlineValiReadable(const QString &text)
{
    QString s = text;
    // {"a":1,"b":2} becomes a:1, CR LF, b:2.
    s.remove(u'{');
    s.remove(u'}');
    s.replace(u',', crlf);
    s.remove(u'"');
    return s;
}

OnlineValiResult RunOnlineValidation(const QString &igcFile, const OnlineValiSettings &settings)
{
    OnlineValiResult result;
    bool answered = false;
    // The file is opened before the host is checked, so an unreadable file is reported even when
    // the host is bad as well.
    QFile file(rtl::NormalizePath(igcFile));
    const QUrl url = OnlineValiUrl(settings.Host);
    if (!file.open(QIODevice::ReadOnly)) {
        result.ResponseText = errorText(QStringLiteral("EInOutError"), igcFile + QStringLiteral(": ") + file.errorString());
    } else if (url.isEmpty()) {
        result.ResponseText = errorText(QStringLiteral("HostError"),
                                        QStringLiteral("no valid host name: \"%1\"").arg(settings.Host));
    } else {
        // The file's bytes as they are on disk: the G record covers them.
        const QByteArray bytes = file.readAll();
        // The timeout is at least 1 ms, and the name sent is the file name without its folder.
        answered = post(url, rtl::ExtractFileName(igcFile), bytes, std::max(settings.TimeoutMs, 1), result.ResponseText);
    }
    // The title goes in front of answer and error texts alike.
    result.Text = QString::fromLatin1(OnlineValiTitle) + crlf + crlf + result.ResponseText;
    // An error text is never a pass, whatever a file or host name in it says.
    result.Valid = answered && OnlineValiPassed(result.Text);
    return result;
}
