#pragma once
// A button of the category and entry rows. Its face grows to 1.05 when focused, beyond the
// box the row lays out, so the row paints the faces (a child widget cannot paint outside its
// own rectangle); the button widget keeps the laid-out box for the pointer and the focus node,
// whose rectangle carries the face's scale.

#include "views/my_ink_well.h"

#include <functional>

namespace views {

class RowButton : public MyInkWell {
    Q_OBJECT
  public:
    // Paints the face in the button's own coordinates (the painter is already scaled).
    using Face = std::function<void(QPainter& p, const QRectF& box, bool focused)>;

    RowButton(ui::FocusNode* node, Face face, QWidget* row);

    // The look the row's focus map gives: the gold frame and the scale of the face.
    void setLook(bool focused, double scale);
    bool lookFocused() const { return lookFocused_; }

    // Paints the face and the overlays into the row's painter, at the button's place.
    void paintInto(QPainter& p);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    Face face_;
    bool lookFocused_ = false;
};

}  // namespace views
