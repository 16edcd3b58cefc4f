/*
 * Launches a program through bash with a private environment and turns its standard error into a
 * growing list of whole lines that tests search. Call start() first; each query then goes through
 * log(), which drains the pipe without waiting, so tests poll. Lines are only appended, so an
 * index stays valid. The destructor stops a process still running before the members, and with
 * them its temporary home, are destroyed.
 */
#include "host_process.h"

#include <QProcessEnvironment>
#include <QTest>

HostProcess::HostProcess() = default;

HostProcess::~HostProcess() {
    stop();
}

QString HostProcess::hostPath() {
    return QStringLiteral(VELMOR_HOST_PATH);
}

void HostProcess::start(const QString& program, const QString& bashArguments,
                        const QString& platform, const QString& workingDirectory,
                        const QStringList& extraEnvironment) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Dropped first, so that with an empty platform the program does not inherit the value set for
    // the test itself.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!platform.isEmpty()) env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // The program's own files (settings, history) go to a home of the test's.
    env.insert(QStringLiteral("HOME"), home_.path());
    // Without these three, the XDG defaults apply, and those lie below the HOME set above.
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_CACHE_HOME"));
    // Its cache folder too: one left by an earlier run would answer for the service.
    env.insert(QStringLiteral("TMPDIR"), home_.path());
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmor.*.debug=true"));
    for (const QString& kv : extraEnvironment) {
        // Splits at the first equals sign, so "A=b=c" sets A to "b=c".
        const int eq = kv.indexOf(u'=');
        env.insert(kv.left(eq), kv.mid(eq + 1));
    }
    process_.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty()) process_.setWorkingDirectory(workingDirectory);
    // The program path arrives as $0, so bash does not split it into words, while bashArguments is
    // parsed as shell text. exec replaces bash, so pid() and terminate() reach the program itself.
    process_.start(QStringLiteral("/bin/bash"),
                   {QStringLiteral("-c"), QStringLiteral("exec \"$0\" ") + bashArguments, program});
    process_.waitForStarted();
}

const QStringList& HostProcess::log() {
    // A read may end inside a line or a UTF-8 character, so bytes wait here until their newline:
    // "ab\ncd" yields "ab" and keeps "cd".
    pending_ += process_.readAllStandardError();
    int nl;
    while ((nl = pending_.indexOf('\n')) >= 0) {
        lines_ << QString::fromUtf8(pending_.left(nl));
        pending_.remove(0, nl + 1);
    }
    return lines_;
}

bool HostProcess::logContains(const QString& line) {
    return indexOf(line) >= 0;
}

int HostProcess::indexOf(const QString& text) {
    const QStringList& lines = log();
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(text)) return i;
    }
    return -1;
}

bool HostProcess::waitForExit(int ms) {
    if (process_.state() == QProcess::NotRunning) return true;
    const bool done = process_.waitForFinished(ms);
    // Collects what the program wrote up to its end.
    log();
    return done;
}

void HostProcess::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    // A polite request first; kill() follows if five seconds were not enough.
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}
