#include "screens/user/personal_list_page.h"

#include "views/page_back_button.h"
#include "views/title_strip.h"
#include "views/view_style.h"

#include "kit/translations.h"
#include "ui/focus/focus_manager.h"
#include "ui/screen_scale.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPalette>

namespace {
constexpr double kPersonalTitleSize = views::kListTitleSize;
constexpr double kPersonalTitleTop = 30;
constexpr double kPersonalTabGap = 40;
}  // namespace

PersonalListPage::PersonalListPage(QString title, QWidget* parent)
    : QWidget(parent), title_(kit::tr(title)) {
    setFocusPolicy(Qt::NoFocus);
    views::fillBackground(this);
}

void PersonalListPage::buildFrame(const std::vector<std::pair<QString, int>>& tabs,
                                  const TabMaker& makeTab) {
    back_ = new PageBackButton(this);
    tabRow_ = new QWidget(this);
    tabRow_->setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(tabRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(ui::w(20)));
    // Left to right as listed: the row is centred, its order is the one the viewer reads.
    for (const auto& [label, code] : tabs) {
        KindTab* tab = makeTab(label, code, tabRow_);
        row->addWidget(tab);
        tabs_.push_back(tab);
    }
    grid_ = new PosterGrid(this);
    // The page can be resized before the window's scale follows; lay out again once it has.
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { layoutChildren(); });
    // The first arrow key on an unfocused page: the first card, or while there is none the tab
    // of the kind shown (its gain reloads that same kind), never a tab that would empty the
    // list on the way down.
    ui::setEntryFocus(this, [this]() -> ui::FocusNode* {
        if (ui::FocusNode* card = grid_ ? ui::nodeOfWidget(grid_->cell(0)) : nullptr) return card;
        for (KindTab* tab : tabs_)
            if (tab->chosen()) return tab->focusNode();
        return nullptr;
    });
}

void PersonalListPage::chooseOnFocus(KindTab* tab, ui::FocusNode* node,
                                     std::function<void()> choose) {
    node->onActivate = choose;
    connect(tab, &ui::FocusableWidget::focusChanged, tab,
            [choose = std::move(choose)](bool has, bool restored) {
                if (has && !restored) choose();
            });
}

void PersonalListPage::layoutChildren() {
    if (!back_) return;
    const QSize back = back_->sizeHint();
    back_->setGeometry(int(ui::w(20)), views::belowTitleStrip(ui::h(20)), back.width(),
                       back.height());
    const double titleBottom = ui::h(kPersonalTitleTop) + ui::w(kPersonalTitleSize) * 1.4;
    // The tabs' sizes and gaps follow the window's scale; the row's layout keeps the hints of the
    // scale it was last laid out at, and a larger window clipped and crowded their labels.
    auto* row = static_cast<QBoxLayout*>(tabRow_->layout());
    row->setSpacing(int(ui::w(20)));
    for (KindTab* tab : tabs_) tab->updateGeometry();
    row->invalidate();
    const QSize tabs = tabRow_->sizeHint();
    const int tabTop = int(titleBottom + ui::h(kPersonalTabGap));
    tabRow_->setGeometry((width() - tabs.width()) / 2, tabTop, tabs.width(), tabs.height());
    const int gridTop = tabTop + tabs.height() + int(ui::h(30));
    const int side = int(ui::w(60));
    grid_->setGeometry(side, gridTop, width() - 2 * side, height() - gridTop);
}

void PersonalListPage::resizeEvent(QResizeEvent*) {
    layoutChildren();
}

void PersonalListPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF titleBox(0, ui::h(kPersonalTitleTop), width(), ui::w(kPersonalTitleSize) * 1.4);
    views::drawLine(p, titleBox, title_, kPersonalTitleSize, Qt::AlignCenter, true,
                    Qt::RightToLeft);
}
