#pragma once
// Runs the real host `video` and reads its diagnostic log.

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

class HostProcess {
  public:
    HostProcess();
    ~HostProcess();

    // Starts the host; arguments are bash words (so tests can pass raw bytes as $'\xff').
    // platform: "" keeps the display of the test (xvfb), otherwise QT_QPA_PLATFORM.
    void start(const QString& program, const QString& bashArguments = {},
               const QString& platform = {}, const QString& workingDirectory = {},
               const QStringList& extraEnvironment = {});

    QProcess& process() { return process_; }
    qint64 pid() const { return process_.processId(); }
    // Everything written to standard error so far.
    const QStringList& log();
    bool logContains(const QString& line);
    // Index of the first log line that contains text, or -1.
    int indexOf(const QString& text);
    // Waits for the process to end; false on time-out.
    bool waitForExit(int ms = 15000);
    void stop();

    static QString hostPath();

  private:
    QTemporaryDir home_;
    QProcess process_;
    QByteArray pending_;
    QStringList lines_;
};
