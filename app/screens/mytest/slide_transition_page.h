#pragma once
// "/test1": a red box sliding up by its own height and back, for ever.

#include <QWidget>

class QVariantAnimation;

class SlideTransitionPage : public QWidget {
    Q_OBJECT
  public:
    explicit SlideTransitionPage(QWidget* parent = nullptr);
    ~SlideTransitionPage() override;

    // 0 at its place, 1 one box height above it.
    double slide() const { return slide_; }
    QVariantAnimation* animation() const { return animation_; }
    QRectF boxRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QVariantAnimation* animation_;
    double slide_ = 0;
};
