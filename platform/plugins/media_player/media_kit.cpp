#include "plugins/media_player/media_kit.h"

#include "plugins/media_player/vlc_backend_module.h"

#include "engine/module_loader.h"

#include <QHash>
#include <QPainter>
#include <QTimer>
#include <QUrl>

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#ifndef VELMOR_MEDIA_VLC_FILE
#define VELMOR_MEDIA_VLC_FILE ""
#endif

namespace media {

namespace {

bool initialized = false;
std::atomic<double (*)()> timeScaleSource{nullptr};
QStringList extraArguments;
QString modulePath;

QHash<qint64, QPointer<Texture>>& textures() {
    static QHash<qint64, QPointer<Texture>> table;
    return table;
}
qint64 nextTextureId = 1;

// A texture without frames, for backends that draw none.
class EmptyTexture : public Texture {
  public:
    QSize frameSize() const override { return {}; }
    bool paint(QPainter&, const QRectF&) override { return false; }
};

// The player of a run whose libVLC module could not be loaded: nothing opens, nothing plays.
class UnavailableBackend : public MediaBackend {
  public:
    bool open(const QString&) override { return false; }
    void play() override {}
    void pause() override {}
    void stop() override {}
    void seek(Duration) override {}
    void setVolume(double) override {}
    void release() override {}
};

// Beside the executable when it is there, else where the build put it.
QString findModule() {
    return engine::modulePath(QStringLiteral(VELMOR_MEDIA_VLC_FILE));
}

// Loaded once, at the first player, and never unloaded: libVLC's threads and plugins live for
// the run.
VelmorMediaVlcEntry moduleEntry() {
    static VelmorMediaVlcEntry entry = []() -> VelmorMediaVlcEntry {
        if (modulePath.isEmpty()) modulePath = findModule();
        if (modulePath.isEmpty()) {
            std::fputs("media: libVLC module not found\n", stderr);
            return nullptr;
        }
        QString error;
        QFunctionPointer entry =
            engine::loadModuleSymbol(modulePath, kVelmorMediaVlcSymbol, &error);
        if (!entry)
            std::fprintf(stderr, "media: libVLC module could not be loaded: %s\n",
                         qPrintable(error));
        return reinterpret_cast<VelmorMediaVlcEntry>(entry);
    }();
    return entry;
}

std::atomic<bool> warmUpAllowed{false};
std::atomic<bool> warm{false};

}  // namespace

void allowWarmUp() {
    warmUpAllowed.store(true);
}

void warmUp() {
    if (!warmUpAllowed.load()) return;
    static std::once_flag once;
    std::call_once(once, [] {
        if (!initialized && !initialize()) return;
        // The global pool is waited for when the application ends: libVLC is never left half
        // made at exit.
        QThreadPool::globalInstance()->start([] {
            if (!moduleEntry()) return;
            QString error;
            const auto make = reinterpret_cast<VelmorMediaVlcWarmUp>(
                engine::loadModuleSymbol(modulePath, kVelmorMediaVlcWarmUpSymbol, &error));
            if (make && make()) warm.store(true);
        });
    });
}

bool isWarm() {
    return warm.load();
}

namespace {
std::mutex stopHookMutex;
std::function<void()> stopHook;
}  // namespace

void setStopHook(std::function<void()> hook) {
    std::lock_guard lock(stopHookMutex);
    stopHook = std::move(hook);
}

void runStopHook() {
    std::function<void()> hook;
    {
        std::lock_guard lock(stopHookMutex);
        hook = stopHook;
    }
    if (hook) hook();
}

void hideProxyFromLibVlc() {
    const char* proxy = std::getenv("http_proxy");
    if (!proxy) return;
    if (!std::getenv("HTTP_PROXY")) setenv("HTTP_PROXY", proxy, 1);
    unsetenv("http_proxy");
}

bool initialize() {
    if (initialized) return true;
    qRegisterMetaType<media::PositionState>();
    qRegisterMetaType<media::VideoDimensions>();
    // Only found here: loading libVLC waits for the first player, off the start-up path.
    modulePath = findModule();
    initialized = !modulePath.isEmpty();
    return initialized;
}

bool isInitialized() {
    return initialized;
}

void setInstanceArguments(const QStringList& extra) {
    extraArguments = extra;
}

QStringList instanceArguments() {
    // libVLC's own window title, key and mouse handling stay off: the frames go to our view.
    QStringList args{QStringLiteral("--quiet"), QStringLiteral("--no-video-title-show"),
                     QStringLiteral("--no-osd"), QStringLiteral("--no-snapshot-preview")};
    for (const QString& a : extraArguments)
        if (!args.contains(a)) args << a;
    return args;
}

void setTimeScaleSource(double (*scale)()) {
    timeScaleSource = scale;
}

double timeScale() {
    double (*source)() = timeScaleSource;
    const double scale = source ? source() : 1.0;
    return scale > 0 ? scale : 1.0;
}

bool isPlayableAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QSize decodeSize(QSize visible, QSize preferred) {
    if (visible.isEmpty()) return visible;
    if (preferred.isEmpty() ||
        (visible.width() <= preferred.width() && visible.height() <= preferred.height()))
        return visible;
    QSize scaled = visible.scaled(preferred, Qt::KeepAspectRatio);
    // Even sizes keep the chroma planes whole.
    scaled.setWidth(std::max(2, scaled.width() & ~1));
    scaled.setHeight(std::max(2, scaled.height() & ~1));
    return scaled;
}

QSize fittedDecodeSize(QSize visible, QSize box, QSize preferred) {
    if (visible.isEmpty() || box.isEmpty()) return decodeSize(visible, preferred);
    QSize fitted = visible.scaled(box, Qt::KeepAspectRatio);
    if (!preferred.isEmpty() &&
        (fitted.width() > preferred.width() || fitted.height() > preferred.height()))
        fitted = fitted.scaled(preferred, Qt::KeepAspectRatio);
    // Even sizes keep the chroma planes whole.
    fitted.setWidth(std::max(2, fitted.width() & ~1));
    fitted.setHeight(std::max(2, fitted.height() & ~1));
    return fitted;
}

QSize fittedDecodeSize(QSize visible, QSize box, QSize preferred, int sarNum, int sarDen) {
    if (sarNum <= 0 || sarDen <= 0 || sarNum == sarDen || visible.isEmpty())
        return fittedDecodeSize(visible, box, preferred);
    // Fitted at the aspect itself: a width rounded to whole pixels first would fit a few lines
    // off.
    const double aspect = double(visible.width()) * sarNum / (double(visible.height()) * sarDen);
    const auto fit = [aspect](QSize into) {
        return double(into.width()) >= into.height() * aspect
                   ? QSize(int(into.height() * aspect), into.height())
                   : QSize(into.width(), int(into.width() / aspect));
    };
    QSize fitted = box.isEmpty()
                       ? QSize(int(std::lround(visible.height() * aspect)), visible.height())
                       : fit(box);
    if (!preferred.isEmpty() &&
        (fitted.width() > preferred.width() || fitted.height() > preferred.height()))
        fitted = fit(preferred);
    // Even sizes keep the chroma planes whole.
    fitted.setWidth(std::max(2, fitted.width() & ~1));
    fitted.setHeight(std::max(2, fitted.height() & ~1));
    return fitted;
}

Texture* texture(qint64 id) {
    return textures().value(id).data();
}

namespace {
std::atomic<int> dropped{0};
}
int droppedOpenings() {
    return dropped.load();
}
void noteDroppedOpening() {
    dropped.fetch_add(1);
}

std::unique_ptr<MediaBackend> makeVlcBackend(QSize preferred) {
    if (VelmorMediaVlcEntry entry = moduleEntry())
        if (MediaBackend* backend = entry(preferred)) return std::unique_ptr<MediaBackend>(backend);
    return std::make_unique<UnavailableBackend>();
}

// ---- MediaPlayer -----------------------------------------------------------------------------

MediaPlayer::MediaPlayer(int id, QSize preferred, bool registerTexture,
                         std::unique_ptr<MediaBackend> backend, QObject* parent)
    : QObject(parent), id_(id), preferred_(preferred), backend_(std::move(backend)) {
    initialize();
    if (!backend_) backend_ = makeVlcBackend(preferred);
    backend_->attach(this);
    if (registerTexture) QTimer::singleShot(0, this, [this] { this->registerTexture(); });
}

MediaPlayer::~MediaPlayer() {
    dispose();
}

void MediaPlayer::registerTexture() {
    if (disposed_ || textureId_) return;
    Texture* t = backend_->makeTexture();
    if (!t) {
        t = new EmptyTexture;
        t->setParent(this);
    }
    texture_ = t;
    const qint64 tid = nextTextureId++;
    textures().insert(tid, t);
    textureId_ = tid;
    emit textureIdChanged(textureId_);
}

void MediaPlayer::setDisplayBox(QSize box) {
    if (disposed_) return;
    // The backend made the texture: it hands the box to its frames itself.
    backend_->setDisplayBox(box);
}

bool MediaPlayer::open(const QString& address) {
    if (disposed_) return false;
    if (!isPlayableAddress(address)) {
        emit errorOccurred();
        return false;
    }
    playlist_ = QStringList{address};
    playlistIndex_ = 0;
    hasPlayed_ = false;
    startMedium();
    emit currentChanged(playlist_);
    if (!backend_->open(address)) {
        setWanted(false);
        emit errorOccurred();
        return false;
    }
    return true;
}

void MediaPlayer::play() {
    if (disposed_) return;
    ++asked_;
    setWanted(true);
    backend_->play();
}
void MediaPlayer::pause() {
    if (disposed_) return;
    ++asked_;
    setWanted(false);
    backend_->pause();
}
void MediaPlayer::stop() {
    if (disposed_) return;
    ++asked_;
    setWanted(false);
    backend_->stop();
}
void MediaPlayer::seek(Duration position) {
    if (disposed_) return;
    ++asked_;
    backend_->seek(std::max(Duration(0), position));
}

void MediaPlayer::setWanted(bool wanted) {
    if (wanted == wanted_) return;
    wanted_ = wanted;
    emit playbackWantedChanged(wanted_);
}

Progress MediaPlayer::progress() const {
    // New pictures, not paints: a frozen picture is painted, and shown by libVLC, again.
    return {wanted_,
            texture_ ? texture_->newPictures() : 0,
            position_.position,
            disposed_ ? 0 : backend_->receivedBytes(),
            asked_,
            !disposed_ && backend_->askingAgain()};
}

void MediaPlayer::next() {
    if (disposed_ || playlistIndex_ < 0 || playlistIndex_ + 1 >= playlist_.size()) return;
    ++playlistIndex_;
    startMedium();
    backend_->open(playlist_.at(playlistIndex_));
}

void MediaPlayer::previous() {
    if (disposed_ || playlistIndex_ <= 0) return;
    --playlistIndex_;
    startMedium();
    backend_->open(playlist_.at(playlistIndex_));
}

void MediaPlayer::setVolume(double volume) {
    if (disposed_) return;
    volume = std::clamp(volume, 0.0, 1.0);
    backend_->setVolume(volume);
    if (volume == volume_) return;
    volume_ = volume;
    emit volumeChanged(volume_);
}

void MediaPlayer::dispose() {
    if (disposed_) return;
    setWanted(false);
    disposed_ = true;
    if (textureId_) {
        textures().remove(*textureId_);
        textureId_.reset();
        emit textureIdChanged(std::nullopt);
    }
    // The streams close: nothing is emitted from here on.
    blockSignals(true);
    backend_->release();
    if (texture_ && texture_->parent() == this) delete texture_.data();
}

void MediaPlayer::startMedium() {
    ++asked_;
    setWanted(true);
    timeMoved_ = false;
    paintedAtOpen_ = texture_ ? texture_->paintedFrames() : 0;
}

void MediaPlayer::reportPosition(Duration position, Duration duration) {
    if (disposed_) return;
    if (position > Duration(0)) timeMoved_ = true;
    const PositionState state{position, duration};
    if (state == position_) return;
    position_ = state;
    emit positionChanged(position_);
}

void MediaPlayer::reportDuration(Duration duration) {
    reportPosition(position_.position, duration);
}

void MediaPlayer::reportPlaying(bool playing) {
    if (disposed_) return;
    if (playing) hasPlayed_ = true;
    if (playing == playing_) return;
    playing_ = playing;
    emit playbackChanged(playing_);
}

void MediaPlayer::reportDimensions(VideoDimensions dimensions) {
    if (disposed_ || dimensions == dimensions_) return;
    dimensions_ = dimensions;
    emit videoDimensionsChanged(dimensions_);
}

void MediaPlayer::reportError() {
    if (disposed_) return;
    setWanted(false);
    emit errorOccurred();
}

void MediaPlayer::reportEnded(bool endServed, bool segmentGivenUp) {
    if (disposed_) return;
    // libVLC 3 ends an HLS medium at a segment that failed (a 404) as if it had played to its
    // end: one that ends well short of its length stopped giving frames, and is still wanted,
    // so the stall it is ends in the notice instead of a frozen picture. libVLC's clock is short
    // of the length at any end of a medium with discontinuities or Periods, or whose tracks end
    // before its declared length: once the medium's last segment or byte was served, its end is
    // its own.
    constexpr Duration kEndSlack = std::chrono::seconds(2);
    const bool cutShort = !endServed && position_.duration > Duration(0) &&
                          position_.duration - position_.position > kEndSlack;
    // Short of an end that was never served, after the endpoint handed libVLC an error for a
    // segment: no frame will come, and waiting for the stall would only hold a frozen picture.
    const bool failed = cutShort && segmentGivenUp;
    if (!cutShort || failed) setWanted(false);
    reportPlaying(false);
    // libVLC ends a medium it could not demux or decode (an undecodable body, a length that
    // lies) without an error: the viewer would be left with a black page and no word.
    const bool framePainted = texture_ && texture_->paintedFrames() > paintedAtOpen_;
    if (failed || (!framePainted && !timeMoved_)) emit errorOccurred();
}

}  // namespace media
