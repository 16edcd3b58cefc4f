#pragma once
// A result card of the category page: poster in a gold focus frame, members' badge, describe band
// and title, drawn at 0.98 at rest and 1.0 while focused (100 ms, ease-in-out, 50 ms after the
// focus changes). A focus gain in the first grid row shows the filter rows, in the second row
// hides them; later rows leave them as they are. Selecting it opens the star page for a star,
// the detail page for anything else.

#include "models/all_entity.h"
#include "views/focus_scale.h"
#include "views/my_ink_well.h"
#include "views/titled_card.h"

#include "ui/network_image.h"
#include "ui/paint_ahead.h"
#include "ui/paint_cache.h"

#include <functional>

class AllCategoryItem : public MyInkWell, public ui::PaintAhead, public views::TitledCard {
    Q_OBJECT
  public:
    static constexpr double kRestScale = 0.98;
    static constexpr int kFocusDelayMs = 50;

    AllCategoryItem(AllListItem item, qint64 type, int index, ui::FocusNode* node,
                    std::function<void(bool)> showFilters, QWidget* parent = nullptr);
    ~AllCategoryItem() override;

    const AllListItem& item() const { return item_; }
    int index() const { return index_; }
    bool focusedFlag() const { return focused_; }
    double scale() const { return scale_->scale(); }
    // The card box inside the cell (design units).
    static QSizeF cardSize(qint64 type) { return {270, type == 5 ? 250.0 : 470.0}; }
    static double posterHeight(qint64 type) { return type == 5 ? 180 : 365; }
    bool posterShown() const { return picture_.hasImage(); }
    // The card's painting, kept between frames while its look holds.
    const ui::PaintCache& paintCache() const { return cache_; }
    bool paintAhead() override;
    // One line under the poster, across the card box.
    QRectF titleRect() const override;

  protected:
    void onFocusChanged(bool focused) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void select();
    void paintCard(QPainter& p, double scale);
    // The card box centred in the cell, and the poster in it above the title, before the scale.
    QRectF cardBox() const;
    QRectF posterRect() const;
    // At rest and fully focused the card looks the same from frame to frame; the scale in
    // between is drawn directly.
    bool resting() const { return scale_->resting(); }
    ui::PaintCache::Key cacheKey() const;
    void onScaleValue();

    AllListItem item_;
    qint64 type_;
    int index_;
    std::function<void(bool)> showFilters_;
    bool focused_ = false;
    // Made with the value 0.98, then run to its rest (or its focus); maps onto 0.98 … 1.0.
    views::FocusScale* scale_;
    ui::NetworkImage picture_;
    ui::PaintCache cache_;
};
