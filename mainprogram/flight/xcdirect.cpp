/*
 * Reads the selected server entry from the settings, turns it into an address and posts the
 * submission text there, giving back the server's answer as plain text. SelectedXcServerEntry and
 * XcServerUrl come first. PostXcDirect then hands the request to SendAndWait and passes the answer
 * body through readableAnswer.
 */
#include "mainprogram/flight/xcdirect.h"

#include "mainprogram/flight/httpwait.h"
#include "mainprogram/flight/settingskeys/olcdirect.h"
#include "mainprogram/flight/settingsstore.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace {

// Answers are often HTML: tags and blank runs are removed, entities of the
// usual kind read.
QString readableAnswer(const QByteArray &body)
{
    QString text = QString::fromUtf8(body);
    // Script and style blocks go with their content; \1 makes the closing tag match the opening
    // one, and the lazy .*? stops at the first closing tag.
    static const QRegularExpression scripts(QStringLiteral("<(script|style)[^>]*>.*?</\\1>"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    // Line breaks and the ends of paragraphs, blocks, table rows and headings become line ends
    // before the other tags are dropped, so the text keeps its lines.
    static const QRegularExpression breaks(QStringLiteral("<(br|/p|/div|/tr|/h\\d)[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blankLines(QStringLiteral("\\n\\s*\\n+"));
    text.remove(scripts);
    text.replace(breaks, QStringLiteral("\n"));
    text.remove(tags);
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    // &amp; is replaced last, so "&amp;lt;" turns into "&lt;" and not into "<".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    // Runs of blank lines shrink to one line end.
    text.replace(blankLines, QStringLiteral("\n"));
    constexpr int MaxShown = 2000;
    text = text.trimmed();
    // Longer answers are cut to 2000 characters and marked with " ...".
    if (text.size() > MaxShown)
        text = text.left(MaxShown) + QStringLiteral(" ...");
    return text;
}

} // namespace

QString SelectedXcServerEntry(const SettingsStore &store)
{
    using namespace SettingsKeys;
    // SelectetGroup (0 when missing) picks the entry: 2 reads "Webpath2". A missing entry gives an
    // empty text.
    const int n = store.ReadInteger(OLCdirect::Section, OLCdirect::SelectetGroup, 0);
    return store.ReadString(OLCdirect::Section, QLatin1String(OLCdirect::WebpathPrefix) + QString::number(n), {});
}

QUrl XcServerUrl(const QString &entry)
{
    const QString e = entry.trimmed();
    // Blanks, backslashes and @ are refused, the last so that no user part can stand before the
    // host.
    if (e.isEmpty() || e.contains(u' ') || e.contains(u'\\') || e.contains(u'@'))
        return {};
    const QUrl probe(QStringLiteral("https://") + e, QUrl::StrictMode);
    // A host must hold a dot unless it is a loopback host, so "-" or a bare word gives an empty
    // URL.
    if (!probe.isValid() || probe.host().isEmpty() || (!probe.host().contains(u'.') && !IsLoopbackHost(probe.host())))
        return {};
    QUrl url = probe;
    if (IsLoopbackHost(probe.host()))
        url.setScheme(QStringLiteral("http"));
    return url;
}

XcDirectResult PostXcDirect(const QUrl &url, const QByteArray &text, int timeoutMs)
{
    XcDirectResult r;
    if (url.isEmpty()) {
        r.Text = QStringLiteral("HostError:  no valid server address");
        return r;
    }
    const HttpAnswer answer = SendAndWait(
        [&](QNetworkAccessManager &nam) {
            QNetworkRequest request(url);
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
            // Manual cookie control keeps the access manager's stored cookies out of the request
            // and keeps the answer's cookies out of the store.
            request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
            request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
            // The text goes as it is; nothing here encodes it for the form content type.
            return nam.post(request, text);
        },
        timeoutMs);
    r.Ok = answer.Ok;
    // A failure reads as the error kind and the message, with two blanks between them.
    r.Text = answer.Ok ? readableAnswer(answer.Body) : answer.ErrorKind + QStringLiteral(":  ") + answer.ErrorMessage;
    return r;
}
