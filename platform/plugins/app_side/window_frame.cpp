/*
 * Draws a title bar's drag area and window buttons, and hands their actions to a table of
 * functions looked up by symbol in the running process. Each use checks the table for null, so
 * without it the widgets still lay out and paint while their clicks do nothing. The base button
 * paints the background and sets the pen, then calls the subclass's paintIcon with a centred box.
 */
#include "plugins/app_side/window_frame.h"

#include "kit/frame_scheduler.h"

#include <dlfcn.h>
#include <QMouseEvent>
#include <QPainter>

namespace window_frame {

namespace {

constexpr double kDefaultTitleBarHeight = 32.0;
constexpr int kButtonWidth = 46;
constexpr qreal kGlyph = 10.0;

const WindowButtonColors kButtonColors{QColor(0xE6, 0xE6, 0xE6), QColor(0xFF, 0xFF, 0xFF),
                                       QColor(255, 255, 255, 0x33), QColor(255, 255, 255, 0x55)};
const WindowButtonColors kCloseColors{QColor(0xE6, 0xE6, 0xE6), QColor(0xFF, 0xFF, 0xFF),
                                      QColor(0xE8, 0x11, 0x23), QColor(0xF1, 0x70, 0x7A)};

}  // namespace

const VelmorWindowFrameApi* api() {
    // Looked up once, at the first call; the result is kept even when null, so a symbol that
    // appears later is not seen.
    static const auto* table = static_cast<const VelmorWindowFrameApi*>(
        dlsym(RTLD_DEFAULT, VELMOR_WINDOW_FRAME_API_SYMBOL));
    return table;
}

double titleBarHeight() {
    const VelmorWindowFrameApi* a = api();
    // The table may be there with this entry null; the default height serves both cases.
    return a && a->title_bar_height ? a->title_bar_height() : kDefaultTitleBarHeight;
}

void doWhenWindowReady(std::function<void()> step) {
    kit::FrameScheduler::instance().addPostFrameCallback([step = std::move(step)] {
        // Showing is permitted before step runs, and step runs even without the table.
        if (const VelmorWindowFrameApi* a = api()) a->set_window_can_be_shown(true);
        if (step) step();
    });
}

TitleBarBox::TitleBarBox(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    // The height is read once, here; a later change of the title bar height does not resize an
    // existing box.
    setFixedHeight(qRound(titleBarHeight()));
}

MoveWindow::MoveWindow(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void MoveWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const VelmorWindowFrameApi* a = api()) a->start_drag();
}

// Qt sends the second press of a double click here instead of to mousePressEvent, so it starts no
// second drag.
void MoveWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const VelmorWindowFrameApi* a = api()) a->maximize_or_restore();
}

WindowButton::WindowButton(WindowButtonColors colors, QWidget* parent)
    : QAbstractButton(parent), colors_(colors) {
    setFocusPolicy(Qt::NoFocus);
    // Makes Qt repaint on enter and leave; paintEvent reads the hover state only while painting.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize WindowButton::sizeHint() const {
    return QSize(kButtonWidth, qRound(titleBarHeight()));
}

void WindowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool hover = underMouse();
    // Pressed wins over hover. With neither, nothing is filled and the title bar behind shows
    // through.
    if (isDown()) {
        p.fillRect(rect(), colors_.pressed);
    } else if (hover) {
        p.fillRect(rect(), colors_.background);
    }
    QPen pen(hover || isDown() ? colors_.iconHover : colors_.icon);
    pen.setCosmetic(true);
    pen.setWidthF(1.0);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
    // In a button 46 wide and 32 high the box runs from (18, 11) to (28, 21).
    const QRectF box(QPointF(width() / 2.0 - kGlyph / 2.0, height() / 2.0 - kGlyph / 2.0),
                     QSizeF(kGlyph, kGlyph));
    paintIcon(p, box);
}

MinimizeWindowButton::MinimizeWindowButton(QWidget* parent) : WindowButton(kButtonColors, parent) {
    setObjectName(QStringLiteral("minimize"));
    connect(this, &QAbstractButton::clicked, this, [] {
        if (const VelmorWindowFrameApi* a = api()) a->minimize();
    });
}

void MinimizeWindowButton::paintIcon(QPainter& p, const QRectF& box) {
    const qreal y = box.center().y();
    p.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
}

MaximizeWindowButton::MaximizeWindowButton(QWidget* parent) : WindowButton(kButtonColors, parent) {
    setObjectName(QStringLiteral("maximize"));
    connect(this, &QAbstractButton::clicked, this, [] {
        if (const VelmorWindowFrameApi* a = api()) a->maximize_or_restore();
    });
}

void MaximizeWindowButton::paintIcon(QPainter& p, const QRectF& box) {
    // The window's size changes with its state, and this button moves and repaints with it.
    const VelmorWindowFrameApi* a = api();
    if (a && a->is_maximized()) {
        // Two overlapping windows: for the box (18, 11) to (28, 21) the front one spans (18, 13)
        // to (26, 21), and the line traces only the edges of the back one that show above and to
        // the right of it.
        const QRectF front = box.adjusted(0, 2, -2, 0);
        p.drawRect(front);
        p.drawPolyline(
            QPolygonF{QPointF(box.left() + 2, box.top() + 2), QPointF(box.left() + 2, box.top()),
                      QPointF(box.right(), box.top()), QPointF(box.right(), box.bottom() - 2),
                      QPointF(box.right() - 2, box.bottom() - 2)});
    } else {
        p.drawRect(box);
    }
}

CloseWindowButton::CloseWindowButton(QWidget* parent) : WindowButton(kCloseColors, parent) {
    setObjectName(QStringLiteral("close"));
    connect(this, &QAbstractButton::clicked, this, [] {
        if (const VelmorWindowFrameApi* a = api()) a->close();
    });
}

void CloseWindowButton::paintIcon(QPainter& p, const QRectF& box) {
    // The base turned antialiasing off to keep straight lines crisp; diagonals need it. The
    // painter ends with this paint, so nothing is restored.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.drawLine(box.topLeft(), box.bottomRight());
    p.drawLine(box.topRight(), box.bottomLeft());
}

}  // namespace window_frame
