#pragma once
// The back button of the pages that have one (every page but the home, device-information and
// test pages): a back arrow followed by the translated "قايتىش", both at 30 units, on the flat
// MyMaterialButton face; white on the face, black on the gold it takes while focused. Pressing
// it goes back one route.
//
// The caller may hand in a node it keeps (a traversal policy that names it, a page that restores
// it); without one the button makes and owns its own.

#include "views/my_material_button.h"
#include "views/title_strip.h"  // where the pages place it

#include <QRectF>

class PageBackButton : public MyMaterialButton {
    Q_OBJECT
  public:
    explicit PageBackButton(QWidget* parent = nullptr, ui::FocusNode* node = nullptr);

    static QString label();
    // Where the label is drawn, in the button's own coordinates (the arrow stands before it).
    QRectF labelRect() const;
    QSize sizeHint() const override;

  private:
    void relayout();
};
