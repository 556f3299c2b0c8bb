// The update check's request, its limits, and the program's one check.
#include "platform/update/UpdateCheck.h"

#include <QApplication>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QThread>
#include <QWidget>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace {

// Small, so that the socket never holds much more than the check reads at once.
constexpr qint64 ReadBufferBytes = 16 * 1024;

// The statuses that name a new place for the same text.
bool IsRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What the check takes from an answer's head.
struct THead {
    int Status = 0;
    std::optional<qsizetype> Length;
    QByteArray Location;
};

bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::strchr("!#$%&'*+-.^_`|~", c);
}

// The head of an HTTP/1.x answer up to its closing blank line; lines end in CRLF or LF.
// Anything but a plain status line and plain fields gives no result, and so does a framing the
// request did not allow (a transfer coding) or two different lengths.
std::optional<THead> ParseHead(QByteArrayView head) {
    THead result;
    bool first = true;
    for (QByteArrayView line : QByteArray::fromRawData(head.data(), head.size()).split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue; // the blank line that closes the head
        if (first) {
            first = false;
            // "HTTP/1.1 200 OK"
            if (line.size() < 12 || !line.startsWith("HTTP/1.") || line[8] != ' ' ||
                (line.size() > 12 && line[12] != ' '))
                return std::nullopt;
            for (int i = 9; i < 12; ++i) {
                if (line[i] < '0' || line[i] > '9') return std::nullopt;
                result.Status = result.Status * 10 + (line[i] - '0');
            }
            if (result.Status < 100) return std::nullopt;
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) return std::nullopt;
        const QByteArrayView name = line.first(colon);
        for (const char c : name) {
            if (!IsTokenChar(c)) return std::nullopt;
        }
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            if (value.isEmpty() || value.size() > 15) return std::nullopt;
            qsizetype length = 0;
            for (const char c : value) {
                if (c < '0' || c > '9') return std::nullopt;
                length = length * 10 + (c - '0');
            }
            if (result.Length && *result.Length != length) return std::nullopt;
            result.Length = length;
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            return std::nullopt;
        } else if (name.compare("Location", Qt::CaseInsensitive) == 0 && result.Location.isNull()) {
            result.Location = value.isEmpty() ? QByteArray("") : value.toByteArray();
        }
    }
    if (first) return std::nullopt; // not even a status line
    return result;
}

// What a plain connection holds next, asked of the system without taking anything: the toolkit
// reports a reset on read as the remote host having closed, as it does the orderly close, and
// only the one ends an answer.
enum class TPending { Data, Nothing, Closed, Failed };

TPending PeekConnection(qintptr descriptor) {
    char next = 0;
#ifdef Q_OS_WIN
    const int got = ::recv(SOCKET(descriptor), &next, 1, MSG_PEEK);
    if (got < 0) return WSAGetLastError() == WSAEWOULDBLOCK ? TPending::Nothing : TPending::Failed;
#else
    const ssize_t got = ::recv(int(descriptor), &next, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? TPending::Nothing
                                                                         : TPending::Failed;
#endif
    return got > 0 ? TPending::Data : TPending::Closed;
}

// Where the head ends and the body starts, or 0 while the blank line has not come.
qsizetype HeadLength(const QByteArray &answer) {
    const qsizetype crlf = answer.indexOf("\r\n\r\n");
    const qsizetype lf = answer.indexOf("\n\n");
    if (lf >= 0 && (crlf < 0 || lf + 1 < crlf + 3)) return lf + 2;
    return crlf >= 0 ? crlf + 4 : 0;
}

} // namespace

TUpdateCheck::TUpdateCheck(QObject *parent) : QObject(parent) {
    FDeadline.setSingleShot(true);
    FDeadline.setTimerType(Qt::PreciseTimer);
    connect(&FDeadline, &QTimer::timeout, this, [this] { Finish(TOutcome::TimedOut); });
}

TUpdateCheck::~TUpdateCheck() {
    if (FSocket) {
        FSocket->disconnect(this);
        FSocket->abort();
        delete FSocket;
    }
    delete FNotice;
}

bool TUpdateCheck::Start(WId window, const char *address) {
    if (FSocket || FNotice || !address) return false;
    const std::optional<QUrl> url =
        ParseWebAddress(QByteArrayView(address, qsizetype(strnlen(address, MaxAddressBytes + 1))));
    if (!url) return false;

    FOwner = window ? QWidget::find(window) : nullptr;
    FRedirects = 0;
    FExpiry = QDeadlineTimer(FTimeout, Qt::PreciseTimer);
    FDeadline.start(FTimeout);
    Send(*url);
    return true;
}

void TUpdateCheck::Send(const QUrl &url) {
    FCurrentUrl = url;
    FAnswer.clear();
    FHeadBytes = 0;
    FStatus = 0;
    FLength.reset();

    const bool secure = url.scheme() == u"https";
#if QT_CONFIG(ssl)
    QSslSocket *ssl = secure ? new QSslSocket(this) : nullptr;
    FSocket = ssl ? ssl : new QTcpSocket(this);
#else
    FSocket = new QTcpSocket(this);
#endif
    // The library reads no settings of the machine or the user: no proxy from the environment.
    FSocket->setProxy(QNetworkProxy::NoProxy);
    FSocket->setReadBufferSize(ReadBufferBytes);
    connect(FSocket, &QTcpSocket::readyRead, this, &TUpdateCheck::ReadyRead);
    connect(FSocket, &QTcpSocket::disconnected, this, &TUpdateCheck::SocketEnded);
    connect(FSocket, &QTcpSocket::errorOccurred, this, &TUpdateCheck::SocketEnded);
    const QString host = url.host(QUrl::FullyEncoded);
#if QT_CONFIG(ssl)
    if (ssl) {
        // The certificate is checked as the socket does by default; any error ends the exchange.
        connect(ssl, &QSslSocket::encrypted, this, &TUpdateCheck::SendRequest);
        ssl->connectToHostEncrypted(host, quint16(url.port(443)));
        return;
    }
#endif
    connect(FSocket, &QTcpSocket::connected, this, &TUpdateCheck::SendRequest);
    if (secure) {
        // No TLS in this build: an https address cannot be fetched safely, so it is not fetched.
        QTimer::singleShot(0, this, [this] { Finish(TOutcome::NetworkError); });
        return;
    }
    // Unbuffered, so that the socket reads only when this check does, and the check can first
    // ask the system whether the connection ended in order or was reset.
    FSocket->connectToHost(host, quint16(url.port(80)),
                           QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void TUpdateCheck::SendRequest() {
    // HTTP/1.0 with the connection closed after the answer: the body comes with a length or
    // until the close, never in chunks. A compressed answer is refused by asking for none, and
    // none is decoded: a few kilobytes cannot swell into megabytes here.
    QByteArray target = FCurrentUrl.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (FCurrentUrl.hasQuery()) target += '?' + FCurrentUrl.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = FCurrentUrl.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    if (FCurrentUrl.port() != -1) host += ':' + QByteArray::number(FCurrentUrl.port());
    FSocket->write("GET " + target + " HTTP/1.0\r\nHost: " + host +
                   "\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n");
}

void TUpdateCheck::ReadyRead() {
    if (!FSocket) return;
    if (FExpiry.hasExpired()) return Finish(TOutcome::TimedOut);
    if (FSocket->openMode() & QIODevice::Unbuffered) {
        switch (PeekConnection(FSocket->socketDescriptor())) {
        case TPending::Failed:
            return Finish(TOutcome::NetworkError); // a reset
        case TPending::Closed:
            return AnswerClosed();
        case TPending::Data:
        case TPending::Nothing:
            break;
        }
        // No more than the system holds, so that the toolkit reads once and never meets the end
        // itself; a read of nothing lets the socket watch the connection again.
        const qint64 room = MaxAnswerBytes + 1 - FAnswer.size();
        FAnswer += FSocket->read(std::clamp<qint64>(FSocket->bytesAvailable(), 1, room));
        // The toolkit's own read failed: whatever ended the connection, it was not seen to be
        // orderly.
        if (FSocket->state() != QAbstractSocket::ConnectedState)
            return Finish(TOutcome::NetworkError);
    } else {
        FAnswer += FSocket->read(MaxAnswerBytes + 1 - FAnswer.size());
    }
    if (!FHeadBytes) {
        FHeadBytes = HeadLength(FAnswer);
        if (FHeadBytes && !HeadReceived()) return;
    }
    if (FHeadBytes && FLength && FAnswer.size() - FHeadBytes >= *FLength) return Finish(Conclude());
    if (FAnswer.size() > MaxAnswerBytes) Finish(TOutcome::TooLarge);
}

bool TUpdateCheck::HeadReceived() {
    const std::optional<THead> head = ParseHead(QByteArrayView(FAnswer).first(FHeadBytes));
    if (!head) {
        Finish(TOutcome::NetworkError);
        return false;
    }
    FStatus = head->Status;
    FLength = head->Length;
    if (IsRedirect(FStatus)) {
        // The redirect's body is not read: its head says all the check needs.
        const std::optional<QUrl> next = RedirectTarget(head->Location);
        if (!next) {
            Finish(TOutcome::RedirectRefused);
            return false;
        }
        ++FRedirects;
        QTcpSocket *socket = std::exchange(FSocket, nullptr);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        Send(*next);
        return false;
    }
    if (FStatus != 200) {
        Finish(TOutcome::HttpError);
        return false;
    }
    if (FLength && *FLength > MaxAnswerBytes - FHeadBytes) {
        Finish(TOutcome::TooLarge);
        return false;
    }
    return true;
}

void TUpdateCheck::SocketEnded() {
    if (!FSocket) return;
    // A plain connection's orderly close is seen in ReadyRead alone; the socket reports an end
    // of its own only for what went wrong (refused, a failed write).
    if (FSocket->openMode() & QIODevice::Unbuffered)
        return Finish(FExpiry.hasExpired() ? TOutcome::TimedOut : TOutcome::NetworkError);
    // What came before the end is read first: an answer without a length ends with the close.
    if (FSocket->bytesAvailable() > 0) ReadyRead();
    if (!FSocket) return;
    // Over TLS the toolkit tells no reset from a close.
    const QAbstractSocket::SocketError error = FSocket->error();
    if (error != QAbstractSocket::RemoteHostClosedError &&
        error != QAbstractSocket::UnknownSocketError)
        return Finish(TOutcome::NetworkError); // refused, a TLS failure
    AnswerClosed();
}

void TUpdateCheck::AnswerClosed() {
    if (FExpiry.hasExpired()) return Finish(TOutcome::TimedOut);
    // The server's orderly close ends an answer without a length; one with a length is
    // concluded when its last byte comes. No complete head, or fewer bytes than announced.
    if (!FHeadBytes || FLength) return Finish(TOutcome::NetworkError);
    Finish(Conclude());
}

std::optional<QUrl> TUpdateCheck::RedirectTarget(const QByteArray &location) const {
    if (location.isEmpty() || FRedirects == MaxRedirects) return std::nullopt;
    const QUrl next = FCurrentUrl.resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
    // Never from https down to http: the text would lose the protection it was asked for with.
    const bool downgrade = FCurrentUrl.scheme() == u"https" && next.scheme() != u"https";
    if (!next.isValid() || !IsWebAddress(next) || downgrade) return std::nullopt;
    return next;
}

void TUpdateCheck::Finish(TOutcome outcome) {
    if (!FSocket) return;
    QTcpSocket *socket = std::exchange(FSocket, nullptr);
    socket->disconnect(this);
    socket->abort(); // the connection goes now, whatever the server still sends
    socket->deleteLater();
    FDeadline.stop();
    FAnswer.clear();
    Q_EMIT Finished(outcome);
}

TUpdateCheck::TOutcome TUpdateCheck::Conclude() {
    QByteArrayView body = QByteArrayView(FAnswer).sliced(FHeadBytes);
    if (FLength) body = body.first(*FLength);
    const std::optional<TUpdateText> text = ParseUpdateText(body);
    if (!text) return TOutcome::Malformed;
    if (CompareVersions(text->Version, ProgramVersion()) <= 0) return TOutcome::NotNewer;

    FNotice = new TUpdateNotice(FOwner, VersionText(text->Version), text->Url);
    FNotice->show();
    return TOutcome::NoticeShown;
}

namespace {

QPointer<TUpdateCheck> TheCheck;

// Runs at the start of the application object's destruction, while windows and the network
// layer still work: a request still in flight is aborted and an open notice closed there.
void RemoveTheCheck() {
    delete TheCheck.data();
}

} // namespace

void StartUpdateCheck(WId window, const char *address) noexcept {
    try {
        auto *application = qobject_cast<QApplication *>(QCoreApplication::instance());
        if (!application || QThread::currentThread() != application->thread()) return;
        if (!TheCheck) {
            TheCheck = new TUpdateCheck(application);
            qAddPostRoutine(RemoveTheCheck);
        }
        TheCheck->Start(window, address);
    } catch (...) {
        // DoUpdate is called from the program's timer handler: nothing may escape, and a check
        // that cannot start shows nothing.
    }
}
