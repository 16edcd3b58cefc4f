#pragma once
// Measures and empties the application's own cache folder (the image disk cache and the download
// work files live there). Nothing outside that folder is ever touched: links are entries of their
// own and are never followed, and folders are kept, only emptied.

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

class CacheUtil {
  public:
    // A failure while measuring or deleting; the operation ends at that entry.
    class Failure : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };

    // The folder's size as a size text; "0KB" when there is no cache folder. Throws Failure.
    static QCoro::Task<QString> total();
    // Deletes every file (and link) at every depth, keeping the folders. Throws Failure: what was
    // deleted before the failing entry stays deleted, later entries are not visited.
    static QCoro::Task<> clear();

    // 100 → "100  B", 1536 → "1.5  KB", 3221225472 → "3.0  GB"; nothing → "0KB".
    static QString getPrintSize(std::optional<int64_t> size);

    // The folder both operations work on; tests may point it elsewhere (empty: the application's
    // cache folder; a folder that is not there stands for "no cache folder").
    static void setFolderForTesting(const QString& folder);

  private:
    static QString folder();
};
