/*
 * Measures and empties the cache folder away from the calling thread, and formats byte counts for
 * display. Both tasks ask folder() for the place, walk it in the global thread pool and get an
 * Outcome back, whose error they throw as a Failure once the wait is over. With no folder they end
 * early and without an error.
 */
#include "tools/cache_util.h"

#include "services/paths.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFuture>
#include <QLocale>
#include <QPromise>
#include <QThreadPool>

#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {

QString& testFolder() {
    static QString folder;
    return folder;
}

// With an error set, the size is just the sum up to that point, and total() does not use it.
struct Outcome {
    int64_t size = 0;
    std::optional<QString> error;
};

fs::path pathOf(const QString& folder) {
    return fs::path(QFile::encodeName(folder).toStdString());
}

QString describe(const fs::path& p, const std::error_code& ec) {
    return QStringLiteral("%1: %2").arg(QFile::decodeName(QByteArray::fromStdString(p.string())),
                                        QString::fromStdString(ec.message()));
}

// One entry at a time, depth first; nothing is followed through a link.
int64_t reduce(const fs::path& entry, std::optional<QString>& error) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(entry, ec);
    if (ec) {
        error = describe(entry, ec);
        return 0;
    }
    if (fs::is_symlink(st)) return 0;
    if (fs::is_directory(st)) {
        int64_t sum = 0;
        fs::directory_iterator it(entry, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            sum += reduce(it->path(), error);
            // The first error ends the walk at every level, so a later one cannot overwrite it.
            if (error) return sum;
        }
        if (ec) error = describe(entry, ec);
        return sum;
    }
    if (fs::is_regular_file(st)) {
        const auto size = fs::file_size(entry, ec);
        if (ec) {
            error = describe(entry, ec);
            return 0;
        }
        return int64_t(size);
    }
    // Sockets, devices and other special entries count as nothing.
    return 0;
}

// Stops at the first error; what was deleted before it stays deleted.
void deleteEntry(const fs::path& entry, std::optional<QString>& error) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(entry, ec);
    if (ec) {
        error = describe(entry, ec);
        return;
    }
    if (fs::is_directory(st)) {
        fs::directory_iterator it(entry, ec);
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            deleteEntry(it->path(), error);
            if (error) return;
        }
        if (ec) error = describe(entry, ec);
        return;  // folders stay, the cache folder itself included
    }
    // A file, a link (the link itself) or anything else that is not a folder.
    if (!fs::remove(entry, ec) && ec) error = describe(entry, ec);
}

template <class F>
QFuture<Outcome> inPool(F work) {
    // Shared because a QPromise cannot be copied, while a task held in a std::function must be
    // copyable.
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    // Marked as started before it is queued, so the future already counts as running while the
    // work waits for a free thread.
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    return future;
}

}  // namespace

void CacheUtil::setFolderForTesting(const QString& folder) {
    testFolder() = folder;
}

QString CacheUtil::folder() {
    if (!testFolder().isEmpty()) {
        std::error_code ec;
        // The link itself is examined, so a test folder that is a link to a folder is refused like
        // a missing one, and the empty result makes total() and clear() end early.
        const fs::file_status st = fs::symlink_status(pathOf(testFolder()), ec);
        return !ec && fs::is_directory(st) ? testFolder() : QString();
    }
    return services::paths::cacheDir();
}

// Each unit takes over at a tenth of itself: 102.4 bytes is 0.1 KB and 104857.6 is 0.1 MB. So 100
// gives "100  B", 1536 gives "1.5  KB", 2048 gives "2.0  KB" and 1999, which is 1.952... KB, gives
// "1.95  KB".
QString CacheUtil::getPrintSize(std::optional<int64_t> size) {
    if (!size) return QStringLiteral("0KB");
    const double x = double(*size);
    if (x < 102.4) return QString::number(*size) + QStringLiteral("  B");
    double shown = 0;
    QString unit;
    if (x < 104857.6) {
        shown = x / 1024;
        unit = QStringLiteral("KB");
    } else if (x < 107374182.4) {
        shown = x / 1048576;
        unit = QStringLiteral("MB");
    } else {
        shown = x / 1073741824;
        unit = QStringLiteral("GB");
    }
    // Shortest text that reads back as the same number, always with a point, cut (not rounded)
    // after two digits behind it.
    QString text = QString::number(shown, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0) {
        text += QStringLiteral(".0");
    } else if (text.size() - point - 1 > 2) {
        // Keeps the point and two digits.
        text.truncate(point + 3);
    }
    return text + QStringLiteral("  ") + unit;
}

QCoro::Task<QString> CacheUtil::total() {
    const QString dir = folder();
    if (dir.isEmpty()) co_return QStringLiteral("0KB");
    // Built outside the co_await expression: GCC 12 mishandles temporaries inside it.
    QFuture<Outcome> work = inPool([root = pathOf(dir)] {
        Outcome o;
        o.size = reduce(root, o.error);
        return o;
    });
    const Outcome outcome = co_await work;
    if (outcome.error) throw Failure(outcome.error->toStdString());
    // An existing but empty folder reads "0  B"; "0KB" means there was no folder.
    co_return getPrintSize(outcome.size);
}

QCoro::Task<> CacheUtil::clear() {
    const QString dir = folder();
    if (dir.isEmpty()) co_return;
    QFuture<Outcome> work = inPool([root = pathOf(dir)] {
        Outcome o;
        deleteEntry(root, o.error);
        return o;
    });
    const Outcome outcome = co_await work;
    if (outcome.error) throw Failure(outcome.error->toStdString());
}
