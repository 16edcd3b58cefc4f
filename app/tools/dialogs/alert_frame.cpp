/*
 * Sizes, centres and paints the shared dialog panel, and closes notices or pages on a timer. The
 * size follows from the scaled content box plus fixed paddings; a window change resizes the panel,
 * and the resize event passes the new content box to the subclass for its child views. Painting
 * draws the rounded background before the subclass's content. The timed helpers hold guarded route
 * pointers and check the stack again when they fire.
 */
#include "tools/dialogs/alert_frame.h"

#include "views/view_style.h"

#include "kit/time.h"
#include "ui/screen_scale.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

AlertPanel::AlertPanel(QColor colour, QSizeF designBox, bool titleBand, QWidget* parent)
    : QWidget(parent), colour_(colour), designBox_(designBox), titleBand_(titleBand) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    // Qt holds the resize event back until the first show, so layoutContent() is not reached while
    // the subclass is still under construction.
    resize(sizeHint());
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { followWindow(); });
}

// Without a band the height is zero, paddings included, so the content starts at its own 8 pixels
// of padding.
int AlertPanel::titleBandHeight() const {
    if (!titleBand_) return 0;
    QFont font(QStringLiteral("VelMorUgFont"));
    font.setPixelSize(kTitlePixelSize);
    return kTitlePadding + QFontMetrics(font).height() + kTitlePadding;
}

QSize AlertPanel::sizeHint() const {
    // Rounded up so that a fractional box still fits: a scaled width of 500.2 gives 8 + 501 + 8 =
    // 517.
    const int width = kContentPadding + int(std::ceil(ui::w(designBox_.width()))) + kContentPadding;
    const int height = titleBandHeight() + kContentPadding +
                       int(std::ceil(ui::w(designBox_.height()))) + kContentPadding + kActionsGap;
    return {width, height};
}

QRectF AlertPanel::contentBox() const {
    return QRectF(kContentPadding, titleBandHeight() + kContentPadding, ui::w(designBox_.width()),
                  ui::w(designBox_.height()));
}

kit::Route* AlertPanel::show(AlertPanel* panel, const QString& name) {
    kit::DialogOptions options;
    options.barrierColor = QColor::fromRgba(views::kBarrier);
    options.dismissible = true;
    options.alignment = Qt::AlignCenter;
    options.name = name;
    return kit::Navigator::instance().showDialog(panel, options);
}

void closeNoticeAfter(QPointer<kit::Route> notice, qint64 ms) {
    kit::Navigator& navigator = kit::Navigator::instance();
    kit::singleShot(ms, &navigator, [notice] {
        kit::Navigator& nav = kit::Navigator::instance();
        // The route may have been destroyed or taken off the stack while the timer ran; in both
        // cases nothing is closed.
        if (!notice || !nav.stack().contains(notice.data())) return;
        // On top it is popped, as a back would; under a later dialog it is taken out alone.
        if (nav.current() == notice.data())
            nav.back();
        else
            nav.removeRoute(notice.data());
    });
}

void leavePageAfter(const QString& page, qint64 ms) {
    kit::Navigator& navigator = kit::Navigator::instance();
    // The route is looked up now, not when the time is up, so a page of the same name opened in
    // between is not mistaken for it. The loop keeps the last match in the stack.
    QPointer<kit::Route> route;
    for (kit::Route* r : navigator.stack())
        if (r->bareName() == page) route = r;
    if (!route) return;
    kit::singleShot(ms, &navigator, [route] {
        kit::Navigator& nav = kit::Navigator::instance();
        if (!route || !nav.stack().contains(route.data())) return;
        while (nav.current() && nav.current() != route.data()) nav.back();
        // Checked again because the loop above also ends when no current route is left.
        if (nav.current() == route.data()) nav.back();
    });
}

void AlertPanel::followWindow() {
    // The new size must be set before the move, since the centring uses it: a panel 816 wide in a
    // host of 1920 lands at x = 552.
    resize(sizeHint());
    if (QWidget* host = parentWidget()) {
        move((host->width() - width()) / 2, (host->height() - height()) / 2);
    }
}

void AlertPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent(contentBox());
}

void AlertPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    const double radius = ui::w(20);
    panel.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(panel, colour_);
    // The clip keeps the subclass's content inside the rounded corners.
    painter.setClipPath(panel);
    paintContent(painter, contentBox());
}
