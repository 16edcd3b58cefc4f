#pragma once
// The look every raised button of the views shares: a rounded face in its fill over a soft
// shadow (the toolkit's default elevation), and the toolkit's default button metrics.

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;

namespace button_look {

// The toolkit's defaults, in logical pixels (not scaled with the window).
inline constexpr int kHorizontalPadding = 16;
inline constexpr int kMinWidth = 64;
inline constexpr int kMinHeight = 36;

// Paints face, its corners rounded by radius (clamped to a pill), over a shadow when raised.
void paint(QPainter& painter, const QRectF& face, double radius, const QColor& fill,
           bool raised = true);

// "VelMorUgFont" at a design font size, scaled by the window's width.
QFont uiFont(double designSize);

}  // namespace button_look
