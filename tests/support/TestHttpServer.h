// A small HTTP server for tests: serves fixed pages on 127.0.0.1 at a free port and notes requests.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

class TTestHttpServer : public QObject {
public:
    /// Starts listening on 127.0.0.1 at a port the system picks; stops when destroyed.
    explicit TTestHttpServer(QObject *parent = nullptr);

    bool IsListening() const { return FServer.isListening(); }
    /// Serves body at path (starting with "/"); any other path answers 404.
    void SetPage(const QString &path, const QByteArray &body,
                 const QByteArray &contentType = "text/html; charset=utf-8");
    /// Path answers 404 from now on.
    void RemovePage(const QString &path) { FPages.remove(path); }
    /// Requests for path get no answer for as long as the server lives (a load that never ends).
    void HoldPath(const QString &path) { FHeld.append(path); }
    /// Later requests are answered again; the ones held so far stay unanswered.
    void ReleaseHeld() { FHeld.clear(); }
    /// http://127.0.0.1:port + path.
    QUrl Url(const QString &path) const;
    /// The paths asked for so far, in order (query included).
    const QStringList &RequestedPaths() const { return FRequested; }
    void ForgetRequests() { FRequested.clear(); }

private:
    struct TPage {
        QByteArray Body;
        QByteArray ContentType;
    };
    void Accept();
    void Answer(QTcpSocket *socket, const QByteArray &request);

    QTcpServer FServer;
    QHash<QString, TPage> FPages;
    QStringList FRequested;
    QStringList FHeld;
};
