/*
 * Paints the overlay's small controls by hand and turns presses into callbacks or signals. Both
 * buttons work alike: activating their focus node runs the owner's callback, and painting ends
 * with a ring while focused. The slider maps pointer heights to values through track() and only
 * reports what was asked for; what it shows changes when the owner calls setValue().
 */
#include "screens/vlc/player_buttons.h"

#include "views/icon_font.h"
#include "views/view_style.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace player {

namespace {
constexpr double kPadding = 6;

// The inset of 1 is half the pen's width of 2, so the stroke stays inside the box and is not
// clipped.
void paintRing(QPainter& p, const QRectF& box) {
    QPen pen{QColor::fromRgba(views::kGold)};
    pen.setWidthF(2);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 6, 6);
}
}  // namespace

PlayerIconButton::PlayerIconButton(ui::FocusNode* node, std::function<void()> onPressed,
                                   double iconSize, QWidget* parent)
    : ui::FocusableWidget(node, parent), onPressed_(std::move(onPressed)), iconSize_(iconSize) {
    setFocusPolicy(Qt::NoFocus);
    // Without a node this hook is skipped. The handler holds this button, so the node must not be
    // activated after the button is gone.
    if (node) node->onActivate = [this] { press(); };
    resize(sizeHint());
}

void PlayerIconButton::press() {
    if (onPressed_) onPressed_();
}

void PlayerIconButton::setGlyph(QString glyph) {
    if (glyph == glyph_) return;
    glyph_ = std::move(glyph);
    update();
}

// Room for the padding on both sides, rounded up: an icon of 24 gives 24 + 2 * 6 = 36 each way.
QSize PlayerIconButton::sizeHint() const {
    const int side = int(std::ceil(iconSize_ + 2 * kPadding));
    return {side, side};
}

void PlayerIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centred in the actual size, so a custom painter gets the right box even when the button is
    // larger than its hint.
    const QRectF box((width() - iconSize_) / 2, (height() - iconSize_) / 2, iconSize_, iconSize_);
    if (painter)
        painter(p, box);
    else
        IconFont::paint(p, box, glyph_, Qt::white, iconSize_);
    if (isFocused()) paintRing(p, rect());
}

PlayerBackButton::PlayerBackButton(QString label, double size, std::function<void()> onPressed,
                                   QWidget* parent)
    : ui::FocusableWidget(new ui::FocusNode(QStringLiteral("player-back")), parent),
      label_(std::move(label)),
      size_(size) {
    // The base class needs the node before this object can be a parent, so ownership is taken
    // here.
    focusNode()->setParent(this);
    focusNode()->onActivate = std::move(onPressed);
    setFocusPolicy(Qt::NoFocus);
    resize(sizeHint());
}

// Arrow, gap of 6, label and padding, with the font paintEvent() uses: size 20 and a label 80 wide
// give 20 + 6 + 80 + 12 = 118.
QSize PlayerBackButton::sizeHint() const {
    QFont font(QStringLiteral("VelMorUgFont"));
    font.setPixelSize(int(size_));
    const double text = QFontMetricsF(font).horizontalAdvance(label_);
    return {int(std::ceil(size_ + 6 + text + 2 * kPadding)),
            int(std::ceil(std::max(size_, QFontMetricsF(font).height()) + 2 * kPadding))};
}

void PlayerBackButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF icon(kPadding, (height() - size_) / 2, size_, size_);
    IconFont::paint(p, icon, IconFont::standard(IconFont::Standard::ArrowBack), Qt::white, size_);
    QFont font(QStringLiteral("VelMorUgFont"));
    font.setPixelSize(int(size_));
    p.setFont(font);
    p.setPen(Qt::white);
    // In right-to-left text AlignLeft alone would mean the right edge; AlignAbsolute keeps the
    // label next to the arrow.
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    option.setTextDirection(Qt::RightToLeft);
    p.drawText(QRectF(icon.right() + 6, 0, width() - icon.right() - 6 - kPadding, height()), label_,
               option);
    if (isFocused()) paintRing(p, rect());
}

VolumeSlider::VolumeSlider(QColor inactiveTrack, QWidget* parent)
    : QWidget(parent), inactive_(inactiveTrack) {
    setFocusPolicy(Qt::NoFocus);
}

// Emits nothing, so an owner may call it from its valueChanged handler without starting a loop.
// Values outside 0 to 1 are clamped.
void VolumeSlider::setValue(double value) {
    value = std::clamp(value, 0.0, 1.0);
    if (value == value_) return;
    value_ = value;
    update();
}

void VolumeSlider::setOpacity(double opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

// The margin of 24 leaves room for the thumb, whose radius is 10, at both ends. A height of 200
// gives a track from 24 to 176.
QRectF VolumeSlider::track() const {
    const double margin = 24;
    return QRectF(width() / 2.0 - 2, margin, 4, std::max(0.0, height() - 2 * margin));
}

// Counts upwards from the track's bottom: at height 200, y = 100 gives (176 - 100) / 152 = 0.5,
// and y = 10 clamps to 1. A track without length keeps the current value, which avoids dividing by
// zero.
double VolumeSlider::valueAt(double y) const {
    const QRectF t = track();
    if (t.height() <= 0) return value_;
    return std::clamp((t.bottom() - y) / t.height(), 0.0, 1.0);
}

void VolumeSlider::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0) return;
    QPainter p(this);
    p.setOpacity(opacity_);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF t = track();
    p.setPen(Qt::NoPen);
    p.setBrush(inactive_);
    p.drawRoundedRect(t, 2, 2);
    const double y = t.bottom() - t.height() * value_;
    p.setBrush(QColor::fromRgba(views::kAccentBlue));
    p.drawRoundedRect(QRectF(t.left(), y, t.width(), t.bottom() - y), 2, 2);
    p.drawEllipse(QPointF(t.center().x(), y), 10, 10);
}

// The press itself already asks for the value under it. Moves count only after a left press here,
// so a plain hover changes nothing.
void VolumeSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = true;
    emit valueChanged(valueAt(event->position().y()));
    event->accept();
}

void VolumeSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    emit valueChanged(valueAt(event->position().y()));
    event->accept();
}

void VolumeSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    event->accept();
}

}  // namespace player
