/*
 * Builds one filter row as a list of buttons that keep only a row pointer and an index, and read
 * their label, mark and focus flag from the row when they paint. Focus arrives through nodes the
 * row owns; their change handler stores the flag, repaints the button and scrolls the page to 0. A
 * press goes to the registered controller with the item from that controller's own filter data.
 * List extents and painted cells both rest on getWidth, so the two must change together.
 */
#include "views/all_category_one_list.h"

#include "views/my_focus_node.h"
#include "views/my_ink_well.h"
#include "views/view_style.h"

#include "screens/all_category/all_category_screen_controller.h"

#include "kit/registry.h"
#include "ui/screen_scale.h"
#include "ui/scroll/scroll_controller.h"
#include "ui/scroll/scroll_view.h"
#include "ui/text_direction.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

using ui::w;

namespace {
constexpr double kCellMargin = 20;  // left of the button cell and of the underline
constexpr double kCellPadding = 20;
constexpr double kChoiceBarHeight = 6;
constexpr double kChoiceBarRadius = 3;
}  // namespace

// One choice: the button cell over its underline. Everything is read from the row at paint
// time, so a reload only repaints.
class AllCategoryOneListItem : public MyInkWell {
  public:
    AllCategoryOneListItem(AllCategoryOneList* row, int index)
        : MyInkWell(row->getOneFocusNode(index)), row_(row), index_(index) {
        setOverlays({false, true, true});
        // The handler holds the row weakly, so a tap that comes after the row is gone does
        // nothing.
        setOnTap([row = QPointer<AllCategoryOneList>(row), index] {
            if (row) row->press(index);
        });
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // The items may have become fewer since this button was built, so the index is checked at
        // each paint.
        if (!row_ || index_ >= int(row_->items_.size())) return;
        const AllFilterItem& item = row_->items_[size_t(index_)];
        const bool big = row_->rowIndex_ == 0;
        const double labelW = row_->getWidth(item.title);
        const bool focused = row_->focusFlag(index_);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The cell ends where the item's extent ends: a label of 100 gives an extent of 140 and a
        // cell from 20 to 140. The height leaves 10 units of the row free below, where the 6 unit
        // underline goes.
        const QRectF cell(w(kCellMargin), 0, w(kCellPadding + labelW), w(big ? 60 : 50));
        setOverlayShape(cell, w(views::kCardRadius));
        if (isFocused()) {
            QPainterPath path;
            path.addRoundedRect(cell, w(views::kCardRadius), w(views::kCardRadius));
            p.fillPath(path, QColor::fromRgba(views::kGold));
        }
        p.save();
        p.setFont(views::uiFont(big ? 36 : 26));
        p.setPen(focused ? Qt::black : Qt::white);
        // Plain text, in its own direction: the label comes from the service.
        ui::drawText(p, cell.adjusted(w(2), w(2), -w(2), -w(2)), item.title.value_or(QString()),
                     Qt::AlignCenter, Qt::LayoutDirectionAuto);
        p.restore();
        // The bar is 10 units shorter than the label and centred under the cell, so a label of 10
        // or less would leave it no width.
        if (row_->underlined(index_) && labelW > 10) {
            const double barW = w(labelW - 10);
            const QRectF bar(cell.center().x() - barW / 2, cell.bottom(), barW,
                             w(kChoiceBarHeight));
            views::drawBar(p, bar, w(kChoiceBarRadius));
        }
        paintOverlays(p);
    }

  private:
    QPointer<AllCategoryOneList> row_;
    int index_;
};

AllCategoryOneList::AllCategoryOneList(ui::ScrollController* scrollController,
                                       std::vector<AllFilterItem> items, int rowIndex,
                                       QWidget* parent)
    : QWidget(parent),
      scrollController_(scrollController),
      items_(std::move(items)),
      rowIndex_(rowIndex),
      list_(new ui::ScrollView(ui::AxisDirection::Left, this)) {
    setFocusPolicy(Qt::NoFocus);
    list_->setItemBuilder(
        [this](int index, double) {
            if (index >= int(items_.size())) return 0.0;
            return w(2 * kCellMargin + getWidth(items_[size_t(index)].title));
        },
        [this](int index) -> QWidget* { return new AllCategoryOneListItem(this, index); });
    list_->setItemCount(int(items_.size()));
    // Both the row's size and its item extents are scaled by the window size, so they are worked
    // out again when it changes.
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { relayout(); });
    relayout();
}

AllCategoryOneList::~AllCategoryOneList() = default;

void AllCategoryOneList::setItems(std::vector<AllFilterItem> items) {
    items_ = std::move(items);
    list_->setItemCount(int(items_.size()));
    // New labels can have other widths even when their number is the same, so the extents are
    // dropped on each call.
    list_->invalidateExtents();
    for (int i = 0; i < int(items_.size()); ++i) {
        if (QWidget* b = list_->itemWidget(i)) b->update();
    }
}

QWidget* AllCategoryOneList::button(int index) const {
    return list_->itemWidget(index);
}

// Made on the first request and then handed out again, so a rebuilt button gets the same node and
// the handler is connected once per index. The row is the node's parent and owns it.
MyFocusNode* AllCategoryOneList::getOneFocusNode(int index) {
    auto it = focusNodes_.find(index);
    if (it != focusNodes_.end()) return it->second;
    auto* node =
        new MyFocusNode(QStringLiteral("small-one-row-category"), QStringLiteral("0"), this);
    focusNodes_.emplace(index, node);
    connect(node, &ui::FocusNode::focusChanged, this, [this, index](bool has) {
        focusFlags_[index] = has;
        if (QWidget* b = button(index)) b->update();
        if (has && scrollController_ && scrollController_->hasClients()) {
            scrollController_->animateTo(0, kScrollToTopMs, ui::easingCurve(ui::ScrollCurve::Ease));
        }
    });
    return node;
}

bool AllCategoryOneList::focusFlag(int index) const {
    // An index without an entry has not had a focus change yet and counts as unfocused.
    auto it = focusFlags_.find(index);
    return it != focusFlags_.end() && it->second;
}

bool AllCategoryOneList::underlined(int index) const {
    if (index < 0 || size_t(index) >= items_.size()) return false;
    return items_[size_t(index)].check == QStringLiteral("1") && !focusFlag(index);
}

double AllCategoryOneList::getWidth(const std::optional<QString>& text) const {
    // A missing or empty label measures 0, which still leaves an item 40 units wide.
    if (!text || text->isEmpty()) return 0;
    return views::boundingTextSize(*text, rowIndex_ == 0 ? 40 : 28, kMaxLabelWidth).width();
}

void AllCategoryOneList::press(int index) {
    if (!kit::isRegistered<AllCategoryScreenController>()) return;
    auto controller = kit::find<AllCategoryScreenController>();
    // The page rebuilds at once; the reload brings the rows with their new marks.
    controller->data.refresh();
    // The bounds are checked against the controller's filter and not against items_, since the two
    // can differ in length.
    const auto& filter = controller->data.value().data.filter;
    if (size_t(rowIndex_) >= filter.size() || size_t(index) >= filter[size_t(rowIndex_)].size())
        return;
    // Copied, so the item stays valid if the update replaces the filter it came from.
    const AllFilterItem item = filter[size_t(rowIndex_)][size_t(index)];
    controller->updateClickParamByItem(item);
}

void AllCategoryOneList::resizeEvent(QResizeEvent*) {
    list_->setGeometry(rect());
}

void AllCategoryOneList::relayout() {
    setFixedSize(int(std::lround(w(kWidth))), int(std::lround(w(rowHeight(rowIndex_)))));
    list_->invalidateExtents();
}
