#pragma once
// The overlay's volume: a button whose icon follows the volume and mutes or restores it, with
// an upright slider panel above it that shows while the pointer is on either.

#include "screens/vlc/player_buttons.h"

#include "views/icon_font.h"
#include "views/view_style.h"

#include "plugins/media_player/media_kit.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;
class PlayerVolumeControlState;

// The description of the control.
struct PlayerVolumeControl {
    media::MediaPlayer* player = nullptr;
    QColor inactiveColor = QColor::fromRgba(views::kTextGrey);
    QColor panelColor = QColor(0x42, 0x42, 0x42);

    PlayerVolumeControlState* createState(QWidget* parent = nullptr) const;
};

class PlayerVolumeControlState : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kPanelWidth = 60;
    static constexpr int kPanelHeight = 250;
    static constexpr int kFadeMs = 250;
    static constexpr double kIconSize = 30;

    PlayerVolumeControlState(PlayerVolumeControl config, QWidget* parent = nullptr);

    bool sliderShown = false;
    double volumeBeforeMute = 0.5;

    void toggleMute();
    // The speaker symbol for a volume: loud above 0.5, low above 0, muted at 0.
    static IconFont::Standard volumeIcon(double volume);
    IconFont::Standard volumeIcon() const;

    player::PlayerIconButton* button() const { return button_; }
    QWidget* panel() const { return panel_; }
    // How much of the panel shows: 0 hidden, 1 shown, between while it fades.
    double panelOpacity() const { return panelOpacity_; }
    player::VolumeSlider* slider() const { return slider_; }
    ui::FocusNode* buttonNode() const { return buttonNode_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setSliderShown(bool shown);
    void rebuild();

    PlayerVolumeControl config_;
    ui::FocusNode* buttonNode_;
    player::PlayerIconButton* button_;
    QWidget* panel_;
    player::VolumeSlider* slider_;
    void setPanelOpacity(double opacity);

    double panelOpacity_ = 0;
    QVariantAnimation* panelFade_;
    bool overButton_ = false;
    bool overPanel_ = false;
};
