// The test server: one request per connection, answered from the route table.
#include "tests/support/TestHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

#ifdef Q_OS_WIN
#include <winsock2.h>
using TNativeSocket = SOCKET;
#else
#include <sys/socket.h>
using TNativeSocket = int;
#endif

// The result of listen() is not returned from here; a caller asks IsListening() before it relies
// on the server.
TTestHttpServer::TTestHttpServer(QObject *parent) : QObject(parent) {
    connect(&FServer, &QTcpServer::newConnection, this, &TTestHttpServer::Accept);
    // Port 0 lets the system pick a free port, which Url() and Address() read back from FServer,
    // so addresses are made only after this call.
    FServer.listen(QHostAddress::LocalHost, 0);
}

void TTestHttpServer::SetPage(const QString &path, const QByteArray &body,
                              const QByteArray &contentType) {
    // The length is taken from the body's bytes, not its characters. "no-store" makes a browser
    // ask again on a repeated load, so a page replaced in the meantime is seen and the request is
    // noted.
    Serve(path, "HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
                    "\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + body);
}

void TTestHttpServer::Serve(const QString &path, const QByteArray &response) {
    // A second call for the same path replaces its route, whatever its mode was. Answer() looks
    // routes up without the query, so `path` must be given without one.
    FRoutes.insert(path, TRoute{TMode::Full, response, {}, {}});
}

void TTestHttpServer::ServeThenReset(const QString &path, const QByteArray &response) {
    FRoutes.insert(path, TRoute{TMode::Reset, response, {}, {}});
}

void TTestHttpServer::ServeSlowly(const QString &path, const QByteArray &head,
                                  const QByteArray &body, std::chrono::milliseconds interval) {
    FRoutes.insert(path, TRoute{TMode::Slow, head, body, interval});
}

void TTestHttpServer::ServeEndlessHead(const QString &path, std::chrono::milliseconds interval) {
    // There is no blank line here, and SendEndlessHead() adds nothing but "a", so the client stays
    // inside the X-A header's value.
    FRoutes.insert(path, TRoute{TMode::Endless, "HTTP/1.1 200 OK\r\nX-A: ", {}, interval});
}

QUrl TTestHttpServer::Url(const QString &path) const {
    // The port goes in before the path, so a percent escape in the path is not taken for a place
    // marker.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(path));
}

QByteArray TTestHttpServer::Address(QByteArrayView path) const {
    return "http://127.0.0.1:" + QByteArray::number(FServer.serverPort()) + path.toByteArray();
}

int TTestHttpServer::OpenConnections() const {
    int open = 0;
    // Accepted sockets are children of FServer. One that is already closing is no longer in the
    // connected state and adds 0.
    for (const QTcpSocket *socket : FServer.findChildren<QTcpSocket *>())
        open += socket->state() == QAbstractSocket::ConnectedState;
    return open;
}

QByteArray TTestHttpServer::Ok(const QByteArray &body, bool withLength) {
    QByteArray response = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n"
                          "Connection: close\r\n";
    // Without the length, only the close of the connection tells the client where the body ends.
    if (withLength) response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return response + "\r\n" + body;
}

QByteArray TTestHttpServer::Status(int code, const QByteArray &body) {
    // The reason phrase is the same for every code; the number alone carries the meaning.
    return "HTTP/1.1 " + QByteArray::number(code) +
           " Whatever\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}

QByteArray TTestHttpServer::Redirect(const QByteArray &location) {
    return "HTTP/1.1 302 Found\r\nLocation: " + location +
           "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
}

void TTestHttpServer::Accept() {
    // The sockets stay children of FServer, which OpenConnections() counts.
    while (QTcpSocket *socket = FServer.nextPendingConnection()) {
        // The socket itself emits this signal, so it is deleted later from the event loop and not
        // inside its own call.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A head may arrive in several pieces. Both values are shared pointers because they must
        // outlive Accept() and last from one readyRead to the next.
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, answered] {
            const QByteArray data = socket->readAll();
            // Bytes after the first head are read, to empty the socket, and then dropped.
            if (*answered) return;
            *buffer += data;
            // Requests here carry no body: the head is the whole request.
            if (!buffer->contains("\r\n\r\n")) return;
            *answered = true;
            Answer(socket, *buffer);
        });
    }
}

void TTestHttpServer::Answer(QTcpSocket *socket, const QByteArray &request) {
    // "GET /path HTTP/1.1"
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    // A request line with fewer than two words is noted as an empty path and normally ends in the
    // 404.
    const QString path = words.size() >= 2 ? QString::fromUtf8(words[1]) : QString();
    // Noted before the check for held paths, so a request that gets no answer can still be waited
    // for.
    FRequested.append(path);
    // "/a?x=1" is noted whole but looked up as "/a".
    const QString bare = path.section(u'?', 0, 0);
    // Returning without a write or a close leaves the connection open until the client gives up.
    if (FHeld.contains(bare)) return;

    const TRoute route = FRoutes.value(
        bare, TRoute{TMode::Full,
                     "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 8\r\n"
                     "Cache-Control: no-store\r\nConnection: close\r\n\r\nnot here",
                     {},
                     {}});
    socket->write(route.Response);
    switch (route.Mode) {
    case TMode::Full:
        // Closes only after the bytes still waiting have been written.
        socket->disconnectFromHost();
        return;
    case TMode::Reset: {
        // A linger time of zero makes the close a reset; the answer goes out to the last byte
        // first, so that the client has it all in hand before the reset comes.
        auto reset = [socket] {
            // While bytes wait in the socket's buffer this does nothing; bytesWritten calls it
            // again.
            if (socket->bytesToWrite() > 0) return;
            const linger now{1, 0};
            setsockopt(TNativeSocket(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                       reinterpret_cast<const char *>(&now), sizeof now);
            socket->abort();
        };
        // Connected before the flush, so that bytes going out during it are noticed; the direct
        // call below covers an answer that has already gone out.
        connect(socket, &QTcpSocket::bytesWritten, socket, reset);
        socket->flush();
        reset();
        return;
    }
    case TMode::Slow: {
        // The timer is the socket's child, so it ends with the connection.
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket,
                [socket, body = route.Body, sent = qsizetype(0)]() mutable {
                    // A body of 3 bytes takes four ticks: one for each byte, then one for the
                    // close.
                    if (sent == body.size()) {
                        socket->disconnectFromHost();
                        return;
                    }
                    socket->write(body.mid(sent++, 1));
                });
        timer->start(route.Interval);
        return;
    }
    case TMode::Endless:
        SendEndlessHead(socket, route.Interval);
        return;
    }
}

void TTestHttpServer::SendEndlessHead(QTcpSocket *socket, std::chrono::milliseconds interval) {
    if (interval.count() == 0) {
        // Another 64 KiB whenever the last have gone out.
        const QByteArray filler(64 * 1024, 'a');
        auto more = [this, socket, filler] {
            // The next block waits until the last has left the buffer, so a client that reads
            // slowly does not make it grow.
            if (socket->bytesToWrite() > 0 || socket->state() != QAbstractSocket::ConnectedState)
                return;
            FEndlessBytes += socket->write(filler);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, more);
        // If the head is still waiting to go out, this call returns at once and the head's own
        // bytesWritten starts the filler.
        more();
        return;
    }
    auto *timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, socket,
            [this, socket] { FEndlessBytes += socket->write("a"); });
    timer->start(interval);
}
