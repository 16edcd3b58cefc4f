/*
 * Shows two buttons in a centred column and prints a line whenever one gains or loses the focus,
 * each button's focusChanged being connected to its own method. resizeEvent() places the column by
 * hand from the buttons' text sizes.
 */
#include "screens/mytest/test2_page.h"

#include "screens/mytest/test_page_button.h"
#include "tools/traversal_policy_adapter.h"
#include "views/view_style.h"

#include "kit/console.h"
#include "ui/screen_scale.h"

#include <QPainter>

namespace {
TestPageButtonStyle pageButtonStyle() {
    TestPageButtonStyle s;
    s.surface = QColor(0x21, 0x96, 0xF3);
    s.focus = Qt::red;
    QFont f;
    f.setPixelSize(50);
    s.font = f;
    return s;
}
// The button owns its node.
TestPageButton* makeButton(const QString& text, QWidget* parent) {
    auto* node = new ui::FocusNode(text);
    auto* button = new TestPageButton(text, pageButtonStyle(), node, parent);
    // The button's constructor takes the node, so the node is made first and can get its parent
    // only now. From here on, deleting the button deletes the node.
    node->setParent(button);
    return button;
}
QString boolText(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
}  // namespace

Test2Page::Test2Page(QWidget* parent) : QWidget(parent) {
    // Focus looks are always drawn by the focus layer, so the always-traditional highlight mode
    // needs nothing here.
    first_ = makeButton(QStringLiteral("button 1"), this);
    second_ = makeButton(QStringLiteral("button 2"), this);
    connect(first_, &ui::FocusableWidget::focusChanged, this, &Test2Page::thisIsFirstFunction);
    connect(second_, &ui::FocusableWidget::focusChanged, this, &Test2Page::thisIsSecondFunction);
}

void Test2Page::thisIsFirstFunction(bool focused) {
    kit::print(QStringLiteral("first focused ") + boolText(focused));
}

void Test2Page::thisIsSecondFunction(bool focused) {
    kit::print(QStringLiteral("second focused ") + boolText(focused));
}

void Test2Page::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(QRectF(0, 0, ui::w(1920), ui::h(1080)), QColor::fromRgba(views::kTestGrey));
}

void Test2Page::resizeEvent(QResizeEvent*) {
    // A column centred both ways: button 1, a 200 x 100 gap, button 2.
    const QSize a = first_->textSize(), b = second_->textSize();
    const double gap = ui::w(100);
    const double total = a.height() + gap + b.height();
    const QRectF area(0, 0, ui::w(1920), ui::h(1080));
    // With both texts 60 high and a gap of 100 the total is 220: in an area 1080 high, button 1
    // starts at 540 - 110 = 430 and button 2 at 430 + 160 = 590.
    double y = area.center().y() - total / 2;
    first_->setGeometry(
        QRectF(area.center().x() - a.width() / 2.0, y, a.width(), a.height()).toRect());
    y += a.height() + gap;
    second_->setGeometry(
        QRectF(area.center().x() - b.width() / 2.0, y, b.width(), b.height()).toRect());
}
