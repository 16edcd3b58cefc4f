#pragma once
// The loopback endpoint every medium is played through: libVLC reads only
// http://127.0.0.1:PORT/TOKEN/... addresses, and the endpoint fetches what they stand for from
// the medium's origins with the medium's own session, redirects followed by our hop rule and
// never answered as a redirect, so libVLC never opens an address a host named.
//
// HLS and DASH: every address of every playlist or manifest libVLC's adaptive demux reads is
// rewritten onto the endpoint (manifest_rewrite.h). A request the host fails is asked again
// before libVLC hears of it (segment_fetch.h); one asked over and over with no other segment
// answered between (a playlist leading only to itself) is refused after five.
//
// A progressive medium (one container, played by the one demux module its first bytes name) is
// served from its readers (network_stream.h): libVLC's http access asks it by open-ended ranges,
// as it would ask the host, and each is served from bounded ranges on the medium's kept-alive
// connections. Its address carries no name of the host's and its type is neutral, so nothing of
// libVLC's but the chosen demux judges the body; and a body served from its start must still be
// of the kind it was judged, or it is refused.
//
// One endpoint serves the run, started at the first medium: it listens on 127.0.0.1 at
// a port the system picks, answers GET and HEAD only, and only requests whose Host is its own
// address (a page of the QR login's browser could otherwise reach it by a name rebound to
// 127.0.0.1). Each medium has its own unguessable token, valid while its Registration lives; the
// token appears in no log.

#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>

namespace media {

class MediumSession;
class NetworkStream;
struct EndpointMedium;
enum class MediaKind;
enum class AddressRole;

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
        // The endpoint address of the medium (its first manifest, or its body), for libVLC.
        const QString& address() const { return address_; }
        // Any thread: where libVLC's play of the medium stands, reported at a time of the
        // steady clock. What the medium is served is bounded by how far it runs ahead of its
        // play, counted from these on a clock that never goes back; past the bound a reply waits
        // for the play.
        void playedTo(std::chrono::milliseconds time,
                      std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now());
        // The play starts anew elsewhere (a seek, a replay): what was served before is spent.
        void restartLead();
        // Any thread: whether the medium's end was served since it was opened or last started
        // anew: the last segment of a playlist that ended or of a static manifest, or a body's
        // last byte. An end libVLC then reports is the medium's own.
        bool endServed() const;
        // Any thread: whether, since then, the endpoint gave up on one of the medium's segments
        // and handed libVLC the error (a 4xx passed on, a host failed for the whole budget): an
        // end libVLC then reports short of the medium's own is that failure.
        bool segmentGivenUp() const;
        // A seek asks segments afresh: a request asked again and again before it is no sign of
        // a playlist that leads only to itself (a request asked over five times with no other
        // segment answered between is refused, never fetched).
        void seeked();
        // The medium stopped: every connection the endpoint holds for its token ends now, so
        // that no reader of libVLC's is left waiting for an answer no one will send. Any
        // thread; never waits for a peer. The destructor does it too.
        void shutConnections();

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
    // session, and judged to be of role (an HLS playlist or a DASH manifest); null when the
    // address cannot be mapped or the role is no manifest's. Every answer to that address must
    // be a manifest of that kind.
    std::unique_ptr<Registration> add(std::shared_ptr<MediumSession> session, const QUrl& manifest,
                                      AddressRole role);
    // The progressive medium opened, and judged to be of kind, in opened; its session is
    // opened's. Its first request is served from opened.
    std::unique_ptr<Registration> addProgressive(std::shared_ptr<MediumSession> session,
                                                 std::unique_ptr<NetworkStream> opened,
                                                 MediaKind kind);

  private:
    struct Server;
    LoopbackEndpoint() = default;
    // A medium of session's under a new token, not yet answered.
    std::shared_ptr<EndpointMedium> makeMedium(std::shared_ptr<MediumSession> session) const;
    // Answers medium's requests from now on, address being what libVLC is given.
    std::unique_ptr<Registration> enter(std::shared_ptr<EndpointMedium> medium, QString address);
    void remove(const EndpointMedium& medium);

    std::unique_ptr<Server> server_;
    int port_ = 0;
};

}  // namespace media
