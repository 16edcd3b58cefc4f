#include "screens/all_category/all_category_screen.h"

#include "screens/all_category/all_category_item.h"
#include "views/all_category_one_list.h"
#include "views/my_focus_node.h"
#include "views/page_back_button.h"
#include "views/poster_grid.h"
#include "views/view_style.h"

#include "providers/all_category_provider.h"

#include "kit/frame_scheduler.h"
#include "kit/registry.h"
#include "ui/focus/focus_manager.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_view.h"

#include <QPalette>
#include <algorithm>
#include <cmath>

using ui::w;

namespace all_category {

// The filter rows between their two spacers, with the back button over their top left. The rows
// live in a layer of their own under the button, so rows added by a reload never cover it.
class FilterBlock : public QWidget {
  public:
    FilterBlock(ui::ScrollController* scroll, QWidget* parent = nullptr)
        : QWidget(parent), scroll_(scroll), layer_(new QWidget(this)), rows_(new QWidget(layer_)) {
        setFocusPolicy(Qt::NoFocus);
        layer_->setFocusPolicy(Qt::NoFocus);
        rows_->setFocusPolicy(Qt::NoFocus);
        back_ = new PageBackButton(layer_);
    }

    // Hidden, the block keeps its rows (and their nodes) and only takes no space; the list
    // item itself stays shown, so the list's own show of a rebuilt item cannot undo this.
    void setShown(bool shown) { layer_->setVisible(shown); }
    bool isShown() const { return !layer_->isHidden(); }

    static double heightFor(const std::vector<std::vector<AllFilterItem>>& filter) {
        double h = AllCategoryScreen::kSpacerAbove + AllCategoryScreen::kSpacerBelow;
        for (size_t i = 0; i < filter.size(); ++i) {
            h += AllCategoryOneList::rowHeight(int(i)) + AllCategoryOneList::bottomMargin(int(i));
        }
        return h;
    }

    void sync(const std::vector<std::vector<AllFilterItem>>& filter) {
        while (lists_.size() > filter.size()) {
            lists_.back()->hide();
            lists_.back()->deleteLater();
            lists_.pop_back();
        }
        for (size_t i = 0; i < filter.size(); ++i) {
            if (i < lists_.size()) {
                lists_[i]->setItems(filter[i]);
            } else {
                auto* row = new AllCategoryOneList(scroll_, filter[i], int(i), rows_);
                row->show();
                lists_.push_back(row);
            }
        }
        relayout();
    }

    void relayout() {
        layer_->setGeometry(rect());
        rows_->setGeometry(rect());
        double y = w(AllCategoryScreen::kSpacerAbove);
        for (size_t i = 0; i < lists_.size(); ++i) {
            const double x = (width() - w(AllCategoryOneList::kWidth)) / 2;
            lists_[i]->move(int(std::lround(x)), int(std::lround(y)));
            y +=
                w(AllCategoryOneList::rowHeight(int(i)) + AllCategoryOneList::bottomMargin(int(i)));
        }
        // The button goes no higher than the window's title strip lets it.
        const int top = ui::Screen::edge(AllCategoryScreen::topMargin());
        back_->move(0, views::belowTitleStrip(top) - top);
    }

    AllCategoryOneList* row(int index) const {
        return index >= 0 && size_t(index) < lists_.size() ? lists_[size_t(index)].data() : nullptr;
    }
    PageBackButton* back() const { return back_; }

  protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }

  private:
    QPointer<ui::ScrollController> scroll_;
    QWidget* layer_;
    QWidget* rows_;
    PageBackButton* back_;
    std::vector<QPointer<AllCategoryOneList>> lists_;
};

}  // namespace all_category

using all_category::FilterBlock;

AllCategoryScreen::AllCategoryScreen(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    views::fillBackground(this);

    // Already registered instances stay: the provider from start-up, the companion from an
    // earlier build of this page. The companion starts the first load 200 ms from now.
    auto& registry = kit::Registry::instance();
    registry.putNew<AllCategoryProvider>();
    registry.putNew<AllCurrentProvider>();
    controller = kit::find<AllCategoryScreenController>();

    // Rows keep the height of the list's design width whatever the view's rounding.
    list_ = new PosterGrid(PosterGrid::Layout::filledRows(kColumns, 0, 0, kWidth), this);
    list_->setController(controller->scrollController);
    list_->setCacheExtent(w(kCacheExtent));
    list_->setCellAspect([this] { return cellAspect(controller->type.value()); });
    list_->setHeader([this](int, double) { return blockExtent(); },
                     [this](int) { return buildBlock(); });
    // A row's cards are made anew only when the results it shows (or the kind) change.
    list_->setCellKey([this](int index) {
        const auto& vid = controller->data.value().data.list1.at(size_t(index)).vid;
        return QVariant(QVariantList{controller->type.value(), vid ? QVariant(*vid) : QVariant()});
    });
    list_->setCellBuilder([this](int index, QWidget* parent) -> QWidget* {
        QPointer<AllCategoryScreenController> c = controller.get();
        auto showFilters = [c](bool shown) {
            if (c) c->showFilters.set(shown);
        };
        return new AllCategoryItem(controller->data.value().data.list1.at(size_t(index)),
                                   controller->type.value(), index,
                                   controller->getResultFocusNode(index), showFilters, parent);
    });

    // The first arrow key on an unfocused page: the first result, or while there is none the
    // type row's entry in force.
    ui::setEntryFocus(this, [this]() -> ui::FocusNode* {
        if (card(0)) return controller->getResultFocusNode(0);
        AllCategoryOneList* types = filterRow(0);
        if (!types) return nullptr;
        const auto& items = types->items();
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].check.value_or(QString()) == QLatin1String("1"))
                return types->getOneFocusNode(int(i));
        return items.empty() ? nullptr : types->getOneFocusNode(0);
    });

    kit::rebuildOn(
        this, [this] { sync(); }, controller->data, controller->showFilters, controller->type);
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this, [this] {
        list_->setCacheExtent(w(kCacheExtent));
        layoutChildren();
    });
    sync();
    layoutChildren();
}

AllCategoryScreen::~AllCategoryScreen() = default;

QWidget* AllCategoryScreen::filterBlock() const {
    return block_;
}

bool AllCategoryScreen::filtersShown() const {
    return block_ && block_->isShown();
}

AllCategoryOneList* AllCategoryScreen::filterRow(int row) const {
    return block_ ? block_->row(row) : nullptr;
}

double AllCategoryScreen::topMargin() {
    // The first filter row's entries start no higher than the window's title strip lets them.
    return std::max(w(kTopMargin), views::kTitleStripBottom - w(kSpacerAbove));
}

PageBackButton* AllCategoryScreen::backButton() const {
    return block_ ? block_->back() : nullptr;
}

AllCategoryItem* AllCategoryScreen::card(int index) const {
    return qobject_cast<AllCategoryItem*>(list_->cell(index));
}

ui::ScrollView* AllCategoryScreen::list() const {
    return list_;
}

double AllCategoryScreen::blockExtent() const {
    if (!controller->showFilters.value()) return 0;
    return w(FilterBlock::heightFor(controller->data.value().data.filter));
}

QWidget* AllCategoryScreen::buildBlock() {
    auto* block = new FilterBlock(controller->scrollController);
    block->sync(controller->data.value().data.filter);
    block->setShown(controller->showFilters.value());
    block_ = block;
    return block;
}

void AllCategoryScreen::sync() {
    const auto& d = controller->data.value().data;
    list_->refresh(int(d.list1.size()), [this, &d] {
        if (!block_) return;
        block_->sync(d.filter);
        block_->setShown(controller->showFilters.value());
    });
    // The block comes back above the first row: the page shows it from its top, so the next
    // move up finds the filter rows.
    const bool shown = controller->showFilters.value();
    if (shown && !filtersWereShown_) list_->jumpTo(0);
    filtersWereShown_ = shown;
}

void AllCategoryScreen::layoutChildren() {
    const double width = w(kWidth);
    const double top = topMargin();
    list_->setGeometry(ui::edgeRect((this->width() - width) / 2, top, width, this->height() - top));
    list_->invalidateExtents();
}

void AllCategoryScreen::resizeEvent(QResizeEvent*) {
    layoutChildren();
}
