/*
 * Turns a home feed and a row number into the widget for that list row. buildFeedRow picks a
 * builder by the feed's type; the builder answers its fixed rows itself and passes the rest to
 * groupedRow, with the index shifted down to count groups from 0. The number each builder
 * subtracts must equal its entry in baseRowCounts, or groups would be skipped or preceded by empty
 * rows. The banner is built apart by buildBanner, and both EmptyRow and BannerRow resize
 * themselves when the window size changes.
 */
#include "screens/tabbars_screen/home_rows.h"

#include "tools/nav_utils.h"
#include "views/image_swipper.h"
#include "views/opera3_grid_more.h"
#include "views/opera6_button.h"
#include "views/recommand4_button.h"
#include "views/recommand_grids.h"
#include "views/recommand_small_list.h"

#include "ui/screen_scale.h"

#include <QWidget>
#include <cmath>

namespace home {

namespace {

// Rounds to the nearest whole pixel after scaling; a plain int cast would cut 409.6 down to 409
// instead of giving 410.
int px(double designUnits) {
    return int(std::lround(ui::w(designUnits)));
}

class EmptyRow : public QWidget {
  public:
    explicit EmptyRow(double designHeight) : height_(designHeight) {
        setFocusPolicy(Qt::NoFocus);
        connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
                [this] { relayout(); });
        relayout();
    }

  private:
    // A height above 0 keeps at least one pixel even when rounding loses it: 0.4 at scale 1 rounds
    // to 0 and becomes 1. Zero or less gives height 0, so the row takes up no space.
    void relayout() { setFixedSize(px(1920), height_ > 0 ? std::max(1, px(height_)) : 0); }
    double height_;
};

QWidget* list(const std::optional<QString>& title, const std::vector<CommonItemVideo>& items) {
    return new RecommandSmallList(title, items);
}

QWidget* listWithMore(const std::optional<QString>& title,
                      const std::vector<CommonItemVideo>& items, std::function<void()> onMore) {
    return new RecommandSmallList(title, items, true, std::move(onMore));
}

std::function<void()> toAll(int type, qint64 id) {
    return [type, id] { getToAll(type, id); };
}

// k comes from a subtraction and can be negative; the check ahead of the size_t cast keeps such a
// value from turning into a huge index. A k outside the groups gives an empty row of height 0, and
// only group 0 gets true as the third argument.
QWidget* groupedRow(const RecommandRows& rows, int k, const std::optional<QString>& title,
                    bool music) {
    if (k < 0 || k >= int(rows.size())) return emptyRow(0);
    return new Recommand6GridLoadMore(title, rows[size_t(k)], k == 0, music);
}

// Rows 4 to 13 are fixed, and from 14 on each row is one group, so index 16 shows group 2. An
// index below 4 also drops out of the switch, yields a negative group number and ends as an empty
// row.
QWidget* buildRecommandItem(int index, const HomeRecommandData& d) {
    switch (index) {
        case 4:
            return new Recommand4Button;
        case 5:
            return new Recommand4Grid(d.recommend, d.recommendCatTitle);
        case 6:
            return list(d.hotTvCatTitle, d.hotTv);
        case 7:
            return new Recommand6Grid(d.tvplayCatTitle, d.tvplayList);
        case 8:
            return list(d.hotMovieCatTitle, d.hotMovie);
        case 9:
            return new Recommand6Grid(d.movieCatTitle, d.movieList);
        case 10:
            return list(d.kartonCatTitle, d.kartonList);
        case 11:
            return list(d.programmaCatTitle, d.programmaList);
        case 12:
            return new RecommandSmallMvList(d.mvCatTitle, d.mvList);
        case 13:
            return new RecommandSmallIconList(d.mvCatTitle, d.homeRecommendStar);
    }
    return groupedRow(d.loadMoreRecommandItems, index - 14, d.recommendForyouCatTitle, false);
}

QWidget* buildOperaItem(int index, const OperaHomeData& d) {
    switch (index) {
        case 4:
            return new Opera6Button(d.cattur, 0xCC2163E9, 2);
        case 5:
            return list(d.recommendCatTitle, d.recommend);
        case 6:
            return list(d.hotTvCatTitle, d.hotTv);
        case 7:
            return new Opera3GridMore(d.toplam, false);
        case 8:
            return listWithMore(d.tvcatTitle01, d.tvcatList01, toAll(2, 62));
        case 9:
            return listWithMore(d.tvcatTitle02, d.tvcatList02, toAll(2, 56));
        case 10:
            return listWithMore(d.tvcatTitle03, d.tvcatList03, toAll(2, 50));
    }
    return groupedRow(d.loadMoreRecommandItems, index - 11, d.recommendForyouTitle, false);
}

// Three more category rows than in buildOperaItem push the first group to index 14 instead of 11.
QWidget* buildMovie(int index, const MovieHomeData& d) {
    switch (index) {
        case 4:
            return new Opera6Button(d.cattur, 0xFFDF281F, 1);
        case 5:
            return list(d.recommendCatTitle, d.recommend);
        case 6:
            return list(d.hotMovieCatTitle, d.movieTv);
        case 7:
            return new Opera3GridMore(d.toplam, false);
        case 8:
            return listWithMore(d.moviecatTitle01, d.moviecatList01, toAll(1, 62));
        case 9:
            return listWithMore(d.moviecatTitle02, d.moviecatList02, toAll(1, 56));
        case 10:
            return listWithMore(d.moviecatTitle03, d.moviecatList03, toAll(1, 50));
        // The fourth to sixth categories show the card without an action.
        case 11:
            return listWithMore(d.moviecatTitle04, d.moviecatList04, {});
        case 12:
            return listWithMore(d.moviecatTitle05, d.moviecatList05, {});
        case 13:
            return listWithMore(d.moviecatTitle06, d.moviecatList06, {});
    }
    return groupedRow(d.loadMoreRecommandItems, index - 14, d.recommendForyouTitle, false);
}

QWidget* buildCartoonItem(int index, const CartoonHomeData& d) {
    switch (index) {
        case 4:
            return list(QString(), d.recommend);
        case 5:
            return list(d.hotKartonCatTitle, d.hotKarton);
        case 6:
            return new Opera3GridMore(d.toplam, true);
    }
    return groupedRow(d.loadMoreRecommandItems, index - 7, d.recommendForyouTitle, false);
}

QWidget* buildProgrammaItem(int index, const ProgramHomeData& d) {
    if (index == 4) return list(d.hotProgrammaCatTitle, d.hotProgramma);
    return groupedRow(d.loadMoreRecommandItems, index - 5, d.recommendForyouTitle, false);
}

// The grouped rows here pass true for music, unlike those of the other five builders.
QWidget* buildMusicItem(int index, const MusicHomeData& d) {
    switch (index) {
        case 4:
            return new RecommandSmallMvList(QString(), d.recommend);
        case 5:
            return new RecommandSmallMvList(d.hotMvCatTitle, d.hotMv);
    }
    return groupedRow(d.loadMoreRecommandItems, index - 6, d.recommendForyouTitle, true);
}

// The banner in its box, which the carousel takes for its own: the main feed's is 410 high
// with 18 below, the others' 420.
class BannerRow : public QWidget {
  public:
    BannerRow(std::vector<MySliderDate> slider, bool main, int key) : main_(main), key_(key) {
        // Must exist before relayout runs, which calls into it; as a child of this row it is
        // deleted with the row.
        swipper_ = new ImageSwipper(std::move(slider), this);
        setObjectName(QStringLiteral("banner-%1").arg(key_));
        connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
                [this] { relayout(); });
        relayout();
    }

  private:
    // The carousel gets its box height in design units, while the row's own size is scaled here.
    // At scale 1 the main feed's row is 410 + 18 = 428 pixels high and the others' 420.
    void relayout() {
        const double box = main_ ? 410 : 420;
        swipper_->setBox(box);
        swipper_->move(0, 0);
        setFixedSize(px(1920), px(box + (main_ ? 18 : 0)));
    }
    ImageSwipper* swipper_;
    bool main_;
    int key_;
};

}  // namespace

QWidget* emptyRow(double designHeight) {
    return new EmptyRow(designHeight);
}

// The counts include rows 0 to 3, so each value is also the index of the first group: for tv, rows
// 4 to 10 are fixed and 11 is group 0. Keys are case-sensitive. The map is built on the first call
// and lives on, so the returned reference stays valid.
const QMap<QString, int>& baseRowCounts() {
    static const QMap<QString, int> counts = {
        {QStringLiteral("recommend"), 14}, {QStringLiteral("tv"), 11},
        {QStringLiteral("movie"), 14},     {QStringLiteral("cartoon"), 7},
        {QStringLiteral("ZongYi"), 5},     {QStringLiteral("Mv"), 6},
    };
    return counts;
}

// Follows the position of the held type in the variant, so reordering HomeFeed's alternatives
// changes the keys.
int bannerKey(const HomeFeed& feed) {
    return 100001 + int(feed.index());
}

QWidget* buildBanner(const HomeFeed& feed) {
    const bool main = std::holds_alternative<HomeRecommandEntity>(feed);
    // The lambda returns by value, so this is a copy, and moving it into the row leaves the feed
    // untouched.
    auto slider = std::visit([](const auto& e) { return e.data.slider; }, feed);
    return new BannerRow(std::move(slider), main, bannerKey(feed));
}

QWidget* buildFeedRow(int index, const HomeFeed& feed) {
    return std::visit(
        [index](const auto& e) -> QWidget* {
            using E = std::decay_t<decltype(e)>;
            // Chosen at compile time, because each builder takes its own data type. The last else
            // receives whatever alternative is left, so a new feed kind needs a branch ahead of
            // it.
            if constexpr (std::is_same_v<E, HomeRecommandEntity>)
                return buildRecommandItem(index, e.data);
            else if constexpr (std::is_same_v<E, OperaHomeEntity>)
                return buildOperaItem(index, e.data);
            else if constexpr (std::is_same_v<E, MovieHomeEntity>)
                return buildMovie(index, e.data);
            else if constexpr (std::is_same_v<E, CartoonHomeEntity>)
                return buildCartoonItem(index, e.data);
            else if constexpr (std::is_same_v<E, ProgramHomeEntity>)
                return buildProgrammaItem(index, e.data);
            else
                return buildMusicItem(index, e.data);
        },
        feed);
}

}  // namespace home
