#pragma once
// The wide "more" card under a poster row or an album grid: a gold frame while its owner's
// focus entry says so, a dark fill and the translated " تېخىمۇ كۆپ …" text. It does not scale.

#include "views/my_ink_well.h"

class MoreCard : public MyInkWell {
    Q_OBJECT
  public:
    explicit MoreCard(ui::FocusNode* node, QWidget* parent = nullptr);
    // The owner's focus entry, shown from the next paint.
    void setShownFocused(bool focused);
    bool shownFocused() const { return shownFocused_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool shownFocused_ = false;
};
