// A tiny HTTP server on 127.0.0.1 for the update tests: each path gets a canned, possibly hostile,
// answer.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

#include <chrono>

class QTcpSocket;

class TTestServer : public QObject {
    Q_OBJECT
public:
    /// Listens on 127.0.0.1 at a free port.
    explicit TTestServer(QObject *parent = nullptr);

    /// "http://127.0.0.1:<port><path>"
    QByteArray Url(QByteArrayView path) const;

    /// Answers `path` with `response` (status line, headers and body), then closes.
    void Serve(const QByteArray &path, const QByteArray &response);
    /// Accepts the request for `path` and never answers.
    void ServeSilently(const QByteArray &path);
    /// Sends the head at once, then the body one byte per `interval`.
    void ServeSlowly(const QByteArray &path, const QByteArray &head, const QByteArray &body,
                     std::chrono::milliseconds interval);

    /// Sends "HTTP/1.1 200 OK", then a header line that never ends: a byte per `interval`, or, with
    /// no interval, as fast as the client takes it, until the client goes.
    void ServeEndlessHead(const QByteArray &path, std::chrono::milliseconds interval);
    /// Bytes of endless heads sent so far.
    qint64 EndlessBytesSent() const { return FEndlessBytes; }

    /// The paths asked for so far, in order.
    QList<QByteArray> Requests() const { return FRequests; }
    /// Connections the clients have not closed yet.
    int OpenConnections() const;

    static QByteArray Ok(const QByteArray &body, bool withLength = true);
    static QByteArray Status(int code, const QByteArray &body);
    static QByteArray Redirect(const QByteArray &location);

signals:
    void RequestReceived(const QByteArray &path);

private:
    enum class TMode { Full, Silent, Slow, Endless };
    struct TRoute {
        TMode Mode = TMode::Full;
        QByteArray Response; // everything, or the head when slow
        QByteArray Body;     // slow only
        std::chrono::milliseconds Interval{};
    };
    void NewConnection();
    void Answer(QTcpSocket *socket, const QByteArray &path);

    QTcpServer FServer;
    QHash<QByteArray, TRoute> FRoutes;
    QList<QByteArray> FRequests;
    qint64 FEndlessBytes = 0;
};
