// The test server: reads one request head per connection and answers it from the route table.
#include "tests/update/TestServer.h"

#include <QTcpSocket>
#include <QTimer>

TTestServer::TTestServer(QObject *parent) : QObject(parent) {
    connect(&FServer, &QTcpServer::newConnection, this, &TTestServer::NewConnection);
    // Port 0 lets the system pick a free port, so parallel runs do not fight over one; Url() reads
    // the choice back from serverPort(). A failure ends the process here, so no test goes on with
    // a server that never listened.
    if (!FServer.listen(QHostAddress::LocalHost, 0))
        qFatal("test server cannot listen: %s", qPrintable(FServer.errorString()));
}

QByteArray TTestServer::Url(QByteArrayView path) const {
    return "http://127.0.0.1:" + QByteArray::number(FServer.serverPort()) + path.toByteArray();
}

// Finds the sockets as children of this object, which works only because NewConnection reparents
// them. A socket that is still flushing after disconnectFromHost() is in ClosingState and no
// longer counts.
int TTestServer::OpenConnections() const {
    int open = 0;
    for (const QTcpSocket *socket : findChildren<QTcpSocket *>())
        open += socket->state() == QAbstractSocket::ConnectedState;
    return open;
}

void TTestServer::Serve(const QByteArray &path, const QByteArray &response) {
    FRoutes.insert(path, TRoute{TMode::Full, response, {}, {}});
}

void TTestServer::ServeSilently(const QByteArray &path) {
    FRoutes.insert(path, TRoute{TMode::Silent, {}, {}, {}});
}

void TTestServer::ServeSlowly(const QByteArray &path, const QByteArray &head,
                              const QByteArray &body, std::chrono::milliseconds interval) {
    FRoutes.insert(path, TRoute{TMode::Slow, head, body, interval});
}

void TTestServer::ServeEndlessHead(const QByteArray &path, std::chrono::milliseconds interval) {
    FRoutes.insert(path, TRoute{TMode::Endless, "HTTP/1.1 200 OK\r\nX-A: ", {}, interval});
}

// Without a length only the closing of the connection marks the end of the body, which is how a
// Full route ends.
QByteArray TTestServer::Ok(const QByteArray &body, bool withLength) {
    QByteArray response = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"
                          "Connection: close\r\n";
    if (withLength) response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return response + "\r\n" + body;
}

QByteArray TTestServer::Status(int code, const QByteArray &body) {
    return "HTTP/1.1 " + QByteArray::number(code) +
           " Whatever\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

QByteArray TTestServer::Redirect(const QByteArray &location) {
    return "HTTP/1.1 302 Found\r\nLocation: " + location +
           "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
}

void TTestServer::NewConnection() {
    while (QTcpSocket *socket = FServer.nextPendingConnection()) {
        // A pending socket starts out as a child of FServer. As a child of this object it can be
        // found by OpenConnections().
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (socket->property("answered").toBool()) return;
            // Peeking leaves the bytes in the buffer, so a head that arrives in two pieces is seen
            // whole at the second readyRead.
            const QByteArray head = socket->peek(socket->bytesAvailable());
            if (!head.contains("\r\n\r\n")) return;
            // Set before answering, so bytes that arrive later on this connection cannot start a
            // second answer.
            socket->setProperty("answered", true);
            socket->readAll();
            // "GET /path HTTP/1.1"
            const QList<QByteArray> request = head.first(head.indexOf("\r\n")).split(' ');
            // value(1) gives an empty path when the request line has no space; unless a route has
            // that path, it gets the 404.
            Answer(socket, request.value(1));
        });
    }
}

void TTestServer::Answer(QTcpSocket *socket, const QByteArray &path) {
    FRequests.append(path);
    // Emitted before the lookup, so a directly connected slot can still change the route for this
    // very request.
    emit RequestReceived(path);
    const TRoute route = FRoutes.value(path, TRoute{TMode::Full, Status(404, "not here"), {}, {}});
    switch (route.Mode) {
    case TMode::Silent:
        return;
    case TMode::Full:
        socket->write(route.Response);
        // Bytes already queued by write() still go out before the socket closes.
        socket->disconnectFromHost();
        return;
    case TMode::Slow: {
        socket->write(route.Response);
        // As a child of the socket the timer dies with it and cannot fire on a deleted socket.
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket,
                [socket, body = route.Body, sent = qsizetype(0)]() mutable {
                    // A body of 3 bytes takes four ticks: three send the bytes at 0, 1 and 2, and
                    // the fourth finds sent at 3 and closes.
                    if (sent == body.size()) {
                        socket->disconnectFromHost();
                        return;
                    }
                    socket->write(body.mid(sent++, 1));
                });
        timer->start(route.Interval);
        return;
    }
    case TMode::Endless: {
        socket->write(route.Response);
        if (route.Interval.count() == 0) {
            // Another 64 KiB whenever the last have gone out.
            const QByteArray filler(64 * 1024, 'a');
            // Returning while bytes are still queued keeps at most one filler in the buffer, so a
            // client that stops reading does not make memory grow.
            auto more = [this, socket, filler] {
                if (socket->bytesToWrite() > 0 ||
                    socket->state() != QAbstractSocket::ConnectedState)
                    return;
                FEndlessBytes += socket->write(filler);
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, more);
            more();
            return;
        }
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket,
                [this, socket] { FEndlessBytes += socket->write("a"); });
        timer->start(route.Interval);
        return;
    }
    }
}
