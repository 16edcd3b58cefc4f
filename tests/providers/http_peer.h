#pragma once
// A scripted HTTP peer on the test's own event loop, for what the content service cannot stage:
// redirects, a peer that never answers, and TLS with a certificate made for the run.
//
// Each request is recorded with its raw target and headers; `respond` gives the whole raw answer
// (status line, headers, body) or an empty array to hold the connection open without a word.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <functional>
#include <optional>

struct PeerRequest {
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

// A self-signed certificate for 127.0.0.1 and localhost with its key, made with OpenSSL.
struct TestCertificate {
    QSslCertificate certificate;
    QSslKey key;
    static TestCertificate make();
};

class HttpPeer : public QTcpServer {
  public:
    explicit HttpPeer(std::optional<TestCertificate> tls = std::nullopt);

    QString origin() const;  // "http://127.0.0.1:<port>" or "https://..."
    QList<PeerRequest> received;
    std::function<QByteArray(const PeerRequest&)> respond;
    // Connections whose request got no answer yet, in arrival order; answer() closes one.
    QList<QPointer<QTcpSocket>> held;
    void answerHeld(int index, const QByteArray& reply);

    static QByteArray answer(int status, const QByteArray& reason,
                             const QList<QPair<QByteArray, QByteArray>>& headers,
                             const QByteArray& body = {});
    static QByteArray json(const QByteArray& body, int status = 200);
    static QByteArray redirect(int status, const QString& location);

  protected:
    void incomingConnection(qintptr descriptor) override;

  private:
    void serve(QTcpSocket* socket);
    std::optional<TestCertificate> tls_;
};
