// The update check: fetches the update text on the UI thread's event loop and shows the notice.
#pragma once

#include "platform/update/UpdateNotice.h"
#include "platform/update/UpdateText.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtGui/qwindowdefs.h>

#include <chrono>
#include <optional>

class QTcpSocket;
class QWidget;

/// One update check at a time and one notice at a time. Everything happens in signal handlers on
/// the thread that owns the object; nothing blocks and nothing is started but the request.
///
/// The request is the library's own plain HTTP/1.0 GET on a socket of this thread, not the
/// toolkit's network manager: Qt 6.4 reads an answer's head there one byte per system call,
/// without a bound, on a thread of its own that an abort cannot reach while a server keeps
/// sending, so an endless header line escaped every limit. Here every byte of an answer, head and
/// body, counts toward MaxAnswerBytes and every exchange ends at its deadline.
class TUpdateCheck : public QObject {
    Q_OBJECT
public:
    /// How a check ended; only NoticeShown shows anything.
    enum class TOutcome {
        NoticeShown,
        NotNewer,        ///< a well-formed text, with a version not newer than the program's
        Malformed,       ///< the body is not a well-formed update text
        TooLarge,        ///< an answer over MaxAnswerBytes, head included, announced or received
        TimedOut,        ///< no complete answer within the time limit
        RedirectRefused, ///< too many redirects, or one to an address the library does not fetch
        HttpError,       ///< an answer other than 200 OK
        NetworkError,    ///< no answer, or no well-formed HTTP answer: refused, reset, cut short
    };
    Q_ENUM(TOutcome)

    static constexpr int MaxRedirects = 3;
    /// The most an answer may take, its head and body together.
    static constexpr qsizetype MaxAnswerBytes = MaxUpdateTextBytes;
    static constexpr std::chrono::milliseconds DefaultTimeout{10'000};

    explicit TUpdateCheck(QObject *parent = nullptr);
    ~TUpdateCheck() override;

    /// Starts a check of `address` whose notice `window` owns. Returns false, and does nothing,
    /// when the address is not acceptable or a check or a notice is still there.
    bool Start(WId window, const char *address);
    bool IsRunning() const { return FSocket != nullptr; }
    /// The notice on screen, if any.
    TUpdateNotice *Notice() const { return FNotice; }

    /// The whole time a check may take, from start to the last byte. For tests.
    void SetTimeout(std::chrono::milliseconds timeout) { FTimeout = timeout; }
    std::chrono::milliseconds Timeout() const { return FTimeout; }

Q_SIGNALS:
    void Finished(TUpdateCheck::TOutcome outcome);

private:
    void Send(const QUrl &url);
    void SendRequest();
    void ReadyRead();
    void SocketEnded();
    /// The server closed the connection in order.
    void AnswerClosed();
    /// Takes what the head says; returns false when the exchange ends there.
    bool HeadReceived();
    std::optional<QUrl> RedirectTarget(const QByteArray &location) const;
    /// Ends the exchange: drops the socket at once and reports `outcome`.
    void Finish(TOutcome outcome);
    TOutcome Conclude();

    QTcpSocket *FSocket = nullptr;
    QTimer FDeadline;
    // Checked on every socket event as well, so that no flood of them can outrun the timer.
    QDeadlineTimer FExpiry;
    std::chrono::milliseconds FTimeout = DefaultTimeout;
    QUrl FCurrentUrl;
    int FRedirects = 0;
    QByteArray FAnswer; ///< everything received of the current answer, at most MaxAnswerBytes + 1
    qsizetype FHeadBytes = 0; ///< the head's length within FAnswer, 0 until it is complete
    int FStatus = 0;
    std::optional<qsizetype> FLength; ///< the body's announced length
    QPointer<QWidget> FOwner;
    QPointer<TUpdateNotice> FNotice;
};

/// What DoUpdate does: starts a check on the program's one TUpdateCheck, created on first use
/// as a child of the application object and removed before the application object goes. Does
/// nothing without a QApplication, off its thread or for a bad address; never throws.
void StartUpdateCheck(WId window, const char *address) noexcept;
