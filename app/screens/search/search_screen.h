#pragma once
// The search page (route "/search"): the results at the left under the back button and the
// heading, and at the right a panel with the query line, the on-screen keyboard that the
// controller's keyboardType names and the two switch buttons of the Uyghur keyboards.
//
// The shown keyboard stays while keyboardType names the same kind, so a new query or new
// results never rebuild it and the pressed key keeps the focus; another kind replaces it, and
// the new keyboard focuses its first key after its first frame. The results grid keeps its card
// nodes by index, so a reply leaves the focus on the card index it was on.

#include "screens/search/search_screen_controller.h"
#include "views/search_keyboards.h"

#include "kit/navigator.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace ui {
class FocusNode;
class FocusableWidget;
class ScrollView;
}  // namespace ui
class PageBackButton;
class PosterGrid;

class SearchScreen : public QWidget {
    Q_OBJECT
  public:
    static constexpr double kPanelWidth = 600;
    static constexpr double kGridHeight = 880;  // height-scaled
    static constexpr int kColumns = 4;
    static constexpr double kGap = 35;
    static constexpr double kCellAspect = 256.0 / 415.0;
    static constexpr double kCardWidth = 254;
    static constexpr double kCardHeight = 470;

    explicit SearchScreen(QWidget* parent = nullptr);
    ~SearchScreen() override;

    std::shared_ptr<SearchScreenController> controller() const { return controller_; }
    // The keyboard shown now and the kind it is of ("ug_32", "ug_9", "number" or "detail").
    SearchKeyboard* keyboard() const { return keyboard_; }
    QString keyboardKind() const { return keyboardKind_; }
    ui::ScrollView* grid() const;
    QWidget* queryLine() const { return queryLine_; }
    ui::FocusableWidget* fullKeyboardButton() const { return fullButton_; }
    ui::FocusableWidget* t9Button() const { return t9Button_; }
    PageBackButton* backButton() const { return back_; }
    // The node of result card index, kept for as long as the page lives.
    ui::FocusNode* cardNode(int index);
    // The card showing result index while its row is built, or nullptr.
    ui::FocusableWidget* card(int index) const;

    // The kind of keyboard a keyboardType value names.
    static QString kindOf(const QString& keyboardType);
    // What a result's selection opens: "star" the star page, anything else the title.
    static void openResult(const SearchListItem& item);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Back inside the letter cross closes the cross, as Back closes a dialog, and the page stays.
    void attachBackGuard();
    bool closeCrossOnBack();
    void syncKeyboard();
    void syncResults();
    void layoutChildren();

    std::shared_ptr<SearchScreenController> controller_;
    PageBackButton* back_ = nullptr;
    QWidget* heading_ = nullptr;
    PosterGrid* grid_ = nullptr;
    QWidget* panel_ = nullptr;
    QWidget* queryLine_ = nullptr;
    QPointer<SearchKeyboard> keyboard_;
    QString keyboardKind_;
    ui::FocusableWidget* fullButton_ = nullptr;
    ui::FocusableWidget* t9Button_ = nullptr;
    QHash<int, ui::FocusNode*> cardNodes_;
    QPointer<kit::Route> route_;
    // The group whose cross Back closed: the nine-key keyboard focuses its key again.
    int returnGroup_ = -1;
};
