// The test server: one request per connection, answered from the page table.
#include "tests/support/TestHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <memory>
#include <utility>

TTestHttpServer::TTestHttpServer(QObject *parent) : QObject(parent) {
    connect(&FServer, &QTcpServer::newConnection, this, &TTestHttpServer::Accept);
    FServer.listen(QHostAddress::LocalHost, 0);
}

void TTestHttpServer::SetPage(const QString &path, const QByteArray &body,
                              const QByteArray &contentType) {
    FPages.insert(path, {body, contentType});
}

QUrl TTestHttpServer::Url(const QString &path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(path));
}

void TTestHttpServer::Accept() {
    while (QTcpSocket *socket = FServer.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            // Requests here carry no body: the head is the whole request.
            if (buffer->contains("\r\n\r\n")) Answer(socket, std::exchange(*buffer, {}));
        });
    }
}

void TTestHttpServer::Answer(QTcpSocket *socket, const QByteArray &request) {
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = words.size() >= 2 ? QString::fromUtf8(words[1]) : QString();
    FRequested.append(path);
    const QString bare = path.section(u'?', 0, 0);
    if (FHeld.contains(bare)) return;

    QByteArray head;
    QByteArray body;
    if (auto it = FPages.constFind(bare); it != FPages.constEnd()) {
        body = it->Body;
        head = "HTTP/1.1 200 OK\r\nContent-Type: " + it->ContentType + "\r\n";
    } else {
        body = "not here";
        head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n";
    }
    head += "Content-Length: " + QByteArray::number(body.size()) +
            "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
    socket->disconnectFromHost();
}
