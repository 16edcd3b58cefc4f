#include "views/header_grid_page.h"

#include "tools/first_focus.h"
#include "views/page_header.h"
#include "views/view_style.h"

#include "ui/focus/focus_manager.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <QPalette>
#include <algorithm>
#include <cmath>

HeaderGridPage::HeaderGridPage(const QString& title, const PosterGrid::Layout& layout,
                               QWidget* parent)
    : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    views::fillBackground(this);
    header_ = new PageHeader(title, this);
    grid_ = new PosterGrid(layout, this);
    // The first arrow key on an unfocused page: the first card.
    ui::setEntryFocus(this, [this] { return ui::nodeOfWidget(grid_->cell(0)); });
}

ui::ScrollView* HeaderGridPage::grid() const {
    return grid_;
}

void HeaderGridPage::followWindow() {
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { layoutChildren(); });
    layoutChildren();
    sync();
}

void HeaderGridPage::sync() {
    // A short last row takes the next page's first cards in place: its shown cards (and the
    // focus on one) stay.
    grid_->refresh(count_ ? count_() : 0);
    focusEntryOnceShown(this);
}

void HeaderGridPage::layoutChildren() {
    header_->setGeometry(0, 0, width(), header_->boxHeight());
    const int top = int(std::lround(PageHeader::contentTop()));
    grid_->applyScale();
    grid_->setGeometry(0, top, width(), std::max(0, height() - top));
    grid_->invalidateExtents();
}

void HeaderGridPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutChildren();
}
