/*
 * Passes a view's request to its enclosing scroll view; without one, nothing happens.
 */
#include "ui/paint_ahead.h"

#include "ui/scroll/scroll_view.h"

namespace ui {

void requestPaintAhead(QWidget* view) {
    if (ScrollView* list = ScrollView::of(view)) list->schedulePaintAhead();
}

}  // namespace ui
