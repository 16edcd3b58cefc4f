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
#include <QThread>

#include <malloc.h>
#include <pthread.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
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
        for (auto& b : buffers_) {
            if (retiring_ > 0 && b) graveyard_.push_back(std::move(b));
            b = std::make_unique_for_overwrite<uchar[]>(size_t(size.width()) * size.height() * 4);
        }
        front_ = -1;
    }
    // UI thread: a player of these frames goes to be stopped, and its video output may still
    // write into a buffer it locked before. Until the player is released no buffer is freed.
    void retiring() {
        std::lock_guard lock(mutex_);
        ++retiring_;
    }
    // Stopper thread: that player is released.
    void retired() {
        std::lock_guard lock(mutex_);
        if (--retiring_ == 0) graveyard_.clear();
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
    int retiring_ = 0;                                 // players being stopped, under mutex_
    std::vector<std::unique_ptr<uchar[]>> graveyard_;  // their buffers, under mutex_
};

// The frames are the UI thread's object (a texture, painted there): when a stopper's job holds
// the last reference, they go on the UI thread.
std::shared_ptr<VlcFrames> makeFrames() {
    return std::shared_ptr<VlcFrames>(new VlcFrames, [](VlcFrames* frames) {
        if (QThread::currentThread() == frames->thread())
            delete frames;
        else
            frames->deleteLater();
    });
}

// Where libVLC's threads post what the UI thread is to hear: made on the UI thread by the first
// backend, and never deleted, so a player being stopped at the program's end posts into
// nothing that has gone.
QObject* mailbox() {
    static QObject* box = new QObject;
    return box;
}

// One thread stops and releases every libVLC player, in the order they were handed over:
// libVLC's stop waits for the player's input thread, which a host, a sound device or a read
// that no one answers can hold for many seconds. The UI thread hands a player over and goes on.
class Stopper {
  public:
    static Stopper& instance() {
        static Stopper stopper;
        return stopper;
    }

    void add(std::function<void()> job) {
        std::lock_guard lock(state_->mutex);
        state_->jobs.push_back(std::move(job));
        if (!state_->running) {
            state_->running = true;
            std::thread([state = state_] { state->loop(); }).detach();
        }
        state_->wake.notify_one();
    }

    // The program ends: the stops under way get at most kQuitWait. Past it the program ends
    // with them, and the instance they still use is left to the system, never released under
    // them.
    ~Stopper() {
        std::unique_lock lock(state_->mutex);
        const bool done = state_->idle.wait_for(
            lock, kQuitWait, [this] { return state_->jobs.empty() && !state_->busy; });
        state_->quitting = true;
        state_->wake.notify_one();
        if (!done) (void)instanceHolder().release();
    }

  private:
    static constexpr std::chrono::seconds kQuitWait{2};
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable idle;
        std::deque<std::function<void()>> jobs;
        bool running = false;
        bool busy = false;
        bool quitting = false;

        void loop() {
            pthread_setname_np(pthread_self(), "vlc-stopper");
            std::unique_lock lock(mutex);
            for (;;) {
                wake.wait(lock, [this] { return quitting || !jobs.empty(); });
                if (jobs.empty()) return;
                std::function<void()> job = std::move(jobs.front());
                jobs.pop_front();
                busy = true;
                lock.unlock();
                job();
                job = nullptr;
                lock.lock();
                busy = false;
                if (jobs.empty()) idle.notify_all();
            }
        }
    };
    // Shared with the thread, which may outlive the program's static objects.
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// What one libVLC player's callbacks reach. It lives until the stopper has released the player,
// so a callback of a player being stopped never touches a backend that has gone.
struct PlayerLink {
    // What the posts find of the backend on the UI thread; only the UI thread touches it.
    struct Ui {
        MediaPlayer* player = nullptr;
        bool alive = true;
    };

    libvlc_media_player_t* vlc = nullptr;  // owned: released by the stopper
    libvlc_media_t* media = nullptr;       // owned; set on the UI thread before the first play
    // The medium's requests: what its served stream declares of its picture. Set with media.
    std::shared_ptr<MediumSession> session;
    std::shared_ptr<VlcFrames> frames;
    QSize preferred;
    std::shared_ptr<Ui> ui;
    // Handed to the stopper: its pictures and events no longer reach the frames or the player.
    std::atomic<bool> retired{false};
    std::mutex leadMutex;
    LoopbackEndpoint::Registration* registration = nullptr;  // under leadMutex
    std::atomic<qint64> timeMs{0};
    std::atomic<qint64> lengthMs{0};
    std::atomic<bool> positionPending{false};
    // A retired player's pictures go here; the size is that of its last format.
    std::atomic<size_t> formatBytes{0};
    std::mutex scratchMutex;
    std::unique_ptr<uchar[]> scratch;  // under scratchMutex
    size_t scratchBytes = 0;           // under scratchMutex

    // Runs fn with the player on the UI thread, unless the player has been retired by then.
    template <class F>
    void post(F&& fn) {
        QMetaObject::invokeMethod(
            mailbox(),
            [ui = ui, fn = std::forward<F>(fn)] {
                if (ui->alive) fn(ui->player);
            },
            Qt::QueuedConnection);
    }

    void* lockScratch(void** planes) {
        std::lock_guard lock(scratchMutex);
        const size_t bytes = std::max<size_t>(formatBytes.load(), 16);
        if (scratchBytes < bytes) {
            scratch = std::make_unique_for_overwrite<uchar[]>(bytes);
            scratchBytes = bytes;
        }
        planes[0] = scratch.get();
        return nullptr;  // no picture to display
    }

    // The picture libVLC decodes, given the buffer it proposes. Its demux tells the size of
    // most media; for H.264 in MPEG-TS only the decoder knows it, and the proposal is its
    // buffer, padded past the picture: the size then is what the served stream declares, when
    // that fits the buffer (a later variant's picture may differ), else the proposal.
    PictureShape picture(QSize proposed) const {
        if (const auto known = trackPicture()) return *known;
        if (session)
            if (const auto declared = session->picture();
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
        if (!media) return std::nullopt;
        libvlc_media_track_t** tracks = nullptr;
        const unsigned count = libvlc_media_tracks_get(media, &tracks);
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
};

// UI thread: the player goes to the stopper; from now on nothing of it reaches the player or
// the frames shown, and the UI thread never waits for its stop.
void retire(std::shared_ptr<PlayerLink> link) {
    if (!link) return;
    link->ui->alive = false;
    link->retired.store(true);
    {
        std::lock_guard lock(link->leadMutex);
        link->registration = nullptr;
    }
    link->frames->retiring();
    Stopper::instance().add([link = std::move(link)] {
        runStopHook();
        libvlc_media_player_stop(link->vlc);
        libvlc_media_player_release(link->vlc);
        if (link->media) libvlc_media_release(link->media);
        link->frames->retired();
        // A medium leaves much of its buffers' heap free but still mapped (glibc keeps it for
        // the next allocation): handed back to the system here, the program's level after the
        // player goes is what it was before the medium came.
        if constexpr (kGlibcHeap) malloc_trim(0);
    });
}

// ---- what a first play loads, and whether there is sound ------------------------------------

// A medium served from memory through libVLC's own callbacks.
struct MemoryMedium {
    std::vector<uchar> bytes;
    size_t at = 0;

    static int open(void* opaque, void** data, uint64_t* size) {
        auto* m = static_cast<MemoryMedium*>(opaque);
        m->at = 0;
        *data = m;
        *size = m->bytes.size();
        return 0;
    }
    static ssize_t read(void* data, unsigned char* buffer, size_t length) {
        auto* m = static_cast<MemoryMedium*>(data);
        const size_t n = std::min(length, m->bytes.size() - m->at);
        std::memcpy(buffer, m->bytes.data() + m->at, n);
        m->at += n;
        return ssize_t(n);
    }
    static int seek(void* data, uint64_t offset) {
        auto* m = static_cast<MemoryMedium*>(data);
        if (offset > m->bytes.size()) return -1;
        m->at = size_t(offset);
        return 0;
    }
    static void close(void*) {}
};

void put16(std::vector<uchar>& b, size_t at, unsigned v) {
    b[at] = uchar(v);
    b[at + 1] = uchar(v >> 8);
}
void put32(std::vector<uchar>& b, size_t at, unsigned v) {
    put16(b, at, v & 0xffff);
    put16(b, at + 2, v >> 16);
}

// A quarter of a second of stereo silence, as a WAV file.
MemoryMedium silence() {
    constexpr unsigned kRate = 48000, kBytes = kRate / 4 * 4;
    MemoryMedium m{std::vector<uchar>(44 + kBytes, 0)};
    std::memcpy(m.bytes.data(), "RIFF\0\0\0\0WAVEfmt ", 16);
    put32(m.bytes, 4, 36 + kBytes);
    put32(m.bytes, 16, 16);
    put16(m.bytes, 20, 1);  // PCM
    put16(m.bytes, 22, 2);
    put32(m.bytes, 24, kRate);
    put32(m.bytes, 28, kRate * 4);
    put16(m.bytes, 32, 4);
    put16(m.bytes, 34, 16);
    std::memcpy(m.bytes.data() + 36, "data", 4);
    put32(m.bytes, 40, kBytes);
    return m;
}

// A black picture of 16 x 16, as a BMP file: libVLC decodes it with the same decoder library,
// scaler and text renderer a video needs.
MemoryMedium blackPicture() {
    constexpr unsigned kSide = 16, kPixels = kSide * kSide * 3;
    MemoryMedium m{std::vector<uchar>(54 + kPixels, 0)};
    std::memcpy(m.bytes.data(), "BM", 2);
    put32(m.bytes, 2, 54 + kPixels);
    put32(m.bytes, 10, 54);
    put32(m.bytes, 14, 40);
    put32(m.bytes, 18, kSide);
    put32(m.bytes, 22, kSide);
    put16(m.bytes, 26, 1);
    put16(m.bytes, 28, 24);
    put32(m.bytes, 34, kPixels);
    return m;
}

// Frames of a warm-up play: decoded into one buffer, shown to no one.
struct Discard {
    std::vector<uchar> buffer;
    static unsigned format(void** opaque, char* chroma, unsigned* width, unsigned* height,
                           unsigned* pitches, unsigned* lines) {
        auto* d = static_cast<Discard*>(*opaque);
        std::memcpy(chroma, "RV32", 4);
        pitches[0] = *width * 4;
        lines[0] = *height;
        d->buffer.assign(size_t(pitches[0]) * lines[0], 0);
        return 1;
    }
    static void* lock(void* opaque, void** planes) {
        planes[0] = static_cast<Discard*>(opaque)->buffer.data();
        return nullptr;
    }
    static void display(void*, void*) {}
};

struct PlayEnd {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    static void event(const libvlc_event_t*, void* opaque) {
        auto* e = static_cast<PlayEnd*>(opaque);
        {
            std::lock_guard lock(e->mutex);
            e->done = true;
        }
        e->ended.notify_all();
    }
};

// Plays medium on player to its end (a few seconds at most), off the UI thread; the medium's
// counts in stats. False when it did not end.
bool playToEnd(libvlc_instance_t* instance, libvlc_media_player_t* player, MemoryMedium& medium,
               std::initializer_list<const char*> options, libvlc_media_stats_t* stats) {
    libvlc_media_t* media =
        libvlc_media_new_callbacks(instance, &MemoryMedium::open, &MemoryMedium::read,
                                   &MemoryMedium::seek, &MemoryMedium::close, &medium);
    if (!media) return false;
    for (const char* option : options) libvlc_media_add_option(media, option);
    PlayEnd end;
    libvlc_event_manager_t* events = libvlc_media_player_event_manager(player);
    for (libvlc_event_type_t type :
         {libvlc_MediaPlayerEndReached, libvlc_MediaPlayerEncounteredError})
        libvlc_event_attach(events, type, &PlayEnd::event, &end);
    libvlc_media_player_set_media(player, media);
    bool done = false;
    if (libvlc_media_player_play(player) == 0) {
        std::unique_lock lock(end.mutex);
        done = end.ended.wait_for(lock, std::chrono::seconds(5), [&end] { return end.done; });
    }
    for (libvlc_event_type_t type :
         {libvlc_MediaPlayerEndReached, libvlc_MediaPlayerEncounteredError})
        libvlc_event_detach(events, type, &PlayEnd::event, &end);
    libvlc_media_player_stop(player);
    // Read once the input has gone: libVLC counts a medium's last figures as its input ends,
    // after it told of the end, so a read at the end event finds nothing decoded yet.
    if (stats) libvlc_media_get_stats(media, stats);
    libvlc_media_release(media);
    return done;
}

std::atomic<bool> soundless{false};

// Once, off the UI thread: whether libVLC can start a sound output here. Where it cannot (no
// sound server, no sound card) libVLC tries again for every block of sound it decodes, and
// the sound library writes its errors each time: such a run plays its media without sound.
void judgeSound() {
    static std::once_flag once;
    std::call_once(once, [] {
        libvlc_instance_t* instance = sharedInstance();
        if (!instance || instanceArguments().contains(QStringLiteral("--no-audio"))) return;
        libvlc_media_player_t* player = libvlc_media_player_new(instance);
        if (!player) return;
        libvlc_audio_set_volume(player, 0);
        MemoryMedium wav = silence();
        libvlc_media_stats_t stats{};
        // The sound was decoded to its end and none of it reached an output: none ever started.
        if (playToEnd(instance, player, wav, {":demux=wav", ":no-video"}, &stats) &&
            stats.i_decoded_audio > 0 && stats.i_played_abuffers == 0) {
            soundless.store(true);
            std::fputs("media: no sound output; videos play without sound\n", stderr);
        }
        libvlc_media_player_release(player);
    });
}

// Off the UI thread: what a first play maps and starts (the decoder library and what it links,
// the scaler, the text renderer with its fonts), by a play of a picture that no one sees.
void warmVideo(libvlc_instance_t* instance) {
    libvlc_media_player_t* player = libvlc_media_player_new(instance);
    if (!player) return;
    Discard discard;
    libvlc_video_set_callbacks(player, &Discard::lock, nullptr, &Discard::display, &discard);
    libvlc_video_set_format_callbacks(player, &Discard::format, nullptr);
    MemoryMedium bmp = blackPicture();
    playToEnd(instance, player, bmp, {":demux=image", ":image-duration=0.1", ":no-audio"}, nullptr);
    libvlc_media_player_release(player);
}

class VlcBackend : public MediaBackend {
  public:
    explicit VlcBackend(QSize preferred) : preferred_(preferred), frames_(makeFrames()) {
        mailbox();  // made here, on the UI thread
    }
    ~VlcBackend() override { release(); }

    // The medium is opened and its first bytes judged on a worker, while another makes
    // libVLC's player (its audio output with it): the UI thread never waits for a host or for
    // libVLC. Both results come back to the UI thread, and are dropped when the medium was
    // closed or another opened meanwhile.
    bool open(const QString& address) override {
        closeMedium();
        session_ = std::make_shared<MediumSession>();
        session_->setTimeScale(media::timeScale());
        // Nothing of the medium, first address or redirect, may lead back to the endpoint.
        if (LoopbackEndpoint* endpoint = LoopbackEndpoint::shared())
            session_->refuseLoopbackPort(endpoint->port());
        auto pending = std::make_shared<Pending>();
        pending->waiting = 2;
        pending_ = pending;
        std::thread([pending, session = session_, url = QUrl(address, QUrl::StrictMode), this] {
            pending->stream = std::make_unique<NetworkStream>(url, session);
            if (pending->stream->open()) pending->kind = sniffBody(*pending->stream);
            // A film in MPEG-TS tells its picture's size as an HLS segment does.
            if (pending->kind == MediaKind::Ts) {
                std::string head(kSniffBytes, '\0');
                head.resize(pending->stream->peek(head.data(), head.size()));
                if (const auto picture = pictureOfTs(head)) session->notePicture(*picture);
            }
            QMetaObject::invokeMethod(
                mailbox(),
                [pending, this] {
                    if (pending->dropped) return noteDroppedOpening();
                    arrived(*pending);
                },
                Qt::QueuedConnection);
        }).detach();
        makeLink(pending);
        return true;
    }
    // Before the medium is judged and given to the player, nothing plays, pauses or seeks.
    void play() override {
        if (pending_) return;
        if (!link_) {
            // Stopped: the medium plays again from its start, on a new player.
            if (registration_) replay();
            return;
        }
        if (!link_->media) return;
        // A medium that ended plays again from its start.
        if (libvlc_media_player_get_state(link_->vlc) == libvlc_Ended) {
            retireLink();
            replay();
            return;
        }
        libvlc_media_player_play(link_->vlc);
    }
    void pause() override {
        if (link_ && link_->media) libvlc_media_player_set_pause(link_->vlc, 1);
    }
    void stop() override {
        // A replay still being made is stopped before it starts.
        if (pending_ && pending_->replay) {
            pending_->dropped = true;
            pending_.reset();
        }
        if (!link_) return;
        retireLink();
        // A play after the stop starts from the start: nothing served before is ahead of it.
        if (registration_) registration_->restartLead();
        player_->reportPlaying(false);
    }
    void seek(Duration position) override {
        if (!link_ || !link_->media) return;
        if (registration_) {
            registration_->restartLead();
            registration_->seeked();
        }
        libvlc_media_player_set_time(link_->vlc, libvlc_time_t(position.count() / 1000));
    }
    void setVolume(double volume) override {
        volumePercent_ = int(std::lround(std::clamp(volume, 0.0, 1.0) * 100));
        if (link_) libvlc_audio_set_volume(link_->vlc, volumePercent_);
    }
    void release() override { closeMedium(); }
    Texture* makeTexture() override { return frames_.get(); }
    quint64 receivedBytes() const override { return session_ ? session_->receivedBytes() : 0; }
    bool askingAgain() const override { return session_ && session_->askingAgain() > 0; }
    void setDisplayBox(QSize box) override { frames_->setDisplayBox(box); }

  private:
    // What the workers of an opening (or of a replay, which needs only a player) found, handed
    // to the UI thread.
    struct Pending {
        bool dropped = false;  // UI thread only
        int waiting = 0;       // results still to come, UI thread only
        bool replay = false;
        std::unique_ptr<NetworkStream> stream;
        MediaKind kind = MediaKind::Refused;
        std::shared_ptr<PlayerLink> link;  // null when libVLC could not make a player
    };

    // A worker makes the player for pending, ready to be started.
    void makeLink(const std::shared_ptr<Pending>& pending) {
        auto ui = std::make_shared<PlayerLink::Ui>();
        ui->player = player_;
        std::thread([pending, ui, frames = frames_, preferred = preferred_, volume = volumePercent_,
                     this] {
            std::shared_ptr<PlayerLink> link = newLink(frames, preferred, ui, volume);
            QMetaObject::invokeMethod(
                mailbox(),
                [pending, link, this] {
                    if (pending->dropped) return retire(link);
                    pending->link = link;
                    arrived(*pending);
                },
                Qt::QueuedConnection);
        }).detach();
    }

    // Any thread: a new libVLC player whose callbacks reach the new link.
    static std::shared_ptr<PlayerLink> newLink(std::shared_ptr<VlcFrames> frames, QSize preferred,
                                               std::shared_ptr<PlayerLink::Ui> ui, int volume) {
        libvlc_instance_t* instance = sharedInstance();
        if (!instance) return nullptr;
        judgeSound();
        auto link = std::make_shared<PlayerLink>();
        link->frames = std::move(frames);
        link->preferred = preferred;
        link->ui = std::move(ui);
        link->vlc = libvlc_media_player_new(instance);
        if (!link->vlc) return nullptr;
        libvlc_media_player_t* vlc = link->vlc;
        libvlc_video_set_key_input(vlc, 0);
        libvlc_video_set_mouse_input(vlc, 0);
        libvlc_video_set_callbacks(vlc, &VlcBackend::lockCb, nullptr, &VlcBackend::displayCb,
                                   link.get());
        libvlc_video_set_format_callbacks(vlc, &VlcBackend::formatCb, nullptr);
        libvlc_audio_set_volume(vlc, volume);
        libvlc_event_manager_t* events = libvlc_media_player_event_manager(vlc);
        for (libvlc_event_type_t type : kEvents)
            libvlc_event_attach(events, type, &eventCb, link.get());
        return link;
    }

    // UI thread: a result of pending came; the last one starts the medium.
    void arrived(Pending& pending) {
        if (--pending.waiting > 0) return;
        pending_.reset();
        link_ = std::move(pending.link);
        if (pending.replay) {
            if (!link_ || !startLink()) fail();
            return;
        }
        probed(pending);
    }

    // UI thread: the medium as judged. libVLC reads it from the loopback endpoint: a container
    // with the one demux module its signature names, HLS and DASH with the adaptive demux.
    // Anything else ends in the error.
    void probed(Pending& probe) {
        demux_ = demuxModule(probe.kind);
        LoopbackEndpoint* endpoint = LoopbackEndpoint::shared();
        if (demux_ && endpoint) {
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
        if (!link_ || !registration_ || !startLink()) fail();
    }

    void fail() {
        closeMedium();
        player_->reportPlaying(false);
        player_->reportError();
    }

    // UI thread: the current player plays the registered medium from its start.
    bool startLink() {
        link_->media = libvlc_media_new_location(sharedInstance(),
                                                 registration_->address().toUtf8().constData());
        if (!link_->media) return false;
        link_->session = session_;
        libvlc_media_add_option(link_->media, (":demux=" + std::string(demux_)).c_str());
        // Without a sound output libVLC would try to open one for every block of sound.
        if (soundless.load()) libvlc_media_add_option(link_->media, ":no-audio");
        {
            std::lock_guard lock(link_->leadMutex);
            link_->registration = registration_.get();
        }
        libvlc_media_player_set_media(link_->vlc, link_->media);
        return libvlc_media_player_play(link_->vlc) == 0;
    }

    // UI thread: the stopped or ended medium starts again from its start on a new player.
    void replay() {
        if (registration_) registration_->restartLead();
        if (session_) session_->resume();
        auto pending = std::make_shared<Pending>();
        pending->waiting = 1;
        pending->replay = true;
        pending_ = pending;
        makeLink(pending);
    }

    // UI thread: the current player goes to the stopper. Its reads fail at once (the gate),
    // and the endpoint ends every connection of the medium's, so libVLC's input thread is
    // never left waiting on an answer; the medium stays registered for a replay.
    void retireLink() {
        if (session_) session_->stop();
        if (registration_) registration_->shutConnections();
        retire(std::move(link_));
    }

    void closeMedium() {
        if (pending_) pending_->dropped = true;
        pending_.reset();
        retireLink();
        // The medium's requests end now, a probe's too; its token dies with its registration,
        // and the endpoint shuts what it still held of it.
        session_.reset();
        registration_.reset();
        demux_ = nullptr;
    }

    static constexpr libvlc_event_type_t kEvents[] = {
        libvlc_MediaPlayerPlaying,          libvlc_MediaPlayerPaused,
        libvlc_MediaPlayerStopped,          libvlc_MediaPlayerEndReached,
        libvlc_MediaPlayerEncounteredError, libvlc_MediaPlayerTimeChanged,
        libvlc_MediaPlayerLengthChanged};

    static void eventCb(const libvlc_event_t* event, void* opaque) {
        auto* link = static_cast<PlayerLink*>(opaque);
        if (link->retired.load()) return;
        switch (event->type) {
            case libvlc_MediaPlayerPlaying:
                link->frames->setPaused(false);
                link->post([](MediaPlayer* player) { player->reportPlaying(true); });
                break;
            case libvlc_MediaPlayerPaused:
                link->frames->setPaused(true);
                link->post([](MediaPlayer* player) { player->reportPlaying(false); });
                break;
            case libvlc_MediaPlayerStopped:
                link->frames->setPaused(false);
                link->post([](MediaPlayer* player) { player->reportPlaying(false); });
                break;
            case libvlc_MediaPlayerEndReached: {
                // Read now: a replay or a seek starts the end's count again.
                bool served = false, givenUp = false;
                {
                    std::lock_guard lock(link->leadMutex);
                    served = link->registration && link->registration->endServed();
                    givenUp = link->registration && link->registration->segmentGivenUp();
                }
                link->post([served, givenUp](MediaPlayer* player) {
                    player->reportEnded(served, givenUp);
                });
                break;
            }
            case libvlc_MediaPlayerEncounteredError:
                link->post([](MediaPlayer* player) {
                    player->reportPlaying(false);
                    player->reportError();
                });
                break;
            case libvlc_MediaPlayerLengthChanged:
                link->lengthMs.store(event->u.media_player_length_changed.new_length);
                postPosition(link);
                break;
            case libvlc_MediaPlayerTimeChanged: {
                link->timeMs.store(event->u.media_player_time_changed.new_time);
                std::lock_guard lock(link->leadMutex);
                if (link->registration)
                    link->registration->playedTo(
                        std::chrono::milliseconds(event->u.media_player_time_changed.new_time));
                postPosition(link);
                break;
            }
            default:
                break;
        }
    }

    // Position reports are coalesced: one in flight, carrying the newest values.
    static void postPosition(PlayerLink* link) {
        if (link->positionPending.exchange(true)) return;
        link->post([link](MediaPlayer* player) {
            // The link lives while its posts can still reach the player (ui alive).
            link->positionPending.store(false);
            player->reportPosition(Duration(link->timeMs.load() * 1000),
                                   Duration(link->lengthMs.load() * 1000));
        });
    }

    static unsigned formatCb(void** opaque, char* chroma, unsigned* width, unsigned* height,
                             unsigned* pitches, unsigned* lines) {
        auto* link = static_cast<PlayerLink*>(*opaque);
        const PictureShape picture = link->picture(QSize(int(*width), int(*height)));
        // libVLC's scaler, on its own thread, makes the frames the size they are shown at.
        const QSize size =
            fittedDecodeSize(QSize(picture.width, picture.height), link->frames->displayBox(),
                             link->preferred, picture.sarNum, picture.sarDen);
        std::memcpy(chroma, "RV32", 4);
        *width = unsigned(size.width());
        *height = unsigned(size.height());
        pitches[0] = unsigned(size.width()) * 4;
        lines[0] = unsigned(size.height());
        link->formatBytes.store(size_t(pitches[0]) * lines[0]);
        // A player being stopped decodes into a buffer of its own, never into the frames shown.
        if (link->retired.load()) return 1;
        link->frames->setFormat(size);
        // The stream tells the video's own size, whatever size it is decoded at.
        link->post([picture](MediaPlayer* player) {
            player->reportDimensions({picture.width, picture.height});
        });
        return 1;
    }

    static void* lockCb(void* opaque, void** planes) {
        auto* link = static_cast<PlayerLink*>(opaque);
        if (link->retired.load()) return link->lockScratch(planes);
        return link->frames->lockBack(planes);
    }
    static void displayCb(void* opaque, void* picture) {
        auto* link = static_cast<PlayerLink*>(opaque);
        if (!picture || link->retired.load()) return;
        // Announced even when the player is retired before the post runs: the frames wait for
        // a paint until one comes, and a replay's pictures into them would wait for good.
        if (link->frames->display(picture))
            QMetaObject::invokeMethod(
                mailbox(), [frames = link->frames] { frames->announce(); }, Qt::QueuedConnection);
    }

    QSize preferred_;
    int volumePercent_ = 100;
    std::shared_ptr<MediumSession> session_;  // the open medium's requests
    std::shared_ptr<Pending> pending_;        // while workers open the medium or make a player
    std::unique_ptr<LoopbackEndpoint::Registration> registration_;
    const char* demux_ = nullptr;
    std::shared_ptr<VlcFrames> frames_;
    std::shared_ptr<PlayerLink> link_;  // the current player
};

}  // namespace

}  // namespace media

extern "C" __attribute__((visibility("default"))) bool velmor_media_vlc_warm_up() {
    libvlc_instance_t* instance = media::sharedInstance();
    if (!instance) return false;
    media::judgeSound();
    media::warmVideo(instance);
    // Every medium is read through it: listening before the first Play.
    media::LoopbackEndpoint::shared();
    return true;
}

extern "C" __attribute__((visibility("default"))) media::MediaBackend* velmor_media_vlc_backend(
    QSize preferred) {
    return new media::VlcBackend(preferred);
}
