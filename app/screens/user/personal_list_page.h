#pragma once
// What the two personal lists (watch history, favourites) share: the back button, the page
// title, the centred row of kind tabs under it and the six-column poster grid below, and the way
// a card's focus is kept in the controller's `focusedIndex`. Each list keeps its own controller,
// tabs, cards and grid settings.

#include "views/poster_grid.h"

#include "ui/focus/focusable_widget.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class PersonalListPage : public QWidget {
    Q_OBJECT
  public:
    PosterGrid* grid() const { return grid_; }
    const std::vector<KindTab*>& tabs() const { return tabs_; }
    // The title as shown, in the language of the page's making.
    QString title() const { return title_; }

    // The controller's `focusedIndex` follows the focus of the card of `index`: it is set while
    // the card has the focus and cleared when that same card loses it.
    template <class Controller>
    static void followCardFocus(ui::FocusableWidget* card, std::weak_ptr<Controller> weak,
                                int index) {
        connect(card, &ui::FocusableWidget::focusChanged, card, [weak, index](bool has) {
            auto c = weak.lock();
            if (!c) return;
            if (has) {
                c->focusedIndex.set(index);
            } else if (c->focusedIndex() == index) {
                c->focusedIndex.set(-1);
            }
            c->focusedIndex.refresh();
        });
    }

  protected:
    PersonalListPage(QString title, QWidget* parent);

    // Builds the back button, a tab for each (label, code) in the row's order, and the grid;
    // `makeTab` makes one tab as a child of the row. The grid is the subclass's to set up.
    using TabMaker = std::function<KindTab*(const QString& label, int code, QWidget* row)>;
    void buildFrame(const std::vector<std::pair<QString, int>>& tabs, const TabMaker& makeTab);
    // A tab chooses its kind when activated and when it gains the focus by a move, not when
    // the focus is given back after a page above closes.
    static void chooseOnFocus(KindTab* tab, ui::FocusNode* node, std::function<void()> choose);

    // Places the frame's parts in the page; the subclass calls it once its grid is set up.
    void layoutChildren();
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    PosterGrid* grid_ = nullptr;

  private:
    QString title_;
    QWidget* back_ = nullptr;
    QWidget* tabRow_ = nullptr;
    std::vector<KindTab*> tabs_;
};
