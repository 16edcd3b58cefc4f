#pragma once
// Moves the write-ahead log of a database back into its file on a thread of its own, with a
// connection of its own. A checkpoint waits for the disk to sync the log and the file; the
// connection that writes never checkpoints, so its statements never wait for the disk.

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace db {

class Checkpointer {
  public:
    explicit Checkpointer(QString path);
    // Finishes a checkpoint in progress and the one asked for, then closes its connection.
    ~Checkpointer();
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Asks for a checkpoint soon and returns at once; requests made meanwhile share one.
    void request();
    // Until every checkpoint asked for has run.
    void drain();
    // Checkpoints that ran to their end, whatever they found to copy.
    int completed();

  private:
    void run();

    QString path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool wanted_ = false;
    bool busy_ = false;
    bool stopping_ = false;
    int completed_ = 0;
    std::thread thread_;
};

}  // namespace db
