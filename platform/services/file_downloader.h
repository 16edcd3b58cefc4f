#pragma once
// The queued file download: tasks run one after another, each streams its reply into a file of a
// folder, reports its progress and its status, and ends in one final status.
//
// Only https addresses, or plain http to a loopback host, are fetched, and redirects keep to the
// same rule (at most 5, never from https to http). The file is written through QSaveFile: only a
// complete download replaces what the folder held under that name; a failed or refused one
// leaves it untouched. The transfer itself runs in Qt's network thread; every report reaches the
// caller on the UI thread.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>

class QNetworkReply;
class QSaveFile;

namespace services {

enum class DownloadStatus {
    Enqueued,  // waiting for the tasks before it
    Running,
    Complete,   // final: the whole file is in place
    NotFound,   // final: the server answered 404
    Failed,     // final: any other failure (a refused address, a transfer or HTTP error ...)
    NotQueued,  // final: the task was refused before it was queued (no address, a bad file name)
};

bool isFinal(DownloadStatus status);
QString statusName(DownloadStatus status);

struct DownloadTask {
    QString url;
    QString filename;   // a plain file name, no folder part
    QString directory;  // an absolute folder; made when missing
    int retries = 0;    // further attempts after a failed one
};

class FileDownloader : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxRedirects = 5;
    // What Qt may hold of a reply before it is written out: the download's memory, whatever
    // the file's size.
    static constexpr qint64 kReadBufferBytes = 1024 * 1024;

    using ProgressFn = std::function<void(double fraction)>;
    using StatusFn = std::function<void(DownloadStatus status)>;

    static FileDownloader& instance();
    explicit FileDownloader(QObject* parent = nullptr);
    ~FileDownloader() override;

    // Queues the task and completes with its final status. onProgress hears fractions from 0 to
    // 1 while the size is known; onStatus hears every status, the final one included. Both run on
    // the UI thread; callers guard what they capture.
    QCoro::Task<DownloadStatus> download(DownloadTask task, ProgressFn onProgress = {},
                                         StatusFn onStatus = {});

    // The same without awaiting: onFinished hears the final status.
    void enqueue(DownloadTask task, ProgressFn onProgress, StatusFn onStatus, StatusFn onFinished);

    // Tasks queued or running.
    int pending() const;

  private:
    struct Job;
    void startNext();
    void startAttempt();
    void request(const QUrl& url);
    void onReadyRead();
    void onFinished();
    void finish(DownloadStatus status);

    std::deque<std::unique_ptr<Job>> queue_;
    std::unique_ptr<Job> current_;
};

}  // namespace services
