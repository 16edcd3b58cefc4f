#pragma once
// A grid card that draws a title. A grid's rows clip what their cards draw, so a title whose line
// leaves its card is cut: the card says where it lays the line, and the grid pages' tests hold
// every line inside its card at every window size.

#include <QRectF>

namespace views {

class TitledCard {
  public:
    // The box the title's line is drawn in, in the card's coordinates, at its focused size.
    virtual QRectF titleRect() const = 0;

  protected:
    ~TitledCard() = default;
};

}  // namespace views
