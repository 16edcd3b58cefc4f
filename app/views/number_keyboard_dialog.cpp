#include "views/number_keyboard_dialog.h"

#include "views/icon_font.h"
#include "views/raised_button_look.h"

#include "ui/screen_scale.h"

#include <QPainter>

namespace {

const QColor kKeyFill = QColor::fromRgba(0xFF585858);
// The toolkit's icon size, not scaled.
constexpr double kIconSize = 24;

// One key of the pad; the blank key has no node and takes neither focus nor presses.
class NumberKey : public ui::FocusableWidget {
  public:
    NumberKey(NumberKeyboardDialog* pad, QString text)
        : ui::FocusableWidget(nullptr, pad), pad_(pad), text_(std::move(text)) {
        if (text_.isEmpty()) return;
        ui::FocusNode* node = pad->getTopTitleFocus(text_);
        const QString key = text_;
        QPointer<NumberKeyboardDialog> owner = pad;
        node->onActivate = [owner, key] {
            if (owner) owner->processKeyEvent(key);
        };
        setFocusNode(node);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (text_.isEmpty()) {
            // The toolkit's disabled button: a faint face, no label.
            QColor faint = kKeyFill;
            faint.setAlphaF(0.38);
            button_look::paint(painter, QRectF(rect()), ui::w(10), faint, false);
            return;
        }
        const bool focused = pad_ && pad_->focusFlag(text_);
        button_look::paint(painter, QRectF(rect()), ui::w(10),
                           focused ? button_look::kFocusGold : kKeyFill);
        const QColor ink = focused ? Qt::black : Qt::white;
        if (text_ == QLatin1String(NumberKeyboardDialog::kDelete)) {
            IconFont::paint(painter, QRectF(rect()),
                            IconFont::standard(IconFont::Standard::Backspace), ink, kIconSize);
            return;
        }
        painter.setFont(button_look::uiFont(37));
        painter.setPen(ink);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text_);
    }

  private:
    QPointer<NumberKeyboardDialog> pad_;
    QString text_;
};

}  // namespace

const QStringList& NumberKeyboardDialog::keyTexts() {
    static const QStringList texts = {
        QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
        QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
        QStringLiteral("9"), QString(),           QStringLiteral("0"), QString::fromLatin1(kDelete),
    };
    return texts;
}

NumberKeyboardDialog::NumberKeyboardDialog(QString kind, QString hint, kit::Rx<QString>& value,
                                           QWidget* parent)
    : QWidget(parent),
      kind_(std::move(kind)),
      hint_(std::move(hint)),
      value_(&value),
      valueAlive_(value.notifier()) {
    setFocusPolicy(Qt::NoFocus);
    for (const QString& text : keyTexts()) keys_.append(new NumberKey(this, text));
    resize(sizeHint());
    layoutKeys();
}

int NumberKeyboardDialog::maxLength(const QString& kind) {
    return kind == QLatin1String("phone") ? 11 : 4;
}

QString NumberKeyboardDialog::nextValue(const QString& v, const QString& h, const QString& kind,
                                        const QString& k) {
    const bool isDelete = k == QLatin1String(kDelete);
    if (!v.isEmpty() && v == h && !isDelete) return k;  // the first key replaces the prompt
    if (v.isEmpty()) return h;                          // the key itself is not applied
    if (v == h) return v;                               // delete on the prompt
    if (isDelete) return v.size() >= 2 ? v.left(v.size() - 1) : h;
    if (v.size() >= maxLength(kind)) return v;
    return v + k;
}

void NumberKeyboardDialog::processKeyEvent(const QString& key) {
    if (!valueAlive_) return;
    value_->set(nextValue(value_->value(), hint_, kind_, key));
}

ui::FocusNode* NumberKeyboardDialog::getTopTitleFocus(const QString& name) {
    if (ui::FocusNode* existing = focusNodes_.value(name)) return existing;
    auto* node = new ui::FocusNode(name, this);
    focusNodes_.insert(name, node);
    focusFlags_.insert(name, false);
    connect(node, &ui::FocusNode::focusChanged, this, [this, name, node] {
        focusFlags_[name] = node->hasFocus();
        for (ui::FocusableWidget* key : keys_) key->update();
    });
    return node;
}

ui::FocusableWidget* NumberKeyboardDialog::keyView(const QString& text) const {
    const QStringList& texts = keyTexts();
    for (int i = 0; i < texts.size(); ++i) {
        if (texts[i] == text) return keys_.value(i);
    }
    return nullptr;
}

QSize NumberKeyboardDialog::sizeHint() const {
    return {ui::Screen::edge(ui::w(500)), ui::Screen::edge(ui::w(510))};
}

void NumberKeyboardDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutKeys();
}

void NumberKeyboardDialog::layoutKeys() {
    // Four rows with a top margin of 10, each 100 high; three keys of 160 spread over 500 with
    // the first and last touching the edges.
    for (int i = 0; i < keys_.size(); ++i) {
        const int row = i / 3, column = i % 3;
        const double top = 10 + row * 110.0;
        const double left = column * 170.0;
        keys_[i]->setGeometry(ui::edgeRect(ui::w(left), ui::w(top), ui::w(160), ui::w(100)));
    }
}
