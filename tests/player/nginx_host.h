#pragma once
// Debian's nginx as a media host for the player's tests: one process of the test's own user on a
// free loopback port, serving a folder with a configuration of the test's making (extra lines
// go into its server block), every path of its own in a temporary folder.

#include "../support/io_wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/prctl.h>

#include <csignal>

class NginxHost {
  public:
    bool start(const QString& root, const QString& serverLines = {}) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) return false;
        port_ = probe.serverPort();
        probe.close();
        const QString d = dir_.path();
        QFile conf(dir_.filePath(QStringLiteral("nginx.conf")));
        if (!conf.open(QIODevice::WriteOnly)) return false;
        conf.write(
            QStringLiteral("daemon off;\nmaster_process off;\npid %1/nginx.pid;\n"
                           "error_log %1/error.log warn;\nevents { worker_connections 64; }\n"
                           "http {\n  include /etc/nginx/mime.types;\n"
                           "  default_type application/octet-stream;\n  access_log off;\n"
                           "  client_body_temp_path %1/body;\n  proxy_temp_path %1/proxy;\n"
                           "  fastcgi_temp_path %1/fastcgi;\n  uwsgi_temp_path %1/uwsgi;\n"
                           "  scgi_temp_path %1/scgi;\n"
                           "  server {\n    listen 127.0.0.1:%2;\n    root %3;\n%4\n  }\n}\n")
                .arg(d)
                .arg(port_)
                .arg(root, serverLines)
                .toUtf8());
        conf.close();
        // Its output goes to its folder, and it dies with the test: a test that crashed would
        // otherwise leave it holding the test's output open, and CTest waiting on it until the
        // time-out.
        process_.setStandardOutputFile(dir_.filePath(QStringLiteral("stdout.log")));
        process_.setStandardErrorFile(dir_.filePath(QStringLiteral("stderr.log")));
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.start(QStringLiteral("nginx"),
                       {QStringLiteral("-p"), d, QStringLiteral("-c"), conf.fileName(),
                        QStringLiteral("-e"), dir_.filePath(QStringLiteral("error.log"))});
        if (!process_.waitForStarted()) return false;
        return QTest::qWaitFor(
            [&] {
                QTcpSocket socket;
                socket.connectToHost(QHostAddress::LocalHost, port_);
                return socket.waitForConnected(100);
            },
            fixture::ioWaitMs(10000));
    }
    ~NginxHost() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(2000);
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }
    int port() const { return port_; }

  private:
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
};
