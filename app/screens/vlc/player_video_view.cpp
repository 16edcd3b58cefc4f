/*
 * Shows a player's frames, scaled to fit on black, beneath the control overlay. Creation takes two
 * steps: the state is constructed, then build obtains the surface through the virtual videoSurface
 * and hands it to the controls. From then on, signals from the player bring texture ids and
 * picture dimensions to the surface. In the other direction, the surface reports its box in device
 * pixels to the texture and, through boxChanged, to the player.
 */
#include "screens/vlc/player_video_view.h"

#include <QPainter>
#include <QRegion>
#include <QtMath>

PlayerVideoViewState* PlayerVideoView::createState(QWidget* parent) const {
    // build cannot run in the base constructor: videoSurface is pure virtual there, and the
    // derived part does not exist yet.
    auto* state = new PlayerTextureViewState(*this, parent);
    state->build();
    return state;
}

VideoSurface::VideoSurface(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // Every pixel is painted here: nothing beneath needs repainting for a frame.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoSurface::setTexture(std::optional<qint64> id) {
    if (id == textureId_) return;
    // Without this the old texture's frames would go on repainting a surface that no longer shows
    // it.
    if (texture_) disconnect(texture_, nullptr, this, nullptr);
    textureId_ = id;
    texture_ = id ? media::texture(*id) : nullptr;
    if (texture_) {
        connect(texture_, &media::Texture::frameAvailable, this, [this] { update(); });
    }
    // A new texture has seen no resize, so it is told the box here, once texture_ points to it.
    publishBox();
    update();
}

void VideoSurface::publishBox() {
    // A 1280 x 720 widget at a pixel ratio of 1.5 publishes 1920 x 1080.
    const QSize box = (QSizeF(size()) * devicePixelRatioF()).toSize();
    if (texture_) texture_->setDisplayBox(box);
    emit boxChanged(box);
}

void VideoSurface::resizeEvent(QResizeEvent*) {
    publishBox();
}

void VideoSurface::setPictureSize(double width, double height) {
    const QSizeF size(width, height);
    if (size == picture_) return;
    picture_ = size;
    update();
}

QRectF VideoSurface::pictureRect() const {
    if (picture_.width() <= 0 || picture_.height() <= 0) return {};
    // A 1920 x 1080 picture in a 1000 x 1000 box becomes 1000 x 562.5, with its top at 218.75.
    const QSizeF fitted = picture_.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                  fitted);
}

void VideoSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF target = texture_ ? pictureRect() : QRectF();
    if (target.isEmpty()) {
        p.fillRect(rect(), Qt::black);
        return;
    }
    // Black only around the picture: a frame is written once, not over a fill of its own size.
    const QRect inner(QPoint(qCeil(target.left()), qCeil(target.top())),
                      QPoint(qFloor(target.right()) - 1, qFloor(target.bottom()) - 1));
    for (const QRect& bar : QRegion(rect()).subtracted(QRegion(inner))) p.fillRect(bar, Qt::black);
    p.setClipRect(rect());
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // If nothing was painted, inner is blackened too; with the bars that covers the whole widget,
    // as WA_OpaquePaintEvent demands.
    if (!texture_->paint(p, target)) p.fillRect(inner, Qt::black);
}

PlayerVideoViewState::PlayerVideoViewState(PlayerVideoView config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlayerVideoViewState::build() {
    if (controls_) return;
    PlayerControls controls{config_.player, videoSurface(), config_.backButtonBuilder,
                            config_.titleBuilder};
    controls_ = controls.createState(this);
    controls_->setGeometry(rect());
}

void PlayerVideoViewState::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Qt::black);
}

void PlayerVideoViewState::resizeEvent(QResizeEvent*) {
    // A resize can come before build; build then sets the geometry itself.
    if (controls_) controls_->setGeometry(rect());
}

PlayerTextureViewState::PlayerTextureViewState(PlayerVideoView config, QWidget* parent)
    : PlayerVideoViewState(std::move(config), parent) {
    if (media::MediaPlayer* player = config_.player) {
        // The signal reports later changes only, so the dimensions already known are read first.
        // Without a player they stay 0 x 0 and the surface paints black.
        const media::VideoDimensions now = player->videoDimensions();
        videoWidth = now.width;
        videoHeight = now.height;
        dimensionsSubscription_ =
            connect(player, &media::MediaPlayer::videoDimensionsChanged, this,
                    [this](media::VideoDimensions d) { onVideoDimensions(d); });
        // Only the surface follows the texture id.
        connect(player, &media::MediaPlayer::textureIdChanged, this, [this] { videoSurface(); });
    }
}

PlayerTextureViewState::~PlayerTextureViewState() {
    disconnect(dimensionsSubscription_);
}

QWidget* PlayerTextureViewState::videoSurface() {
    if (!surface_) {
        surface_ = new VideoSurface(this);
        // The player hears the box from the first layout on, before its texture id arrives: the
        // video format may be set before then, and it fixes the frames' size until it changes.
        if (config_.player)
            connect(surface_, &VideoSurface::boxChanged, config_.player,
                    &media::MediaPlayer::setDisplayBox);
    }
    surface_->setTexture(config_.player ? config_.player->textureId() : std::nullopt);
    surface_->setPictureSize(videoWidth, videoHeight);
    return surface_;
}

void PlayerTextureViewState::onVideoDimensions(media::VideoDimensions dimensions) {
    // Either value changing changes the picture's aspect (1440 x 1080 after 1920 x 1080).
    if (dimensions.width == videoWidth && dimensions.height == videoHeight) return;
    videoWidth = dimensions.width;
    videoHeight = dimensions.height;
    if (surface_) surface_->setPictureSize(videoWidth, videoHeight);
}
