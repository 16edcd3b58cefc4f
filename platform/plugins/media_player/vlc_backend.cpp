// The media kit's libVLC half, a module of its own: only this library links libVLC, and the kit
// loads it at the first player (vlc_backend_module.h), so a start without a player maps none of
// libVLC.

#include "plugins/media_player/loopback_endpoint.h"
#include "plugins/media_player/manifest_rewrite.h"
#include "plugins/media_player/media_sniff.h"
#include "plugins/media_player/network_stream.h"
#include "plugins/media_player/vlc_backend_module.h"

#include <vlc/vlc.h>
#include <QCoreApplication>
#include <QPainter>
#include <QRegion>
#include <QThreadPool>

#include <malloc.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace media {

namespace {

// Under ASan the heap is the sanitizer's, not glibc's: trimming glibc's idle arenas from a pool
// thread there only corrupts their count of attached threads.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGlibcHeap = false;
#else
constexpr bool kGlibcHeap = true;
#endif

struct InstanceDeleter {
    void operator()(libvlc_instance_t* instance) const { libvlc_release(instance); }
};
std::unique_ptr<libvlc_instance_t, InstanceDeleter>& instanceHolder() {
    static std::unique_ptr<libvlc_instance_t, InstanceDeleter> holder;
    return holder;
}

// The shared instance, made on first use (any thread: the kit may make it ahead of the first
// player, on a worker); nullptr when libVLC cannot start.
libvlc_instance_t* sharedInstance() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto& holder = instanceHolder();
    if (!holder) {
        const QStringList args = instanceArguments();
        std::vector<QByteArray> bytes;
        std::vector<const char*> argv;
        for (const QString& a : args) bytes.push_back(a.toUtf8());
        for (const QByteArray& b : bytes) argv.push_back(b.constData());
        holder.reset(libvlc_new(int(argv.size()), argv.data()));
    }
    return holder.get();
}

struct PlayerDeleter {
    void operator()(libvlc_media_player_t* p) const { libvlc_media_player_release(p); }
};
struct MediaDeleter {
    void operator()(libvlc_media_t* m) const { libvlc_media_release(m); }
};

// Two frame buffers: the decoder writes the one that is not shown, the UI paints the other.
class VlcFrames : public Texture {
  public:
    QSize frameSize() const override {
        std::lock_guard lock(mutex_);
        return size_;
    }

    bool paint(QPainter& painter, const QRectF& target) override {
        std::lock_guard lock(mutex_);
        pending_.store(false);
        if (front_ < 0 || size_.isEmpty()) return false;
        QImage image(buffers_[front_].get(), size_.width(), size_.height(), size_.width() * 4,
                     QImage::Format_RGB32);
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QSizeF device = target.size() * ratio;
        // Decoded at the size shown (within the even rounding): Qt only copies the lines, at a
        // whole-pixel position. Otherwise (after a resize) the frame is scaled as before.
        if (painter.transform().type() <= QTransform::TxTranslate &&
            std::abs(device.width() - size_.width()) <= 2 &&
            std::abs(device.height() - size_.height()) <= 2) {
            image.setDevicePixelRatio(ratio);
            const QPointF centre = target.center() * ratio;
            const QPointF at(std::round(centre.x() - size_.width() / 2.0),
                             std::round(centre.y() - size_.height() / 2.0));
            painter.drawImage(at / ratio, image);
            // An odd box leaves a line of the target to the even frame: black, not stale.
            const QRect drawn = QRectF(at / ratio, QSizeF(size_) / ratio).toAlignedRect();
            if (!drawn.contains(target.toAlignedRect()))
                for (const QRect& line : QRegion(target.toAlignedRect()).subtracted(QRegion(drawn)))
                    painter.fillRect(line, Qt::black);
        } else {
            painter.drawImage(target, image);
        }
        if (shownSerial_ != frontSerial_) {
            shownSerial_ = frontSerial_;
            ++shown_;
        }
        if (painted_++ == 0) emit firstFramePainted();
        return true;
    }

    void setDisplayBox(QSize box) override {
        box_.store((quint64(quint32(std::max(0, box.width()))) << 32) |
                   quint32(std::max(0, box.height())));
    }
    // Any thread.
    QSize displayBox() const {
        const quint64 packed = box_.load();
        return QSize(int(packed >> 32), int(packed & 0xffffffffu));
    }
    quint64 decodedFrames() const override { return decoded.load(); }

    // Decoder thread.
    void setFormat(QSize size) {
        std::lock_guard lock(mutex_);
        size_ = size;
        // Left unfilled: nothing is painted from a buffer before the decoder has written it
        // whole, and clearing two frames of the window's size would delay the first one.
        for (auto& b : buffers_)
            b = std::make_unique_for_overwrite<uchar[]>(size_t(size.width()) * size.height() * 4);
        front_ = -1;
    }
    void* lockBack(void** planes) {
        std::lock_guard lock(mutex_);
        const int back = front_ == 0 ? 1 : 0;
        planes[0] = buffers_[back].get();
        return reinterpret_cast<void*>(intptr_t(back + 1));
    }
    // Decoder thread; true when the UI is to be told (no repaint is pending yet).
    bool display(void* picture) {
        decoded.fetch_add(1);
        {
            std::lock_guard lock(mutex_);
            const int next = int(reinterpret_cast<intptr_t>(picture)) - 1;
            // libVLC 3 shows a paused picture again about 13 times a second, each time copied
            // afresh into a buffer of ours: the same pixels need no repaint. Anything new drawn
            // over it differs, and is shown.
            if (paused_.load() && front_ >= 0 && next != front_ && samePixels(next, front_))
                return false;
            front_ = next;
            ++frontSerial_;
            // While its input waits, libVLC shows the last picture again too: a sample of the
            // pixels tells a new picture from that one, at no cost worth counting.
            const quint64 signature = sample(next);
            if (signature != signature_) {
                signature_ = signature;
                pictures_.fetch_add(1);
            }
        }
        return !pending_.exchange(true);
    }
    quint64 newPictures() const override { return pictures_.load(); }
    // libVLC's event thread: from the Paused event to the next Playing or Stopped one.
    void setPaused(bool paused) { paused_.store(paused); }
    void announce() { emit frameAvailable(); }

    std::atomic<quint64> decoded{0};

  private:
    // Under mutex_: a hash of 1,024 pixels spread over the picture.
    quint64 sample(int buffer) const {
        const size_t pixels = size_t(size_.width()) * size_.height();
        if (pixels == 0) return 0;
        const auto* p = reinterpret_cast<const quint32*>(buffers_[buffer].get());
        quint64 h = 1469598103934665603ull;
        for (size_t i = 0, step = std::max<size_t>(1, pixels / 1024); i < pixels; i += step)
            h = (h ^ p[i]) * 1099511628211ull;
        return h;
    }
    // Under mutex_.
    bool samePixels(int a, int b) const {
        return std::memcmp(buffers_[a].get(), buffers_[b].get(),
                           size_t(size_.width()) * size_.height() * 4) == 0;
    }

    mutable std::mutex mutex_;
    std::unique_ptr<uchar[]> buffers_[2];
    QSize size_;
    int front_ = -1;
    quint64 frontSerial_ = 0;  // the front frame's number, under mutex_
    quint64 shownSerial_ = 0;  // the last frame painted, UI thread
    std::atomic<bool> pending_{false};
    std::atomic<bool> paused_{false};
    quint64 signature_ = 0;  // the front picture's sample, under mutex_
    std::atomic<quint64> pictures_{0};
    // Published by the UI thread, read by the format callback on libVLC's.
    std::atomic<quint64> box_{0};
};

class VlcBackend : public MediaBackend {
  public:
    explicit VlcBackend(QSize preferred)
        : preferred_(preferred), frames_(std::make_unique<VlcFrames>()) {}
    ~VlcBackend() override { release(); }

    // The medium is opened and its first bytes judged on a worker: the UI thread never waits
    // for a host. The result comes back to the UI thread, and is dropped when the medium was
    // closed or another opened meanwhile.
    bool open(const QString& address) override {
        if (!sharedInstance()) return false;
        closePlayer();
        session_ = std::make_shared<MediumSession>();
        session_->setTimeScale(media::timeScale());
        // Nothing of the medium, first address or redirect, may lead back to the endpoint.
        if (LoopbackEndpoint* endpoint = LoopbackEndpoint::shared())
            session_->refuseLoopbackPort(endpoint->port());
        auto probe = std::make_shared<Probe>();
        probe_ = probe;
        std::thread([probe, session = session_, url = QUrl(address, QUrl::StrictMode), this] {
            probe->stream = std::make_unique<NetworkStream>(url, session);
            if (probe->stream->open()) probe->kind = sniffBody(*probe->stream);
            // A film in MPEG-TS tells its picture's size as an HLS segment does.
            if (probe->kind == MediaKind::Ts) {
                std::string head(kSniffBytes, '\0');
                head.resize(probe->stream->peek(head.data(), head.size()));
                if (const auto picture = pictureOfTs(head)) session->notePicture(*picture);
            }
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [probe, this] {
                        if (probe->dropped) return noteDroppedOpening();
                        probed(*probe);
                    },
                    Qt::QueuedConnection);
        }).detach();
        // libVLC's player, its audio output with it, is made while the worker asks for the
        // first bytes; only the medium waits for them.
        makePlayer();
        return true;
    }
    // Before the medium is judged and given to the player, nothing plays, pauses or seeks.
    void play() override {
        if (!player_vlc_ || !media_) return;
        // A medium that ended plays again from its start.
        if (libvlc_media_player_get_state(player_vlc_.get()) == libvlc_Ended) {
            stopVlc();
            if (registration_) registration_->restartLead();
        }
        libvlc_media_player_play(player_vlc_.get());
    }
    void pause() override {
        if (player_vlc_ && media_) libvlc_media_player_set_pause(player_vlc_.get(), 1);
    }
    void stop() override {
        if (player_vlc_) stopVlc();
        // A play after the stop starts from the start: nothing served before is ahead of it, and
        // a reply still held for the old play lets go.
        if (registration_) registration_->restartLead();
    }
    void seek(Duration position) override {
        if (!player_vlc_ || !media_) return;
        if (registration_) {
            registration_->restartLead();
            registration_->seeked();
        }
        libvlc_media_player_set_time(player_vlc_.get(), libvlc_time_t(position.count() / 1000));
    }
    void setVolume(double volume) override {
        volumePercent_ = int(std::lround(std::clamp(volume, 0.0, 1.0) * 100));
        if (player_vlc_) libvlc_audio_set_volume(player_vlc_.get(), volumePercent_);
    }
    void release() override {
        closePlayer();
        // A medium leaves much of its buffers' heap free but still mapped (glibc keeps it for
        // the next allocation): handed back to the system off the UI thread, the program's
        // level after the player goes is what it was before the medium came.
        if constexpr (kGlibcHeap) QThreadPool::globalInstance()->start([] { malloc_trim(0); });
    }
    Texture* makeTexture() override { return frames_.get(); }
    quint64 receivedBytes() const override { return session_ ? session_->receivedBytes() : 0; }
    bool askingAgain() const override { return session_ && session_->askingAgain() > 0; }
    void setDisplayBox(QSize box) override { frames_->setDisplayBox(box); }

  private:
    // What the opening worker found, handed to the UI thread.
    struct Probe {
        bool dropped = false;  // UI thread only
        std::unique_ptr<NetworkStream> stream;
        MediaKind kind = MediaKind::Refused;
    };

    // UI thread: the medium as judged. libVLC reads it from the loopback endpoint: a container
    // with the one demux module its signature names, HLS and DASH with the adaptive demux.
    // Anything else ends in the error.
    void probed(Probe& probe) {
        probe_.reset();
        const char* demux = demuxModule(probe.kind);
        LoopbackEndpoint* endpoint = LoopbackEndpoint::shared();
        if (demux && endpoint) {
            if (probe.kind == MediaKind::Hls || probe.kind == MediaKind::Dash)
                registration_ =
                    endpoint->add(session_, probe.stream->url(),
                                  probe.kind == MediaKind::Hls ? AddressRole::HlsPlaylist
                                                               : AddressRole::DashManifest);
            else
                registration_ =
                    endpoint->addProgressive(session_, std::move(probe.stream), probe.kind);
        }
        probe.stream.reset();
        if (registration_)
            media_.reset(libvlc_media_new_location(sharedInstance(),
                                                   registration_->address().toUtf8().constData()));
        if (!media_ || !startPlayer(demux)) {
            closePlayer();
            player_->reportPlaying(false);
            player_->reportError();
        }
    }

    void makePlayer() {
        player_vlc_.reset(libvlc_media_player_new(sharedInstance()));
        if (!player_vlc_) return;
        libvlc_video_set_key_input(player_vlc_.get(), 0);
        libvlc_video_set_mouse_input(player_vlc_.get(), 0);
        libvlc_video_set_callbacks(player_vlc_.get(), &VlcBackend::lockCb, nullptr,
                                   &VlcBackend::displayCb, this);
        libvlc_video_set_format_callbacks(player_vlc_.get(), &VlcBackend::formatCb, nullptr);
        libvlc_audio_set_volume(player_vlc_.get(), volumePercent_);
        libvlc_event_manager_t* events = libvlc_media_player_event_manager(player_vlc_.get());
        for (libvlc_event_type_t type : kEvents) libvlc_event_attach(events, type, &eventCb, this);
    }

    bool startPlayer(const char* demux) {
        if (!player_vlc_) return false;
        libvlc_media_add_option(media_.get(), (":demux=" + std::string(demux)).c_str());
        libvlc_media_player_set_media(player_vlc_.get(), media_.get());
        return libvlc_media_player_play(player_vlc_.get()) == 0;
    }

    static constexpr libvlc_event_type_t kEvents[] = {
        libvlc_MediaPlayerPlaying,          libvlc_MediaPlayerPaused,
        libvlc_MediaPlayerStopped,          libvlc_MediaPlayerEndReached,
        libvlc_MediaPlayerEncounteredError, libvlc_MediaPlayerTimeChanged,
        libvlc_MediaPlayerLengthChanged};

    // Detaching and stopping on the UI thread ends every callback before the player goes.
    void closePlayer() {
        if (auto probe = probe_.lock()) probe->dropped = true;
        probe_.reset();
        if (player_vlc_) {
            libvlc_event_manager_t* events = libvlc_media_player_event_manager(player_vlc_.get());
            for (libvlc_event_type_t type : kEvents)
                libvlc_event_detach(events, type, &eventCb, this);
            stopVlc();
            player_vlc_.reset();
        }
        media_.reset();
        // The medium's requests end now, a probe's too; its token dies with its registration.
        if (session_) session_->stop();
        session_.reset();
        registration_.reset();
        // Whatever was posted before the stop is dropped with the relay.
        relay_ = std::make_unique<QObject>();
        positionPending_.store(false);
    }

    // libVLC's stop waits for its input thread, which may be blocked in a read: the gate makes
    // every read fail at once first.
    void stopVlc() {
        session_->stop();
        libvlc_media_player_stop(player_vlc_.get());
        session_->resume();
    }

    template <class F>
    void post(F&& fn) {
        QMetaObject::invokeMethod(relay_.get(), std::forward<F>(fn), Qt::QueuedConnection);
    }

    static void eventCb(const libvlc_event_t* event, void* opaque) {
        auto* self = static_cast<VlcBackend*>(opaque);
        MediaPlayer* player = self->player_;
        switch (event->type) {
            case libvlc_MediaPlayerPlaying:
                self->frames_->setPaused(false);
                self->post([player] { player->reportPlaying(true); });
                break;
            case libvlc_MediaPlayerPaused:
                self->frames_->setPaused(true);
                self->post([player] { player->reportPlaying(false); });
                break;
            case libvlc_MediaPlayerStopped:
                self->frames_->setPaused(false);
                self->post([player] { player->reportPlaying(false); });
                break;
            case libvlc_MediaPlayerEndReached: {
                // Read now: a replay or a seek starts the end's count again.
                const bool served = self->registration_ && self->registration_->endServed();
                self->post([player, served] { player->reportEnded(served); });
                break;
            }
            case libvlc_MediaPlayerEncounteredError:
                self->post([player] {
                    player->reportPlaying(false);
                    player->reportError();
                });
                break;
            case libvlc_MediaPlayerLengthChanged:
                self->lengthMs_.store(event->u.media_player_length_changed.new_length);
                self->postPosition();
                break;
            case libvlc_MediaPlayerTimeChanged:
                self->timeMs_.store(event->u.media_player_time_changed.new_time);
                // Set before the events were attached, reset after they were detached.
                if (self->registration_)
                    self->registration_->playedTo(
                        std::chrono::milliseconds(event->u.media_player_time_changed.new_time));
                self->postPosition();
                break;
            default:
                break;
        }
    }

    // Position reports are coalesced: one in flight, carrying the newest values.
    void postPosition() {
        if (positionPending_.exchange(true)) return;
        post([this] {
            positionPending_.store(false);
            player_->reportPosition(Duration(timeMs_.load() * 1000),
                                    Duration(lengthMs_.load() * 1000));
        });
    }

    static unsigned formatCb(void** opaque, char* chroma, unsigned* width, unsigned* height,
                             unsigned* pitches, unsigned* lines) {
        auto* self = static_cast<VlcBackend*>(*opaque);
        const PictureShape picture = self->picture(QSize(int(*width), int(*height)));
        // libVLC's scaler, on its own thread, makes the frames the size they are shown at.
        const QSize size =
            fittedDecodeSize(QSize(picture.width, picture.height), self->frames_->displayBox(),
                             self->preferred_, picture.sarNum, picture.sarDen);
        std::memcpy(chroma, "RV32", 4);
        *width = unsigned(size.width());
        *height = unsigned(size.height());
        pitches[0] = unsigned(size.width()) * 4;
        lines[0] = unsigned(size.height());
        self->frames_->setFormat(size);
        MediaPlayer* player = self->player_;
        // The stream tells the video's own size, whatever size it is decoded at.
        self->post([player, picture] {
            player->reportDimensions({picture.width, picture.height});
        });
        return 1;
    }

    // The picture libVLC decodes, given the buffer it proposes. Its demux tells the size of
    // most media; for H.264 in MPEG-TS only the decoder knows it, and the proposal is its
    // buffer, padded past the picture: the size then is what the served stream declares, when
    // that fits the buffer (a later variant's picture may differ), else the proposal.
    PictureShape picture(QSize proposed) const {
        if (const auto known = trackPicture()) return *known;
        if (session_)
            if (const auto declared = session_->picture();
                declared && declared->width <= proposed.width() &&
                declared->height <= proposed.height() &&
                proposed.width() - declared->width < kPaddingBound &&
                proposed.height() - declared->height < kPaddingBound)
                return *declared;
        return PictureShape{proposed.width(), proposed.height()};
    }
    // A decoder pads its buffer by less than this past the picture.
    static constexpr int kPaddingBound = 64;

    // The video track's picture as the demux tells it; nullopt when it does not yet.
    std::optional<PictureShape> trackPicture() const {
        libvlc_media_track_t** tracks = nullptr;
        const unsigned count = libvlc_media_tracks_get(media_.get(), &tracks);
        std::optional<PictureShape> found;
        for (unsigned i = 0; i < count; ++i) {
            const libvlc_video_track_t* video =
                tracks[i]->i_type == libvlc_track_video ? tracks[i]->video : nullptr;
            if (video && video->i_width > 0 && video->i_height > 0) {
                found = PictureShape{int(video->i_width), int(video->i_height),
                                     int(video->i_sar_num), int(video->i_sar_den)};
                break;
            }
        }
        if (tracks) libvlc_media_tracks_release(tracks, count);
        return found;
    }

    static void* lockCb(void* opaque, void** planes) {
        return static_cast<VlcBackend*>(opaque)->frames_->lockBack(planes);
    }
    static void displayCb(void* opaque, void* picture) {
        auto* self = static_cast<VlcBackend*>(opaque);
        if (!picture) return;
        if (self->frames_->display(picture)) {
            VlcFrames* frames = self->frames_.get();
            self->post([frames] { frames->announce(); });
        }
    }
    QSize preferred_;
    int volumePercent_ = 100;
    std::shared_ptr<MediumSession> session_;  // the open medium's requests
    std::weak_ptr<Probe> probe_;              // while the worker judges the medium
    std::unique_ptr<LoopbackEndpoint::Registration> registration_;
    std::unique_ptr<libvlc_media_t, MediaDeleter> media_;
    std::unique_ptr<libvlc_media_player_t, PlayerDeleter> player_vlc_;
    std::unique_ptr<VlcFrames> frames_;
    std::unique_ptr<QObject> relay_ = std::make_unique<QObject>();
    std::atomic<qint64> timeMs_{0};
    std::atomic<qint64> lengthMs_{0};
    std::atomic<bool> positionPending_{false};
};

}  // namespace

}  // namespace media

extern "C" __attribute__((visibility("default"))) bool velmor_media_vlc_warm_up() {
    return media::sharedInstance() != nullptr;
}

extern "C" __attribute__((visibility("default"))) media::MediaBackend* velmor_media_vlc_backend(
    QSize preferred) {
    return new media::VlcBackend(preferred);
}
