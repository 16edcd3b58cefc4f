/*
 * Runs the keys of an on-screen pad and the focus nodes that outlast them. A key asks its pad for
 * the node of its focus name and puts its own action on it. When the node gains or loses the
 * focus, the pad records that in a flag and repaints its keys, which take their colours from the
 * flag. A derived pad supplies layoutKeys, called on every resize, and placeRow does the
 * arithmetic for one row.
 */
#include "views/keyboard_key.h"

#include "views/icon_font.h"
#include "views/raised_button_look.h"
#include "views/view_style.h"

#include "ui/screen_scale.h"

#include <QPainter>

namespace {
const QColor kKeyFill = QColor::fromRgba(views::kKeyGrey);
}

KeyboardKey::KeyboardKey(KeyPad* pad, QString text, QString focusName,
                         std::function<void()> onPressed, QWidget* parent)
    : ui::FocusableWidget(nullptr, parent ? parent : pad),
      pad_(pad),
      text_(std::move(text)),
      focusName_(std::move(focusName)) {
    setFocusPolicy(Qt::NoFocus);
    if (text_.isEmpty()) return;
    ui::FocusNode* node = pad->getTopTitleFocus(focusName_);
    // The node belongs to the pad and may outlive this key: its action reaches the key's work
    // only while the key lives.
    QPointer<KeyboardKey> self = this;
    // Assigning replaces the action an earlier key of the same name left on the node, so a rebuilt
    // key takes the node over.
    node->onActivate = [self, onPressed = std::move(onPressed)] {
        if (self && onPressed) {
            auto fn = onPressed;  // the press may replace the keyboard
            fn();
        }
    };
    setFocusNode(node);
}

bool KeyboardKey::focusFlag() const {
    return pad_ && !text_.isEmpty() && pad_->focusFlag(focusName_);
}

QColor KeyboardKey::ink() const {
    return focusFlag() ? QColor(Qt::black) : QColor(Qt::white);
}

void KeyboardKey::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF face(rect());
    if (text_.isEmpty()) {
        // The toolkit's disabled button: a faint face, no label.
        QColor faint = kKeyFill;
        faint.setAlphaF(0.38);
        button_look::paint(painter, face, ui::w(10), faint, false);
        return;
    }
    const bool focused = focusFlag();
    button_look::paint(painter, face, ui::w(10),
                       focused ? QColor::fromRgba(views::kGold) : kKeyFill);
    paintLabel(painter, face, ink());
}

void KeyboardKey::paintLabel(QPainter& painter, const QRectF& face, const QColor& ink) {
    if (text_ == QLatin1String(kDelete)) {
        const double size = iconDesignSize_ > 0 ? ui::w(iconDesignSize_) : kDefaultIconPixels;
        IconFont::paint(painter, face, IconFont::standard(IconFont::Standard::Backspace), ink,
                        size);
        return;
    }
    painter.setFont(button_look::uiFont(37));
    painter.setPen(ink);
    painter.drawText(face, Qt::AlignCenter, text_);
}

KeyPad::KeyPad(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

ui::FocusNode* KeyPad::getTopTitleFocus(const QString& name) {
    if (ui::FocusNode* existing = focusNodes_.value(name)) return existing;
    auto* node = new ui::FocusNode(name, this);
    focusNodes_.insert(name, node);
    focusFlags_.insert(name, false);
    connect(node, &ui::FocusNode::focusChanged, this, [this, name, node] {
        focusFlags_[name] = node->hasFocus();
        for (KeyboardKey* key : keys_) key->update();
    });
    // Called last, so an override that asks for this name again finds the node already stored
    // instead of making a second one.
    nodeCreated(name, node);
    return node;
}

KeyboardKey* KeyPad::keyView(const QString& focusName) const {
    for (KeyboardKey* key : keys_) {
        // An enabled key matches by its focus name; a disabled one matches only the empty name,
        // whatever focus name it was given.
        if (key->isEnabledKey() ? key->focusName() == focusName : focusName.isEmpty()) return key;
    }
    return nullptr;
}

KeyboardKey* KeyPad::addKey(KeyboardKey* key) {
    keys_.append(key);
    return key;
}

void KeyPad::placeRow(const QList<KeyboardKey*>& row, const QList<double>& widths, double top,
                      double height, double padWidth) {
    double used = 0;
    for (double w : widths) used += w;
    // Three keys of width 150 on a pad of 500 use 450, so the gap is 25 and the keys start at 0,
    // 175 and 350, the last ending at 500. A lone key gets gap 0, which avoids dividing by zero,
    // and stays at the left edge.
    const double gap = row.size() > 1 ? (padWidth - used) / (row.size() - 1) : 0;
    double left = 0;
    for (int i = 0; i < row.size(); ++i) {
        row[i]->setGeometry(ui::edgeRect(ui::w(left), ui::w(top), ui::w(widths[i]), ui::w(height)));
        left += widths[i] + gap;
    }
}

void KeyPad::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutKeys();
}
