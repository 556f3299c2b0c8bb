// The update check: fetches the update text on the UI thread's event loop and shows the notice.
#pragma once

#include "platform/update/UpdateNotice.h"
#include "platform/update/UpdateText.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtGui/qwindowdefs.h>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

/// One update check at a time and one notice at a time. Everything happens in signal handlers on
/// the thread that owns the object; nothing blocks and nothing is started but the request.
class TUpdateCheck : public QObject {
    Q_OBJECT
public:
    /// How a check ended; only NoticeShown shows anything.
    enum class TOutcome {
        NoticeShown,
        NotNewer,        ///< a well-formed text, with a version not newer than the program's
        Malformed,       ///< the body is not a well-formed update text
        TooLarge,        ///< more than MaxUpdateTextBytes, announced or received
        TimedOut,        ///< no complete answer within the time limit
        RedirectRefused, ///< too many redirects, or one to an address the library does not fetch
        HttpError,       ///< an answer other than 200 OK
        NetworkError,    ///< no answer: refused, reset, unknown host and the like
    };
    Q_ENUM(TOutcome)

    static constexpr int MaxRedirects = 3;
    static constexpr std::chrono::milliseconds DefaultTimeout{10'000};

    explicit TUpdateCheck(QObject *parent = nullptr);
    ~TUpdateCheck() override;

    /// Starts a check of `address` whose notice `window` owns. Returns false, and does nothing,
    /// when the address is not acceptable or a check or a notice is still there.
    bool Start(WId window, const char *address);
    bool IsRunning() const { return FReply != nullptr; }
    /// The notice on screen, if any.
    TUpdateNotice *Notice() const { return FNotice; }

    /// The whole time a check may take, from start to the last byte. For tests.
    void SetTimeout(std::chrono::milliseconds timeout) { FTimeout = timeout; }
    std::chrono::milliseconds Timeout() const { return FTimeout; }

signals:
    void Finished(TUpdateCheck::TOutcome outcome);

private:
    void Send(const QUrl &url);
    void MetaDataChanged();
    void ReadyRead();
    void ReplyFinished();
    std::optional<QUrl> RedirectTarget(const QNetworkReply *reply) const;
    void Stop(TOutcome reason);
    TOutcome Conclude(QNetworkReply *reply);

    QNetworkAccessManager *FManager = nullptr;
    QNetworkReply *FReply = nullptr;
    QTimer FDeadline;
    std::chrono::milliseconds FTimeout = DefaultTimeout;
    QUrl FCurrentUrl;
    int FRedirects = 0;
    QByteArray FBody;
    std::optional<TOutcome> FStopReason;
    QPointer<QWidget> FOwner;
    QPointer<TUpdateNotice> FNotice;
};

/// What DoUpdate does: starts a check on the program's one TUpdateCheck, created on first use
/// as a child of the application object and removed before the application object goes. Does
/// nothing without a QApplication, off its thread or for a bad address; never throws.
void StartUpdateCheck(WId window, const char *address) noexcept;
