#pragma once
// The media kit: `MediaPlayer` over the libVLC 3 C API.
//
// One libVLC instance serves the run; it is made at the first player (always with --quiet, plus
// whatever setInstanceArguments added before). Decoding runs on libVLC's threads into two frame
// buffers: the decoder fills one while the UI paints the other, and a finished frame posts one
// repaint (never a queue of them). Every event reaches the UI thread and none arrives after
// dispose(). Every stop and release of a libVLC player runs on the backend's stopper thread,
// never on the UI thread nor inside a libVLC callback: the UI thread never waits on libVLC.
//
// The streams are Qt signals that carry the new value; each has a getter for its current value.
// View tests put a scripted MediaBackend behind the player and drive the reports by hand.

#include "engine/engine.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace media {

// Synchronous and idempotent: finds the kit's libVLC module beside the executable (else the
// build's copy); false when there is none (players then show nothing). The module, and libVLC
// with it, is loaded at the first player that decodes, not here: mapping libVLC would cost the
// start-up tens of milliseconds.
VELMOR_ENGINE_EXPORT bool initialize();
VELMOR_ENGINE_EXPORT bool isInitialized();

// Makes the one libVLC instance ahead of the first player, on a worker: the module mapped, its
// symbols bound, libVLC's module bank loaded, and what a first play loads (the sound output, the
// decoders, the scaler, the fonts) loaded by plays no one sees or hears, finding out on the way
// whether there is a sound output. The first Play then waits for none of it. Idempotent; a player
// opened meanwhile waits for the instance being made. Does nothing unless the host allowed it
// (allowWarmUp): a program that never plays, a test among them, maps no libVLC.
VELMOR_ENGINE_EXPORT void warmUp();
VELMOR_ENGINE_EXPORT void allowWarmUp();
// Whether warmUp() has made the instance (false while it runs, or when libVLC cannot start).
VELMOR_ENGINE_EXPORT bool isWarm();

// Run on whichever thread stops a libVLC player, just before it does: a test scripts a stop
// that takes long with it. Empty unless set; any thread.
VELMOR_ENGINE_EXPORT void setStopHook(std::function<void()> hook);
VELMOR_ENGINE_EXPORT void runStopHook();

// libVLC 3 sends every http request it makes, the loopback endpoint's with the medium's token
// among them, to the proxy `http_proxy` names: it reads that one name, and no exception list.
// Qt and the QR page's browser read the same proxy from `HTTP_PROXY` as well (Qt through
// libproxy), so the value moves there, out of libVLC's sight. The environment is no place to
// write while other threads may read it: a host calls this first thing in main, before any
// thread runs.
VELMOR_ENGINE_EXPORT void hideProxyFromLibVlc();

// Extra arguments of the one libVLC instance ("--no-audio" in tests); only before the first
// player makes it. The instance's full argument list, as a bare program would pass it.
VELMOR_ENGINE_EXPORT void setInstanceArguments(const QStringList& extra);
VELMOR_ENGINE_EXPORT QStringList instanceArguments();

// The program's clock, for what the media path waits on its hosts (a retry's spacing and
// budget, a stall limit): scale gives the real milliseconds to each of the clock's (the
// application hands over its kit's time scale, which its tests raise). Each medium reads it as
// it opens; without a source, real time.
VELMOR_ENGINE_EXPORT void setTimeScaleSource(double (*scale)());
VELMOR_ENGINE_EXPORT double timeScale();

// Only network media are played: http and https addresses, never files or devices.
VELMOR_ENGINE_EXPORT bool isPlayableAddress(const QString& address);

// The size the frames are decoded at for a picture of the given visible size: the same, or
// scaled down (keeping the aspect) to fit within the preferred size when it is larger.
VELMOR_ENGINE_EXPORT QSize decodeSize(QSize visible, QSize preferred);

// The size the frames are decoded at for a picture of the given visible size shown fitted
// (contain) in a box of the given size in device pixels: the fitted size, even, and within
// the preferred size; the visible size's decodeSize while the box is unknown (empty).
VELMOR_ENGINE_EXPORT QSize fittedDecodeSize(QSize visible, QSize box, QSize preferred);
// The same for pixels of the aspect sarNum:sarDen (wider than high above 1): the picture as it
// is seen, its lines as they are, is what is fitted.
VELMOR_ENGINE_EXPORT QSize fittedDecodeSize(QSize visible, QSize box, QSize preferred, int sarNum,
                                            int sarDen);

using Duration = std::chrono::microseconds;

struct PositionState {
    Duration position{0};
    Duration duration{0};  // zero until known
    bool operator==(const PositionState&) const = default;
};

struct VideoDimensions {
    int width = 0;
    int height = 0;
    bool operator==(const VideoDimensions&) const = default;
};

// A registered video texture: the frames of one player, painted by whoever shows the id.
class VELMOR_ENGINE_EXPORT Texture : public QObject {
    Q_OBJECT
  public:
    virtual QSize frameSize() const = 0;
    // Paints the newest complete frame scaled into target; false when there is none yet.
    // A frame the size of target in device pixels is copied unscaled, at whole pixels.
    virtual bool paint(QPainter& painter, const QRectF& target) = 0;
    // The box the picture is shown fitted in, in device pixels, as the view lays it out. Frames
    // are decoded at the picture's fitted size from the next video format on (the start of
    // playback, or a change of the stream's format), so the decoder scales them, not the paint.
    virtual void setDisplayBox(QSize) {}
    // Frames decoded since the texture was made (the bench reads it).
    virtual quint64 decodedFrames() const { return 0; }
    // Frames painted since the texture was made (the bench reads it).
    quint64 paintedFrames() const { return painted_; }
    // Distinct decoded frames painted at least once: the frames a viewer saw (the bench reads it).
    quint64 shownFrames() const { return shown_; }
    // Frames whose picture differs from the one before: a stalled input's last picture shown
    // again and again is one. Any thread.
    virtual quint64 newPictures() const { return shown_; }

  signals:
    // A new frame is ready: at most one is pending at a time.
    void frameAvailable();
    void firstFramePainted();

  protected:
    quint64 painted_ = 0;
    quint64 shown_ = 0;
};

// The texture registered under id, or nullptr (never registered, or unregistered by dispose).
VELMOR_ENGINE_EXPORT Texture* texture(qint64 id);

// Openings whose worker found its result after the player had closed the medium: dropped, never
// handed to a player (the tests count them).
VELMOR_ENGINE_EXPORT int droppedOpenings();
VELMOR_ENGINE_EXPORT void noteDroppedOpening();

// What a player has had of its medium so far. While playback is wanted, a medium whose
// progress stays the same for long has stalled: no frame painted, no time played, no byte
// arrived, and nothing asked of the player either.
struct Progress {
    // Opened or played, not paused, stopped, failed or ended since: an end well short of the
    // medium's known length is no end, unless its last segment or byte was served.
    bool wanted = false;
    quint64 newPictures = 0;  // Texture::newPictures
    Duration position{0};
    quint64 receivedBytes = 0;
    quint64 asked = 0;  // opens, plays, pauses, seeks and stops
    // A host failed a request of the medium and is being asked again: the bytes may come back.
    bool askingAgain = false;
    bool operator==(const Progress&) const = default;
};

class MediaPlayer;

// What decodes for a player. The libVLC one is the default; tests script their own. All calls
// come on the UI thread; a backend reports back through the player's report* functions, on the
// UI thread too.
class VELMOR_ENGINE_EXPORT MediaBackend {
  public:
    virtual ~MediaBackend() = default;
    // Called once, before anything else.
    virtual void attach(MediaPlayer* player) { player_ = player; }
    // Starts playing address at once; false when it cannot even be started.
    virtual bool open(const QString& address) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void seek(Duration position) = 0;
    virtual void setVolume(double volume) = 0;
    // Ends all decoding and every callback; nothing is reported afterwards.
    virtual void release() = 0;
    // The frames, for the registered texture; nullptr when the backend draws none.
    virtual Texture* makeTexture() { return nullptr; }
    // The box the picture is shown in (MediaPlayer::setDisplayBox), for the frames' size.
    virtual void setDisplayBox(QSize) {}
    // Bytes of the open medium that reached the backend from its hosts so far.
    virtual quint64 receivedBytes() const { return 0; }
    // Whether a host that failed a request of the open medium is being asked again.
    virtual bool askingAgain() const { return false; }

  protected:
    MediaPlayer* player_ = nullptr;
};

class VELMOR_ENGINE_EXPORT MediaPlayer : public QObject {
    Q_OBJECT
  public:
    // preferred: the largest size frames are decoded at; larger pictures are scaled down.
    // registerTexture: a texture id follows one event-loop turn later (textureIdChanged).
    MediaPlayer(int id, QSize preferred, bool registerTexture,
                std::unique_ptr<MediaBackend> backend = {}, QObject* parent = nullptr);
    ~MediaPlayer() override;

    int id() const { return id_; }
    QSize preferredSize() const { return preferred_; }

    // One network medium made from address, played at once. False (and errorOccurred) for a
    // missing, non-network or unusable address.
    bool open(const QString& address);
    void play();
    void pause();
    void stop();
    void seek(Duration position);
    // Within the playlist; nothing at its ends.
    void next();
    void previous();
    void setVolume(double volume);  // 0.0 .. 1.0
    // The box the view shows the picture fitted in, in device pixels (Texture::setDisplayBox).
    // Taken before the texture id exists too: the medium may open, and its video format be set,
    // before the view hears of the id.
    void setDisplayBox(QSize box);
    // Unregisters the texture, clears the texture id, closes every stream, ends the native
    // player. Idempotent; the destructor does it too.
    void dispose();
    bool isDisposed() const { return disposed_; }

    std::optional<qint64> textureId() const { return textureId_; }
    PositionState position() const { return position_; }
    bool isPlaying() const { return playing_; }
    // Whether playback ever reached the playing state since the last open.
    bool hasPlayed() const { return hasPlayed_; }
    QStringList current() const { return playlist_; }
    int currentIndex() const { return playlistIndex_; }
    VideoDimensions videoDimensions() const { return dimensions_; }
    double volume() const { return volume_; }
    Progress progress() const;

    // For backends, on the UI thread. Ignored after dispose.
    void reportPosition(Duration position, Duration duration);
    void reportDuration(Duration duration);
    void reportPlaying(bool playing);
    void reportDimensions(VideoDimensions dimensions);
    void reportError();
    // The medium played to its end. One that ended before anything was shown (no frame painted,
    // the play time never moved) could not be played: errorOccurred, as for a refused address.
    // One that ended well short of its known length is still wanted (a stall, which the
    // watchdog tells), unless endServed: what carries its end (the last segment of a playlist
    // that ended or of a static manifest, the body's last byte) reached libVLC. One that ended
    // short of it after a segment was given up (segmentGivenUp: libVLC was handed an error in
    // its place) has failed: errorOccurred at once.
    void reportEnded(bool endServed = false, bool segmentGivenUp = false);

    MediaBackend* backend() const { return backend_.get(); }

  signals:
    void textureIdChanged(std::optional<qint64> id);
    void positionChanged(media::PositionState state);
    void playbackChanged(bool playing);
    void currentChanged(QStringList playlist);
    void videoDimensionsChanged(media::VideoDimensions dimensions);
    void volumeChanged(double volume);
    // Progress::wanted changed.
    void playbackWantedChanged(bool wanted);
    // The medium could not be opened or played, or it ended before anything of it was shown.
    void errorOccurred();

  private:
    void registerTexture();
    // What ended-before-shown is judged from starts again with each medium.
    void startMedium();
    void setWanted(bool wanted);

    int id_;
    QSize preferred_;
    std::unique_ptr<MediaBackend> backend_;
    std::optional<qint64> textureId_;
    QPointer<Texture> texture_;
    PositionState position_;
    bool playing_ = false;
    bool hasPlayed_ = false;
    bool timeMoved_ = false;     // since the last open
    quint64 paintedAtOpen_ = 0;  // the texture's painted frames at the last open
    QStringList playlist_;
    int playlistIndex_ = -1;
    VideoDimensions dimensions_;
    double volume_ = 1.0;
    bool disposed_ = false;
    bool wanted_ = false;
    quint64 asked_ = 0;
};

// The default backend over the shared libVLC instance, loading the libVLC module at the first
// call; one that opens nothing when the module cannot be loaded. Exposed for the bench.
VELMOR_ENGINE_EXPORT std::unique_ptr<MediaBackend> makeVlcBackend(QSize preferred);

}  // namespace media

Q_DECLARE_METATYPE(media::PositionState)
Q_DECLARE_METATYPE(media::VideoDimensions)
