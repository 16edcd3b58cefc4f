#pragma once
// The loopback endpoint HLS and DASH media are played through. libVLC's adaptive demux is given
// http://127.0.0.1:PORT/TOKEN/... and every address of every playlist or manifest it reads is
// rewritten onto the endpoint (manifest_rewrite.h); the endpoint fetches each from the medium's
// origins with the medium's own session, redirects followed by our hop rule and never answered
// as a redirect, so libVLC never opens an address a host named.
//
// One endpoint serves the run, started at the first adaptive medium: it listens on 127.0.0.1 at
// a port the system picks, answers GET and HEAD only, and only requests whose Host is its own
// address (a page of the QR login's browser could otherwise reach it by a name rebound to
// 127.0.0.1). Each medium has its own unguessable token, valid while its Registration lives; the
// token appears in no log.

#include <QString>
#include <QUrl>

#include <memory>

namespace media {

class MediumSession;
struct EndpointMedium;

class LoopbackEndpoint {
  public:
    // The run's endpoint, listening from the first call on; nullptr when it cannot listen.
    static LoopbackEndpoint* shared();

    int port() const { return port_; }

    // A medium's hold on the endpoint: its requests are answered while this lives.
    class Registration {
      public:
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;
        // The endpoint address of the medium's first manifest, for libVLC.
        const QString& address() const { return address_; }

      private:
        friend class LoopbackEndpoint;
        Registration(LoopbackEndpoint* endpoint, std::shared_ptr<EndpointMedium> medium,
                     QString address)
            : endpoint_(endpoint), medium_(std::move(medium)), address_(std::move(address)) {}
        LoopbackEndpoint* endpoint_;
        std::shared_ptr<EndpointMedium> medium_;
        QString address_;
    };

    // The medium whose manifest answered at manifest (redirects followed), fetched through
    // session; null when the address cannot be mapped.
    std::unique_ptr<Registration> add(std::shared_ptr<MediumSession> session, const QUrl& manifest);

  private:
    struct Server;
    LoopbackEndpoint() = default;
    void remove(const EndpointMedium& medium);

    std::unique_ptr<Server> server_;
    int port_ = 0;
};

}  // namespace media
