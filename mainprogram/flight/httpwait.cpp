/*
 * Each call makes its own network manager, lets the caller start the request on it, and then runs
 * a local event loop that ignores user input. The loop ends when the reply finishes or a
 * single-shot timer aborts it. The outcome is then sorted in a fixed order: timeout first, then an
 * HTTP status of 300 or more, then a network error, then a body shorter than its announced length,
 * and only then success. IsLoopbackHost stands apart from the rest.
 */
#include "mainprogram/flight/httpwait.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

QString reason(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
}

QString cutOff(int code, const QNetworkReply &reply)
{
    return QStringLiteral("the answer was cut off after HTTP %1 %2: ").arg(code).arg(reason(reply));
}

} // namespace

HttpAnswer SendAndWait(const HttpSend &send, int timeoutMs)
{
    QNetworkAccessManager nam;
    // Declared after the manager, so the reply is destroyed before the manager it belongs to.
    std::unique_ptr<QNetworkReply> reply(send(nam));
    HttpAnswer answer;
    if (!reply) {
        answer.ErrorKind = QStringLiteral("NetworkError");
        answer.ErrorMessage = QStringLiteral("no request");
        return answer;
    }

    bool timedOut = false;
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer timer;
    timer.setSingleShot(true);
    // Aborting ends the reply with a cancel error, so the flag is needed to report the outcome as
    // a timeout rather than as a network error.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
        loop.quit();
    });
    // A zero or negative timeout becomes 1 ms, so the timer still fires and ends the loop.
    timer.start(std::max(timeoutMs, 1));
    // A reply that finished inside send has already emitted finished, so waiting on it would last
    // until the timeout.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status (for example when the connection failed before any header came), code is 0,
    // so neither the HTTP branch nor the cut-off prefix applies.
    const int code = status.isValid() ? status.toInt() : 0;
    if (timedOut) {
        answer.ErrorKind = QStringLiteral("TimeoutError");
        // For example, 2500 ms gives "no answer within 2.5 s".
        answer.ErrorMessage = QStringLiteral("no answer within %1 s").arg(timeoutMs / 1000.0);
    } else if (code >= 300) {
        answer.ErrorKind = QStringLiteral("HttpError");
        // Trimmed because an empty reason phrase would leave a trailing blank, as in "HTTP 404 ".
        answer.ErrorMessage = QStringLiteral("HTTP %1 %2").arg(code).arg(reason(*reply)).trimmed();
    } else if (reply->error() != QNetworkReply::NoError) {
        // The enum key's name, such as "ConnectionRefusedError", becomes the kind; an unnamed
        // value falls back to "NetworkError".
        const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
        answer.ErrorKind = QString::fromLatin1(key ? key : "NetworkError");
        answer.ErrorMessage = reply->errorString();
        // A good status whose answer broke off is no success, and no HTTP error.
        if (code > 0)
            answer.ErrorMessage = cutOff(code, *reply) + answer.ErrorMessage;
    } else {
        answer.Body = reply->readAll();
        // Depending on when the closed connection is noticed, Qt may also end
        // such an answer without an error, with fewer bytes than its header
        // announced (a length that Qt keeps only for answers it does not
        // unpack itself).
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        // For example, an announced 1000 bytes with 600 received gives an error ending in "600 of
        // the 1000 bytes announced came", and the partial body is dropped.
        if (announced.isValid() && answer.Body.size() < announced.toLongLong()) {
            answer.ErrorKind = QStringLiteral("RemoteHostClosedError");
            answer.ErrorMessage = cutOff(code, *reply)
                                  + QStringLiteral("%1 of the %2 bytes announced came").arg(answer.Body.size()).arg(announced.toLongLong());
            answer.Body.clear();
        } else {
            answer.Ok = true;
        }
    }
    return answer;
}

bool IsLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
