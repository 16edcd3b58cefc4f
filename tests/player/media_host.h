#pragma once
// A media host for the client's tests: cpp-httplib's server (http, or https with a certificate
// made for the run) on a loopback port of its own thread, which records every request with the
// connection it came on. Its handlers are set before start().

#include "../providers/http_peer.h"

#include <httplib.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct HostRequest {
    std::string path, range, cookie, ifRange;
    int port = 0;  // the client's end of the connection
};

class MediaHost {
  public:
    // With tls, the certificate's file is also what the client trusts (SSL_CERT_FILE).
    explicit MediaHost(bool tls = false) {
        if (!tls) {
            server_ = std::make_unique<httplib::Server>();
        } else {
            const TestCertificate made = TestCertificate::make();
            const QString cert = dir_.filePath(QStringLiteral("cert.pem"));
            const QString key = dir_.filePath(QStringLiteral("key.pem"));
            write(cert, made.certificate.toPem());
            write(key, made.key.toPem());
            qputenv("SSL_CERT_FILE", QFile::encodeName(cert));
            server_ = std::make_unique<httplib::SSLServer>(QFile::encodeName(cert).constData(),
                                                           QFile::encodeName(key).constData());
        }
        scheme_ = tls ? "https" : "http";
        // As a real host keeps a connection (nginx: 1000 requests); httplib's own default closes
        // it after 5, and which request is the sixth depends on how fast the reader reads.
        server_->set_keep_alive_max_count(1000);
        server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard lock(mutex_);
            requests_.push_back({req.path, req.get_header_value("Range"),
                                 req.get_header_value("Cookie"), req.get_header_value("If-Range"),
                                 req.remote_port});
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }
    ~MediaHost() {
        server_->stop();
        if (thread_.joinable()) thread_.join();
    }

    httplib::Server& server() { return *server_; }
    bool start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) return false;
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        return true;
    }
    int port() const { return port_; }
    QString url(const std::string& path) const {
        return QString::fromStdString(scheme_ + "://127.0.0.1:" + std::to_string(port_) + path);
    }

    std::vector<HostRequest> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    size_t count(const std::string& path) {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (const HostRequest& r : requests_) n += r.path == path;
        return n;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

    // The body of a file of the test's media, served with ranges under any type.
    static void serve(httplib::Server& server, const std::string& path, std::string body,
                      std::string type) {
        server.Get(path, [body = std::move(body), type = std::move(type)](const httplib::Request&,
                                                                          httplib::Response& res) {
            res.set_content(body, type.c_str());
        });
    }
    static std::string read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

  private:
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }

    QTemporaryDir dir_;
    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<HostRequest> requests_;
};
