#pragma once
// Colours, fonts and painting helpers shared by the section views.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QString>

class QWidget;

namespace views {

// The palette. Every screen names its colours from here; a colour only one screen uses stays in
// that screen as a named constant.

// The focus gold: the face, frame or text of whatever has the focus.
inline constexpr QRgb kGold = 0xFFFFC801;
// The gold laid over a button while a press is held (and as the login form's focus face).
inline constexpr QRgb kGoldPressed = (kGold & 0x00FFFFFFu) | 0x99000000u;  // at 60 %
// White at 10 %: the rest face of the flat buttons and the small cards.
inline constexpr QRgb kRestFill = 0x1AFFFFFF;
// White at 8 %: the rest face of the album cards.
inline constexpr QRgb kAlbumFill = 0x14FFFFFF;
// White at 16 %: the box behind a round picture until it has loaded.
inline constexpr QRgb kPicturePlaceholder = 0x28FFFFFF;
// The "more" card's face.
inline constexpr QRgb kMoreFill = 0x42000000;

// The opaque rest face of a dark button, tab or row.
inline constexpr QRgb kRestGrey = 0xFF3A3A3A;
// The face of the raised keys and the search chips.
inline constexpr QRgb kKeyGrey = 0xFF585858;
// Secondary text and inactive marks.
inline constexpr QRgb kTextGrey = 0xFF9E9E9E;
// The second line of a star's card and the star page's facts.
inline constexpr QRgb kCaptionGrey = 0xFFBDBDBD;

// The plain page behind the lists and grids.
inline constexpr QRgb kPageBackground = 0xFF121212;
// The search page, and the top stop of the home page's default gradient.
inline constexpr QRgb kNightBackground = 0xFF13141B;
// The page behind the account screens (login, user centre).
inline constexpr QRgb kAccountBackground = 0xFF0B0F1E;
// The focused face on the account and detail screens.
inline constexpr QRgb kPurple = 0xFF6115B6;

// The dark panel of the alert dialogs.
inline constexpr QRgb kAlertPanel = 0xFF151515;
// The full-window sheets (language chooser, description).
inline constexpr QRgb kSheetLayer = 0xFF01040F;
// The barrier behind a modal dialog: black at 54 %.
inline constexpr QRgb kBarrier = 0x8A000000;
// The spinner's track, the volume level and the seek thumb's glow.
inline constexpr QRgb kAccentBlue = 0xFF2196F3;
// The spinner's moving arc.
inline constexpr QRgb kSpinnerRed = 0xFFF44336;
// The light and the grey surfaces of the focus test pages.
inline constexpr QRgb kTestSurface = 0xFFFAFAFA;
inline constexpr QRgb kTestGrey = 0xFF9E9E9E;

// The sizes, in design units, that more than one screen draws with.

// The corner radius of a card: its picture, its clip and its focus frame.
inline constexpr double kCardRadius = 20;
// The width of the gold focus frame around a card.
inline constexpr double kFrameWidth = 3;
// A picture laid inside its frame sits this far in, and the frame's corners widen to match.
inline constexpr double kFrameInset = 6;
inline constexpr double kInsetFrameRadius = 25;
// A card's scale at rest; it grows to 1.0 while focused.
inline constexpr double kCardRestScale = 0.97;
// A category or entry button's scale while focused.
inline constexpr double kFocusedScale = 1.05;
// The title under a poster on the grid pages.
inline constexpr double kCardTitleSize = 28;
// The heading of the user's own list pages (history, favourites).
inline constexpr double kListTitleSize = 46;
// The dark strip under a raised button's face, in logical pixels (the login and colour buttons).
inline constexpr double kButtonShadow = 2;
// The grid of the focus test pages: six columns of poster-shaped cells, width over height.
inline constexpr int kTestGridColumns = 6;
inline constexpr double kTestCellAspect = 1.4416058394160585;

// Makes the widget paint itself opaque in `colour` under its children: a page that hides what
// lies below it.
void fillBackground(QWidget* widget, QRgb colour = kPageBackground);

// The interface face at a design font size.
QFont uiFont(double designSize);
// The height of one line in that face.
double uiLineHeight(double designSize);

// One line of plain text (never rich text) in white, in the text's own direction (the service's
// titles and names) unless direction says otherwise (Qt::RightToLeft for the program's own
// texts); the alignment is absolute. elide: cut with an ellipsis; otherwise clipped at the box's
// edge.
void drawLine(QPainter& p, const QRectF& box, const QString& text, double designSize,
              Qt::Alignment align = Qt::AlignCenter, bool elide = true,
              Qt::LayoutDirection direction = Qt::LayoutDirectionAuto);

// How a picture fills its box.
enum class ImageFit { Fill, Cover };
// The picture inside a rounded box, clipped to it. A null image draws nothing.
void drawPicture(QPainter& p, const QRectF& box, double radius, const QImage& image, ImageFit fit);
// An avatar: the picture inside the ellipse of box, clipped to it, over ground (none when
// transparent). A null image draws the ground alone.
void drawRoundPicture(QPainter& p, const QRectF& box, const QImage& image, ImageFit fit,
                      const QColor& ground = Qt::transparent);

// A rectangle in design units (width-scaled across, height-scaled down) in logical pixels, each
// edge rounded, so that neighbouring boxes share their edges.
QRect scaledRect(const QRectF& designRect);
// A rounded box filled with one colour.
void fillRounded(QPainter& p, const QRectF& box, double radius, const QColor& colour);
// One line of plain text in a colour, right to left (Qt::LayoutDirectionAuto: the text's own
// direction, for a text from the service), cut with an ellipsis where the box ends.
// The painter keeps the text's font and pen afterwards (the account screens' labels).
void drawTextLine(QPainter& p, const QRectF& box, const QString& text, double designSize,
                  const QColor& colour, Qt::Alignment align = Qt::AlignCenter,
                  Qt::LayoutDirection direction = Qt::RightToLeft);

// The focus frame: a border `width` wide inside rect, gold when focused, else nothing.
void drawFrame(QPainter& p, const QRectF& rect, double width, double radius, bool focused);

// The members' badge, 62 x 34 design units, with its top-left corner at topLeft.
void drawVipBadge(QPainter& p, QPointF topLeft);

// A card's poster: the picture inside the focus frame's width (covering its rounded box), the
// frame while focused, and the members' badge at the top left for a members' title.
void drawFramedPoster(QPainter& p, const QRectF& poster, const QImage& image, bool focused,
                      bool vip);

// The section heading bar: gold, the given size and radius.
void drawBar(QPainter& p, const QRectF& rect, double radius);

// The size of text laid out on one line, right to left, in the interface face at fontSize, at
// most maxWidth wide; an empty text measures 0. Design units in, design units out.
QSizeF boundingTextSize(const QString& text, double fontSize, double maxWidth);

}  // namespace views
