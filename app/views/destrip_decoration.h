#pragma once
// The band that carries a card's describe text over the foot of its poster.

#include <QPainter>
#include <QRectF>
#include <QString>
#include <optional>

namespace views {

struct DestripDecoration {
    bool paints = false;      // a plain rectangle that draws nothing when false
    double bottomRadius = 0;  // design units; the top corners stay square
    QRgb bottomColor = 0;     // the gradient runs from this at the bottom edge
    QRgb topColor = 0;        // to this at the top edge
};

DestripDecoration getDestripDecoration(const std::optional<QString>& describe);
void paintDecoration(QPainter& p, const QRectF& rect, const DestripDecoration& decoration);

}  // namespace views
