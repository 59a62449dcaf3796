#pragma once
// A one-request-at-a-time HTTP service on the loopback interface for tests
// of online services; it keeps the last complete request it received (for
// programs that link Qt Network).

#include "testkit.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace testkit {

struct StubAnswer {
    QByteArray statusLine = "HTTP/1.1 200 OK";
    QByteArray body;
    bool silent = false;   // accept and never answer
    qsizetype bodySent = -1;   // bytes of the body sent before the connection closes; -1: all
};

class StubHttpService {
public:
    explicit StubHttpService(StubAnswer answer)
        : m_answer(std::move(answer))
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(&m_server);
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { read(s); });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    ~StubHttpService() { holdTimers(false); }
    StubHttpService(const StubHttpService &) = delete;
    StubHttpService &operator=(const StubHttpService &) = delete;

    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    // The last complete request (headers and the body their length names);
    // empty until one has come.
    QByteArray request;

    // Until a complete request has come, no timer of this thread fires: its
    // event comes again one interval later. A client's time-out (a timer of
    // this thread; the connection itself runs in Qt's network thread) thus
    // cannot end its wait before the service has its request, however slowly
    // a busy machine connects and sends. A client that never sends gets its
    // timers back after testkit::WaitBoundMs.
    void holdTimersUntilRequest() { holdTimers(request.isEmpty()); }

private:
    struct TimerHold : QObject {
        QDeadlineTimer bound;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            return event->type() == QEvent::Timer && qobject_cast<QTimer *>(watched) && !bound.hasExpired();
        }
    };

    void holdTimers(bool on)
    {
        if (on) {
            m_timerHold.bound.setRemainingTime(WaitBoundMs);
            QCoreApplication::instance()->installEventFilter(&m_timerHold);
        } else {
            QCoreApplication::instance()->removeEventFilter(&m_timerHold);
        }
    }

    void read(QTcpSocket *s)
    {
        QByteArray &received = m_received[s];
        received += s->readAll();
        const qsizetype headerEnd = received.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &h : received.left(headerEnd).split('\n'))
            if (h.toLower().startsWith("content-length:"))
                length = h.mid(15).trimmed().toLongLong();
        if (received.size() < headerEnd + 4 + length)
            return;
        request = m_received.take(s);
        holdTimers(false);
        if (m_answer.silent)
            return;
        s->write(m_answer.statusLine + "\r\nContent-Type: application/json\r\nSet-Cookie: id=1\r\nContent-Length: "
                 + QByteArray::number(m_answer.body.size()) + "\r\nConnection: close\r\n\r\n"
                 + (m_answer.bodySent < 0 ? m_answer.body : m_answer.body.left(m_answer.bodySent)));
        s->disconnectFromHost();
    }

    StubAnswer m_answer;
    TimerHold m_timerHold;
    QHash<QTcpSocket *, QByteArray> m_received;
    QTcpServer m_server;
};

} // namespace testkit
