#pragma once
// The overlay over the video: the seek bar, the transport row, the full-screen toggle, the
// volume, and the two views its user supplies (back at the top left, title at the top centre),
// over a dark gradient at the top and the bottom.
//
// Hidden, the overlay is fully transparent and takes no pointer input, and its controls take
// neither the focus nor a key: the focus rests on the view itself, where the first arrow, Tab or
// Enter only shows the overlay, as mouse movement does, with the focus on play/pause. Shown,
// every key keeps it up another 3 s and the arrows move among the shown controls; the focused
// seek bar steps 10 s a press with Left and Right. Mouse movement shows it for 3 s; during
// playback a tap on the picture toggles it, while paused a tap hides it.

#include "screens/vlc/player_buttons.h"
#include "screens/vlc/player_volume_control.h"

#include "kit/time.h"
#include "plugins/media_player/media_kit.h"
#include "ui/seek_bar.h"

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QVariantAnimation;
class PlayerControlsState;

using ViewBuilder = std::function<QWidget*()>;

// The description of the overlay.
struct PlayerControls {
    media::MediaPlayer* player = nullptr;
    QWidget* videoSurface = nullptr;  // the lowest layer; the state takes it as its child
    ViewBuilder backButtonBuilder;
    ViewBuilder titleBuilder;

    // The seek bar's fixed settings.
    static ui::SeekBarStyle seekBarStyle();

    PlayerControlsState* createState(QWidget* parent = nullptr) const;
};

class PlayerControlsState : public QWidget {
    Q_OBJECT
  public:
    static constexpr qint64 kHideAfterMs = 3000;
    static constexpr int kFadeMs = 300;
    static constexpr int kPlayPauseMs = 400;
    static constexpr double kIconSize = 30;
    // What Left or Right moves the focused seek bar.
    static constexpr std::chrono::seconds kSeekStep{10};

    PlayerControlsState(PlayerControls config, QWidget* parent = nullptr);
    ~PlayerControlsState() override;

    bool controlsHidden = true;
    bool shownByTap = false;
    bool fullScreen = false;

    void restartHideTimer();
    void applyPlaybackState(bool playing);
    // A tap on the view that no shown control took.
    void tap();

    // The play/pause morph: 0 the play symbol, 1 the pause symbol.
    double playPauseProgress() const;
    bool isHideTimerActive() const;

    ui::SeekBar* seekBar() const { return seekBar_; }
    player::PlayerIconButton* playPauseButton() const { return playPause_; }
    player::PlayerIconButton* previousButton() const { return previous_; }
    player::PlayerIconButton* nextButton() const { return next_; }
    player::PlayerIconButton* fullScreenButton() const { return fullScreen_; }
    PlayerVolumeControlState* volumeControl() const { return volume_; }
    QWidget* overlay() const { return overlay_; }
    QWidget* videoSurface() const { return config_.videoSurface; }
    QWidget* backView() const { return back_; }
    QWidget* titleView() const { return title_; }
    ui::FocusNode* playPauseNode() const { return playPauseNode_; }
    ui::FocusNode* fullScreenNode() const { return fullScreenNode_; }
    ui::FocusNode* seekNode() const { return seekNode_; }
    // Where the focus rests while the overlay is hidden; it takes the first key.
    ui::FocusNode* wakeNode() const { return wakeNode_; }
    // The nodes of the overlay's controls, the supplied views' included.
    QList<ui::FocusNode*> overlayNodes() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class PlayerControlsPolicy;
    void setHidden(bool hidden);
    // The overlay's controls take the focus and keys only while it is shown.
    void followShown();
    bool focusInOverlay() const;
    void togglePlayPause();
    void toggleFullScreen();
    void showFullScreenGlyph();
    void rebuildTransport();
    void rebuildSeekBar();
    void layoutOverlay();

    PlayerControls config_;
    QWidget* overlay_;
    QGraphicsOpacityEffect* overlayOpacity_;
    QPropertyAnimation* fade_;
    QVariantAnimation* playPauseAnimation_;
    kit::Timer* hideTimer_ = nullptr;
    ui::SeekBar* seekBar_;
    ui::FocusNode* previousNode_;
    ui::FocusNode* playPauseNode_;
    ui::FocusNode* nextNode_;
    ui::FocusNode* fullScreenNode_;
    ui::FocusNode* seekNode_ = nullptr;
    ui::FocusNode* wakeNode_ = nullptr;
    ui::FocusAttachment wakeAttachment_;
    player::PlayerIconButton* previous_;
    player::PlayerIconButton* playPause_;
    player::PlayerIconButton* next_;
    player::PlayerIconButton* fullScreen_;
    PlayerVolumeControlState* volume_;
    QPointer<QWidget> back_;
    QPointer<QWidget> title_;
    QPointF pressAt_;
    bool pressed_ = false;
    bool wokenOnShow_ = false;
};
