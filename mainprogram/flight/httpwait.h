#pragma once
// Sending one HTTP request and waiting for its answer, bounded, with the
// window's input held back meanwhile (the online validation and the direct
// submission to an XC server).

#include <QByteArray>
#include <QString>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

struct HttpAnswer {
    bool Ok = false;        // an answer with a status below 300 came
    QByteArray Body;        // the answer's body when Ok
    // Otherwise what went wrong: "TimeoutError", "HttpError" or the network
    // error's name, and a readable message (an answer whose connection broke
    // off after a good status is said to be cut off).
    QString ErrorKind;
    QString ErrorMessage;
};

// Sends through `send` (which starts the request on the manager it is given
// and returns the reply) and waits at most timeoutMs for the answer; cookies
// are neither sent nor kept.
using HttpSend = std::function<QNetworkReply *(QNetworkAccessManager &)>;
HttpAnswer SendAndWait(const HttpSend &send, int timeoutMs);

// True for "localhost" and loopback addresses: only these are spoken to in
// plain HTTP (a local test service).
bool IsLoopbackHost(const QString &host);
