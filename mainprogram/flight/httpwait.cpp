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

} // namespace

HttpAnswer SendAndWait(const HttpSend &send, int timeoutMs)
{
    QNetworkAccessManager nam;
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
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
        loop.quit();
    });
    timer.start(std::max(timeoutMs, 1));
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.isValid() ? status.toInt() : 0;
    if (timedOut) {
        answer.ErrorKind = QStringLiteral("TimeoutError");
        answer.ErrorMessage = QStringLiteral("no answer within %1 s").arg(timeoutMs / 1000.0);
    } else if (code >= 300) {
        answer.ErrorKind = QStringLiteral("HttpError");
        answer.ErrorMessage = QStringLiteral("HTTP %1 %2").arg(code).arg(reason(*reply)).trimmed();
    } else if (reply->error() != QNetworkReply::NoError) {
        const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
        answer.ErrorKind = QString::fromLatin1(key ? key : "NetworkError");
        answer.ErrorMessage = reply->errorString();
        // A good status whose answer broke off is no success, and no HTTP error.
        if (code > 0)
            answer.ErrorMessage = QStringLiteral("the answer was cut off after HTTP %1 %2: ").arg(code).arg(reason(*reply))
                                  + answer.ErrorMessage;
    } else {
        answer.Ok = true;
        answer.Body = reply->readAll();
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
