#include "db/checkpointer.h"

#include "db/sqlite.h"
#include "kit/console.h"

#include <sqlite3.h>

#include <memory>

namespace db {

Checkpointer::Checkpointer(QString path) : path_(std::move(path)) {}

Checkpointer::~Checkpointer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Checkpointer::request() {
    {
        std::lock_guard lock(mutex_);
        wanted_ = true;
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

void Checkpointer::drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !wanted_ && !busy_; });
}

int Checkpointer::completed() {
    std::lock_guard lock(mutex_);
    return completed_;
}

void Checkpointer::run() {
    std::unique_ptr<Connection> connection;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return wanted_ || stopping_; });
        if (!wanted_) break;
        wanted_ = false;
        busy_ = true;
        lock.unlock();
        bool ran = false;
        try {
            if (!connection) {
                connection = std::make_unique<Connection>(path_);
                // This connection makes the syncs the writing one leaves out: the log is synced
                // before it is copied back, the file after.
                connection->exec(QStringLiteral("PRAGMA synchronous = NORMAL;"));
            }
            // Passive: the writer is never held up; frames written meanwhile wait for the next.
            const int rc = sqlite3_wal_checkpoint_v2(connection->handle(), nullptr,
                                                     SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            if (rc != SQLITE_OK && rc != SQLITE_BUSY)
                throw SqliteError(describe(connection->handle(), rc, QStringLiteral("checkpoint")));
            ran = rc == SQLITE_OK;
        } catch (const SqliteError& e) {
            kit::print(QStringLiteral("history: %1").arg(e.message()));
        }
        lock.lock();
        busy_ = false;
        if (ran) ++completed_;
        idle_.notify_all();
    }
    lock.unlock();
    // Closing the last connection of the file checkpoints what is left, here too.
    connection.reset();
}

}  // namespace db
