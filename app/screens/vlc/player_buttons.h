#pragma once
// The small pressable pieces of the player's overlay: icon buttons, the back row and the
// volume slider. Each carries a focus node of its owner, so Enter activates it whatever the
// overlay shows; a click activates it too. A focused piece is ringed in gold.

#include "ui/focus/focusable_widget.h"

#include <QString>
#include <functional>

namespace player {

// An icon drawn at iconSize logical pixels; paint() may be replaced for a morphing glyph.
class PlayerIconButton : public ui::FocusableWidget {
    Q_OBJECT
  public:
    PlayerIconButton(ui::FocusNode* node, std::function<void()> onPressed, double iconSize,
                     QWidget* parent = nullptr);

    void setGlyph(QString glyph);
    QString glyph() const { return glyph_; }
    // Draws the glyph itself: by default glyph() in white.
    std::function<void(QPainter&, const QRectF&)> painter;
    QSize sizeHint() const override;
    void press();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::function<void()> onPressed_;
    double iconSize_;
    QString glyph_;
};

// A transparent row of a back arrow and a label, both at size logical pixels.
class PlayerBackButton : public ui::FocusableWidget {
    Q_OBJECT
  public:
    PlayerBackButton(QString label, double size, std::function<void()> onPressed,
                     QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QString label() const { return label_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString label_;
    double size_;
};

// An upright slider from 0.0 (bottom) to 1.0 (top).
class VolumeSlider : public QWidget {
    Q_OBJECT
  public:
    explicit VolumeSlider(QColor inactiveTrack, QWidget* parent = nullptr);
    void setValue(double value);
    double value() const { return value_; }
    // The slider fades with its panel: it paints at this opacity.
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }
    double valueAt(double y) const;

  signals:
    void valueChanged(double value);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QRectF track() const;
    QColor inactive_;
    double value_ = 0;
    double opacity_ = 1;
    bool dragging_ = false;
};

}  // namespace player
