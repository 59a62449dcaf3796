#pragma once
// A one-request-at-a-time HTTP service on the loopback interface for tests
// of online services; it keeps the request it received (for programs that
// link Qt Network).

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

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
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    QByteArray request;

private:
    void read(QTcpSocket *s)
    {
        request += s->readAll();
        const qsizetype headerEnd = request.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &h : request.left(headerEnd).split('\n'))
            if (h.toLower().startsWith("content-length:"))
                length = h.mid(15).trimmed().toLongLong();
        if (request.size() < headerEnd + 4 + length || m_answer.silent)
            return;
        s->write(m_answer.statusLine + "\r\nContent-Type: application/json\r\nSet-Cookie: id=1\r\nContent-Length: "
                 + QByteArray::number(m_answer.body.size()) + "\r\nConnection: close\r\n\r\n"
                 + (m_answer.bodySent < 0 ? m_answer.body : m_answer.body.left(m_answer.bodySent)));
        s->disconnectFromHost();
    }

    StubAnswer m_answer;
    QTcpServer m_server;
};

} // namespace testkit
