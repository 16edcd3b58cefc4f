#pragma once
// The card focus look shared by every card of the section views: 50 ms after the node's focus
// changes the card stores the new value in its focused flag and runs its scale controller
// forward (to 1.0) or back (to 0.97) over 100 ms, ease-in-out. The card paints itself scaled
// about its centre, and the node's rectangle carries that scale.

#include "views/focus_scale.h"
#include "views/my_ink_well.h"
#include "views/view_style.h"

#include "ui/network_image.h"
#include "ui/paint_cache.h"

class CardBase : public MyInkWell {
    Q_OBJECT
  public:
    static constexpr double kRestScale = views::kCardRestScale;
    static constexpr int kFocusDelayMs = 50;

    explicit CardBase(ui::FocusNode* node = nullptr, QWidget* parent = nullptr);
    ~CardBase() override;

    // As last stored by the delayed focus update.
    bool focusedFlag() const { return focused_; }
    // The controller's value (0 … 1) and the scale it gives.
    double controllerValue() const { return scale_->value(); }
    double scale() const { return scale_->scale(); }

    ui::NetworkImage& picture() { return picture_; }
    // The card's painting, kept between frames while its look holds. A subclass whose contents
    // change otherwise invalidates it before its update.
    ui::PaintCache& paintCache() { return cache_; }

  protected:
    void onFocusChanged(bool focused) override;
    void paintEvent(QPaintEvent* event) override;
    // The contents in unscaled widget coordinates; the painter is already scaled.
    virtual void paintCard(QPainter& p) = 0;

  private:
    bool focused_ = false;
    // Made with the value 0.97, then run back to 0; maps onto 0.97 … 1.0.
    views::FocusScale* scale_;
    ui::NetworkImage picture_;
    ui::PaintCache cache_;
};
