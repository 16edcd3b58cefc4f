#include "views/image_swipper.h"

#include "views/view_style.h"

#include "tools/nav_utils.h"
#include "ui/screen_scale.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

using ui::w;

BigSwiperItem::BigSwiperItem(MySliderDate item, MyFocusNode* node, QWidget* parent)
    : CardBase(node, parent), item_(std::move(item)) {
    // The default focus overlay only, inside the rounded clip; no hover, highlight or splash.
    setOverlays({true, false, false});
    setOnTap([action = item_.actionType.value_or(QString()), url = item_.url.value_or(QString())] {
        goToPageByActionType(action, url);
    });
    picture().load(item_.thumb.value_or(QString()), 2.5 * w(871), ui::NetworkImage::Fit::Width);
}

void BigSwiperItem::paintCard(QPainter& p) {
    // The card's box is the strip's height: the 400 of the frame.
    const QRectF frame(w(8), 0, w(871), height());
    QPainterPath clip;
    clip.addRoundedRect(frame, w(views::kCardRadius), w(views::kCardRadius));
    p.setClipPath(clip);
    views::drawFrame(p, frame, w(views::kFrameWidth), w(views::kCardRadius), focusedFlag());
    const double inset = w(views::kFrameInset);
    views::drawPicture(p, frame.adjusted(inset, inset, -inset, -inset), w(15), picture().image(),
                       views::ImageFit::Fill);
    setOverlayShape(frame, w(views::kCardRadius));
}

ImageSwipper::ImageSwipper(std::vector<MySliderDate> data, QWidget* parent)
    : QWidget(parent), data_(std::move(data)) {
    controller_ = new ui::ScrollController(this);
    strip_ = new views::CardStrip(kStep, kBannerHeight, views::ArrowRule::Banner, this);
    ui::ScrollView* l = strip_->list();
    l->setShrinkWrap(true);
    l->setController(controller_);
    l->setItemBuilder([](int, double) { return w(kBannerExtent); },
                      [this](int i) { return getBuildItem(data_[size_t(i)], i); });
    l->setItemCount(int(data_.size()));
    connect(&ui::Screen::notifier(), &ui::ScreenNotifier::windowSizeChanged, this,
            [this] { relayout(); });
    relayout();
    // The desktop program starts every strip at offset 0, the first banner at the right: the
    // jump to the second banner after the first frame belongs to the television builds.
}

MyFocusNode* ImageSwipper::getFocusNode(int index) {
    auto it = nodes_.find(index);
    if (it != nodes_.end()) return it.value();
    auto* node = new MyFocusNode(QStringLiteral("scroll-image"), QStringLiteral("0"), this);
    node->setDebugLabel(QStringLiteral("banner-%1").arg(index));
    nodes_.insert(index, node);
    return node;
}

QWidget* ImageSwipper::getBuildItem(const MySliderDate& item, int index) {
    return new BigSwiperItem(item, getFocusNode(index));
}

void ImageSwipper::setBox(double designHeight) {
    box_ = designHeight;
    relayout();
}

void ImageSwipper::relayout() {
    ui::ScrollView* l = list();
    l->setPadding(QMarginsF(w(72), 0, w(72), 0));
    l->setCacheExtent(w(2300));
    l->invalidateExtents();
    const int width = int(std::lround(w(1920)));
    setFixedSize(width, int(std::lround(w(box_))));
    // The strip is as high as its banners and arrows, so each banner's box is its card and the
    // card scales about its own centre.
    strip_->setGeometry(0, 0, width, int(std::lround(w(std::min(box_, kBannerHeight)))));
}
