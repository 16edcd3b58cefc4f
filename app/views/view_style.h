#pragma once
// Colours, fonts and painting helpers shared by the section views.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace views {

inline constexpr QRgb kGold = 0xFFFFC801;
inline constexpr QRgb kMoreFill = 0x42000000;

// The interface face at a design font size.
QFont uiFont(double designSize);
// The height of one line in that face.
double uiLineHeight(double designSize);

// One line of plain text (never rich text) in white, laid out right to left.
// elide: cut with an ellipsis; otherwise clipped at the box's edge.
void drawLine(QPainter& p, const QRectF& box, const QString& text, double designSize,
              Qt::Alignment align = Qt::AlignCenter, bool elide = true,
              Qt::LayoutDirection direction = Qt::RightToLeft);

// How a picture fills its box.
enum class ImageFit { Fill, Cover };
// The picture inside a rounded box, clipped to it. A null image draws nothing.
void drawPicture(QPainter& p, const QRectF& box, double radius, const QImage& image, ImageFit fit);

// The focus frame: a border `width` wide inside rect, gold when focused, else nothing.
void drawFrame(QPainter& p, const QRectF& rect, double width, double radius, bool focused);

// The members' badge, 62 x 34 design units, with its top-left corner at topLeft.
void drawVipBadge(QPainter& p, QPointF topLeft);

// The section heading bar: gold, the given size and radius.
void drawBar(QPainter& p, const QRectF& rect, double radius);

// The size of text laid out on one line, right to left, in the interface face at fontSize, at
// most maxWidth wide; an empty text measures 0. Design units in, design units out.
QSizeF boundingTextSize(const QString& text, double fontSize, double maxWidth);

}  // namespace views
