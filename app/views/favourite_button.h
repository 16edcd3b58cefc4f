#pragma once
// The favourite button of the star and album pages: a star icon and the translated
// "ساقلىۋالىمەن", white on the page, black on the focus gold that fills it while focused. Its
// look never depends on whether the item is a favourite. Runs its action on Enter or a click.

#include "views/my_ink_well.h"

#include <functional>

class FavouriteButton : public MyInkWell {
    Q_OBJECT
  public:
    // Row: text beside an outlined star (the star page). Column: a filled star above the text
    // (the album page).
    enum class Shape { Row, Column };

    FavouriteButton(Shape shape, ui::FocusNode* node, std::function<void()> onPressed,
                    QWidget* parent = nullptr);
    static QString label();
    // Design size of the button.
    static QSizeF designSize(Shape shape);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Shape shape_;
};
