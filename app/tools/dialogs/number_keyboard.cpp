/*
 * Shows a caller-owned text above a digit pad and a confirm button. The pad edits the value
 * directly, while the panel only listens, copies the text into shown_ in a scheduled rebuild and
 * paints that copy. Confirming therefore has nothing to save and just goes back.
 */
#include "tools/dialogs/number_keyboard.h"

#include "views/my_color_button.h"
#include "views/number_keyboard_dialog.h"
#include "views/raised_button_look.h"

#include "kit/frame_scheduler.h"
#include "kit/navigator.h"
#include "ui/screen_scale.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
const QColor kPanel = QColor::fromRgba(0xFF222222);
}  // namespace

NumberKeyboardPanel::NumberKeyboardPanel(const QString& kind, const QString& hint,
                                         kit::Rx<QString>& value, QWidget* parent)
    : AlertPanel(kPanel, QSizeF(700, 800), false, parent),
      value_(&value),
      valueAlive_(value.notifier()),
      shown_(value.value()) {
    pad_ = new NumberKeyboardDialog(kind, hint, value, this);
    confirm_ = new MyColorButton([] { kit::Navigator::instance().back(); }, this);
    // Rebuilt around the pad on every change: the pad keeps its state and its focused key.
    value.listen(this, [this] {
        QPointer<NumberKeyboardPanel> self = this;
        kit::FrameScheduler::instance().scheduleRebuild(this, [self] {
            // The rebuild can run after the panel or the value is gone. value_ is a plain pointer,
            // so valueAlive_ must be tested before it is read. The text is read now, not when the
            // change was signalled, so the panel shows the latest one.
            if (!self || !self->valueAlive_) return;
            self->shown_ = self->value_->value();
            self->update();
        });
    });
}

double NumberKeyboardPanel::valueLineHeight() const {
    return QFontMetricsF(button_look::uiFont(50)).height();
}

void NumberKeyboardPanel::layoutContent(const QRectF& box) {
    // The column, centred across: a gap of 20, the value, a gap of 50, the pad, the button.
    pad_->resize(pad_->sizeHint());
    confirm_->resize(confirm_->sizeHint());
    // These gaps and the line height repeat what paintContent uses for the text; change them
    // together.
    const double padTop = box.top() + ui::w(20) + valueLineHeight() + ui::w(50);
    pad_->move(int(std::lround(box.left() + (box.width() - pad_->width()) / 2.0)),
               int(std::lround(padTop)));
    // QRect::bottom() is top + height - 1, so the added 1 puts the button flush under the pad: a
    // pad at 100 with height 300 has bottom 399, and the button starts at 400.
    confirm_->move(int(std::lround(box.left() + (box.width() - confirm_->width()) / 2.0)),
                   pad_->geometry().bottom() + 1);
}

void NumberKeyboardPanel::paintContent(QPainter& painter, const QRectF& box) {
    painter.setFont(button_look::uiFont(50));
    painter.setPen(Qt::white);
    painter.drawText(QRectF(box.left(), box.top() + ui::w(20), box.width(), valueLineHeight()),
                     Qt::AlignCenter, shown_);
}

void ShowNumberKeyboard(const QString& kind, const QString& hint, kit::Rx<QString>& value) {
    AlertPanel::show(new NumberKeyboardPanel(kind, hint, value),
                     QStringLiteral("ShowNumberKeyboard"));
}
