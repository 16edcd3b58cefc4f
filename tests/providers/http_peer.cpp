/*
 * Runs a small HTTP/1.1 server on the loopback address, over TLS when it is given a certificate.
 * Each accepted connection gathers bytes in its own buffer until one whole request has arrived,
 * which is parsed, recorded in received and passed to respond. A non-empty reply is written and
 * the connection closed; an empty one parks the socket in held until answerHeld is called. The
 * certificate is self-signed and built in memory, so no files are needed.
 */
#include "http_peer.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <memory>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

// The first match wins. An absent header and one with an empty value both give an empty array;
// hasHeader tells them apart.
QByteArray PeerRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

bool PeerRequest::hasHeader(const QByteArray& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

namespace {
struct PkeyFree {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct X509Free {
    void operator()(X509* p) const { X509_free(p); }
};
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
struct ExtFree {
    void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
};

// The BIO keeps ownership of the memory behind data; QByteArray copies it, so the result outlives
// the BIO.
QByteArray bioBytes(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}
}  // namespace

TestCertificate TestCertificate::make() {
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_EC_gen("P-256"));
    std::unique_ptr<X509, X509Free> cert(X509_new());
    // The field counts from zero: 2 means X.509 v3, the version that allows the extension added
    // below.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer equals subject, which together with signing by its own key makes the certificate
    // self-signed.
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    // Clients that check the host match it against these names; the IP entry covers the address
    // that origin() returns.
    std::unique_ptr<X509_EXTENSION, ExtFree> san(
        X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"));
    X509_add_ext(cert.get(), san.get(), -1);
    // The signature covers every field set above, so it has to come last. X509_add_ext stored a
    // copy, which leaves san to free its own.
    X509_sign(cert.get(), key.get(), EVP_sha256());

    std::unique_ptr<BIO, BioFree> certBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(certBio.get(), cert.get());
    std::unique_ptr<BIO, BioFree> keyBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);

    TestCertificate out;
    out.certificate = QSslCertificate(bioBytes(certBio.get()), QSsl::Pem);
    out.key = QSslKey(bioBytes(keyBio.get()), QSsl::Ec, QSsl::Pem);
    return out;
}

HttpPeer::HttpPeer(std::optional<TestCertificate> tls) : tls_(std::move(tls)) {
    // Port 0 lets the system pick a free port; origin() reads it back through serverPort().
    listen(QHostAddress::LocalHost, 0);
}

QString HttpPeer::origin() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(tls_ ? "https" : "http").arg(serverPort());
}

// Adds Content-Length and Connection itself, so headers should not carry them. The result is never
// empty, even with an empty body, and so never counts as a request to hold.
QByteArray HttpPeer::answer(int status, const QByteArray& reason,
                            const QList<QPair<QByteArray, QByteArray>>& headers,
                            const QByteArray& body) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " " + reason + "\r\n";
    for (const auto& [name, value] : headers) out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    return out + body;
}

QByteArray HttpPeer::json(const QByteArray& body, int status) {
    return answer(status, status == 200 ? "OK" : "Status", {{"Content-Type", "application/json"}},
                  body);
}

QByteArray HttpPeer::redirect(int status, const QString& location) {
    return answer(status, "Redirect", {{"Location", location.toUtf8()}});
}

void HttpPeer::incomingConnection(qintptr descriptor) {
    if (tls_) {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        socket->setLocalCertificate(tls_->certificate);
        socket->setPrivateKey(tls_->key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->ignoreSslErrors(); });
        // Certificate, key and handlers are all in place before the handshake starts; readyRead
        // then delivers decrypted bytes, so serve() works the same for both socket kinds.
        serve(socket);
        socket->startServerEncryption();
    } else {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        serve(socket);
    }
}

void HttpPeer::serve(QTcpSocket* socket) {
    // Shared with the lambda, so the buffer survives between readyRead signals, as a request may
    // arrive in several pieces.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const int headEnd = buffer->indexOf("\r\n\r\n");
        if (headEnd < 0) return;
        PeerRequest request;
        const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        qsizetype length = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0) continue;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        // A missing or unreadable length gives 0, and the request is then complete at the blank
        // line. With headEnd 100 and length 20, parsing waits for 124 bytes; until then each
        // signal parses the head afresh.
        length = request.header("content-length").toLongLong();
        if (buffer->size() < headEnd + 4 + length) return;
        request.body = buffer->mid(headEnd + 4, length);
        buffer->clear();
        received.append(request);
        const QByteArray reply = respond ? respond(request) : json(R"({"code":1})");
        if (reply.isEmpty()) {
            held.append(socket);
            return;
        }
        socket->write(reply);
        // Closes only after the pending bytes are written; disconnected then deletes the socket.
        socket->disconnectFromHost();
    });
}

// The index follows the order in which requests were held; entries are not removed here, so later
// indexes don't shift. An index out of range does nothing.
void HttpPeer::answerHeld(int index, const QByteArray& reply) {
    QTcpSocket* socket = held.value(index);
    if (!socket) return;
    socket->write(reply);
    socket->disconnectFromHost();
}
