/*
 * Turns a playback position and length into a painted bar, and mouse or step input into seek
 * requests. Painting and the left label read thumbPosition(), so a drag overrides the reported
 * progress without discarding reports that arrive meanwhile. barRect() supplies the geometry to
 * both painting and positionAt(), which keeps the drawn thumb and the clicked point in agreement.
 * A press starts a drag, moves update it, and the release stores the position as progress before
 * seekRequested is emitted.
 */
#include "ui/seek_bar.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ui {

SeekBar::SeekBar(SeekBarStyle style, QWidget* parent)
    : FocusableWidget(nullptr, parent), style_(std::move(style)) {
    setFocusPolicy(Qt::NoFocus);
}

void SeekBar::setProgress(Duration progress) {
    if (progress == progress_) return;
    progress_ = progress;
    update();
}

void SeekBar::setTotal(Duration total) {
    if (total == total_) return;
    total_ = total;
    update();
}

SeekBar::Duration SeekBar::thumbPosition() const {
    return dragging_ ? dragPosition_ : progress_;
}

bool SeekBar::stepBy(Duration delta) {
    if (total_.count() <= 0 || dragging_) return false;
    // A step past either end still asks for a seek: at 5 s, a step of -10 s gives 0 s. Since
    // progress_ takes the target at once, two quick steps of +10 s from 30 s reach 50 s without
    // waiting for a report between them.
    const Duration target = std::clamp(progress_ + delta, Duration(0), total_);
    // The thumb goes there at once; the player's next report confirms it.
    progress_ = target;
    update();
    emit seekRequested(target);
    return true;
}

QString SeekBar::formatTime(Duration value) {
    // Whole seconds, rounded down, and negative values count as zero. For 3725 s, h is 1, m is 62
    // % 60 = 2 and s is 5, giving "1:02:05"; 65 s gives "1:05".
    const qint64 seconds = std::max<qint64>(0, value.count() / 1000000);
    const qint64 h = seconds / 3600, m = (seconds / 60) % 60, s = seconds % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

double SeekBar::labelWidth() const {
    QFont font = this->font();
    font.setPixelSize(int(style_.labelPixelSize));
    const QFontMetricsF metrics(font);
    // Measuring a fixed sample instead of the current text keeps the bar still while the digits
    // change. Progress is tested too, because it can pass an hour while the total is still zero.
    const QString sample = total_ >= std::chrono::hours(1) || progress_ >= std::chrono::hours(1)
                               ? QStringLiteral("00:00:00")
                               : QStringLiteral("00:00");
    return std::ceil(metrics.horizontalAdvance(sample)) + 8;
}

QRectF SeekBar::barRect() const {
    const double label = labelWidth() + style_.labelSpacing;
    // The inset leaves room for half the thumb at each end, so it does not cover a label. With a
    // width of 400, labels of 50, no spacing and a radius of 10, the bar runs from 60 to 340.
    const double inset = style_.thumbRadius;
    const double left = label + inset, right = width() - label - inset;
    return QRectF(left, (height() - style_.barHeight) / 2, std::max(0.0, right - left),
                  style_.barHeight);
}

QSize SeekBar::sizeHint() const {
    return QSize(400,
                 int(std::ceil(std::max(2 * style_.thumbGlowRadius, style_.labelPixelSize + 6))));
}

SeekBar::Duration SeekBar::positionAt(double x) const {
    const QRectF bar = barRect();
    // Guards the division below: a widget too narrow for its labels has a bar of zero width.
    if (bar.width() <= 0 || total_.count() <= 0) return Duration(0);
    // Points beyond the bar count as its ends, so a drag may leave the widget. On a bar from 60 to
    // 340 with a total of 100 s, x = 130 gives 70 / 280 = 0.25, hence 25 s.
    const double fraction = std::clamp((x - bar.left()) / bar.width(), 0.0, 1.0);
    return Duration(qint64(std::llround(fraction * double(total_.count()))));
}

void SeekBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    // A zero total would divide by zero, and a reported progress may exceed the total; the thumb
    // stays on the bar in both cases.
    const double fraction =
        total_.count() > 0
            ? std::clamp(double(thumbPosition().count()) / double(total_.count()), 0.0, 1.0)
            : 0.0;
    const double radius = style_.roundedCaps ? style_.barHeight / 2 : 0;
    p.setPen(Qt::NoPen);
    p.setBrush(style_.baseBarColor);
    p.drawRoundedRect(bar, radius, radius);
    const double thumbX = bar.left() + bar.width() * fraction;
    p.setBrush(style_.progressBarColor);
    p.drawRoundedRect(QRectF(bar.left(), bar.top(), thumbX - bar.left(), bar.height()), radius,
                      radius);
    const QPointF centre(thumbX, bar.center().y());
    // Drawn before the thumb, so that the larger glow lies beneath it.
    if (dragging_) {
        p.setBrush(style_.thumbGlowColor);
        p.drawEllipse(centre, style_.thumbGlowRadius, style_.thumbGlowRadius);
    }
    p.setBrush(style_.thumbColor);
    p.drawEllipse(centre, style_.thumbRadius, style_.thumbRadius);
    if (isFocused()) {
        QPen ring(style_.focusRingColor);
        ring.setWidthF(3);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        // The 3-wide pen is centred on this radius, so the ring covers 1 to 4 beyond the thumb's
        // edge and leaves a gap of 1 between them.
        const double r = style_.thumbRadius + 2.5;
        p.drawEllipse(centre, r, r);
        p.setPen(Qt::NoPen);
    }

    QFont font = this->font();
    // Must match the font in labelWidth(), or the texts would not fit the widths measured there.
    font.setPixelSize(int(style_.labelPixelSize));
    p.setFont(font);
    p.setPen(style_.labelColor);
    const double label = labelWidth();
    p.drawText(QRectF(0, 0, label, height()), Qt::AlignLeft | Qt::AlignVCenter,
               formatTime(thumbPosition()));
    p.drawText(QRectF(width() - label, 0, label, height()), Qt::AlignRight | Qt::AlignVCenter,
               formatTime(total_));
}

void SeekBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return FocusableWidget::mousePressEvent(event);
    dragging_ = true;
    dragPosition_ = positionAt(event->position().x());
    update();
    event->accept();
}

void SeekBar::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return FocusableWidget::mouseMoveEvent(event);
    dragPosition_ = positionAt(event->position().x());
    update();
    event->accept();
}

void SeekBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton)
        return FocusableWidget::mouseReleaseEvent(event);
    dragging_ = false;
    dragPosition_ = positionAt(event->position().x());
    // The thumb stays where it was let go until the player reports the new position.
    progress_ = dragPosition_;
    update();
    event->accept();
    // Emitted last, when the drag is over and progress_ is set, so a slot that calls setProgress()
    // or stepBy() meets a settled bar.
    emit seekRequested(dragPosition_);
}

}  // namespace ui
