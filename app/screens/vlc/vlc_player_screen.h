#pragma once
// The player page (route "/vlc-player"): plays the current-player state's episode in the window
// through one MediaPlayer, stops a limited episode when its free preview is used up and shows
// the VIP veil instead, and reports one play count at about half the episode.
//
// The play-count report outlives the page: it holds its own state (the title opened, the last
// length and position, whether playback started) and waits in the start-up PlayerProvider's
// scope, so closing the page neither cancels it nor leaves it touching the page.

#include "models/video_detail_entity.h"
#include "screens/vlc/playback_watchdog.h"
#include "screens/vlc/player_video_view.h"

#include "plugins/media_player/media_kit.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class PlayerProvider;
class VlcPlayerScreen;

// What the play-count report keeps of one opening.
struct PlayCountRun {
    qint64 titleId = 0;
    media::PositionState last;
    bool reachedPlaying = false;
};

class VlcPlayerScreenState : public QObject {
    Q_OBJECT
  public:
    static constexpr int kPlayerId = 69420;
    static constexpr QSize kPreferredSize{2880, 1620};
    static constexpr qint64 kFirstWaitMs = 30000;

    explicit VlcPlayerScreenState(VlcPlayerScreen* page);
    ~VlcPlayerScreenState() override;

    bool previewEnded = false;
    std::unique_ptr<media::MediaPlayer> player;
    QString title;

    void initState();
    QCoro::Task<> initPlayVideo();
    // Starts the report; it runs on after the page.
    void sendPlayCountDelayed();
    void build();
    QWidget* getScreenMainView();
    void dispose();

    // The preview rule: the item's type is 1 (number or text) and the position in whole
    // seconds reached its free time.
    static bool previewLimitReached(const std::optional<ChildList>& item, media::Duration position);
    // The second wait of the report, in seconds, for a length of d whole seconds.
    static qint64 reportDelaySeconds(qint64 d);
    // The address to open for an item and a signature; nothing when there is none to open.
    static std::optional<QString> playAddress(const std::optional<ChildList>& item,
                                              const QString& sign);

    PlayerVideoViewState* videoView() const { return videoView_; }
    QWidget* veil() const { return veil_; }
    std::shared_ptr<PlayCountRun> playCountRun() const { return run_; }

  private:
    void onPosition(media::PositionState state);
    void showMediaError();
    bool pageOnStack() const;

    VlcPlayerScreen* page_;
    QPointer<PlayerVideoViewState> videoView_;
    QPointer<QWidget> veil_;
    std::shared_ptr<PlayCountRun> run_;
    bool disposed_ = false;
    // A medium that stops giving anything while playback is wanted ends in the notice; gone
    // before the player.
    std::unique_ptr<PlaybackWatchdog> watchdog_;
};

class VlcPlayerScreen : public QWidget {
    Q_OBJECT
  public:
    explicit VlcPlayerScreen(QWidget* parent = nullptr);
    ~VlcPlayerScreen() override;

    VlcPlayerScreenState* state() const { return state_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class VlcPlayerScreenState;
    VlcPlayerScreenState* createState();
    VlcPlayerScreenState* state_;
};
