#include "views/number_keyboard_dialog.h"

#include "tools/first_focus.h"

#include "kit/time.h"
#include "ui/screen_scale.h"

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
    : KeyPad(parent),
      kind_(std::move(kind)),
      hint_(std::move(hint)),
      value_(&value),
      valueAlive_(value.notifier()) {
    for (const QString& text : keyTexts()) {
        // The blank key is disabled: it has no node and no action.
        addKey(new KeyboardKey(this, text, text, [this, text] { processKeyEvent(text); }));
    }
    resize(sizeHint());
    layoutKeys();
    // The pad is the context: a pad closed within the 100 ms focuses nothing.
    if (kGivesFirstFocus) {
        kit::singleShot(kFirstFocusMs, this,
                        [this] { getTopTitleFocus(QStringLiteral("1"))->requestFocus(); });
    }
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

QSize NumberKeyboardDialog::sizeHint() const {
    return {ui::Screen::edge(ui::w(500)), ui::Screen::edge(ui::w(510))};
}

void NumberKeyboardDialog::layoutKeys() {
    // Four rows with a top margin of 10, each 100 high; three keys of 160 spread over 500 with
    // the first and last touching the edges.
    const QList<KeyboardKey*> all = keys();
    for (int row = 0; row * 3 < all.size(); ++row)
        placeRow(all.mid(row * 3, 3), {160, 160, 160}, 10 + row * 110.0, 100);
}
