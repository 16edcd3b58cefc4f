/*
 * Mutes and restores a player's volume with a button and sets it with a slider that fades in
 * above. The player holds the volume: a press, a slider move or a change from elsewhere ends in
 * rebuild, which reads the value back into the icon and the slider. Separately, the event filter
 * tracks the pointer over button and panel and starts the fade, whose steps set the opacity of
 * panel and slider together. Without a player the icon shows muted and a press does nothing.
 */
#include "screens/vlc/player_volume_control.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// The panel's dark card with fully rounded ends; it holds the slider. It fades by painting at
// an opacity of its own: a graphics effect here would lie inside the overlay's, and Qt cannot
// draw an effect inside another (the inner one's painter finds the device taken, and the panel
// and all beneath it in the overlay go unpainted).
class VolumePanel : public QWidget {
  public:
    explicit VolumePanel(QColor color, QWidget* parent) : QWidget(parent), color_(color) {
        setFocusPolicy(Qt::NoFocus);
    }
    void setOpacity(double opacity) {
        if (opacity == opacity_) return;
        opacity_ = opacity;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (opacity_ <= 0) return;
        QPainter p(this);
        p.setOpacity(opacity_);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(color_);
        // At 60 x 250 this gives 30, half the width, so the ends are half circles.
        const double radius = std::min(100.0, std::min(width(), height()) / 2.0);
        p.drawRoundedRect(rect(), radius, radius);
    }

  private:
    QColor color_;
    double opacity_ = 1;
};

}  // namespace

PlayerVolumeControlState* PlayerVolumeControl::createState(QWidget* parent) const {
    return new PlayerVolumeControlState(*this, parent);
}

PlayerVolumeControlState::PlayerVolumeControlState(PlayerVolumeControl config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setFocusPolicy(Qt::NoFocus);
    buttonNode_ = new ui::FocusNode(QStringLiteral("player-volume"), this);
    button_ = new player::PlayerIconButton(
        buttonNode_, [this] { toggleMute(); }, kIconSize, this);
    panel_ = new VolumePanel(config_.panelColor, this);
    slider_ = new player::VolumeSlider(config_.inactiveColor, panel_);
    // Needs both panel_ and slider_ to exist. The panel starts opaque on its own, so it is set to
    // 0 here.
    setPanelOpacity(0);
    // Set by hand, because sliderShown starts false and setSliderShown(false) would return early.
    // The unseen panel is never hidden, and without this it and its slider would catch the mouse.
    panel_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    panelFade_ = new QVariantAnimation(this);
    panelFade_->setDuration(kFadeMs);
    connect(panelFade_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setPanelOpacity(v.toDouble()); });
    button_->setAttribute(Qt::WA_Hover);
    panel_->setAttribute(Qt::WA_Hover);
    button_->installEventFilter(this);
    panel_->installEventFilter(this);
    connect(slider_, &player::VolumeSlider::valueChanged, this, [this](double value) {
        if (config_.player) config_.player->setVolume(value);
        rebuild();
    });
    if (config_.player)
        connect(config_.player, &media::MediaPlayer::volumeChanged, this, [this] { rebuild(); });
    resize(kPanelWidth, kPanelHeight + button_->sizeHint().height());
    rebuild();
}

void PlayerVolumeControlState::resizeEvent(QResizeEvent*) {
    panel_->setGeometry(0, 0, kPanelWidth, kPanelHeight);
    slider_->setGeometry(panel_->rect());
    const QSize b = button_->sizeHint();
    // At the size set in the constructor the button's top is at y = 250, exactly where the panel
    // ends, so the pointer can cross between them without a gap.
    button_->setGeometry((width() - b.width()) / 2, height() - b.height(), b.width(), b.height());
}

IconFont::Standard PlayerVolumeControlState::volumeIcon(double volume) {
    // Exactly 0.5 still counts as low.
    if (volume > 0.5) return IconFont::Standard::VolumeUp;
    if (volume > 0) return IconFont::Standard::VolumeDown;
    return IconFont::Standard::VolumeOff;
}

IconFont::Standard PlayerVolumeControlState::volumeIcon() const {
    return volumeIcon(config_.player ? config_.player->volume() : 0);
}

void PlayerVolumeControlState::toggleMute() {
    if (!config_.player) return;
    const double volume = config_.player->volume();
    if (volume > 0) {
        // Muting at 0.8 stores 0.8 and the next press restores it. A volume brought to 0 with the
        // slider stores nothing, so a press then returns to the level last muted from, or to the
        // initial 0.5.
        volumeBeforeMute = volume;
        config_.player->setVolume(0);
    } else {
        config_.player->setVolume(volumeBeforeMute);
    }
    rebuild();
}

void PlayerVolumeControlState::rebuild() {
    button_->setGlyph(IconFont::standard(volumeIcon()));
    if (config_.player) slider_->setValue(config_.player->volume());
}

void PlayerVolumeControlState::setSliderShown(bool shown) {
    if (shown == sliderShown) return;
    sliderShown = shown;
    // Follows the target, not the fade: the panel takes the mouse as soon as it starts to appear
    // and lets go as soon as it starts to vanish.
    panel_->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    // start() does nothing on a running animation, so a fade under way is stopped first. The new
    // one begins at the current opacity: reversed at 0.4, it goes from 0.4 to 0 without a jump.
    panelFade_->stop();
    panelFade_->setStartValue(panelOpacity_);
    panelFade_->setEndValue(shown ? 1.0 : 0.0);
    panelFade_->start();
}

void PlayerVolumeControlState::setPanelOpacity(double opacity) {
    panelOpacity_ = opacity;
    // The cast holds because the constructor makes panel_ a VolumePanel; the header knows it only
    // as a QWidget, as the class is local here.
    static_cast<VolumePanel*>(panel_)->setOpacity(opacity);
    slider_->setOpacity(opacity);
}

bool PlayerVolumeControlState::eventFilter(QObject* watched, QEvent* event) {
    if (watched == button_ || watched == panel_) {
        // A reference, so the branches below write to the flag of whichever widget sent the event.
        bool& over = watched == button_ ? overButton_ : overPanel_;
        if (event->type() == QEvent::Enter) {
            over = true;
            setSliderShown(true);
        } else if (event->type() == QEvent::Leave) {
            over = false;
            // Crossing from the button onto the panel leaves one and enters the other in the
            // same dispatch: decide once both have been heard.
            QTimer::singleShot(0, this, [this] {
                if (!overButton_ && !overPanel_) setSliderShown(false);
            });
        }
    }
    // Enter and Leave are only observed, not consumed, so the button and the panel still receive
    // them.
    return QWidget::eventFilter(watched, event);
}
