#include "tools/dialogs/waiting_dialog.h"

#include "views/raised_button_look.h"
#include "views/text_block.h"
#include "views/view_style.h"

#include "kit/translations.h"
#include "ui/screen_scale.h"

#include <QPainter>
#include <cmath>

namespace {
const QColor kArc = QColor::fromRgba(views::kSpinnerRed);
constexpr int kStroke = 2;              // unscaled
constexpr int kSpinCycleMs = 1333 * 4;  // four turns of the arc's head and tail
}  // namespace

WaitingNoticeView::WaitingNoticeView(QWidget* parent)
    : AlertPanel(QColor::fromRgba(views::kAlertPanel), QSizeF(400, 300), true, parent) {
    spin_.setStartValue(0.0);
    spin_.setEndValue(1.0);
    spin_.setDuration(kSpinCycleMs);
    spin_.setLoopCount(-1);
    connect(&spin_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QString WaitingNoticeView::text() const {
    return kit::tr("سەل ساقلاڭ");
}

void WaitingNoticeView::showEvent(QShowEvent* event) {
    AlertPanel::showEvent(event);
    spin_.start();
}

void WaitingNoticeView::hideEvent(QHideEvent* event) {
    AlertPanel::hideEvent(event);
    spin_.stop();
}

void WaitingNoticeView::paintContent(QPainter& painter, const QRectF& box) {
    painter.fillRect(box, QColor::fromRgba(views::kAlertPanel));
    // The spinner: a full track and an arc whose head runs ahead of its tail and back, while the
    // whole turns.
    const double side = ui::w(150);
    const QRectF square(box.left() + (box.width() - side) / 2, box.top(), side, side);
    const QRectF ring =
        square.adjusted(kStroke / 2.0, kStroke / 2.0, -kStroke / 2.0, -kStroke / 2.0);
    const double t = spin_.currentValue().toDouble();  // 0..1 over four cycles
    const double cycle = std::fmod(t * 4, 1.0);
    const double grow = cycle < 0.5 ? cycle * 2 : (1 - cycle) * 2;  // 0 → 1 → 0
    const double sweep = 10 + 260 * grow;
    const double start = -(t * 4 * 360 * 0.75 + cycle * 360 * 0.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(views::kAccentBlue), kStroke));
    painter.drawEllipse(ring);
    QPen arc(kArc, kStroke);
    arc.setCapStyle(Qt::FlatCap);
    painter.setPen(arc);
    painter.drawArc(ring, int(start * 16), int(-sweep * 16));
    painter.restore();

    TextBlock::Style style;
    style.font = button_look::uiFont(37);
    style.direction = Qt::LeftToRight;
    style.alignment = Qt::AlignHCenter;
    style.maxLines = 1;
    style.ellipsis = true;
    const TextBlock block(text(), style, box.width());
    block.paint(painter, QPointF(box.left(), box.top() + side + ui::w(80)), Qt::white);
}

QPointer<kit::Route> ShowWaitingDialog() {
    return AlertPanel::show(new WaitingNoticeView, QStringLiteral("ShowWaitingDialog"));
}

void CloseWaitingDialog(const QPointer<kit::Route>& notice) {
    // A route that left the stack is gone by now, or no longer on it: removing it does nothing.
    if (notice) kit::Navigator::instance().removeRoute(notice);
}
