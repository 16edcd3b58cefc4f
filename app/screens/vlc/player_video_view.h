#pragma once
// The player's video with its overlay: the texture of the player, scaled to fit and centred on
// black, under PlayerControls.

#include "screens/vlc/player_controls.h"

#include "plugins/media_player/media_kit.h"

#include <QPointer>
#include <QWidget>

class PlayerVideoViewState;

// The description of the view.
struct PlayerVideoView {
    media::MediaPlayer* player = nullptr;
    ViewBuilder backButtonBuilder;
    ViewBuilder titleBuilder;

    PlayerVideoViewState* createState(QWidget* parent = nullptr) const;
};

// Paints one texture at a given picture size, scaled to fit its box and centred.
class VideoSurface : public QWidget {
    Q_OBJECT
  public:
    explicit VideoSurface(QWidget* parent = nullptr);
    void setTexture(std::optional<qint64> id);
    void setPictureSize(double width, double height);
    std::optional<qint64> textureId() const { return textureId_; }
    QSizeF pictureSize() const { return picture_; }
    // The part of the box the picture covers; empty while its size is 0 x 0.
    QRectF pictureRect() const;

  signals:
    // The box the picture is shown in, in device pixels, at every resize and texture change.
    void boxChanged(QSize box);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // Tells the texture the box it is shown in, in device pixels, for the decoder's size.
    void publishBox();

    std::optional<qint64> textureId_;
    QPointer<media::Texture> texture_;
    QSizeF picture_;
};

class PlayerVideoViewState : public QWidget {
    Q_OBJECT
  public:
    PlayerVideoViewState(PlayerVideoView config, QWidget* parent = nullptr);

    // Lays out the view: black, with the overlay over the video surface.
    void build();
    virtual QWidget* videoSurface() = 0;

    PlayerControlsState* controls() const { return controls_; }
    const PlayerVideoView& config() const { return config_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    PlayerVideoView config_;
    PlayerControlsState* controls_ = nullptr;
};

class PlayerTextureViewState : public PlayerVideoViewState {
    Q_OBJECT
  public:
    PlayerTextureViewState(PlayerVideoView config, QWidget* parent = nullptr);
    ~PlayerTextureViewState() override;

    double videoWidth = 0;
    double videoHeight = 0;

    // The surface for the player's current texture id; rebuilt when the id changes.
    QWidget* videoSurface() override;
    // One report of the dimensions stream: taken when either value differs.
    void onVideoDimensions(media::VideoDimensions dimensions);

  private:
    VideoSurface* surface_ = nullptr;
    QMetaObject::Connection dimensionsSubscription_;
};
