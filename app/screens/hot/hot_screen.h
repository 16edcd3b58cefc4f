#pragma once
// The hot list ("/hot"): a row of five type buttons and a row of two period buttons choose the
// ranking; below them the titles, six to a row and laid out right to left, page by page. A
// selector loads page 1 of its choice when it gains the focus (not when the focus is only given
// back as a dialog above closes) and when it is tapped.

#include "screens/hot/hot_screen_controller.h"
#include "views/my_ink_well.h"
#include "views/titled_card.h"

#include "ui/network_image.h"
#include "ui/paint_ahead.h"
#include "ui/paint_cache.h"

#include <QPointer>

#include <QWidget>
#include <memory>
#include <vector>

namespace ui {
class ScrollView;
}
class PageBackButton;
class PosterGrid;

namespace hot {
class HotCard;
class HotSelector;
}  // namespace hot

class HotScreen : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kColumns = 6;
    static constexpr double kGridWidth = 1800;
    static constexpr double kColumnGap = 26;
    static constexpr double kCacheExtent = 500;

    struct Choice {
        const char* label;  // translation key
        bool isType;
        qint64 type;
        const char* hot;
    };
    static const std::vector<Choice>& typeRow();
    static const std::vector<Choice>& periodRow();

    explicit HotScreen(QWidget* parent = nullptr);
    ~HotScreen() override;

    std::shared_ptr<HotScreenController> controller() const { return controller_; }
    ui::ScrollView* grid() const;
    PageBackButton* backButton() const { return back_; }
    // The selector with that translation key, or nullptr.
    hot::HotSelector* selector(const QString& key) const;
    hot::HotCard* card(int index) const;

    static double cellAspect(qint64 type) {
        return type == 5 ? 1.1347826086956523 : 0.6126760563380281;
    }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void sync();
    void layoutChildren();

    std::shared_ptr<HotScreenController> controller_;
    PageBackButton* back_ = nullptr;
    std::vector<hot::HotSelector*> types_;
    std::vector<hot::HotSelector*> periods_;
    PosterGrid* grid_ = nullptr;
};

namespace hot {

// One selector: its label on a gold focus fill, and the gold bar under it that marks the choice
// in force while the button does not have the focus.
class HotSelector : public MyInkWell {
    Q_OBJECT
  public:
    HotSelector(HotScreenController* controller, HotScreen::Choice choice,
                QWidget* parent = nullptr);
    QString key() const { return QString::fromUtf8(choice_.label); }
    bool isChosen() const;
    bool barShown() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void choose();
    QPointer<HotScreenController> controller_;
    HotScreen::Choice choice_;
    QString label_;
};

// A title of the ranking: drawn at 1.0 while focused and 0.97 otherwise, without animation. Its
// drawing is kept as pixels while its look holds, so a move draws again only the two cards whose
// focus changed.
class HotCard : public MyInkWell, public ui::PaintAhead, public views::TitledCard {
    Q_OBJECT
  public:
    HotCard(HotScreenController* controller, HotMoreInfo item, qint64 type, int index,
            QWidget* parent = nullptr);
    const HotMoreInfo& item() const { return item_; }
    bool counted() const;  // cardFocused holds 1 for this card
    bool posterShown() const { return picture_.hasImage(); }
    const ui::PaintCache& paintCache() const { return cache_; }
    bool paintAhead() override;
    // One line under the poster.
    QRectF titleRect() const override;

  protected:
    void onFocusChanged(bool focused) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void paintCard(QPainter& p, double scale);
    // The poster and the title under it, centred in the card together, before the scale.
    QRectF posterRect() const;
    double shownScale() const;
    // What the kept pixels depend on: the scale shown and the window's scale.
    ui::PaintCache::Key cacheKey() const;

    QPointer<HotScreenController> controller_;
    HotMoreInfo item_;
    qint64 type_;
    int index_;
    ui::NetworkImage picture_;
    ui::PaintCache cache_;
};

}  // namespace hot
