/*
 * Runs the player's overlay: it appears on a mouse move, a tap or a key, and hides again when its
 * timer runs out. The state they share is controlsHidden, changed through setHidden(), which also
 * switches mouse handling, moves the focus and starts the fade. Keys reach it through
 * PlayerControlsPolicy and the wake node, the pointer through the mouse handlers and the event
 * filter, and to show it they call restartHideTimer(). The player's signals drive the seek bar,
 * the play/pause morph and the skip buttons.
 */
#include "screens/vlc/player_controls.h"

#include "views/icon_font.h"
#include "views/view_style.h"

#include "plugins/app_side/full_screen.h"
#include "ui/focus/focus_manager.h"
#include "ui/focus/traversal_policy.h"

#include <QGraphicsOpacityEffect>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QtMath>
#include <cmath>

namespace {

// The gradient behind the controls: dark at the top and the bottom, clear in between.
class OverlayLayer : public QWidget {
  public:
    explicit OverlayLayer(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        const QColor dark(0, 0, 0, 0xCC), clear(0, 0, 0, 0);
        // Stops at every sixth, not just at the ends, so that the dark fades out by 1/6 of the
        // height and returns only from 5/6.
        for (int i = 0; i < 7; ++i) g.setColorAt(i / 6.0, i == 0 || i == 6 ? dark : clear);
        // The middle two thirds are clear: filling only the dark sixths (and a row of margin)
        // spares blending nothing into every pixel of each video frame under the overlay.
        const int top = qCeil(height() / 6.0) + 1;
        // At height 600, top is 101 and bottom 499, so rows 101 to 498 are left untouched.
        const int bottom = qFloor(height() * 5 / 6.0) - 1;
        // At very small heights the bands would overlap (height 3 gives top 2 and bottom 1) and
        // blend some rows twice, so one fill covers everything.
        if (bottom <= top) {
            p.fillRect(rect(), g);
            return;
        }
        p.fillRect(QRect(0, 0, width(), top), g);
        p.fillRect(QRect(0, bottom, width(), height() - bottom), g);
    }
};

// The farthest, in logical pixels, that the pointer may be from its press on release for it to
// count as a tap.
constexpr double kTapSlop = 8;

}  // namespace

// The overlay's keys. From the resting place of the hidden overlay (or from nothing), a move
// only shows the overlay; on the focused seek bar Left and Right seek; every other move is the
// standard one among the shown controls.
class PlayerControlsPolicy : public ui::TraversalPolicy {
  public:
    explicit PlayerControlsPolicy(PlayerControlsState* controls) : controls_(controls) {}

    // Waking is tested first, so a Left or Right that finds the overlay hidden shows it and does
    // not seek.
    bool inDirection(ui::FocusNode* current, ui::TraversalDirection direction) override {
        if (controls_ && wakes()) {
            wake();
            return true;
        }
        if (controls_ && current == controls_->seekNode_ && !ui::isVertical(direction)) {
            const auto step =
                std::chrono::duration_cast<ui::SeekBar::Duration>(PlayerControlsState::kSeekStep);
            controls_->seekBar_->stepBy(direction == ui::TraversalDirection::Right ? step : -step);
            return true;
        }
        return ui::FocusManager::instance().standardPolicy().inDirection(current, direction);
    }
    ui::FocusNode* next(ui::FocusNode* current) override {
        if (controls_ && wakes()) return wake();
        return TraversalPolicy::next(current);
    }
    ui::FocusNode* previous(ui::FocusNode* current) override {
        if (controls_ && wakes()) return wake();
        return TraversalPolicy::previous(current);
    }

  private:
    // A shown overlay wakes too when the focus rests outside it; the key then brings the focus in
    // instead of moving it from there.
    bool wakes() const { return controls_->controlsHidden || !controls_->focusInOverlay(); }
    ui::FocusNode* wake() {
        controls_->restartHideTimer();
        // Showing a hidden overlay already moves the focus in through followShown(). This covers
        // an overlay that was shown all along, where setHidden() returns early. The null result
        // leaves next() and previous() no further node to move to.
        if (!controls_->focusInOverlay()) controls_->playPauseNode_->requestFocus();
        return nullptr;
    }
    // Becomes null when the view is destroyed, so a policy that is still held then falls back to
    // the ordinary moves.
    QPointer<PlayerControlsState> controls_;
};

ui::SeekBarStyle PlayerControls::seekBarStyle() {
    ui::SeekBarStyle s;
    s.barHeight = 3;
    s.thumbRadius = 10;
    s.thumbGlowRadius = 15;
    // The last number is the alpha: 0x3D is 61 of 255, about 24% white.
    s.baseBarColor = QColor(255, 255, 255, 0x3D);
    s.thumbGlowColor = QColor(0x21, 0x96, 0xF3, 0x5C);
    s.roundedCaps = true;
    s.labelSpacing = 0;
    s.focusRingColor = QColor::fromRgba(views::kGold);
    return s;
}

PlayerControlsState* PlayerControls::createState(QWidget* parent) const {
    return new PlayerControlsState(*this, parent);
}

PlayerControlsState::PlayerControlsState(PlayerControls config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt reports moves only while a button is held, and plain movement could not
    // show the overlay.
    setMouseTracking(true);
    // Taken in before the overlay is made, since later siblings stack above earlier ones. It
    // ignores the mouse so that presses on the picture reach this view.
    if (config_.videoSurface) {
        config_.videoSurface->setParent(this);
        config_.videoSurface->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    overlay_ = new OverlayLayer(this);
    // Opacity 0 and no mouse input are the state setHidden(true) leads to, so the overlay starts
    // out hidden.
    overlayOpacity_ = new QGraphicsOpacityEffect(overlay_);
    overlayOpacity_->setOpacity(0);
    overlay_->setGraphicsEffect(overlayOpacity_);
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    fade_ = new QPropertyAnimation(overlayOpacity_, "opacity", this);
    fade_->setDuration(kFadeMs);

    seekBar_ = new ui::SeekBar(PlayerControls::seekBarStyle(), overlay_);
    seekNode_ = new ui::FocusNode(QStringLiteral("player-seek"), this);
    seekBar_->setFocusNode(seekNode_);
    // The bar only asks for a position; the player's positionChanged then brings the new one back
    // through rebuildSeekBar().
    connect(seekBar_, &ui::SeekBar::seekRequested, this, [this](std::chrono::microseconds at) {
        if (config_.player) config_.player->seek(at);
    });

    previousNode_ = new ui::FocusNode(QStringLiteral("player-previous"), this);
    playPauseNode_ = new ui::FocusNode(QStringLiteral("player-play-pause"), this);
    nextNode_ = new ui::FocusNode(QStringLiteral("player-next"), this);
    fullScreenNode_ = new ui::FocusNode(QStringLiteral("player-full-screen"), this);
    previous_ = new player::PlayerIconButton(
        previousNode_,
        [this] {
            if (config_.player) config_.player->previous();
        },
        kIconSize, overlay_);
    previous_->setGlyph(IconFont::standard(IconFont::Standard::SkipPrevious));
    playPause_ = new player::PlayerIconButton(
        playPauseNode_, [this] { togglePlayPause(); }, kIconSize, overlay_);
    // Progress 0 is the play arrow and 1 the pause sign: at 0.25 the arrow is painted at 75% and
    // the pause sign at 25%.
    playPause_->painter = [this](QPainter& p, const QRectF& box) {
        // The two symbols cross-fade as the morph runs.
        const double t = playPauseProgress();
        p.setOpacity(1 - t);
        IconFont::paint(p, box, IconFont::standard(IconFont::Standard::PlayArrow), Qt::white,
                        kIconSize);
        p.setOpacity(t);
        IconFont::paint(p, box, IconFont::standard(IconFont::Standard::Pause), Qt::white,
                        kIconSize);
        // The button draws its focus ring with this same painter afterwards, so the opacity must
        // be restored.
        p.setOpacity(1);
    };
    next_ = new player::PlayerIconButton(
        nextNode_,
        [this] {
            if (config_.player) config_.player->next();
        },
        kIconSize, overlay_);
    next_->setGlyph(IconFont::standard(IconFont::Standard::SkipNext));
    fullScreen_ = new player::PlayerIconButton(
        fullScreenNode_, [this] { toggleFullScreen(); }, kIconSize, overlay_);
    volume_ = PlayerVolumeControl{config_.player}.createState(overlay_);
    // The builder may be unset or may return null, hence the two checks. Reparenting gives the
    // widget to the overlay, whose opacity and event filter then cover it as well.
    if (config_.backButtonBuilder) back_ = config_.backButtonBuilder();
    if (back_) back_->setParent(overlay_);
    if (config_.titleBuilder) title_ = config_.titleBuilder();
    if (title_) title_->setParent(overlay_);

    playPauseAnimation_ = new QVariantAnimation(this);
    playPauseAnimation_->setDuration(kPlayPauseMs);
    playPauseAnimation_->setStartValue(0.0);
    playPauseAnimation_->setEndValue(1.0);
    connect(playPauseAnimation_, &QVariantAnimation::valueChanged, playPause_,
            [this] { playPause_->update(); });

    // The window may already be full screen: an earlier player left it so.
    fullScreen = full_screen::isFullScreen(parent);

    if (config_.player) {
        // Already playing: the animation is put at its end without being run, so the button shows
        // the pause sign at once. playPauseProgress() reads that time while the animation is
        // stopped.
        if (config_.player->isPlaying()) {
            playPauseAnimation_->setDirection(QAbstractAnimation::Forward);
            playPauseAnimation_->setCurrentTime(kPlayPauseMs);
        }
        connect(config_.player, &media::MediaPlayer::playbackChanged, this,
                [this](bool playing) { applyPlaybackState(playing); });
        connect(config_.player, &media::MediaPlayer::positionChanged, this,
                [this] { rebuildSeekBar(); });
        connect(config_.player, &media::MediaPlayer::currentChanged, this,
                [this] { rebuildTransport(); });
    }
    // Comes after the last overlay widget is added, because it reaches only those that exist now,
    // nested ones included.
    for (QWidget* w : overlay_->findChildren<QWidget*>()) w->installEventFilter(this);
    rebuildSeekBar();
    rebuildTransport();

    // The view itself takes the keys while the overlay is hidden.
    wakeNode_ = new ui::FocusNode(QStringLiteral("player-wake"), this);
    // Enter on the hidden view shows the overlay and puts the focus on play/pause; it does not
    // toggle playback.
    wakeNode_->onActivate = [this] {
        restartHideTimer();
        if (!focusInOverlay()) playPauseNode_->requestFocus();
    };
    wakeAttachment_.reset(this, wakeNode_);
    ui::setTraversalGroup(this, std::make_shared<PlayerControlsPolicy>(this));
    // A key press keeps a shown overlay up by starting its wait again. A hidden one is left to the
    // policy and the wake node.
    ui::FocusManager::instance().addKeyListener(this, [this](const ui::RawKeyEvent& e) {
        if (e.down && !controlsHidden) restartHideTimer();
    });
    // Brings the focus nodes in line with the starting state, since setHidden() does this only on
    // a change.
    followShown();
}

void PlayerControlsState::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The toggle starts from the window that shows it, which an earlier player may have left
    // full screen: so its symbol tells the truth and its first press changes the window. Read
    // here, not when made: the page builds the overlay before its route puts it in the window.
    fullScreen = full_screen::isFullScreen(this);
    showFullScreenGlyph();
    // The glyph is refreshed on every show, but the focus is asked for only on the first.
    if (wokenOnShow_) return;
    wokenOnShow_ = true;
    // Nothing else on the page asks for the focus: the first key finds the view. Next turn, once
    // the route that shows the view has taken the focus itself.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Asks only when nothing in the view's scope holds the focus, so it is not taken from
            // another control.
            ui::FocusScopeNode* scope = wakeNode_->enclosingScope();
            const bool free =
                scope ? !scope->focusedChild() : !ui::FocusManager::instance().primaryFocus();
            if (free) wakeNode_->requestFocus();
        },
        Qt::QueuedConnection);
}

// Found through the widgets, so controls from the builders and inside the volume control count
// too. A node shared by several widgets is listed once.
QList<ui::FocusNode*> PlayerControlsState::overlayNodes() const {
    QList<ui::FocusNode*> nodes;
    for (QWidget* w : overlay_->findChildren<QWidget*>()) {
        ui::FocusNode* n = ui::nodeOfWidget(w);
        if (n && !nodes.contains(n)) nodes.append(n);
    }
    return nodes;
}

bool PlayerControlsState::focusInOverlay() const {
    // The page's own history, so that a notice over the page does not hide where it rests.
    ui::FocusScopeNode* scope = wakeNode_->enclosingScope();
    ui::FocusNode* f = scope ? scope->focusedChild() : ui::FocusManager::instance().primaryFocus();
    QWidget* host = f ? f->host() : nullptr;
    // isAncestorOf() does not count the overlay itself, and a node without a host widget is never
    // inside it.
    return host && overlay_->isAncestorOf(host);
}

// The order matters in both directions: the node that is to receive the focus is enabled first,
// then the focus moves, and only then are the nodes it left disabled. Otherwise the focus could be
// asked of a node that still refuses it, or rest on one just disabled.
void PlayerControlsState::followShown() {
    const QList<ui::FocusNode*> controls = overlayNodes();
    if (!controlsHidden) {
        for (ui::FocusNode* n : controls) n->setCanRequestFocus(true);
        if (!focusInOverlay()) playPauseNode_->requestFocus();
        wakeNode_->setCanRequestFocus(false);
        return;
    }
    // Read before anything changes: hiding moves the focus to the wake node only if it was on a
    // control, and leaves a focus elsewhere alone.
    const bool hadFocus = focusInOverlay();
    wakeNode_->setCanRequestFocus(true);
    if (hadFocus) wakeNode_->requestFocus();
    for (ui::FocusNode* n : controls) n->setCanRequestFocus(false);
}

PlayerControlsState::~PlayerControlsState() {
    // The pending hide ends with the view.
    delete hideTimer_;
    hideTimer_ = nullptr;
}

// A stopped animation is at one of its ends, and its current time tells which: kPlayPauseMs means
// pause, anything less means play.
double PlayerControlsState::playPauseProgress() const {
    if (playPauseAnimation_->state() == QAbstractAnimation::Running)
        return playPauseAnimation_->currentValue().toDouble();
    return playPauseAnimation_->currentTime() >= kPlayPauseMs ? 1.0 : 0.0;
}

bool PlayerControlsState::isHideTimerActive() const {
    return hideTimer_ && hideTimer_->isActive();
}

void PlayerControlsState::setHidden(bool hidden) {
    // Every mouse move ends up here through restartHideTimer(); without this return each one would
    // start the fade again.
    if (hidden == controlsHidden) return;
    controlsHidden = hidden;
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents, hidden);
    followShown();
    fade_->stop();
    // Starts from the opacity on screen, so turning back midway does not jump: hidden at 0.4, it
    // fades from 0.4 to 0. Mouse and focus have already switched and do not wait for the fade.
    fade_->setStartValue(overlayOpacity_->opacity());
    fade_->setEndValue(hidden ? 0.0 : 1.0);
    fade_->start();
}

// Shows the overlay and starts its wait afresh. While the view is not visible it only cancels a
// pending hide. The timer is made on first use and then reused.
void PlayerControlsState::restartHideTimer() {
    if (hideTimer_) hideTimer_->stop();
    if (!isVisible()) return;
    if (!hideTimer_) {
        hideTimer_ = new kit::Timer(this);
        hideTimer_->setSingleShot(true);
        connect(hideTimer_, &kit::Timer::timeout, this, [this] {
            if (!isVisible()) return;
            setHidden(true);
            shownByTap = false;
        });
    }
    hideTimer_->start(kHideAfterMs);
    setHidden(false);
    // Set whatever showed the overlay, a mouse move or a key included, so that the next tap during
    // playback hides it.
    shownByTap = true;
}

void PlayerControlsState::tap() {
    const bool playing = config_.player && config_.player->isPlaying();
    if (!playing) {
        setHidden(true);
    } else if (shownByTap) {
        // The timer keeps running; if it fires while the overlay is hidden, setHidden() finds
        // nothing to change.
        setHidden(true);
        shownByTap = false;
    } else {
        restartHideTimer();
    }
}

// Called by togglePlayPause() and again by the player's own signal, so a repeated state must do no
// harm. A morph under way just turns round, because the direction is set even while it runs.
void PlayerControlsState::applyPlaybackState(bool playing) {
    playPauseAnimation_->setDirection(playing ? QAbstractAnimation::Forward
                                              : QAbstractAnimation::Backward);
    if (playPauseAnimation_->state() != QAbstractAnimation::Running) {
        // Starting a finished animation replays it from its other end, so it is started only when
        // the symbol is not yet the wanted one.
        const bool atEnd = playPauseProgress() == (playing ? 1.0 : 0.0);
        if (!atEnd) playPauseAnimation_->start();
    }
    playPause_->update();
}

// The symbol changes at once, without waiting for playbackChanged; when that arrives with the same
// state, there is nothing left to animate.
void PlayerControlsState::togglePlayPause() {
    if (!config_.player) return;
    if (config_.player->isPlaying()) {
        config_.player->pause();
        applyPlaybackState(false);
    } else {
        config_.player->play();
        applyPlaybackState(true);
    }
}

// The flag is flipped here, not read back from the window; showEvent() reads the real state the
// next time the view is shown.
void PlayerControlsState::toggleFullScreen() {
    full_screen::setFullScreen(!fullScreen);
    fullScreen = !fullScreen;
    showFullScreenGlyph();
}

void PlayerControlsState::showFullScreenGlyph() {
    fullScreen_->setGlyph(IconFont::standard(fullScreen ? IconFont::Standard::FullscreenExit
                                                        : IconFont::Standard::Fullscreen));
}

void PlayerControlsState::rebuildSeekBar() {
    const media::PositionState state =
        config_.player ? config_.player->position() : media::PositionState{};
    seekBar_->setTotal(state.duration);
    seekBar_->setProgress(state.position);
}

// The skip buttons appear only when the player holds more than one medium. The layout must follow,
// as the centred row's width depends on them.
void PlayerControlsState::rebuildTransport() {
    const bool several = config_.player && config_.player->current().size() > 1;
    previous_->setVisible(several);
    next_->setVisible(several);
    showFullScreenGlyph();
    layoutOverlay();
}

// The overlay covers the whole view from its origin, so layoutOverlay() can use the view's
// coordinates for the overlay's children.
void PlayerControlsState::resizeEvent(QResizeEvent*) {
    if (config_.videoSurface) config_.videoSurface->setGeometry(rect());
    overlay_->setGeometry(rect());
    layoutOverlay();
}

void PlayerControlsState::layoutOverlay() {
    const int w = width(), h = height();
    const int barHeight = seekBar_->sizeHint().height();
    seekBar_->setGeometry(20, h - 60 - barHeight, std::max(0, w - 40), barHeight);

    // Previous, play/pause and next, centred, 10 above the bottom.
    const QSize icon = playPause_->sizeHint();
    const int gap = 50;
    // Asks whether the button would show if the overlay did. isVisible() would be false before the
    // page is on screen, as during construction.
    const bool several = previous_->isVisibleTo(overlay_);
    // With icons 40 wide in a view of 1000, three take 3 * 40 + 2 * 50 = 220 and start at 390;
    // play/pause alone starts at 480.
    const int rowWidth = several ? 3 * icon.width() + 2 * gap : icon.width();
    int x = (w - rowWidth) / 2;
    const int y = h - 10 - icon.height();
    if (several) {
        previous_->setGeometry(x, y, icon.width(), icon.height());
        x += icon.width() + gap;
    }
    playPause_->setGeometry(x, y, icon.width(), icon.height());
    x += icon.width() + gap;
    if (several) next_->setGeometry(x, y, icon.width(), icon.height());

    // The full-screen toggle, then the volume, at the right, bottoms aligned 12.5 up.
    const int bottom = int(std::lround(h - 12.5));
    const QSize vol = volume_->size();
    // Placed before the full-screen button, which takes its position from the volume's left edge.
    volume_->setGeometry(w - 15 - vol.width(), bottom - vol.height(), vol.width(), vol.height());
    const QSize fs = fullScreen_->sizeHint();
    fullScreen_->setGeometry(volume_->x() - fs.width(), bottom - fs.height(), fs.width(),
                             fs.height());

    if (back_) {
        back_->adjustSize();
        back_->move(20, 40);
    }
    if (title_) {
        const QSize t = title_->sizeHint();
        const int rowWidth2 = std::max(0, w - 40);
        // A title wider than the row is cut to it. In a view 500 wide the row is 460: a title of
        // 600 gets 460 at x = 20, one of 200 starts at 20 + 130 = 150.
        const int tw = std::min(t.width(), rowWidth2);
        title_->setGeometry(20 + (rowWidth2 - tw) / 2, 20, tw, t.height());
    }
}

void PlayerControlsState::mouseMoveEvent(QMouseEvent* event) {
    // A move with the left button held is a drag and neither shows the overlay nor prolongs it.
    if (!(event->buttons() & Qt::LeftButton)) restartHideTimer();
    QWidget::mouseMoveEvent(event);
}

bool PlayerControlsState::eventFilter(QObject* watched, QEvent* event) {
    // Moves over the shown controls count as moves over the view.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::HoverMove) {
        if (!controlsHidden) {
            // Mouse and hover events share this base class in Qt 6, so one cast serves both. The
            // event is only watched, and the control still receives it.
            auto* e = static_cast<QSinglePointEvent*>(event);
            if (!(e->buttons() & Qt::LeftButton)) restartHideTimer();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PlayerControlsState::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressAt_ = event->position();
    }
    // Accepting the press keeps it from going on to the parent widget, so the matching release
    // comes here.
    event->accept();
}

void PlayerControlsState::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only after a left press on this view.
    if (event->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    const QPointF d = event->position() - pressAt_;
    // The straight distance decides: 6 across and 5 down is about 7.8 and a tap, 6 and 6 is about
    // 8.5 and not.
    if (std::hypot(d.x(), d.y()) <= kTapSlop) tap();
    event->accept();
}
