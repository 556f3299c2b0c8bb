// A small HTTP server for tests on 127.0.0.1 at a free port: fixed pages, canned and hostile
// answers (endless heads, slow bodies, no answer at all), and a note of every request.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <chrono>

class QTcpSocket;

/// One request per connection: the first head a connection sends is answered, the rest ignored.
class TTestHttpServer : public QObject {
public:
    /// Starts listening on 127.0.0.1 at a port the system picks; stops when destroyed.
    explicit TTestHttpServer(QObject *parent = nullptr);

    bool IsListening() const { return FServer.isListening(); }
    /// Serves body at path (starting with "/"); any other path answers 404.
    void SetPage(const QString &path, const QByteArray &body,
                 const QByteArray &contentType = "text/html; charset=utf-8");
    /// Answers path with `response` as it stands (status line, headers and body), then closes.
    void Serve(const QString &path, const QByteArray &response);
    /// Answers path with `response`, then resets the connection (a TCP RST, not the orderly
    /// close) once every byte has gone out.
    void ServeThenReset(const QString &path, const QByteArray &response);
    /// Sends `head` at once, then `body` one byte per `interval`, then closes.
    void ServeSlowly(const QString &path, const QByteArray &head, const QByteArray &body,
                     std::chrono::milliseconds interval);
    /// Sends "HTTP/1.1 200 OK", then a header line that never ends: a byte per `interval`, or,
    /// with no interval, as fast as the client takes it, until the client goes.
    void ServeEndlessHead(const QString &path, std::chrono::milliseconds interval);
    /// Path answers 404 from now on.
    void RemovePage(const QString &path) { FRoutes.remove(path); }
    /// Requests for path get no answer for as long as the server lives (a load that never ends).
    void HoldPath(const QString &path) { FHeld.append(path); }
    /// Later requests are answered again; the ones held so far stay unanswered.
    void ReleaseHeld() { FHeld.clear(); }

    /// http://127.0.0.1:port + path.
    QUrl Url(const QString &path) const;
    /// The same address as bytes, as a C caller passes it.
    QByteArray Address(QByteArrayView path) const;
    /// The paths asked for so far, in order (query included).
    const QStringList &RequestedPaths() const { return FRequested; }
    void ForgetRequests() { FRequested.clear(); }
    /// Connections the clients have not closed yet.
    int OpenConnections() const;
    /// Bytes of endless heads sent so far.
    qint64 EndlessBytesSent() const { return FEndlessBytes; }

    /// A 200 answer of plain text, with or without its Content-Length.
    static QByteArray Ok(const QByteArray &body, bool withLength = true);
    static QByteArray Status(int code, const QByteArray &body);
    static QByteArray Redirect(const QByteArray &location);

private:
    enum class TMode { Full, Reset, Slow, Endless };
    struct TRoute {
        TMode Mode = TMode::Full;
        QByteArray Response; // everything, or the head when slow or endless
        QByteArray Body;     // slow only
        std::chrono::milliseconds Interval{};
    };
    void Accept();
    void Answer(QTcpSocket *socket, const QByteArray &request);
    void SendEndlessHead(QTcpSocket *socket, std::chrono::milliseconds interval);

    QTcpServer FServer;
    QHash<QString, TRoute> FRoutes;
    QStringList FRequested;
    QStringList FHeld;
    qint64 FEndlessBytes = 0;
};
