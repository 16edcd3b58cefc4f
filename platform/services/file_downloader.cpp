/*
 * Downloads files over HTTP one at a time, each written to a temporary file that replaces the
 * target only on success. A job waits in queue_, moves to current_ in startNext(), and goes
 * through startAttempt() and request(), the latter once per redirect hop. Reply signals then drive
 * it: onReadyRead() stores the body, and onFinished() follows a redirect, retries or ends the job.
 * finish() takes the job out of current_, reports the outcome and schedules the next one. The
 * slots ignore any reply that is not the current job's.
 */
#include "services/file_downloader.h"

#include "kit/config.h"
#include "kit/http_client.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <optional>
#if QT_CONFIG(ssl)
#include <QSslConfiguration>
#endif

Q_LOGGING_CATEGORY(lcDownload, "velmor.download", QtInfoMsg)

namespace services {

namespace {

// Tells an awaiting download() that its task ended.
class DownloadSignal : public QObject {
    Q_OBJECT
  signals:
    void done();
};

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The name is joined to the task's folder, so anything that could lead out of it or into a
// subfolder is refused. Both slashes are refused on every system: a\b is no plain name on Linux
// either.
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

std::optional<int> httpStatus(QNetworkReply* reply) {
    const QVariant v = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!v.isValid()) return std::nullopt;
    return v.toInt();
}

}  // namespace

bool isFinal(DownloadStatus status) {
    return status != DownloadStatus::Enqueued && status != DownloadStatus::Running;
}

QString statusName(DownloadStatus status) {
    switch (status) {
        case DownloadStatus::Enqueued:
            return QStringLiteral("enqueued");
        case DownloadStatus::Running:
            return QStringLiteral("running");
        case DownloadStatus::Complete:
            return QStringLiteral("complete");
        case DownloadStatus::NotFound:
            return QStringLiteral("notFound");
        case DownloadStatus::Failed:
            return QStringLiteral("failed");
        case DownloadStatus::NotQueued:
            return QStringLiteral("notQueued");
    }
    return {};
}

struct FileDownloader::Job {
    DownloadTask task;
    ProgressFn onProgress;
    StatusFn onStatus;
    StatusFn onFinished;
    // The address of the current hop; task.url keeps the original for a retry.
    QUrl url;
    int redirects = 0;
    int attemptsLeft = 0;
    std::unique_ptr<QSaveFile> file;
    QPointer<QNetworkReply> reply;
    bool writeFailed = false;

    void report(DownloadStatus status) const {
        if (onStatus) onStatus(status);
    }
};

FileDownloader& FileDownloader::instance() {
    static FileDownloader* downloader = new FileDownloader;
    return *downloader;
}

FileDownloader::FileDownloader(QObject* parent) : QObject(parent) {}

FileDownloader::~FileDownloader() {
    if (current_ && current_->reply) {
        // abort() emits finished at once, so the connection is cut first; otherwise onFinished()
        // would run on an object being destroyed.
        current_->reply->disconnect(this);
        current_->reply->abort();
    }
}

int FileDownloader::pending() const {
    return int(queue_.size()) + (current_ ? 1 : 0);
}

void FileDownloader::enqueue(DownloadTask task, ProgressFn onProgress, StatusFn onStatus,
                             StatusFn onFinished) {
    auto job = std::make_unique<Job>();
    job->task = std::move(task);
    job->onProgress = std::move(onProgress);
    job->onStatus = std::move(onStatus);
    job->onFinished = std::move(onFinished);
    job->url = QUrl(job->task.url);
    // Retries come on top of the first attempt: 2 allows three attempts, and a negative number
    // counts as 0.
    job->attemptsLeft = qMax(0, job->task.retries);

    const bool acceptable = job->url.isValid() && !job->url.isRelative() &&
                            isPlainFileName(job->task.filename) &&
                            QDir::isAbsolutePath(job->task.directory);
    if (!acceptable) {
        // Reported on the next turn, as every other outcome is, never inside this call.
        std::shared_ptr<Job> refused(std::move(job));
        QTimer::singleShot(0, this, [refused] {
            refused->report(DownloadStatus::NotQueued);
            if (refused->onFinished) refused->onFinished(DownloadStatus::NotQueued);
        });
        return;
    }
    job->report(DownloadStatus::Enqueued);
    queue_.push_back(std::move(job));
    // Deferred so that the download never starts inside the caller's own call; startNext() does
    // nothing if a job is already running.
    QTimer::singleShot(0, this, [this] { startNext(); });
}

QCoro::Task<DownloadStatus> FileDownloader::download(DownloadTask task, ProgressFn onProgress,
                                                     StatusFn onStatus) {
    // Shared with the callback, which may outlive this coroutine's frame; notify then turns null
    // and nothing is emitted.
    auto result = std::make_shared<std::optional<DownloadStatus>>();
    auto signal = std::make_unique<DownloadSignal>();
    QPointer<DownloadSignal> notify = signal.get();
    enqueue(std::move(task), std::move(onProgress), std::move(onStatus),
            [result, notify](DownloadStatus status) {
                *result = status;
                if (notify) emit notify->done();
            });
    // Waiting for a signal that was already emitted would never end, so the result is checked
    // first.
    if (!*result) co_await qCoro(signal.get(), &DownloadSignal::done);
    co_return **result;
}

void FileDownloader::startNext() {
    if (current_ || queue_.empty()) return;
    current_ = std::move(queue_.front());
    queue_.pop_front();
    current_->report(DownloadStatus::Running);
    startAttempt();
}

void FileDownloader::startAttempt() {
    Job& job = *current_;
    job.redirects = 0;
    job.writeFailed = false;
    if (!QDir().mkpath(job.task.directory)) {
        // finish() destroys the job that the reference job names, so nothing may touch it
        // afterwards. Folder and file errors end the job without a retry.
        finish(DownloadStatus::Failed);
        return;
    }
    job.file = std::make_unique<QSaveFile>(QDir(job.task.directory).filePath(job.task.filename));
    if (!job.file->open(QIODevice::WriteOnly)) {
        qCInfo(lcDownload).noquote() << "cannot write" << job.file->fileName();
        finish(DownloadStatus::Failed);
        return;
    }
    request(job.url);
}

void FileDownloader::request(const QUrl& url) {
    Job& job = *current_;
    // Checked here and not in enqueue(), so that redirect targets pass the same test as the first
    // address.
    if (!kit::isAllowedAddress(url)) {
        qCInfo(lcDownload).noquote() << "refused address" << kit::config::redactedUrl(url);
        finish(DownloadStatus::Failed);
        return;
    }
    QNetworkRequest request(url);
    // Redirects are left to onFinished(), which counts them and checks their scheme.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(0);
    // Over HTTP/2 Qt keeps reading the socket whatever the read buffer holds; HTTP/1.1 lets the
    // buffer below bound what is held.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
#if QT_CONFIG(ssl)
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        request.setSslConfiguration(ssl);
    }
#endif
    // A relative Location in the answer is resolved against this address.
    job.url = url;
    QNetworkReply* reply = kit::networkManager().get(request);
    job.reply = reply;
    // Each piece goes to the file as it arrives; a small read buffer keeps Qt from holding more
    // of an installer in memory while the UI thread is busy.
    reply->setReadBufferSize(kReadBufferBytes);
    connect(reply, &QNetworkReply::readyRead, this, &FileDownloader::onReadyRead);
    connect(reply, &QNetworkReply::finished, this, &FileDownloader::onFinished);
    // A body that does not decode (a broken compressed stream, or one Qt takes for a bomb) is
    // reported without finishing the reply while its read buffer is bounded: end it, so the
    // download fails instead of waiting for good.
    connect(reply, &QNetworkReply::errorOccurred, reply, [reply] {
        // Queued so that the abort runs after the error signal has been delivered. Aborting an
        // unfinished reply emits finished, which leads to onFinished().
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this, reply](qint64 received, qint64 total) {
                // 512 of 2048 bytes reports 0.25; an unknown length arrives as -1, so such a
                // download reports no progress.
                if (!current_ || current_->reply != reply || total <= 0 || !current_->onProgress)
                    return;
                const std::optional<int> status = httpStatus(reply);
                if (!status || *status < 200 || *status > 299) return;
                current_->onProgress(qBound(0.0, double(received) / double(total), 1.0));
            });
}

void FileDownloader::onReadyRead() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!current_ || !reply || current_->reply != reply) return;
    const std::optional<int> status = httpStatus(reply);
    // Read even when the bytes are to be dropped: a full read buffer would stall the reply and it
    // would never finish.
    const QByteArray bytes = reply->readAll();
    // Only the body of the final answer is the file; redirects and error pages are dropped.
    if (!status || *status < 200 || *status > 299 || current_->writeFailed) return;
    if (current_->file->write(bytes) != bytes.size()) {
        // Set before abort(), which runs onFinished() within this call; that may retry or destroy
        // the job, so nothing follows it.
        current_->writeFailed = true;
        reply->abort();
    }
}

void FileDownloader::onFinished() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!current_ || !reply || current_->reply != reply) return;
    reply->deleteLater();
    Job& job = *current_;
    // Cleared so that finish() does not abort a reply that is already done; deleteLater() is used
    // because the reply is still emitting.
    job.reply = nullptr;
    const std::optional<int> status = httpStatus(reply);

    if (status && isRedirect(*status) && reply->hasRawHeader("Location")) {
        // Tested before counting, so exactly kMaxRedirects hops are followed and the next one
        // fails.
        if (job.redirects == kMaxRedirects) {
            finish(DownloadStatus::Failed);
            return;
        }
        const QUrl next =
            job.url.resolved(QUrl::fromEncoded(reply->rawHeader("Location"), QUrl::TolerantMode));
        if (job.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
            next.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
            qCInfo(lcDownload).noquote() << "refused a redirect away from https";
            finish(DownloadStatus::Failed);
            return;
        }
        ++job.redirects;
        request(next);
        return;
    }

    // A missing file is final and is not retried.
    if (status && *status == 404) {
        finish(DownloadStatus::NotFound);
        return;
    }
    // A transfer that breaks off after a 200 still has that status, so the reply's error is
    // checked as well.
    const bool ok = status && *status >= 200 && *status <= 299 &&
                    reply->error() == QNetworkReply::NoError && !job.writeFailed;
    if (ok) {
        // Bytes may remain unread when finished arrives. commit() then renames the temporary file
        // over the target; if it fails, the attempt counts as failed and may be retried.
        const QByteArray rest = reply->readAll();
        if (job.file->write(rest) == rest.size() && job.file->commit()) {
            finish(DownloadStatus::Complete);
            return;
        }
    }
    qCInfo(lcDownload).noquote() << "download of" << kit::config::redactedUrl(job.url) << "failed"
                                 << (status ? QString::number(*status)
                                            : QStringLiteral("without status"));
    if (job.attemptsLeft > 0) {
        --job.attemptsLeft;
        job.file->cancelWriting();
        // A retry starts over from the original address with an empty file and a fresh redirect
        // count, at once and without a delay.
        job.url = QUrl(job.task.url);
        startAttempt();
        return;
    }
    finish(DownloadStatus::Failed);
}

void FileDownloader::finish(DownloadStatus status) {
    // Taken out first, so that startNext() and pending() see no current job while the callbacks
    // run, and a callback may enqueue another download.
    std::unique_ptr<Job> job = std::move(current_);
    if (job->reply) {
        job->reply->disconnect(this);
        job->reply->abort();
        job->reply->deleteLater();
    }
    // An unfinished file never replaces what the folder held.
    if (job->file && status != DownloadStatus::Complete) job->file->cancelWriting();
    // Released before the callbacks, so a failed attempt's temporary file is gone by the time they
    // run.
    job->file.reset();
    job->report(status);
    if (job->onFinished) job->onFinished(status);
    QTimer::singleShot(0, this, [this] { startNext(); });
}

}  // namespace services

#include "file_downloader.moc"
