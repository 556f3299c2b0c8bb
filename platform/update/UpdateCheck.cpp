// The update check's request, its limits, and the program's one check.
#include "platform/update/UpdateCheck.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QWidget>

#include <cstring>
#include <utility>

namespace {

// Small, so that the network layer never holds much more than the limit before it is checked.
constexpr qint64 ReadBufferBytes = 16 * 1024;

int HttpStatus(const QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The statuses that name a new place for the same text.
bool IsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

TUpdateCheck::TUpdateCheck(QObject *parent) : QObject(parent)
{
    FDeadline.setSingleShot(true);
    connect(&FDeadline, &QTimer::timeout, this, [this] { Stop(TOutcome::TimedOut); });
}

TUpdateCheck::~TUpdateCheck()
{
    if (FReply) {
        FReply->disconnect(this);
        FReply->abort();
    }
    delete FNotice;
}

bool TUpdateCheck::Start(WId window, const char *address)
{
    if (FReply || FNotice || !address) return false;
    const std::optional<QUrl> url =
        ParseWebAddress(QByteArrayView(address, qsizetype(strnlen(address, MaxAddressBytes + 1))));
    if (!url) return false;

    if (!FManager) {
        FManager = new QNetworkAccessManager(this);
        // The library reads no settings of the machine or the user: no proxy from the
        // environment, no cookie jar, no cache.
        FManager->setProxy(QNetworkProxy::NoProxy);
    }
    FOwner = window ? QWidget::find(window) : nullptr;
    FRedirects = 0;
    FStopReason.reset();
    Send(*url);
    FDeadline.start(FTimeout);
    return true;
}

void TUpdateCheck::Send(const QUrl &url)
{
    QNetworkRequest request(url);
    // Redirects are followed here, one request per hop, so that each target is checked before
    // anything is sent to it (and Qt 6.4's own following loses replies after the second hop).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(int(FTimeout.count()));
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // A compressed answer is not decoded: a few kilobytes cannot swell into megabytes here.
    request.setRawHeader("Accept-Encoding", "identity");

    FCurrentUrl = url;
    FBody.clear();
    FReply = FManager->get(request);
    FReply->setReadBufferSize(ReadBufferBytes);
    connect(FReply, &QNetworkReply::metaDataChanged, this, &TUpdateCheck::MetaDataChanged);
    connect(FReply, &QNetworkReply::readyRead, this, &TUpdateCheck::ReadyRead);
    connect(FReply, &QNetworkReply::finished, this, &TUpdateCheck::ReplyFinished);
}

void TUpdateCheck::MetaDataChanged()
{
    if (IsRedirect(HttpStatus(FReply))) return;
    const QVariant length = FReply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > MaxUpdateTextBytes) Stop(TOutcome::TooLarge);
}

void TUpdateCheck::ReadyRead()
{
    // A redirect's body is read (and limited) like any other, then dropped.
    FBody += FReply->read(MaxUpdateTextBytes + 1 - FBody.size());
    if (FBody.size() > MaxUpdateTextBytes) Stop(TOutcome::TooLarge);
}

std::optional<QUrl> TUpdateCheck::RedirectTarget(const QNetworkReply *reply) const
{
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (location.isEmpty() || FRedirects == MaxRedirects) return std::nullopt;
    const QUrl next = FCurrentUrl.resolved(location);
    // Never from https down to http: the text would lose the protection it was asked for with.
    const bool downgrade = FCurrentUrl.scheme() == u"https" && next.scheme() != u"https";
    if (!IsWebAddress(next) || downgrade) return std::nullopt;
    return next;
}

void TUpdateCheck::Stop(TOutcome reason)
{
    if (!FReply) return;
    FStopReason = reason;
    FReply->abort(); // finishes the reply at once, through ReplyFinished
}

void TUpdateCheck::ReplyFinished()
{
    QNetworkReply *reply = std::exchange(FReply, nullptr);
    reply->disconnect(this);
    reply->deleteLater();
    if (!FStopReason && reply->error() == QNetworkReply::NoError && IsRedirect(HttpStatus(reply))) {
        if (const std::optional<QUrl> next = RedirectTarget(reply)) {
            ++FRedirects;
            Send(*next);
            return;
        }
        FStopReason = TOutcome::RedirectRefused;
    }
    FDeadline.stop();
    const TOutcome outcome = FStopReason ? *FStopReason : Conclude(reply);
    FBody.clear();
    FStopReason.reset();
    emit Finished(outcome);
}

TUpdateCheck::TOutcome TUpdateCheck::Conclude(QNetworkReply *reply)
{
    switch (reply->error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::OperationCanceledError: // the network layer's own transfer timeout
    case QNetworkReply::TimeoutError:
        return TOutcome::TimedOut;
    default:
        return HttpStatus(reply) ? TOutcome::HttpError : TOutcome::NetworkError;
    }
    if (HttpStatus(reply) != 200) return TOutcome::HttpError;

    FBody += reply->read(MaxUpdateTextBytes + 1 - FBody.size());
    if (FBody.size() > MaxUpdateTextBytes) return TOutcome::TooLarge;
    const std::optional<TUpdateText> text = ParseUpdateText(FBody);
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
void RemoveTheCheck()
{
    delete TheCheck.data();
}

} // namespace

void StartUpdateCheck(WId window, const char *address) noexcept
{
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
